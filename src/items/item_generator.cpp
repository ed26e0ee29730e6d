/*
 * Loads the tables behind random items, rolls drops and gear from them, and checks their content.
 * Construction reads random_items.json and then game_constants.json through a tolerant reader that
 * replaces bad values and adds a message to a shared problem list. After that the generation
 * methods are const: they pick from the loaded lists and take their randomness from the caller's
 * source. Without the item table, generation yields null items, which the list-building methods
 * drop. The content check starts from the load problems and then cross-checks the tables against
 * the game's other data, art list and skills.
 */
#include "items/item_generator.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>

#include <nlohmann/json.hpp>

#include "data/assets.hpp"
#include "data/json_reader.hpp"
#include "data/random_source.hpp"
#include "data/utilities.hpp"
#include "items/item_generator_detail.hpp"
#include "rules/combat_formulas.hpp"
#include "rules/item_descriptors.hpp"

namespace tw {

namespace fs = std::filesystem;

namespace itemgen_detail {

// Changes only underscores and leaves the case alone, unlike title_words: "cold_iron" becomes
// "cold iron".
std::string display_words(std::string_view name) {
    std::string out(name);
    std::replace(out.begin(), out.end(), '_', ' ');
    return out;
}

// Empty words are skipped together with their space, so callers can pass optional parts as empty
// strings: "", "iron", "sword" gives "iron sword" with no leading blank.
std::string join_words(std::initializer_list<std::string> words) {
    std::string out;
    for (const std::string& w : words) {
        if (w.empty()) continue;
        if (!out.empty()) out += ' ';
        out += w;
    }
    return out;
}

// Picks an index with a chance proportional to its weight; zero and negative weights count as
// nothing. For weights 2, 0, 10 the total is 12, and a roll of 5 passes the first (running 2),
// skips the second and lands on index 2 (running 12). The list must not be empty, since an index
// is returned in every case.
size_t weighted_index(RandomSource& rng, const std::vector<double>& weights) {
    double total = 0;
    for (double w : weights) total += std::max(0.0, w);
    // With no positive weight at all the choice is even across the list, so a table that sets
    // every weight to zero still gives a result.
    if (total <= 0) return static_cast<size_t>(rng.below(weights.size()));
    double r = rng.uniform01() * total;
    double running = 0;
    size_t last = 0;
    for (size_t i = 0; i < weights.size(); ++i) {
        if (weights[i] <= 0) continue;
        running += weights[i];
        last = i;
        if (r < running) return i;
    }
    // Reached only when floating-point rounding leaves the roll at or above the final running sum;
    // the last entry with a positive weight is then the right answer, never a zero-weight one.
    return last;
}


// An exact, case-sensitive match, so keys must already be in the spelling STAT_NAMES uses.
bool is_stat_key(const std::string& key) {
    return std::find(STAT_NAMES.begin(), STAT_NAMES.end(), key) != STAT_NAMES.end();
}

}  // namespace itemgen_detail

using namespace itemgen_detail;

namespace {

// Both names are joined to the data folder for loading and also open the problem messages, so a
// message always names the file that was read.
const char* const RANDOM_ITEMS_FILE = "random_items.json";
const char* const CONSTANTS_FILE = "game_constants.json";

// Sane ranges for numbers read from the tables.
constexpr double MAX_DAMAGE = 10000;
constexpr double MAX_RANGE = 30;
constexpr double MAX_ARMOR = 10000;
// Applied on both sides of zero, so a material may lower damage, hit or armour as well as raise
// it.
constexpr double MAX_MODIFIER = 10000;
constexpr double MAX_COST_MODIFIER = 1000;
constexpr double MAX_METAL_WEIGHT = 100;

// Material weights by how far the level is past the material's own: a fresh find is rare, then standard,
// then fading by one for every four levels.
constexpr int64_t RARE_GAP = 2;
constexpr int64_t STANDARD_GAP = 25;
constexpr double RARE_WEIGHT = 2;
constexpr double STANDARD_WEIGHT = 10;
constexpr double FADE_LEVELS_PER_POINT = 4;

// A reader for one table file that names the file and key of anything it had to replace.
class TableReader {
public:
    // Messages are appended straight to the caller's list, which is held by reference and must
    // outlive the reader.
    TableReader(std::string file, std::vector<std::string>& problems) : file_(std::move(file)), problems_(problems) {}

    // A missing or null key gives the default silently, because leaving a field out is normal. A
    // wrong type gives the default with a warning, and a number outside lo..hi is pulled to the
    // nearer end with a warning. The default itself is not checked against the range, so callers
    // must pass one that fits.
    double number(const Json& rec, std::string_view key, double def, double lo, double hi, const std::string& where) {
        const Json* v = find_key(rec, key);
        if (!v || v->is_null()) return def;
        if (!v->is_number() || !std::isfinite(v->get<double>())) {
            warn(where + "." + std::string(key), "is not a number; using " + trimmed(def));
            return def;
        }
        double x = v->get<double>();
        if (x < lo || x > hi) {
            double c = std::clamp(x, lo, hi);
            warn(where + "." + std::string(key), "is out of range; using " + trimmed(c));
            return c;
        }
        return x;
    }
    // Range checking comes before rounding, and since the bounds are whole numbers the rounded
    // result stays inside them. Halves go to the even neighbour: 2.5 reads as 2 and 3.5 as 4.
    int64_t whole(const Json& rec, std::string_view key, int64_t def, int64_t lo, int64_t hi, const std::string& where) {
        return round_half_even(number(rec, key, static_cast<double>(def), static_cast<double>(lo),
                                      static_cast<double>(hi), where));
    }
    bool flag(const Json& rec, std::string_view key, bool def, const std::string& where) {
        const Json* v = find_key(rec, key);
        if (!v || v->is_null()) return def;
        if (!v->is_boolean()) {
            warn(where + "." + std::string(key), "is not true or false; using " + std::string(def ? "true" : "false"));
            return def;
        }
        return v->get<bool>();
    }
    std::string text(const Json& rec, std::string_view key, std::string_view def, const std::string& where) {
        const Json* v = find_key(rec, key);
        if (!v || v->is_null()) return std::string(def);
        if (!v->is_string()) {
            warn(where + "." + std::string(key), "is not text");
            return std::string(def);
        }
        return v->get<std::string>();
    }
    // An object under `key`, or null (warning when present but not an object).
    const Json* object(const Json& rec, std::string_view key, const std::string& where) {
        const Json* v = find_key(rec, key);
        if (!v || v->is_null()) return nullptr;
        if (!v->is_object()) {
            // Top-level keys are read with an empty location, and this choice keeps their messages
            // from starting with a stray dot.
            warn(where.empty() ? std::string(key) : where + "." + std::string(key), "is not a record; ignored");
            return nullptr;
        }
        return v;
    }
    // Bad entries are dropped one by one, so a single mistake does not lose the list. Empty
    // strings count as bad too, which means no returned text is ever empty. Null is treated as an
    // empty list without a warning.
    std::vector<std::string> texts(const Json& list, const std::string& where) {
        std::vector<std::string> out;
        if (list.is_null()) return out;
        if (!list.is_array()) {
            warn(where, "is not a list; ignored");
            return out;
        }
        for (const Json& v : list) {
            if (v.is_string() && !v.get<std::string>().empty()) out.push_back(v.get<std::string>());
            else warn(where, "holds an entry that is not text; skipped");
        }
        return out;
    }
    void warn(const std::string& where, const std::string& what) { problems_.push_back(file_ + ": " + where + " " + what); }

private:
    // Formats a number for a message: 10.0 prints as "10", while 2.5 prints as "2.500000". The
    // size limit keeps the cast within the 64-bit range.
    static std::string trimmed(double v) {
        if (v == std::floor(v) && std::abs(v) < 1e15) return std::to_string(static_cast<int64_t>(v));
        return std::to_string(v);
    }
    std::string file_;
    std::vector<std::string>& problems_;
};

}  // namespace


// ---------------------------------------------------------------------------------------------------
// Construction and loading


bool ItemGenerator::ArmorBase::metal_only() const {
    // The emptiness test is needed because all_of is true for an empty list, which would make a
    // base that allows no material count as metal only. The comparison is case-sensitive.
    return !allowed_materials.empty() &&
           std::all_of(allowed_materials.begin(), allowed_materials.end(), [](const std::string& m) { return m == "metal"; });
}

// A failed item table does not stop construction: load_random_items catches the error and returns,
// and the constants and the appearance seed are still set up.
ItemGenerator::ItemGenerator(fs::path data_dir, std::optional<std::string> color_seed) : data_dir_(std::move(data_dir)) {
    load_random_items();
    load_constants();
    set_appearance_seed(std::move(color_seed));
}

// Each section is read on its own, so a missing or malformed one leaves its own list empty while
// the others still load. Bad records are skipped with a warning that gives their full path, such
// as "item_types.weapon.slash.dagger".
void ItemGenerator::load_random_items() {
    Json data;
    try {
        data = read_json_file(data_dir_ / RANDOM_ITEMS_FILE);
        // Thrown inside the try so that a file with the wrong top level takes the same path as an
        // unreadable one: one report, and loaded_ stays unset.
        if (!data.is_object()) throw std::runtime_error("the top level is not a record");
    } catch (const std::exception& e) {
        report(std::string(RANDOM_ITEMS_FILE) + ": could not load (no random items will be made): " + e.what());
        return;
    }
    // Set as soon as the file proves to be a record, before its sections are read. It therefore
    // promises only that the table was readable, not that any list has entries; content_problems
    // checks for empty lists.
    loaded_ = true;
    TableReader r(RANDOM_ITEMS_FILE, problems_);
    const Json* types = r.object(data, "item_types", "");
    // Stands in for a missing item_types record, so the three lookups below simply find nothing.
    // It must stay alive as long as the item_types reference, which may be bound to it.
    const Json empty = Json::object();
    const Json& item_types = types ? *types : empty;

    if (const Json* weapons = r.object(item_types, "weapon", "item_types")) {
        for (auto dt = weapons->begin(); dt != weapons->end(); ++dt) {
            std::string where = "item_types.weapon." + dt.key();
            if (!dt.value().is_object()) {
                r.warn(where, "is not a record; ignored");
                continue;
            }
            std::vector<WeaponBase> list;
            for (auto it = dt.value().begin(); it != dt.value().end(); ++it) {
                std::string at = where + "." + it.key();
                if (!it.value().is_object()) {
                    r.warn(at, "is not a record; ignored");
                    continue;
                }
                WeaponBase w;
                w.name = it.key();
                w.damage_min = r.whole(it.value(), "damage_min", 1, 0, static_cast<int64_t>(MAX_DAMAGE), at);
                // Defaults to the minimum just read, so damage_min has to come first: a weapon
                // with only damage_min 4 always deals 4. A given maximum below the minimum is kept
                // as written and reported later by content_problems.
                w.damage_max = r.whole(it.value(), "damage_max", w.damage_min, 0, static_cast<int64_t>(MAX_DAMAGE), at);
                w.range = r.whole(it.value(), "range", 1, 1, static_cast<int64_t>(MAX_RANGE), at);
                w.two_handed = r.flag(it.value(), "two_handed", false, at);
                w.style = r.text(it.value(), "style", "melee", at);
                w.base_cost = r.number(it.value(), "base_cost", 10, 0, MAX_COST, at);
                w.graphic_file = r.text(it.value(), "graphic_file", "", at);
                list.push_back(std::move(w));
            }
            // Groups left without a usable base are not stored, so every stored list has at least
            // one entry. Keys are lower-cased here because lookups and the content checks compare
            // against lower-case names.
            if (!list.empty()) weapons_.emplace_back(to_lower(dt.key()), std::move(list));
        }
    }
    if (const Json* armor = r.object(item_types, "armor", "item_types")) {
        for (auto loc = armor->begin(); loc != armor->end(); ++loc) {
            std::string where = "item_types.armor." + loc.key();
            if (!loc.value().is_object()) {
                r.warn(where, "is not a record; ignored");
                continue;
            }
            std::vector<ArmorBase> list;
            for (auto it = loc.value().begin(); it != loc.value().end(); ++it) {
                std::string at = where + "." + it.key();
                if (!it.value().is_object()) {
                    r.warn(at, "is not a record; ignored");
                    continue;
                }
                ArmorBase a;
                a.name = it.key();
                // Read with find_key rather than the reader's object(), because the value is a
                // list. A missing key leaves the list empty, which content_problems reports as
                // allowing no material.
                if (const Json* allowed = find_key(it.value(), "allowed_materials"))
                    a.allowed_materials = r.texts(*allowed, at + ".allowed_materials");
                a.base_armor = r.whole(it.value(), "base_armor", 0, 0, static_cast<int64_t>(MAX_ARMOR), at);
                a.base_cost = r.number(it.value(), "base_cost", 1, 0, MAX_COST, at);
                a.graphic_file = r.text(it.value(), "graphic_file", "", at);
                a.plural = r.flag(it.value(), "plural", false, at);
                list.push_back(std::move(a));
            }
            // As with weapons, an empty location is never stored, and its key is lower-cased to
            // match the lower-cased location that generate_item passes on.
            if (!list.empty()) armor_.emplace_back(to_lower(loc.key()), std::move(list));
        }
    }
    if (const Json* jewelry = r.object(item_types, "jewelry", "item_types")) {
        for (auto loc = jewelry->begin(); loc != jewelry->end(); ++loc) {
            std::string where = "item_types.jewelry." + loc.key();
            if (!loc.value().is_object()) {
                r.warn(where, "is not a record; ignored");
                continue;
            }
            std::vector<JewelryBase> list;
            for (auto it = loc.value().begin(); it != loc.value().end(); ++it) {
                std::string at = where + "." + it.key();
                if (!it.value().is_object()) {
                    r.warn(at, "is not a record; ignored");
                    continue;
                }
                JewelryBase j;
                j.name = it.key();
                j.base_value = r.number(it.value(), "base_value", 5, 0, MAX_COST, at);
                j.graphic_file = r.text(it.value(), "graphic_file", "", at);
                list.push_back(std::move(j));
            }
            if (!list.empty()) jewelry_.emplace_back(to_lower(loc.key()), std::move(list));
        }
    }

    if (const Json* materials = r.object(data, "materials", "")) {
        for (auto it = materials->begin(); it != materials->end(); ++it) {
            std::string at = "materials." + it.key();
            if (!it.value().is_object()) {
                r.warn(at, "is not a record; ignored");
                continue;
            }
            const Json& rec = it.value();
            Material m;
            // The name keeps its case, since is_metal compares it exactly with the material stored
            // in an item.
            m.name = it.key();
            // Limited to the same 1..MAX_ITEM_LEVEL range that generate_item clamps its level to,
            // so no material can be out of reach at the top level.
            m.min_level = r.whole(rec, "min_level", 1, 1, MAX_ITEM_LEVEL, at);
            m.is_metal = r.flag(rec, "is_metal", false, at);
            m.can_be_weapon = r.flag(rec, "can_be_weapon", false, at);
            m.can_be_jewelry = r.flag(rec, "can_be_jewelry", false, at);
            m.material_class = r.text(rec, "material_class", "", at);
            m.damage_min_modifier = r.number(rec, "damage_min_modifier", 0, -MAX_MODIFIER, MAX_MODIFIER, at);
            m.damage_max_modifier = r.number(rec, "damage_max_modifier", 0, -MAX_MODIFIER, MAX_MODIFIER, at);
            m.hit_modifier = r.number(rec, "hit_modifier", 0, -MAX_MODIFIER, MAX_MODIFIER, at);
            m.armor_modifier = r.number(rec, "armor_modifier", 0, -MAX_MODIFIER, MAX_MODIFIER, at);
            m.cost_modifier = r.number(rec, "cost_modifier", 1, 0, MAX_COST_MODIFIER, at);
            m.color = r.text(rec, "color", "", at);
            materials_.push_back(std::move(m));
        }
    }

    if (const Json* descriptors = r.object(data, "descriptors", "")) {
        for (auto it = descriptors->begin(); it != descriptors->end(); ++it) {
            std::string at = "descriptors." + it.key();
            // A value that is not a record is handled like a record without adjectives, so both
            // cases share one warning.
            const Json* adjectives = it.value().is_object() ? find_key(it.value(), "adjectives") : nullptr;
            if (!adjectives) {
                r.warn(at, "has no adjectives list; ignored");
                continue;
            }
            // Pools are keyed by lower-cased name, and a second pool whose name differs only in
            // case replaces the first.
            descriptors_[to_lower(it.key())] = r.texts(*adjectives, at + ".adjectives");
        }
    }

    if (const Json* phrases = r.object(data, "description_phrases", "")) {
        // Set once the section is a record, even if it turns out to hold no phrases.
        has_phrases_ = true;
        if (const Json* worn = r.object(*phrases, "worn", "description_phrases")) {
            for (auto kind = worn->begin(); kind != worn->end(); ++kind) {
                std::string at = "description_phrases.worn." + kind.key();
                if (!kind.value().is_object()) {
                    r.warn(at, "is not a record; ignored");
                    continue;
                }
                for (auto it = kind.value().begin(); it != kind.value().end(); ++it)
                    worn_phrases_[kind.key()][it.key()] = r.texts(it.value(), at + "." + it.key());
            }
        }
        if (const Json* craft = r.object(*phrases, "craft", "description_phrases"))
            for (auto it = craft->begin(); it != craft->end(); ++it)
                craft_phrases_[it.key()] = r.texts(it.value(), "description_phrases.craft." + it.key());
        if (const Json* condition = find_key(*phrases, "condition"))
            condition_phrases_ = r.texts(*condition, "description_phrases.condition");
    }

    if (const Json* generator = r.object(data, "generator", "")) {
        // Zero is allowed and makes metals lose to any other eligible material; roll_material
        // still returns a metal when nothing else is eligible.
        metal_weight_ = r.number(*generator, "metal_weight", 1.0, 0, MAX_METAL_WEIGHT, "generator");
        if (const Json* icons = r.object(*generator, "icons", "generator"))
            for (auto it = icons->begin(); it != icons->end(); ++it) {
                if (it.value().is_string()) icons_[to_lower(it.key())] = it.value().get<std::string>();
                else r.warn("generator.icons." + it.key(), "is not text; ignored");
            }
    }

    if (const Json* spells = r.object(data, "consumable_spells", "")) {
        for (const char* pool : {"defensive", "offensive"}) {
            const Json* lines = r.object(*spells, pool, "consumable_spells");
            if (!lines) continue;
            // The pool name is wrapped in a string_view because comparing two char pointers would
            // compare addresses rather than text. The reference sends the spells of all lines in a
            // pool into one flat list.
            std::vector<Spell>& out = std::string_view(pool) == "defensive" ? defensive_ : offensive_;
            for (auto line = lines->begin(); line != lines->end(); ++line) {
                std::string at = std::string("consumable_spells.") + pool + "." + line.key();
                if (!line.value().is_array()) {
                    r.warn(at, "is not a list; ignored");
                    continue;
                }
                for (size_t i = 0; i < line.value().size(); ++i) {
                    const Json& entry = line.value()[i];
                    // The position is part of the location because entries in a list have no key;
                    // the third entry of a line ends in "[2]".
                    std::string here = at + "[" + std::to_string(i) + "]";
                    if (!entry.is_object()) {
                        r.warn(here, "is not a record; skipped");
                        continue;
                    }
                    Spell s;
                    s.skill_id = r.text(entry, "skill_id", "", here);
                    s.tier = r.whole(entry, "tier", 1, 1, MAX_ITEM_LEVEL, here);
                    s.name = r.text(entry, "name", "", here);
                    // A name is required, but an empty skill_id is let through here and reported
                    // by content_problems, which can check it against the known skills.
                    if (s.name.empty()) {
                        r.warn(here, "has no name; skipped");
                        continue;
                    }
                    out.push_back(std::move(s));
                }
            }
        }
    }
}

// The two affix lists are cleared first because everything below appends to them. An unreadable
// file or wrong top level is treated as an empty record: the bonus types take their built-in
// defaults, while the resistances and verbs get nothing.
void ItemGenerator::load_constants() {
    bonus_types_.clear();
    resistance_types_.clear();
    Json data = Json::object();
    try {
        data = read_json_file(data_dir_ / CONSTANTS_FILE);
        if (!data.is_object()) data = Json::object();
    } catch (const std::exception&) {
        // The asset manager reports this file; the affix lists fall back to their defaults.
        data = Json::object();
    }
    TableReader r(CONSTANTS_FILE, problems_);
    // Lower-cases before the duplicate test, so "HP" and "hp" make one entry. The first occurrence
    // fixes the position in the list.
    auto add_unique = [](std::vector<std::string>& list, std::string key) {
        key = to_lower(key);
        if (std::find(list.begin(), list.end(), key) == list.end()) list.push_back(std::move(key));
    };
    // The defaults apply only when the key is missing or null. A list that is present but empty is
    // respected and leaves no bonus types.
    if (const Json* bonus = find_key(data, "item_bonus_types"); bonus && !bonus->is_null()) {
        for (const std::string& k : r.texts(*bonus, "item_bonus_types")) add_unique(bonus_types_, k);
    } else {
        for (std::string_view stat : STAT_NAMES) bonus_types_.emplace_back(stat);
        for (const char* k : {"damage", "hit", "hp", "mp"}) bonus_types_.emplace_back(k);
    }
    if (const Json* resist = find_key(data, "resistance_types"))
        for (const std::string& k : r.texts(*resist, "resistance_types")) {
            // The warning is only advice: an entry such as "fire" is still added, under its own
            // lower-cased name.
            if (!to_lower(k).ends_with("_resist")) r.warn("resistance_types", "entry '" + k + "' does not end in _resist; kept");
            add_unique(resistance_types_, k);
        }
    if (const Json* verbs = r.object(data, "damage_type_verbs", ""))
        for (auto it = verbs->begin(); it != verbs->end(); ++it)
            if (it.value().is_string()) verbs_[to_lower(it.key())] = it.value().get<std::string>();
}

// ---------------------------------------------------------------------------------------------------
// Generation

Json ItemGenerator::generate_item(int64_t level, RandomSource& rng, std::string_view category,
                                  std::string_view location) const {
    // Without its tables the generator makes nothing rather than half-formed items.
    if (!loaded_) return nullptr;
    // Every maker below gets a level in this range, so a caller's level of 0 is treated as 1.
    level = std::clamp<int64_t>(level, 1, MAX_ITEM_LEVEL);
    std::string cat = to_lower(category);
    // An empty category draws among gear only; consumables and treasure must be asked for by name.
    // The draw takes a number from the source, so naming a category leaves the source in a
    // different state from leaving it empty.
    if (cat.empty()) {
        static const std::vector<double> weights = {GEAR_WEIGHT_WEAPON, GEAR_WEIGHT_ARMOR, GEAR_WEIGHT_JEWELRY};
        // Must stay in the same order as the weights above, since the drawn index is used for
        // both.
        static const char* const names[] = {"weapon", "armor", "jewelry"};
        cat = names[weighted_index(rng, weights)];
    }
    if (cat == "weapon") return make_weapon(level, rng);
    if (cat == "jewelry") return make_jewelry(level, rng, to_lower(location));
    if (cat == "consumable") return make_consumable(level, rng);
    if (cat == "treasure") return make_treasure(level, rng);
    // Takes "armor" and any category not matched above. The location matters only here and for
    // jewelry; the other kinds ignore it.
    return make_armor(level, rng, to_lower(location));
}

// The result can be shorter than count, because null items are left out. A count of zero or less
// gives an empty list.
std::vector<Json> ItemGenerator::generate_items(int64_t level, int64_t count, RandomSource& rng) const {
    std::vector<Json> out;
    for (int64_t i = 0; i < count; ++i) {
        Json item = generate_item(level, rng);
        if (!item.is_null()) out.push_back(std::move(item));
    }
    return out;
}

// Bonus items come first and need no roll. Gear, consumable and treasure are then rolled
// independently, so one kill can yield nothing or up to four items besides the bonus ones. The
// order of the rolls is part of the result: with a seeded source, moving or adding one changes
// everything that follows.
std::vector<Json> ItemGenerator::roll_drop(int64_t level, RandomSource& rng, int64_t bonus_items) const {
    std::vector<Json> out;
    auto add = [&out](Json item) {
        if (!item.is_null()) out.push_back(std::move(item));
    };
    for (int64_t i = 0; i < bonus_items; ++i) add(generate_item(level, rng));
    if (rng.uniform01() < GEAR_DROP_CHANCE) {
        add(generate_item(level, rng));
        // Nested in the first gear roll, so a second piece drops only beside a first and its
        // overall chance is the product of the two. The roll is made even where the chance is
        // zero.
        if (rng.uniform01() < gear2_chance(level)) add(generate_item(level, rng));
    }
    if (rng.uniform01() < CONSUMABLE_DROP_CHANCE) add(generate_item(level, rng, "consumable"));
    if (rng.uniform01() < TREASURE_DROP_CHANCE) add(generate_item(level, rng, "treasure"));
    return out;
}

// Zero up to and including GEAR2_MIN_LEVEL, then a straight climb that reaches the maximum
// GEAR2_RAMP_LEVELS later and stays there. Halfway up the ramp the chance is half the maximum.
double ItemGenerator::gear2_chance(int64_t level) {
    if (level < GEAR2_MIN_LEVEL) return 0.0;
    return GEAR2_DROP_CHANCE_MAX * std::min(1.0, static_cast<double>(level - GEAR2_MIN_LEVEL) / GEAR2_RAMP_LEVELS);
}

// Jumps from zero to MAGIC_BASE_CHANCE at the start level, then rises evenly to certainty at the
// full level. With a base of 0.2, for example, the midpoint would give 0.2 + 0.8 / 2 = 0.6.
// Testing the full level first also guarantees that the divisor below is positive.
double ItemGenerator::magic_chance(int64_t affix_level) {
    if (affix_level < MAGIC_START_LEVEL) return 0.0;
    if (affix_level >= MAGIC_FULL_LEVEL) return 1.0;
    return MAGIC_BASE_CHANCE + static_cast<double>(affix_level - MAGIC_START_LEVEL) * (1.0 - MAGIC_BASE_CHANCE) /
                                   static_cast<double>(MAGIC_FULL_LEVEL - MAGIC_START_LEVEL);
}

// Returns null when no material passes both the level and the filter, so callers must check. The
// pointer leads into materials_ and is valid only while that list is unchanged.
const ItemGenerator::Material* ItemGenerator::roll_material(int64_t level, RandomSource& rng,
                                                            const std::function<bool(const Material&)>& filter) const {
    std::vector<const Material*> eligible;
    std::vector<double> weights;
    for (const Material& m : materials_) {
        if (m.min_level > level || !filter(m)) continue;
        int64_t gap = level - m.min_level;
        // A gap of 0 to 2 levels weighs 2 and a gap of 3 to 25 weighs 10. Beyond that the weight
        // sinks slowly: a gap of 33 gives 10 - 8 / 4 = 8, and from a gap of 61 it rests at 1, so
        // old materials never vanish.
        double w = gap <= RARE_GAP       ? RARE_WEIGHT
                   : gap <= STANDARD_GAP ? STANDARD_WEIGHT
                                         : std::max(1.0, STANDARD_WEIGHT - static_cast<double>(gap - STANDARD_GAP) /
                                                                               FADE_LEVELS_PER_POINT);
        if (m.is_metal) w *= metal_weight_;
        // The two lists grow together, because the index drawn from the weights is used to pick
        // from the materials.
        eligible.push_back(&m);
        weights.push_back(w);
    }
    if (eligible.empty()) return nullptr;
    return eligible[weighted_index(rng, weights)];
}

// The base's own icon wins, then the shared icon for the kind, then an empty string. Shared icons
// are stored under lower-case keys, so the kind must be passed in lower case.
std::string ItemGenerator::icon_for(std::string_view kind, const std::string& base_icon) const {
    if (!base_icon.empty()) return base_icon;
    auto it = icons_.find(kind);
    return it == icons_.end() ? std::string() : it->second;
}

// ---------------------------------------------------------------------------------------------------
// Materials and checks

bool ItemGenerator::is_metal(const Json& item) const {
    // An item without a material, or with one the table does not know, counts as not metal.
    std::string name = get_str(item, "material");
    if (name.empty()) return false;
    for (const Material& m : materials_)
        if (m.name == name) return m.is_metal;
    return false;
}

// Gathers messages and changes nothing. Checks whose reference data is empty, such as the image
// set, damage types or wear types, are skipped rather than failing every entry.
std::vector<std::string> ItemGenerator::content_problems(const AssetManager& assets,
                                                         const std::set<std::string>& images) const {
    std::vector<std::string> out = problems_;
    // When the table did not load, the load message already says so; going on would add a
    // complaint for every empty list.
    if (!loaded_) return out;
    const std::string file = RANDOM_ITEMS_FILE;
    if (weapons_.empty()) out.push_back(file + ": no weapons");
    if (armor_.empty()) out.push_back(file + ": no armour");
    if (jewelry_.empty()) out.push_back(file + ": no jewellery");
    if (materials_.empty()) out.push_back(file + ": no materials");

    auto check_icon = [&](const std::string& where, const std::string& icon) {
        if (!icon.empty() && !images.empty() && !images.count("items/" + icon))
            out.push_back(file + ": " + where + " icon '" + icon + "' is not made by the art manifest");
    };
    for (const auto& [kind, icon] : icons_) check_icon("generator.icons." + kind, icon);

    std::set<std::string> damage_types;
    if (const Json* list = find_key(assets.game_constants, "damage_types"); list && list->is_array())
        for (const Json& t : *list)
            if (t.is_string()) damage_types.insert(to_lower(t.get<std::string>()));
    for (const auto& [type, list] : weapons_) {
        if (!damage_types.empty() && !damage_types.count(type))
            out.push_back(file + ": item_types.weapon." + type + " is not a damage type of game_constants.json");
        if (!verbs_.count(type)) out.push_back(file + ": item_types.weapon." + type + " has no hit verb in game_constants.json");
        for (const WeaponBase& w : list) {
            std::string where = "item_types.weapon." + type + "." + w.name;
            if (w.damage_max < w.damage_min) out.push_back(file + ": " + where + " damage_max is below damage_min");
            // A weapon needs an icon from one source or the other. Only its own file is checked
            // here, since the shared icons were checked once above and check_icon passes over an
            // empty name.
            if (!icon_for("weapon", w.graphic_file).empty()) check_icon(where, w.graphic_file);
            else out.push_back(file + ": " + where + " has no icon");
        }
    }

    std::set<std::string> wear_types;
    if (const Json* list = find_key(assets.equipment_slots_config, "wear_types"); list && list->is_array())
        for (const Json& w : *list)
            if (w.is_string()) wear_types.insert(to_lower(w.get<std::string>()));
    // Collects the classes that materials really have, in their written case, so an allowed
    // "Metal" does not match a material of class "metal".
    std::set<std::string> classes;
    for (const Material& m : materials_)
        if (!m.material_class.empty()) classes.insert(m.material_class);
    for (const auto& [location, list] : armor_) {
        if (!wear_types.empty() && !wear_types.count(location))
            out.push_back(file + ": item_types.armor." + location + " is not a wear type of equipment_slots.json");
        for (const ArmorBase& a : list) {
            std::string where = "item_types.armor." + location + "." + a.name;
            if (a.allowed_materials.empty()) out.push_back(file + ": " + where + " allows no material");
            for (const std::string& c : a.allowed_materials)
                if (!classes.count(c)) out.push_back(file + ": " + where + " allows material class '" + c + "', which no material has");
            check_icon(where, a.graphic_file);
        }
    }
    for (const auto& [location, list] : jewelry_) {
        if (!wear_types.empty() && !wear_types.count(location))
            out.push_back(file + ": item_types.jewelry." + location + " is not a wear type of equipment_slots.json");
        for (const JewelryBase& j : list) check_icon("item_types.jewelry." + location + "." + j.name, j.graphic_file);
    }

    // Accepts the four fixed keys and the stat names; anything else would be rolled without having
    // a known effect on gear.
    for (const std::string& key : bonus_types_)
        if (key != "hit" && key != "damage" && key != "hp" && key != "mp" && !is_stat_key(key))
            out.push_back(std::string(CONSTANTS_FILE) + ": item_bonus_types entry '" + key + "' is no bonus the gear fold knows");
    std::vector<std::string> affixes = bonus_types_;
    affixes.insert(affixes.end(), resistance_types_.begin(), resistance_types_.end());
    // Each affix needs a non-empty word pool for both signs, so one affix with no pools at all
    // gives two messages.
    for (const std::string& key : affixes)
        for (const char* sign : {"_positive", "_negative"}) {
            std::string pool = descriptor_key(key) + sign;
            auto it = descriptors_.find(pool);
            if (it == descriptors_.end() || it->second.empty())
                out.push_back(file + ": descriptors." + pool + " is missing or empty (affix '" + key + "')");
        }

    for (const char* pool : {"defensive", "offensive"}) {
        const std::vector<Spell>& spells = spell_pool(pool);
        if (spells.empty()) out.push_back(file + ": consumable_spells." + pool + " has no spells");
        bool has_first_tier = false;
        for (const Spell& s : spells) {
            // Noted before the skill is looked up, so a tier-1 spell with an unknown skill still
            // counts and does not cause a second, misleading message about missing tiers.
            if (s.tier <= 1) has_first_tier = true;
            std::string where = std::string("consumable_spells.") + pool + " '" + s.name + "'";
            const Json* skill = s.skill_id.empty() ? nullptr : assets.get_skill(s.skill_id);
            if (!skill) {
                out.push_back(file + ": " + where + " names unknown skill '" + s.skill_id + "'");
                continue;
            }
            std::string target = to_lower(get_str(*skill, "target_type"));
            bool offensive_skill = target == "enemy";
            // Only the target "enemy" suits the offensive pool; every other target, a missing one
            // included, belongs in the defensive pool. A skill targeting "self" in the offensive
            // pool gives false against true and is reported.
            if (offensive_skill != (std::string_view(pool) == "offensive"))
                out.push_back(file + ": " + where + " skill '" + s.skill_id + "' targets '" + target + "', which does not suit the " +
                              pool + " pool");
        }
        // An empty pool was already reported above, so it is not reported again for lacking a
        // first tier.
        if (!spells.empty() && !has_first_tier)
            out.push_back(file + ": consumable_spells." + pool + " has no tier-1 spell (low levels would get a higher tier)");
    }
    return out;
}

}  // namespace tw
