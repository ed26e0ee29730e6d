// The consumables and treasure of the random item generator, and the disguises an unidentified
// potion, staff, wand or scroll wears.
#include "items/item_generator.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include <nlohmann/json.hpp>

#include "data/random_source.hpp"
#include "data/utilities.hpp"
#include "items/item_generator_detail.hpp"
#include "rules/combat_formulas.hpp"
#include "rules/item_descriptors.hpp"

namespace tw {

using namespace itemgen_detail;

namespace {

// Consumables: kind weights, the charge curve of charged kinds, prices.
struct ConsumableForm {
    // Kept in lower case: make_consumable passes it unchanged to icon_for and upper-cases it to
    // get the item_type.
    const char* kind;
    // Relative weight. The four rows add up to 100, so 40 stands for 40 parts in 100.
    double weight;
    // Names the spell pool, and also settles the target of the skill: "defensive" gives SELF, the
    // other gives TARGET.
    const char* pool;
    bool charged;
    // The nouns a kind may appear under. The one rolled becomes base_name and is part of the
    // identified name.
    std::vector<std::string> forms;
};
const std::array<ConsumableForm, 4> CONSUMABLE_FORMS = {{
    {"potion", 40, "defensive", false, {"potion", "elixir", "tonic", "salve", "draught", "philter"}},
    {"scroll", 25, "offensive", false, {"scroll"}},
    {"wand", 20, "offensive", true, {"wand", "rod", "baton", "scepter"}},
    {"staff", 15, "defensive", true, {"staff", "battlestaff", "runed staff", "great staff"}},
}};
// Charges of charged kinds: (low high, high cap, spread) over levels 1..CHARGE_FULL_LEVEL.
struct ChargeCurve {
    // Top of the charge roll at the bottom of the level range. It climbs to high_cap as the level
    // nears CHARGE_FULL_LEVEL, and spread is how far the bottom of the roll lies below the top.
    int64_t low_high;
    int64_t high_cap;
    int64_t spread;
};
// Low levels roll between 2 and 3, because MIN_CHARGES lifts 3 - 2 = 1 up to 2. From level 65 on
// the roll runs from 3 to 5.
constexpr ChargeCurve WAND_STAFF_CHARGES{3, 5, 2};
constexpr ChargeCurve OTHER_CHARGES{2, 8, 2};
constexpr double CHARGE_FULL_LEVEL = 65;
constexpr int64_t MIN_CHARGES = 2;
constexpr double CONSUMABLE_BASE_PRICE = 3;
constexpr double CONSUMABLE_PRICE_LEVELS = 20;
constexpr double CHARGED_PRICE_MULT = 1.5;

// Treasure.
constexpr double COINS_WEIGHT = 50;
constexpr double GEM_WEIGHT = 30;
constexpr double VALUABLE_WEIGHT = 20;
// Applies when no loaded material bears the gem's own name, so the gem has no cost modifier to
// borrow.
constexpr double GEM_COST_MULT_WITHOUT_MATERIAL = 2;
constexpr double GEM_BASE_PRICE = 5;
constexpr double VALUABLE_BASE_PRICE = 10;
constexpr double VALUABLE_PRICE_LEVELS = 20;
// These words are also lookup keys: make_treasure compares them exactly with material names, so a
// changed spelling loses the material's price and tint.
const std::vector<std::string> GEMS = {"garnet", "amethyst", "topaz", "opal",     "pearl",
                                       "jade",   "ruby",     "emerald", "sapphire", "diamond"};
const std::vector<std::string> VALUABLES = {"idol", "chalice", "goblet", "statue", "carving", "mirror", "relic"};

// Disguise vocabularies: potion colours, staff crystals, wand woods and scroll labels.
const std::vector<std::string> POTION_COLORS = {
    "white",  "red",      "crimson", "azure",   "amber",  "violet",   "emerald", "golden",    "silver",
    "murky",  "smoky",    "milky",   "rosy",    "saffron", "teal",    "indigo",  "scarlet",   "ochre",
    "umber",  "lilac",    "coppery", "inky",    "pearly", "bubbling", "cloudy",  "fizzing",   "glowing",
    "oily",   "sparkling", "tawny",  "verdant", "cerulean", "mauve",  "russet",  "sooty",     "honeyed"};
// The order of words matters here and in the other vocabularies. A seeded shuffle starts from this
// order, so adding, removing or moving a word changes which spell gets which disguise under an
// existing seed.
const std::vector<std::string> STAFF_CRYSTALS = {
    "quartz",   "jade",      "moonstone", "agate",   "obsidian",   "jasper",    "onyx",     "beryl",
    "citrine",  "malachite", "lapis",     "carnelian", "chalcedony", "bloodstone", "sunstone", "tourmaline",
    "peridot",  "spinel",    "zircon",    "hematite", "flint",     "selenite",  "fluorite", "azurite",
    "rhodonite", "serpentine", "labradorite", "howlite", "tigereye", "starstone"};
const std::vector<std::string> WAND_WOODS = {
    "oak",       "ash",       "ironwood", "yew",        "birch",     "elm",      "rowan",     "hazel",
    "willow",    "alder",     "beech",    "cedar",      "cherry",    "ebony",    "holly",     "hornbeam",
    "juniper",   "larch",     "linden",   "maple",      "mahogany",  "olive",    "pine",      "poplar",
    "redwood",   "sandalwood", "spruce",  "sycamore",   "teak",      "walnut",   "blackthorn", "hawthorn",
    "elder",     "bramblewood", "driftwood", "bogwood", "applewood", "pearwood", "thornwood"};
const std::vector<std::string> SCROLL_LABELS = {
    "ORVENDAL", "KESSIMUR", "THRAXEL",  "BLOMVIK",   "QUARDOTH", "ZENNIBAL", "MURTHAK",  "PELLOSK",
    "VIRNOCH",  "DRASKELL", "OBBLEFUR", "SKAVETH",   "YORMUNE",  "HELKIRRA", "GALMOTH",  "FENNUXAL",
    "TROBBISK", "ULMEVAR",  "CRAVENTH", "NIBBLOSK",  "ASHMAROTH", "WELKINOR", "JOSSEVARD", "PRUMMIX",
    "XALTHOR",  "BERGOTHIS", "LUMMERIC", "SVELDAKH", "IDRAMOSK", "KOBBLEWIT", "ZARNIVEX", "OSKELLAN"};
// The disguised types, and which spell pool each draws from.
const std::array<std::pair<const char*, const char*>, 4> DISGUISED_TYPES = {
    {{"POTION", "defensive"}, {"STAFF", "defensive"}, {"WAND", "offensive"}, {"SCROLL", "offensive"}}};

}  // namespace

// Any name other than "defensive" gives the offensive pool, so a misspelt pool name is not
// reported. The result refers to the generator's own list, not a copy.
const std::vector<ItemGenerator::Spell>& ItemGenerator::spell_pool(std::string_view pool) const {
    return pool == "defensive" ? defensive_ : offensive_;
}

// Rolls in a fixed order: kind, spell, form, then charges if the kind has them. Moving or adding a
// draw changes what the same random sequence produces.
Json ItemGenerator::make_consumable(int64_t level, RandomSource& rng) const {
    std::vector<double> weights;
    for (const ConsumableForm& f : CONSUMABLE_FORMS) weights.push_back(f.weight);
    const ConsumableForm& kind = CONSUMABLE_FORMS[weighted_index(rng, weights)];
    const std::vector<Spell>& pool = spell_pool(kind.pool);

    // Holds pointers into the pool, which stay good because this const method does not alter the
    // pool.
    std::vector<const Spell*> eligible;
    for (const Spell& s : pool)
        if (s.tier <= level) eligible.push_back(&s);
    // When all spells are above the item's level, the lowest tier present is used instead. With
    // tiers 3, 3 and 5 at level 1, both tier 3 spells become eligible and the tier 5 one does not.
    if (eligible.empty() && !pool.empty()) {
        int64_t lowest = pool.front().tier;
        for (const Spell& s : pool) lowest = std::min(lowest, s.tier);
        for (const Spell& s : pool)
            if (s.tier == lowest) eligible.push_back(&s);
    }
    // Reached only when the pool holds no spells, since the step above finds a candidate in any
    // non-empty pool. It is static so that the reference bound to it stays valid.
    static const Spell NOTHING{"", 1, "nothing"};
    const Spell& spell = eligible.empty() ? NOTHING : *pick(rng, eligible);
    const std::string& form = pick(rng, kind.forms);

    // Uncharged kinds hold a single use and make no charge roll.
    int64_t charges = 1;
    if (kind.charged) {
        const ChargeCurve curve = std::string_view(kind.kind) == "wand" || std::string_view(kind.kind) == "staff"
                                      ? WAND_STAFF_CHARGES
                                      : OTHER_CHARGES;
        double t = std::min(1.0, static_cast<double>(level) / CHARGE_FULL_LEVEL);
        // At level 33, t is about 0.51, so the top is 3 + 2 * 0.51 = 4.02, rounded to 4, and the
        // bottom is max(2, 4 - 2) = 2. Levels above 65 gain nothing more because t stops at 1.
        int64_t high = std::clamp<int64_t>(
            round_half_even(static_cast<double>(curve.low_high) + static_cast<double>(curve.high_cap - curve.low_high) * t),
            curve.low_high, curve.high_cap);
        int64_t low = std::max<int64_t>(MIN_CHARGES, high - curve.spread);
        charges = rng.randint(low, high);
    }

    // The upper-case form must match the type names in DISGUISED_TYPES, which are the keys
    // appearance_for searches by.
    const std::string type = to_upper(kind.kind);
    // Comes back empty if set_appearance_seed has not run yet or the spell has no pairing. The
    // name then falls back to the identified one, or to a "?" label for a scroll.
    const std::string appearance = appearance_for(type, spell.name);
    const std::string identified = form + " of " + spell.name;
    std::string name;
    // The visible name shows the disguise and hides the spell, as in scroll labeled "KESSIMUR" or
    // "crimson elixir".
    if (type == "SCROLL") name = "scroll labeled \"" + (appearance.empty() ? std::string("?") : appearance) + "\"";
    else if (!appearance.empty()) name = appearance + " " + form;
    else name = identified;
    bool defensive = std::string_view(kind.pool) == "defensive";

    Json out = Json::object();
    out["name"] = name;
    out["identified_name"] = identified;
    out["base_name"] = form;
    out["item_type"] = type;
    out["wear_location"] = "none";
    if (!spell.skill_id.empty()) out["spell"] = spell.skill_id;
    out["spell_name"] = spell.name;
    out["spell_tier"] = spell.tier;
    // The same number is written again in the skill entry below, so the two start out equal.
    out["charges"] = charges;
    out["cooldown_ticks"] = CONSUMABLE_COOLDOWN_TICKS;
    out["bonus"] = Json::object();
    out["traits"] = Json::array({"magic"});
    Json skills = Json::array();
    // A consumable whose pool is empty carries no skill: there is nothing for it to cast.
    if (!spell.skill_id.empty())
        skills.push_back(Json{{"skill_id", spell.skill_id},
                              {"skill_level", std::max<int64_t>(1, level)},
                              {"target_type", defensive ? "SELF" : "TARGET"},
                              {"charges", charges}});
    out["skills"] = skills;
    out["appearance"] = appearance;
    // Grey is not in the potion vocabulary, so this fallback cannot be mistaken for a real
    // pairing.
    if (type == "POTION") out["color"] = appearance.empty() ? std::string("grey") : appearance;
    // At level 10 this is (3 + 10) * (1 + 10 / 20) = 19.5, which rounds half to even to 20. A
    // charged kind gets 19.5 * 1.5 = 29.25, so 29.
    double price = (CONSUMABLE_BASE_PRICE + static_cast<double>(level)) *
                   (1.0 + static_cast<double>(level) / CONSUMABLE_PRICE_LEVELS) * (kind.charged ? CHARGED_PRICE_MULT : 1.0);
    out["cost"] = std::max<int64_t>(1, round_half_even(price));
    out["random"] = true;
    if (std::string icon = icon_for(kind.kind, ""); !icon.empty()) out["graphic_file"] = icon;
    return out;
}

// One weighted roll picks among three separate builds, and each returns its own record. Fields
// differ between them: only a valuable records a material.
Json ItemGenerator::make_treasure(int64_t level, RandomSource& rng) const {
    // The order is a contract with the branches below: index 0 is coins, 1 is a gem, and whatever
    // is left is a valuable.
    static const std::vector<double> weights = {COINS_WEIGHT, GEM_WEIGHT, VALUABLE_WEIGHT};
    size_t kind = weighted_index(rng, weights);
    Json out = Json::object();
    if (kind == 0) {
        // At level 5 the bounds are 11 and 50. The amount serves as both the name and the cost, so
        // a pile is worth its count.
        int64_t amount = rng.randint(2 * level + 1, 8 * level + 10);
        out["name"] = std::to_string(amount) + " coins";
        out["base_name"] = "coins";
        out["item_type"] = "COINS";
        out["wear_location"] = "none";
        out["bonus"] = Json::object();
        out["cost"] = amount;
        out["random"] = true;
        if (std::string icon = icon_for("coins", ""); !icon.empty()) out["graphic_file"] = icon;
        return out;
    }
    if (kind == 1) {
        const std::string& gem = pick(rng, GEMS);
        // A material with the same name as the gem lends its cost modifier and colour. Later uses
        // must check for end() first, as there may be no such material.
        auto mat = std::find_if(materials_.begin(), materials_.end(), [&gem](const Material& m) { return m.name == gem; });
        double mult = mat == materials_.end() ? GEM_COST_MULT_WITHOUT_MATERIAL : mat->cost_modifier;
        out["name"] = gem;
        out["base_name"] = gem;
        out["item_type"] = "TREASURE";
        out["wear_location"] = "none";
        out["bonus"] = Json::object();
        // With no matching material at level 10 the price is 2 * (5 + 10) = 30.
        out["cost"] = std::max<int64_t>(1, round_half_even(mult * (GEM_BASE_PRICE + static_cast<double>(level))));
        out["random"] = true;
        if (std::string icon = icon_for("gem", ""); !icon.empty()) out["graphic_file"] = icon;
        if (mat != materials_.end() && !mat->color.empty()) out["icon_tint"] = mat->color;
        return out;
    }
    const std::string& valuable = pick(rng, VALUABLES);
    // May yield no material. The valuable then keeps a multiplier of 1 and gets neither a material
    // field nor a tint.
    const Material* mat = roll_material(level, rng, [](const Material& m) { return m.can_be_jewelry; });
    double mult = mat ? mat->cost_modifier : 1.0;
    out["name"] = join_words({mat ? display_words(mat->name) : std::string(), valuable});
    out["base_name"] = valuable;
    out["item_type"] = "TREASURE";
    out["wear_location"] = "none";
    if (mat) out["material"] = mat->name;
    out["bonus"] = Json::object();
    // With a multiplier of 1 at level 10 the price is 10 * 1 * (1 + 10 / 20) = 15, and it never
    // drops below 1.
    out["cost"] = std::max<int64_t>(
        1, round_half_even(VALUABLE_BASE_PRICE * mult * (1.0 + static_cast<double>(level) / VALUABLE_PRICE_LEVELS)));
    out["random"] = true;
    if (std::string icon = icon_for("valuable", ""); !icon.empty()) out["graphic_file"] = icon;
    if (mat && !mat->color.empty()) out["icon_tint"] = mat->color;
    return out;
}

// ---------------------------------------------------------------------------------------------------
// Disguises

uint64_t ItemGenerator::stable_hash(std::string_view text) {
    uint64_t h = 14695981039346656037ull;
    // Reading bytes as unsigned keeps values above 127 from being sign-extended, which would vary
    // by platform. The multiplication wraps modulo 2^64 by design of unsigned types. Changing a
    // constant or the order of the two steps would reshuffle the disguises of every seeded game.
    for (unsigned char c : text) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

const std::vector<std::string>& ItemGenerator::appearance_vocabulary(std::string_view item_type) {
    // Static, because the function returns a reference and an unknown type still needs something
    // lasting to refer to.
    static const std::vector<std::string> none;
    if (item_type == "POTION") return POTION_COLORS;
    if (item_type == "STAFF") return STAFF_CRYSTALS;
    if (item_type == "WAND") return WAND_WOODS;
    if (item_type == "SCROLL") return SCROLL_LABELS;
    return none;
}

// Rebuilds all pairings from scratch. The spell pools must be filled beforehand, since their names
// are what gets paired, and a later change to the pools needs another call. Without a seed the
// pairings differ from call to call.
void ItemGenerator::set_appearance_seed(std::optional<std::string> color_seed) {
    color_seed_ = std::move(color_seed);
    appearances_.clear();
    for (const auto& [type, pool] : DISGUISED_TYPES) {
        // Our own generator and shuffle, seeded from our own hash: the pairing is the same on every
        // machine, so a crimson potion stays the same potion across saves.
        RandomSource source;
        if (color_seed_) {
            // Putting the type in the hashed text gives potions and staffs different shuffles,
            // though both draw on the defensive pool.
            uint64_t h = stable_hash(*color_seed_ + ":" + type);
            // Folds the upper half into the lower, so all 64 bits of the hash influence the 32-bit
            // seed.
            source.seed(static_cast<uint32_t>(h ^ (h >> 32)));
        } else {
            source.seed_from_entropy();
        }
        // A copy, so the shuffle leaves the shared vocabulary in its written order for the next
        // call.
        std::vector<std::string> words = appearance_vocabulary(type);
        source.shuffle(words);
        // The set sorts names and drops duplicates, so the pairing does not depend on the order in
        // which spells were loaded.
        std::set<std::string> names;
        for (const Spell& s : spell_pool(pool)) names.insert(s.name);
        auto& pairing = appearances_[type];
        size_t i = 0;
        // Names take the shuffled words in sorted order. When there are more names than words the
        // count wraps: with 30 crystals, the 31st staff spell shares the first one's crystal.
        for (const std::string& name : names) pairing[name] = words[i++ % words.size()];
    }
}

// An empty result covers both an unknown type and an unpaired spell, and make_consumable treats
// the two alike.
std::string ItemGenerator::appearance_for(std::string_view item_type, std::string_view spell_name) const {
    auto type = appearances_.find(item_type);
    if (type == appearances_.end()) return {};
    auto it = type->second.find(std::string(spell_name));
    return it == type->second.end() ? std::string() : it->second;
}

}  // namespace tw
