/*
 * Turns a saved game record back into live state, and holds the text, base64, bit-field and
 * generator formats that saves use. `apply_state` is the way in: it refuses a record that is too
 * new or fails `check_state` before anything changes, then runs the `apply_*` steps in a fixed
 * order, since later steps read what earlier ones restored. Numbers are clamped and malformed
 * entries skipped, so one damaged entry does not cost the whole save. The shared generator is set
 * several times so that loading's own draws leave no trace. An exception part-way sets `unsafe_`,
 * which a later complete load clears.
 */
#include "persistence/save_manager.hpp"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <iomanip>
#include <iostream>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "actors/character_creation.hpp"
#include "actors/loot_spawner.hpp"
#include "actors/mob_manager.hpp"
#include "actors/mob_types.hpp"
#include "actors/player.hpp"
#include "combat/combat_manager.hpp"
#include "data/assets.hpp"
#include "data/random_source.hpp"
#include "data/utilities.hpp"
#include "items/item_generator.hpp"
#include "items/item_skill_manager.hpp"
#include "quests/journal.hpp"
#include "quests/quest_manager.hpp"
#include "services/game_services.hpp"
#include "shell/paths.hpp"
#include "shell/tick_manager.hpp"
#include "shell/version.hpp"
#include "skills/skill.hpp"
#include "skills/skill_manager.hpp"
#include "trade/shopkeeper_manager.hpp"
#include "world/respawn_manager.hpp"
#include "world/world.hpp"

namespace tw {

namespace {

// Written as the first element by `rng_to_saved` and demanded by `rng_from_saved`; changing it
// makes the generator states in existing saves unreadable, and those loads then go on without
// them.
constexpr int RNG_STATE_FORMAT = 3;
// The largest value drawn for a fresh appearance seed, 2^31 - 1; a seed found in the save is not
// held to it.
constexpr int64_t MAX_APPEARANCE_SEED = 2147483647;
// Bounds on numbers read back, so a damaged save cannot reach the rules with a value they overflow on.
constexpr int64_t MAX_SAVED_AMOUNT = int64_t{1} << 53;  // gold, experience, pools
// 1048576 tiles. This only keeps arithmetic in range; it does not test that the position lies
// inside the area's grid.
constexpr int64_t MAX_SAVED_COORD = 1 << 20;
constexpr int64_t MAX_SAVED_COOLDOWN = 1 << 20;

// The authored keys a reconciled creature takes from its area file.
constexpr const char* AUTHORED_MOB_KEYS[] = {
    "name",         "proper_name", "description",  "conversation",          "actions",    "level",
    "elite",        "alignment",   "stats",        "armor",                 "hit_bonus",  "damage_bonus",
    "resistances",  "natural_attacks_override",    "hand_tuned",            "shopkeeper_inventory",
    "restock",      "blessings",   "blessing_cost", "trains_skill",         "train_cost"};
// Erased from every creature of a restored area, so none resumes a pursuit or flight that was
// under way at the save.
constexpr const char* CALMED_MOB_KEYS[] = {"chase_target", "_chase_budget", "_flee_budget", "_flee_cornered"};

// The default passes through the clamp too, so the result is in range even when the key is
// missing. Callers must pass `lo` <= `hi`, which `std::clamp` requires: the hit point call relies
// on `max_hp` being at least 1 before it serves as the upper bound.
int64_t clamp_saved(const Json& rec, std::string_view key, int64_t def, int64_t lo, int64_t hi) {
    return std::clamp(get_int(rec, key, def), lo, hi);
}

// A text list from a saved record; entries that are not text are skipped.
std::vector<std::string> text_list(const Json* list) {
    // A null pointer gives an empty list, so callers can hand over the result of `find_key`
    // without testing it. Order and duplicates are kept; callers that need a set make one.
    std::vector<std::string> out;
    if (!list || !list->is_array()) return out;
    for (const Json& v : *list)
        if (v.is_string()) out.push_back(v.get<std::string>());
    return out;
}

// An area id that may become a file name: known to the world, or at least a plain name.
bool acceptable_area_id(World* world, const std::string& id) {
    // Both tests have to pass, whatever the world already knows. Every area id taken from a save
    // goes through here before the world is asked to load it or read its definitions.
    if (id.empty() || !World::is_valid_area_id(id)) return false;
    (void)world;
    return paths::is_plain_component(id);
}

// Same creature: race, class and behaviour agree (missing and empty count as the empty text). A
// creature whose aggression was rolled at spawn (NORMAL or AGGRESSIVE, marked `_aggression_derived`)
// keeps its roll: either word matches a definition that says either.
bool same_creature(const Json& saved, const Json& definition) {
    // Brings a field to comparable text: missing and null become the empty text, and a value that
    // is not text is compared by its JSON form, so a number 3 and the text "3" count as equal.
    auto text = [](const Json& r, const char* key) {
        const Json* v = find_key(r, key);
        if (!v || v->is_null()) return std::string();
        return v->is_string() ? v->get<std::string>() : v->dump();
    };
    for (const char* key : {"race", "class_type"})
        if (text(saved, key) != text(definition, key)) return false;
    // Equal words match without the mark. With it, a saved AGGRESSIVE creature still matches a
    // definition that says NORMAL; without it the same pair is a mismatch and the creature is
    // dropped from the roster.
    std::string a = text(saved, "behavior"), b = text(definition, "behavior");
    if (a == b) return true;
    auto rolled = [](const std::string& w) { return w == "NORMAL" || w == "AGGRESSIVE"; };
    return get_bool(saved, "_aggression_derived") && rolled(a) && rolled(b);
}

// Every string of a document is at most MAX_SAVE_TEXT long; false at the first that is longer.
bool texts_within_limit(const Json& value) {
    // An explicit stack instead of recursion, so a deeply nested document cannot exhaust the call
    // stack here. The pointers refer into `value`, which must stay unchanged during the walk.
    std::vector<const Json*> stack{&value};
    while (!stack.empty()) {
        const Json* v = stack.back();
        stack.pop_back();
        if (v->is_string()) {
            if (v->get_ref<const std::string&>().size() > MAX_SAVE_TEXT) return false;
        } else if (v->is_object()) {
            for (auto it = v->begin(); it != v->end(); ++it) {
                // Keys count as texts too: many of them become ids, slots or stat names when the
                // record is applied.
                if (it.key().size() > MAX_SAVE_TEXT) return false;
                stack.push_back(&it.value());
            }
        } else if (v->is_array()) {
            for (const Json& e : *v) stack.push_back(&e);
        }
    }
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// base64 and the explored bit field

namespace {
// The position of a character is its 6-bit value; `b64_value` is the inverse and has to change
// together with this table.
constexpr char B64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
// Gives 0 to 63, or -1 for a character outside the alphabet. The padding sign also gives -1, so
// the decoder has to deal with it before calling this.
int b64_value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}
}  // namespace

// Takes three bytes at a time as one 24-bit number and writes it as four 6-bit characters. The
// single byte "M" (77) gives the values 19 and 16 and then padding: "TQ==". Empty input gives
// empty text.
std::string base64_encode(const std::string& bytes) {
    std::string out;
    // The exact final length, rounded up to whole groups: 4 bytes give (4 + 2) / 3 * 4 = 8
    // characters.
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (size_t i = 0; i < bytes.size(); i += 3) {
        // The cast to an unsigned byte comes first because `char` may be signed: a byte of 0x80 or
        // more would otherwise extend its sign over the upper bits.
        uint32_t n = static_cast<uint8_t>(bytes[i]) << 16;
        if (i + 1 < bytes.size()) n |= static_cast<uint8_t>(bytes[i + 1]) << 8;
        if (i + 2 < bytes.size()) n |= static_cast<uint8_t>(bytes[i + 2]);
        out += B64[(n >> 18) & 63];
        out += B64[(n >> 12) & 63];
        // A last group of one byte has no third or fourth character, one of two bytes lacks only
        // the fourth; the padding tells the decoder how many bytes to leave out.
        out += i + 1 < bytes.size() ? B64[(n >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? B64[n & 63] : '=';
    }
    return out;
}

// Returns none for any malformed text instead of a partial result, so a caller never sees half a
// field. Empty text is valid and decodes to no bytes.
std::optional<std::string> base64_decode(const std::string& text) {
    // Standard base64 only: length a multiple of 4, padding at the end alone.
    if (text.size() % 4 != 0) return std::nullopt;
    std::string out;
    out.reserve(text.size() / 4 * 3);
    for (size_t i = 0; i < text.size(); i += 4) {
        int v[4];
        int pad = 0;
        for (int k = 0; k < 4; ++k) {
            char c = text[i + k];
            // Padding counts only in the last group and only in its third or fourth place;
            // elsewhere the sign falls through to `b64_value` and is refused. The zero stored here
            // just fills the 24-bit number.
            if (c == '=' && i + 4 == text.size() && k >= 2) {
                v[k] = 0;
                ++pad;
                continue;
            }
            // Once padding has begun, nothing but padding may follow: "TQ=A" is refused.
            if (pad) return std::nullopt;
            v[k] = b64_value(c);
            if (v[k] < 0) return std::nullopt;
        }
        // The reverse of the encoder: "TQ==" gives 19, 16, 0, 0, so n is 77 << 16 and the one byte
        // written is 77. Two padding signs suppress the second and third byte, one suppresses the
        // third.
        uint32_t n = (v[0] << 18) | (v[1] << 12) | (v[2] << 6) | v[3];
        out += static_cast<char>((n >> 16) & 0xff);
        if (pad < 2) out += static_cast<char>((n >> 8) & 0xff);
        if (pad < 1) out += static_cast<char>(n & 0xff);
    }
    return out;
}

// One bit per tile, the lowest bit of each byte first: tile 9 is bit 1 of byte 1. A 5 x 5 grid has
// 25 tiles and takes (25 + 7) / 8 = 4 bytes. `unpack_explored` depends on this same order.
std::string pack_explored(const std::vector<bool>& explored, int grid_size) {
    size_t tiles = static_cast<size_t>(grid_size) * grid_size;
    std::string bytes((tiles + 7) / 8, '\0');
    // An `explored` list shorter than the grid, even an empty one, is allowed: the tiles it does
    // not cover stay unexplored. Entries beyond the grid are ignored.
    for (size_t i = 0; i < tiles && i < explored.size(); ++i)
        if (explored[i]) bytes[i / 8] = static_cast<char>(static_cast<uint8_t>(bytes[i / 8]) | (1u << (i % 8)));
    return base64_encode(bytes);
}

// `grid_size` is the area's size now, not the size at the save. It must be positive, because the
// tile count is computed from it as an unsigned number.
std::optional<std::vector<bool>> unpack_explored(const std::string& text, int grid_size) {
    if (grid_size <= 0) return std::nullopt;
    std::optional<std::string> bytes = base64_decode(text);
    size_t tiles = static_cast<size_t>(grid_size) * grid_size;
    // The byte count must fit the present grid exactly. A field saved at 5 x 5 has 4 bytes, while
    // a 6 x 6 grid needs 5, so it is refused instead of being spread over the wrong tiles.
    if (!bytes || bytes->size() != (tiles + 7) / 8) return std::nullopt;
    std::vector<bool> out(tiles, false);
    for (size_t i = 0; i < tiles; ++i) out[i] = (static_cast<uint8_t>((*bytes)[i / 8]) >> (i % 8)) & 1u;
    return out;
}

// The saved form is a list of three: the format number, the generator's words with the position
// appended as one more entry, and the pending Gaussian value or null. A state without words still
// yields a list, but one that `rng_from_saved` refuses for its length.
Json rng_to_saved(const Json& state) {
    Json words = Json::array();
    if (const Json* mt = find_key(state, "mt"); mt && mt->is_array()) words = *mt;
    words.push_back(get_int(state, "index", 0));
    const Json* gauss = find_key(state, "gauss_next");
    return Json::array({RNG_STATE_FORMAT, std::move(words), gauss ? *gauss : Json(nullptr)});
}

// Undoes `rng_to_saved` and returns none for anything that is not a complete state, so callers can
// leave a generator as it is instead of setting it to something partial.
std::optional<Json> rng_from_saved(const Json& saved) {
    if (!saved.is_array() || saved.size() != 3 || !saved[0].is_number_integer() || saved[0].get<int64_t>() != RNG_STATE_FORMAT)
        return std::nullopt;
    const Json& words = saved[1];
    // N generator words plus the position at the end.
    if (!words.is_array() || words.size() != RandomSource::N + 1) return std::nullopt;
    // Whole numbers as read may be signed or unsigned; the generator takes unsigned words.
    auto word = [](const Json& w) -> Json {
        if (w.is_number_unsigned()) return w;
        if (w.is_number_integer() && w.get<int64_t>() >= 0) return Json(static_cast<uint64_t>(w.get<int64_t>()));
        return nullptr;
    };
    Json mt = Json::array();
    for (size_t i = 0; i < RandomSource::N; ++i) mt.push_back(word(words[i]));
    // A Gaussian value that is not a number is treated as none pending. A negative or fractional
    // word has become null by now and is left for the trial below to judge.
    Json state{{"mt", std::move(mt)}, {"index", word(words[RandomSource::N])},
               {"gauss_next", saved[2].is_number() ? saved[2] : Json(nullptr)}};
    // The generator itself judges the words and the position.
    RandomSource probe;
    // The trial runs on a throwaway generator, so a state that is refused never touches one the
    // game uses.
    if (!probe.set_state(state)) return std::nullopt;
    return state;
}

// ---------------------------------------------------------------------------------------------------

SaveManager::SaveManager(GameServices& services) : services_(services), ops_(&system_file_ops()) {}

// Throws on invalid UTF-8, unlike `state_hash`, which substitutes such bytes.
std::string SaveManager::to_text(const Json& data) {
    // Text as itself, never escaped; a value JSON cannot hold (invalid UTF-8) is an error.
    return data.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::strict) + "\n";
}

// The text is built completely before `atomic_write` is entered, so a record that cannot be
// encoded throws without the target file being touched.
void SaveManager::atomic_write_json(const std::filesystem::path& path, const Json& data) {
    atomic_write(*ops_, path, to_text(data));
}

void SaveManager::atomic_write_bytes(const std::filesystem::path& path, const std::string& bytes) {
    atomic_write(*ops_, path, bytes);
}

// A fingerprint for comparing states. The wall-clock fields go first, because two saves of an
// unchanged game would otherwise differ by them alone. The work is done on a copy; the caller's
// record keeps both fields.
std::string SaveManager::state_hash(const Json& record) {
    Json copy = record;
    if (copy.is_object()) {
        if (auto it = copy.find("metadata"); it != copy.end() && it->is_object()) it->erase("saved_at");
        if (auto it = copy.find("tick_manager"); it != copy.end() && it->is_object()) it->erase("last_tick_time");
    }
    // FNV-1a over the canonical text, 64 bits, as hexadecimal.
    std::string text = copy.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : text) {
        h ^= c;
        h *= 1099511628211ull;
    }
    std::ostringstream out;
    // Padded with zeros to 16 digits, so every hash has the same length and can be compared as
    // text.
    out << std::hex << std::setw(16) << std::setfill('0') << h;
    return out.str();
}

// ---- writing

// ---- checking

std::optional<std::string> SaveManager::check_state(const Json& record) const {
    // Returns the reason for refusing, or none when the record may be applied. It changes nothing.
    // It covers the faults that the apply steps could not get past by skipping an entry; single
    // bad entries inside lists are left to those steps.
    if (!record.is_object()) return "the state is not a record";
    if (const Json* v = find_key(record, "version"); v && !v->is_number_integer() && !v->is_number_unsigned())
        return "the version is not a whole number";
    // Pairs a section with the test its value must pass. Plain function pointers suffice because
    // the tests capture nothing; the `+` turns each lambda into one.
    struct Section {
        const char* key;
        bool (*ok)(const Json&);
    };
    auto is_obj = [](const Json& j) { return j.is_object(); };
    auto obj_or_null = [](const Json& j) { return j.is_object() || j.is_null(); };
    const Section sections[] = {
        {"metadata", +obj_or_null},      {"player", +is_obj},           {"world", +obj_or_null},
        {"item_skill_manager", +obj_or_null}, {"respawn_manager", +obj_or_null}, {"shopkeeper_manager", +obj_or_null},
        {"tick_manager", +obj_or_null},  {"skill_bar", +obj_or_null},   {"skill_cooldowns", +obj_or_null},
        {"explored", +obj_or_null},      {"journal", +obj_or_null},     {"generators", +obj_or_null},
    };
    for (const Section& s : sections) {
        const Json* v = find_key(record, s.key);
        // `player` is the only section listed with `is_obj`, so it alone must be present and may
        // not be null. Any other section may be missing or null, and `apply_state` then reads it
        // as empty.
        if (s.ok == +is_obj && !v) return std::string("the section '") + s.key + "' is missing";
        if (v && !s.ok(*v)) return std::string("the section '") + s.key + "' has the wrong type";
    }
    // Comes after the type tests but covers the whole record, including sections the table does
    // not name.
    if (!texts_within_limit(record)) return "a text in it is longer than " + std::to_string(MAX_SAVE_TEXT) + " characters";
    // Reading through `[]` on a const record needs the key to exist; the loop above has already
    // refused a record without a player.
    const Json& player = record["player"];
    // The player's own area cannot be skipped: it becomes the current area at the end.
    if (const Json* area = find_key(player, "area_id"))
        if (!area->is_string() || !acceptable_area_id(services_.world(), area->get<std::string>()))
            return "the player's area is not a plain area id";
    // Null is accepted like a missing list. A wrong type is refused here because the apply step
    // would quietly read it as empty and the character would lose, say, the whole inventory.
    for (const char* key : {"inventory", "traits", "identified_items", "identified_appearances", "learned_skills",
                            "auto_use_skills", "buffs", "debuffs", "active_effects", "discovered_shrines"})
        if (const Json* v = find_key(player, key); v && !v->is_array() && !v->is_null())
            return std::string("the player's '") + key + "' is not a list";
    for (const char* key : {"stats", "equipment", "skill_proficiency"})
        if (const Json* v = find_key(player, key); v && !v->is_object() && !v->is_null())
            return std::string("the player's '") + key + "' is not a record";
    if (const Json* world = find_key(record, "world"); world && world->is_object())
        if (const Json* areas = find_key(*world, "modified_areas"); areas && !areas->is_object() && !areas->is_null())
            return "the world's areas are not a record";
    return std::nullopt;
}

// ---- applying

void SaveManager::apply_player(const Json& rec) {
    // Needs a live player, whose fields are overwritten in place. Some fields fall back to a fixed
    // default when the save lacks them (level 1, no money), others keep their present value (hit
    // points, position, race).
    Player& p = *services_.player();
    AssetManager* assets = services_.assets();
    // A name goes through the same cleaning as a typed one: never cut inside a character (a cut one
    // would make every later save fail to encode), never longer than a new character's.
    if (const Json* v = find_key(rec, "name"); v && v->is_string()) p.name = clean_character_name(v->get_ref<const std::string&>());
    if (const Json* v = find_key(rec, "race"); v && v->is_string()) p.race = v->get<std::string>();
    if (const Json* v = find_key(rec, "class_type"); v && v->is_string()) p.char_class = v->get<std::string>();
    p.hardcore = get_bool(rec, "hardcore", false);
    // With no assets or no positive maximum there, 1000 is the cap. A saved level of 0 becomes 1.
    int64_t max_level = assets && assets->max_level() > 0 ? assets->max_level() : 1000;
    p.level = clamp_saved(rec, "level", 1, 1, max_level);
    p.experience = clamp_saved(rec, "experience", 0, 0, MAX_SAVED_AMOUNT);
    // The maximum must be set before the current value, which is clamped against it: a save with
    // `max_hp` 50 and `hp` 80 loads as 50 of 50. The mana pair works the same way, except that its
    // maximum may be 0.
    if (find_key(rec, "max_hp")) p.max_hp = clamp_saved(rec, "max_hp", p.max_hp, 1, MAX_SAVED_AMOUNT);
    if (find_key(rec, "hp")) p.current_hp = clamp_saved(rec, "hp", p.current_hp, 0, p.max_hp);
    if (find_key(rec, "max_mp")) p.max_mp = clamp_saved(rec, "max_mp", p.max_mp, 0, MAX_SAVED_AMOUNT);
    if (find_key(rec, "mp")) p.current_mp = clamp_saved(rec, "mp", p.current_mp, 0, p.max_mp);
    p.money = clamp_saved(rec, "money", 0, 0, MAX_SAVED_AMOUNT);
    if (const Json* v = find_key(rec, "area_id"); v && v->is_string()) p.area_id = v->get<std::string>();
    if (find_key(rec, "x")) p.x = clamp_saved(rec, "x", p.x, 0, MAX_SAVED_COORD);
    if (find_key(rec, "y")) p.y = clamp_saved(rec, "y", p.y, 0, MAX_SAVED_COORD);
    // Walks, paths and fight flags belong to the moment of saving.
    p.moving = false;
    p.is_moving_globally = false;
    // Paths are dropped together with the flags; the saved route is not resumed.
    p.movement_path = Json::array();
    p.global_path = Json::array();
    p.global_movement_target = nullptr;
    p.clear_combat_states();

    if (const Json* stats = find_key(rec, "stats"); stats && stats->is_object())
        for (auto it = stats->begin(); it != stats->end(); ++it)
            if (it->is_number()) p.stats[it.key()] = std::clamp<int64_t>(as_int(*it), -MAX_SAVED_AMOUNT, MAX_SAVED_AMOUNT);
    // Each item becomes a fresh shared record copied from the save, so the live pack never points
    // into the save document.
    p.inventory.clear();
    if (const Json* inv = find_key(rec, "inventory"); inv && inv->is_array())
        for (const Json& item : *inv)
            if (item.is_object()) p.inventory.push_back(std::make_shared<Json>(item));
    // A slot whose saved value is not a record is kept with a null item, so code walking the
    // equipment has to test each entry, as the loop over `p.equipment` below does.
    p.equipment.clear();
    if (const Json* eq = find_key(rec, "equipment"); eq && eq->is_object())
        for (auto it = eq->begin(); it != eq->end(); ++it)
            p.equipment[it.key()] = it->is_object() ? std::make_shared<Json>(*it) : nullptr;
    // Generated and starter items resolve in this run.
    if (assets) reregister_player_items(p, *assets);

    std::vector<std::string> traits = text_list(find_key(rec, "traits"));
    // Sorting must come before `unique`, which removes only neighbours: "b", "a", "b" becomes "a",
    // "b".
    std::sort(traits.begin(), traits.end());
    traits.erase(std::unique(traits.begin(), traits.end()), traits.end());
    p.traits = std::move(traits);
    std::vector<std::string> ids = text_list(find_key(rec, "identified_items"));
    p.identified_items = std::set<std::string>(ids.begin(), ids.end());
    ids = text_list(find_key(rec, "identified_appearances"));
    p.identified_appearances = std::set<std::string>(ids.begin(), ids.end());
    // Runs once both identified sets hold the saved character's entries, not those of the
    // character played before. The placeholder of a two-handed weapon is no item of its own and is
    // passed over.
    for (const RecordPtr& item : p.inventory) p.sync_item_identity(*item);
    for (const auto& [slot, entry] : p.equipment)
        if (entry && !is_two_handed_lock(entry)) p.sync_item_identity(*entry);
    // Stays a list, in saved order, while the automatic skills become a set and lose duplicates.
    p.learned_skills = text_list(find_key(rec, "learned_skills"));
    ids = text_list(find_key(rec, "auto_use_skills"));
    p.auto_use_skills = std::set<std::string>(ids.begin(), ids.end());
    if (assets) {
        // Caught here on purpose: passed on, the exception would reach `apply_state`, end the load
        // part-way and switch saving off, all for passives.
        try {
            p.refresh_traits(*assets);
        } catch (const std::exception& e) {
            std::cout << "WARNING: refresh_traits failed on load -- passive traits may be missing: " << e.what() << std::endl;
        }
    }
    // Copies just the records out of a saved list; a missing or null list gives an empty one, so
    // effects of the previous character do not linger.
    auto object_list = [&rec](const char* key) {
        Json out = Json::array();
        if (const Json* list = find_key(rec, key); list && list->is_array())
            for (const Json& e : *list)
                if (e.is_object()) out.push_back(e);
        return out;
    };
    p.buffs = object_list("buffs");
    p.debuffs = object_list("debuffs");
    p.active_effects = object_list("active_effects");
    const Json* prof = find_key(rec, "skill_proficiency");
    p.skill_proficiency = prof && prof->is_object() ? *prof : Json::object();

    // A missing or unusable shrine leaves the present one in place, because `apply_state` falls
    // back on this spot when the player's area cannot be loaded.
    if (const Json* b = find_key(rec, "bound_shrine"); b && b->is_object()) {
        std::string area = get_str(*b, "area");
        if (acceptable_area_id(services_.world(), area))
            p.bound_shrine = ShrineSpot{area, clamp_saved(*b, "x", 0, 0, MAX_SAVED_COORD), clamp_saved(*b, "y", 0, 0, MAX_SAVED_COORD)};
        else
            std::cout << "Save: the bound shrine names an area that is no plain id; keeping the current one" << std::endl;
    }
    // The old list is cleared only when the save has one; after that, unusable entries are dropped
    // one by one.
    if (const Json* list = find_key(rec, "discovered_shrines"); list && list->is_array()) {
        p.discovered_shrines.clear();
        for (const Json& s : *list) {
            if (!s.is_object()) continue;
            std::string area = get_str(s, "area");
            if (!acceptable_area_id(services_.world(), area)) {
                std::cout << "Save: skipped a discovered shrine whose area is no plain id" << std::endl;
                continue;
            }
            p.discovered_shrines.push_back(DiscoveredShrine{area, get_str(s, "name"), clamp_saved(s, "x", 0, 0, MAX_SAVED_COORD),
                                                            clamp_saved(s, "y", 0, 0, MAX_SAVED_COORD)});
        }
    }
    // Three cases: without the key the present grave stays, a null clears it silently, and a grave
    // with an unusable area is cleared with a message.
    if (const Json* g = find_key(rec, "grave")) {
        if (g->is_object() && acceptable_area_id(services_.world(), get_str(*g, "area"))) {
            p.grave = *g;
        } else {
            if (!g->is_null()) std::cout << "Save: dropped a grave whose area is no plain id" << std::endl;
            p.grave = nullptr;
        }
    }
    // Transient keys are removed on reading as well, so a save that contains them cannot bring a
    // momentary state back.
    Json side = Json::object();
    if (const Json* s = find_key(rec, "side_fields"); s && s->is_object()) side = *s;
    for (std::string_view key : TRANSIENT_PLAYER_KEYS) side.erase(std::string(key));
    p.set_side_fields(side);
    if (SkillManager* skills = services_.skill_manager()) skills->sync_proficiency(p);
}

// Rebuilds the ground items and creatures of each saved area. An empty section changes nothing.
// `dead_ids` is a record whose keys are creature ids; the values are not read. The work takes two
// passes, because an area may only be filled once all creatures saved away from home are known.
void SaveManager::apply_world(const Json& world_rec, const Json& dead_ids, const std::optional<Json>& spawn_rng) {
    World* world = services_.world();
    if (!world || !world_rec.is_object() || world_rec.empty()) return;
    if (const Json* cur = find_key(world_rec, "current_area"); cur && cur->is_string()) {
        std::string id = cur->get<std::string>();
        if (acceptable_area_id(world, id)) world->load_area(id);
        else std::cout << "Save: skipped a current area that is no plain id" << std::endl;
    }
    const Json* areas = find_key(world_rec, "modified_areas");
    if (!areas || !areas->is_object()) return;
    std::set<std::string> dead;
    if (dead_ids.is_object())
        for (auto it = dead_ids.begin(); it != dead_ids.end(); ++it) dead.insert(it.key());

    // Pristine definitions by home area, read once each.
    std::map<std::string, Json> pristine;
    // Reads an area's definitions at most once per load. The returned reference stays valid while
    // more areas are added, since a `std::map` does not move its entries. An unusable id is
    // remembered as having no definitions.
    auto definitions_of = [&](const std::string& area_id) -> const Json& {
        auto it = pristine.find(area_id);
        if (it == pristine.end()) {
            Json defs = acceptable_area_id(world, area_id) ? world->peek_mob_definitions(area_id) : Json::object();
            it = pristine.emplace(area_id, defs.is_object() ? defs : Json::object()).first;
        }
        return it->second;
    };
    // Looks a creature up in the file of its home area, not of the area it was saved in. Returns
    // null when the id is no longer there or `same_creature` says it is now something else.
    auto definition_for = [&](const Json& mob, const std::string& saved_in) -> const Json* {
        std::string home = get_str(mob, "original_area", saved_in);
        if (home.empty()) home = saved_in;
        const Json& defs = definitions_of(home);
        const Json* def = find_key(defs, get_str(mob, "id"));
        return def && def->is_object() && same_creature(mob, *def) ? def : nullptr;
    };

    // Travellers: creatures saved away from their home area, so the home does not spawn them again.
    std::set<std::string> saved_elsewhere;
    // Example: a wolf of area A was saved in B. This pass notes its id; the second keeps the saved
    // wolf in B and does not spawn another in A. A traveller without a matching definition is not
    // noted, so its home may spawn the id afresh.
    for (auto it = areas->begin(); it != areas->end(); ++it) {
        if (!it->is_object()) continue;
        const Json* mobs = find_key(*it, "mobs");
        if (!mobs || !mobs->is_array()) continue;
        for (const Json& mob : *mobs) {
            if (!mob.is_object() || get_str(mob, "id").empty()) continue;
            std::string home = get_str(mob, "original_area", it.key());
            if (home.empty() || home == it.key()) continue;
            if (definition_for(mob, it.key())) saved_elsewhere.insert(get_str(mob, "id"));
        }
    }

    AssetManager* assets = services_.assets();
    for (auto it = areas->begin(); it != areas->end(); ++it) {
        const std::string& area_id = it.key();
        if (!acceptable_area_id(world, area_id)) {
            std::cout << "Save: skipped an area whose id is no plain name" << std::endl;
            continue;
        }
        if (!it->is_object()) continue;
        Area* area = world->preload_area(area_id);
        if (!area) {
            std::cout << "Save: skipped area '" << area_id << "', which can no longer be loaded" << std::endl;
            continue;
        }
        std::vector<RecordPtr> items;
        if (const Json* saved = find_key(*it, "items"); saved && saved->is_array())
            for (const Json& item : *saved)
                if (item.is_object()) items.push_back(std::make_shared<Json>(item));
        // Replaces the area's items outright: a saved area without an item list ends up with none,
        // not with those the area file placed.
        area->items = std::move(items);

        // The roster, reconciled against the area file.
        std::vector<RecordPtr> roster;
        // Ids restored from the save, so the spawn loop below does not add the same creature
        // again.
        std::set<std::string> kept;
        if (const Json* saved = find_key(*it, "mobs"); saved && saved->is_array()) {
            for (const Json& mob : *saved) {
                if (!mob.is_object()) continue;
                std::string id = get_str(mob, "id");
                if (id.empty()) continue;
                const Json* def = definition_for(mob, area_id);
                if (!def) continue;  // its authored identity changed, or it is no longer authored
                // Starts from the saved record and lays the authored keys over it: anything not in
                // `AUTHORED_MOB_KEYS` comes from the save, while name, level or stats follow the
                // area file. An authored key the file no longer has is erased, so an old value
                // cannot survive.
                auto live = std::make_shared<Json>(mob);
                for (const char* key : AUTHORED_MOB_KEYS) {
                    if (const Json* v = find_key(*def, key)) (*live)[key] = *v;
                    else live->erase(key);
                }
                roster.push_back(live);
                kept.insert(id);
            }
        }
        const Json& own = definitions_of(area_id);
        // Creatures spawned fresh draw from the saved generator state, whatever this run drew before,
        // so every process loading the save spawns the same ones.
        if (spawn_rng) services_.rng().set_state(*spawn_rng);
        // Adds the authored creatures that the save does not account for: neither restored here,
        // nor dead, nor alive in another area. An area saved without a creature list gets every
        // such one fresh.
        for (auto d = own.begin(); d != own.end(); ++d) {
            const std::string& id = d.key();
            if (kept.count(id) || dead.count(id) || saved_elsewhere.count(id) || !d->is_object()) continue;
            roster.push_back(world->spawn_from_definition(*d, area_id));
        }
        for (const RecordPtr& mob : roster) {
            Json& m = *mob;
            if (assets) reregister_mob_items(m, *assets);
            std::string movement = get_str(m, "movement");
            // Only a chase or flight falls back to the original movement, or STATIC when none is
            // recorded. A creature that was fighting with another movement keeps it and just loses
            // the combat flag.
            if (get_bool(m, "in_combat") || movement == MOVE_CHASE || movement == MOVE_FLEE) {
                m["in_combat"] = false;
                if (movement == MOVE_CHASE || movement == MOVE_FLEE) m["movement"] = get_str(m, "original_movement", "STATIC");
            }
            for (const char* key : CALMED_MOB_KEYS) m.erase(key);
        }
        area->mobs = std::move(roster);
    }
}

// An empty section leaves the shops as they are. Otherwise stock, sales and restock times are all
// cleared first, even where the save lacks that part, so nothing of the previous game mixes in.
void SaveManager::apply_shops(const Json& saved) {
    ShopkeeperManager* sm = services_.shopkeeper_manager();
    if (!sm || !saved.is_object() || saved.empty()) return;
    sm->shopkeeper_inventories.clear();
    if (const Json* stock = find_key(saved, "shopkeeper_inventories"); stock && stock->is_object())
        for (auto it = stock->begin(); it != stock->end(); ++it) {
            if (!it->is_array()) continue;
            std::vector<RecordPtr> items;
            for (const Json& item : *it)
                if (item.is_object()) items.push_back(std::make_shared<Json>(item));
            sm->shopkeeper_inventories[it.key()] = std::move(items);
        }
    sm->recent_sales.clear();
    if (const Json* sales = find_key(saved, "recent_sales"); sales && sales->is_object())
        for (auto it = sales->begin(); it != sales->end(); ++it) {
            const std::string& key = it.key();
            // The key joins two ids with one bar: "smith|sword" becomes the pair ("smith",
            // "sword"). With no bar or more than one, the split would be ambiguous and the sale is
            // dropped.
            size_t bar = key.find('|');
            if (bar == std::string::npos || key.find('|', bar + 1) != std::string::npos || !it->is_object()) continue;
            // Negative prices and quantities are raised to 0, and a missing quantity counts as 1.
            BuybackRecord rec{get_int(*it, "sell_tick"), std::max<int64_t>(0, get_int(*it, "buyback_price")),
                              std::max<int64_t>(0, get_int(*it, "quantity", 1))};
            sm->recent_sales[{key.substr(0, bar), key.substr(bar + 1)}] = rec;
        }
    sm->last_restock.clear();
    if (const Json* restocked = find_key(saved, "last_restock"); restocked && restocked->is_object())
        for (auto it = restocked->begin(); it != restocked->end(); ++it)
            if (it->is_number()) sm->last_restock[it.key()] = as_int(*it);
    if (const Json* counters = find_key(saved, "restock_counters")) sm->set_restock_counters(*counters);
}

// Resets every skill before reading the save, because only some skills may be listed and the
// others would keep waiting on the previous game's cooldowns. Ids no longer known are ignored, and
// a value of 2000000 is cut to 1048576.
void SaveManager::apply_skill_cooldowns(const Json& saved) {
    SkillManager* skills = services_.skill_manager();
    if (!skills) return;
    for (const auto& [id, skill] : skills->all_skills())
        if (skill) skill->ticks_remaining = 0;
    if (!saved.is_object()) return;
    for (auto it = saved.begin(); it != saved.end(); ++it) {
        if (!it->is_number()) continue;
        SkillPtr skill = skills->get_skill(it.key());
        if (!skill) continue;
        skill->ticks_remaining = std::clamp<int64_t>(as_int(*it), 0, MAX_SAVED_COOLDOWN);
    }
}

// Clears the explored ground of every loaded area first, then fills in the saved fields. It must
// follow `apply_world`, which loads the saved areas: a field whose area is not live is passed
// over. A field that no longer fits its grid leaves that area unexplored.
void SaveManager::apply_explored(const Json& saved) {
    World* world = services_.world();
    if (!world) return;
    for (const auto& [id, area] : world->areas())
        if (area) area->explored.clear();
    if (!saved.is_object()) return;
    for (auto it = saved.begin(); it != saved.end(); ++it) {
        Area* area = world->get_live_area(it.key());
        if (!area || !it->is_string()) continue;
        if (std::optional<std::vector<bool>> bits = unpack_explored(it->get<std::string>(), area->grid_size))
            area->explored = std::move(*bits);
    }
}

// Returns true only after a complete load. A refusal before the `try` leaves the running game and
// `unsafe_` untouched; a failure inside it leaves a mixture of old and loaded state, since nothing
// is rolled back.
bool SaveManager::apply_state(const Json& record) {
    // 1. The version gate, then the check of everything the apply could not skip halfway.
    int64_t version = record.is_object() ? get_int(record, "version", 0) : 0;
    // Tested before the structure, so a newer save is reported as newer and not as corrupted. A
    // missing version counts as 0 and passes.
    if (version > SAVE_VERSION) {
        services_.add_message("Save file is from a newer version of the game.");
        return false;
    }
    if (std::optional<std::string> problem = check_state(record)) {
        std::cout << "Save refused before loading: " << *problem << std::endl;
        services_.add_message("Save file is corrupted.");
        return false;
    }
    // Migrations plug in here; at version 1 there is nothing to change.
    const Json empty = Json::object();
    // Gives a missing and a null section the same empty record, so the steps below need not tell
    // them apart. The reference points into `record` or `empty`, both of which outlive its use.
    auto section = [&](const char* key) -> const Json& {
        const Json* v = find_key(record, key);
        return v && !v->is_null() ? *v : empty;
    };

    // Everything from here changes live state.
    try {
        // 2. Every fight ends, silently; panels, aims and walks of the moment close.
        if (CombatManager* combat = services_.combat()) combat->end_combat();
        services_.close_all_world_panels();
        if (MobManager* mobs = services_.mob_manager()) mobs->clear_pending_transfers();

        // 3. The shared generator takes the saved state (and takes it again at the end, below).
        const std::optional<Json> saved_rng = rng_from_saved(record.value("rng_state", Json()));
        // A save without a usable state leaves the generator running on as it is, and then the
        // second setting near the end is skipped too.
        if (saved_rng) services_.rng().set_state(*saved_rng);
        // 4. The appearance seed.
        if (ItemGenerator* gen = services_.item_generator()) {
            // The seed is handed on as text, so a saved number 42 and a saved "42" give the same
            // seed. Anything else, including a missing seed, draws a new one.
            const Json* found = find_key(record, "potion_color_seed");
            const Json seed = found ? *found : Json();
            if (seed.is_number_integer() || seed.is_number_unsigned()) gen->set_potion_color_seed(std::to_string(seed.get<int64_t>()));
            else if (seed.is_string()) gen->set_potion_color_seed(seed.get<std::string>());
            else gen->set_potion_color_seed(std::to_string(services_.rng().randint(0, MAX_APPEARANCE_SEED)));
        }
        // 5. Play time.
        services_.set_playtime_seconds(std::max<int64_t>(0, get_int(section("metadata"), "playtime_seconds", 0)));
        // 6. The player.
        apply_player(section("player"));
        // 7. The world, with the dead creatures' ids from the registry.
        const Json& respawn = section("respawn_manager");
        // The dead creatures come from the registry's own record when it has them, otherwise from
        // a section named `respawn`. They are needed now, because the world step would spawn a
        // dead creature again, while the registry itself is restored only in step 10.
        Json dead_ids = respawn.is_object() && respawn.contains("dead_mobs") ? respawn["dead_mobs"] : section("respawn");
        apply_world(section("world"), dead_ids, saved_rng);
        // 8. Item charges, shared cooldowns and worn passives (after the pack and gear are back).
        if (ItemSkillManager* ism = services_.item_skill_manager(); ism && !section("item_skill_manager").empty())
            ism->restore_state(section("item_skill_manager"));
        // 9. The round counter; the heartbeat phase and its clock restart from now.
        if (TickManager* ticks = services_.tick_manager(); ticks && !section("tick_manager").empty()) {
            // Must come before the registry step, which reads the current round to restart its
            // timers.
            ticks->set_current_tick(std::max<int64_t>(0, get_int(section("tick_manager"), "current_tick", 0)));
            ticks->restart_heartbeats(std::max<int64_t>(0, get_int(section("tick_manager"), "current_heartbeat", 0)),
                                      services_.now_ms());
        }
        // 10. The registry, every pending timer restarted from this round.
        if (RespawnManager* rm = services_.respawn_manager(); rm && !respawn.empty()) {
            // The loaded areas are registered after the state is back, and after the world step
            // has put their creatures in place.
            rm->restore_state(respawn, services_.get_current_tick());
            if (World* world = services_.world())
                for (const auto& [id, area] : world->areas())
                    if (area) rm->register_area(*area);
        }
        // 11. Shops.
        apply_shops(section("shopkeeper_manager"));
        // 12-13. The skill bar, then cooldowns.
        services_.restore_skill_bar(section("skill_bar"));
        // Clears old cooldowns even when the save has no such section, since an empty record still
        // runs the reset.
        apply_skill_cooldowns(section("skill_cooldowns"));
        // 14. Explored ground.
        apply_explored(section("explored"));
        // 15. The journal.
        if (Journal* journal = services_.journal()) journal->load(section("journal"));
        // 16. The player's area becomes current; side areas visited after the save are forgotten.
        if (World* world = services_.world()) {
            Player* p = services_.player();
            // The world step may have made another area current, so this one decides. Position and
            // area move together in the fallback; keeping the old coordinates would put the player
            // at a random spot of the shrine's area.
            if (!world->load_area(p->area_id)) {
                // The area file is gone: the player wakes at the bound shrine instead of nowhere.
                std::cout << "Save: the player's area '" << p->area_id << "' cannot be loaded; moving to the bound shrine" << std::endl;
                p->area_id = p->bound_shrine.area;
                p->x = p->bound_shrine.x;
                p->y = p->bound_shrine.y;
                world->load_area(p->area_id);
            }
            const Json& world_rec = section("world");
            const Json* saved_areas = world_rec.is_object() ? find_key(world_rec, "modified_areas") : nullptr;
            // Collected first and unloaded afterwards, because unloading while walking
            // `world->areas()` would change the container under the loop. An area stays if it
            // belongs to the game world, is current or is named in the save.
            std::vector<std::string> stale;
            for (const auto& [id, area] : world->areas())
                if (area && !world->is_game_world_area(id) && id != world->current_area_id() &&
                    !(saved_areas && saved_areas->is_object() && saved_areas->contains(id)))
                    stale.push_back(id);
            for (const std::string& id : stale) world->unload_area(id);
        }
        // 17. Gear-derived fields from the worn gear, once.
        if (AssetManager* assets = services_.assets()) services_.player()->rebuild_gear_derived_fields(*assets);
        // Last, the generators take their saved state again, so whatever loading itself drew (a fresh
        // appearance seed, creatures spawned fresh, a side area read again) never shifts the sequence
        // the saved game continues.
        if (saved_rng) services_.rng().set_state(*saved_rng);
        const Json& generators = section("generators");
        // A state that is missing or unreadable leaves that generator where it is; older saves
        // without the section therefore still load.
        auto restore = [&generators](const char* key, RandomSource& source) {
            if (std::optional<Json> saved = rng_from_saved(generators.value(key, Json()))) source.set_state(*saved);
        };
        if (QuestManager* quests = services_.quest_manager()) restore("quests", quests->rng());
        if (AssetManager* assets = services_.assets()) restore("item_ids", assets->item_id_source());
        if (SkillManager* skills = services_.skill_manager()) restore("cosmetic", skills->cosmetic_rng());
        services_.refresh_view();
    } catch (const std::exception& e) {
        // Marks the live state as a possible mixture that must not be saved over a good file. It
        // stays set until a later load runs to its end.
        unsafe_ = true;
        std::cout << "ERROR: loading failed part-way: " << e.what() << std::endl;
        services_.add_message("Loading failed part-way. Saving is off until another save loads, so no good save is replaced.");
        return false;
    }
    unsafe_ = false;
    return true;
}

}  // namespace tw
