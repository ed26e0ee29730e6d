/*
 * Fills the manager's data tables from JSON and XML files while it is being constructed, then
 * cross-checks them. A file that cannot be used leaves its table empty: its loader reports a line,
 * records the file name as a failure and lets the next loader run. Schema checks only report, so a
 * mismatch does not stop a load. Some tables are repaired after reading: repeated race slots are
 * dropped, unsound leveling values get defaults, and classes gain a mana flag worked out from the
 * skills. Later steps read tables filled by earlier ones, so the order in load_core_assets
 * matters.
 */
#include "data/assets.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <iostream>
#include <limits>
#include <memory>
#include <sstream>
#include <stdexcept>

#include <SDL.h>
#include <pugixml.hpp>
// A schema the validator cannot read must be reported, not abort the game.
#define VALIJSON_USE_EXCEPTIONS 1
#include <valijson/adapters/nlohmann_json_adapter.hpp>
#include <valijson/schema.hpp>
#include <valijson/schema_parser.hpp>
#include <valijson/validator.hpp>

#include "data/asset_helpers.hpp"
#include "data/json_reader.hpp"
#include "data/random_source.hpp"
#include "data/utilities.hpp"
#include "rules/data_limits.hpp"

namespace tw {

namespace fs = std::filesystem;

namespace asset_detail {

// The one shared object lives until the program ends, so a lookup can return a reference to it
// when there is nothing to find.
const Json& empty_object() {
    static const Json empty = Json::object();
    return empty;
}

// Item traits, lower-cased.
std::vector<std::string> item_traits(const Json& item) {
    // A missing or non-list "traits" gives an empty result, and entries that are not text are
    // passed over. has_trait_in compares exactly, so a trait looked up in this list must be given
    // in lower case.
    std::vector<std::string> out;
    if (const Json* t = find_key(item, "traits"); t && t->is_array()) {
        for (const Json& v : *t)
            if (v.is_string()) out.push_back(to_lower(v.get<std::string>()));
    }
    return out;
}

}  // namespace asset_detail

using namespace asset_detail;

namespace {

// Reads and parses a data file through the one JSON reader; throws std::runtime_error with a readable reason.
Json read_data_file(const fs::path& path) {
    std::string text;
    // Any read error is replaced by one message that names the path, so the loaders can print
    // e.what() as it stands.
    try {
        text = read_text_file(path);
    } catch (const std::exception&) {
        throw std::runtime_error("No such file or cannot open: " + path.string());
    }
    try {
        // Parser errors are rethrown as std::runtime_error, keeping their text, so callers meet
        // one kind of exception for both unreadable and malformed files.
        return parse_json_text(text);
    } catch (const Json::exception& e) {
        throw std::runtime_error(e.what());
    }
}

std::string type_word(const Json& v) { return v.type_name(); }

// Parses "#rrggbb"; white otherwise.
Rgb parse_color(const Json& value) {
    if (!value.is_string()) return {};
    const std::string& s = value.get_ref<const std::string&>();
    if (s.size() != 7 || s[0] != '#') return {};
    // Checking every digit first means std::stoi below cannot throw. The cast matters because
    // std::isxdigit is undefined for negative char values, which bytes above 127 can be.
    for (size_t i = 1; i < 7; ++i)
        if (!std::isxdigit(static_cast<unsigned char>(s[i]))) return {};
    // Reads two digits from position i: "#ff8000" gives "ff" = 255, "80" = 128 and "00" = 0.
    auto hex = [&s](size_t i) { return static_cast<uint8_t>(std::stoi(s.substr(i, 2), nullptr, 16)); };
    return {hex(1), hex(3), hex(5)};
}

// XML attribute parsing: empty or unparsable is absent.
std::optional<int64_t> parse_int_attr(const pugi::xml_node& node, const char* name) {
    // The whole trimmed text must be a base-10 number: strtoll stops at the first character it
    // cannot use, so "12px" and "1.5" leave end short of the terminator and count as absent.
    pugi::xml_attribute a = node.attribute(name);
    if (!a) return std::nullopt;
    std::string s = trim(a.value());
    if (s.empty()) return std::nullopt;
    char* end = nullptr;
    long long v = std::strtoll(s.c_str(), &end, 10);
    if (*end != '\0') return std::nullopt;
    return v;
}

std::optional<double> parse_real_attr(const pugi::xml_node& node, const char* name) {
    pugi::xml_attribute a = node.attribute(name);
    if (!a) return std::nullopt;
    std::string s = trim(a.value());
    if (s.empty()) return std::nullopt;
    char* end = nullptr;
    double v = std::strtod(s.c_str(), &end);
    // strtod also accepts "inf" and "nan", and turns "1e999" into infinity; the finite test makes
    // all of these absent.
    if (*end != '\0' || !std::isfinite(v)) return std::nullopt;
    return v;
}

// The default stands in only for a missing attribute. One that is present but empty stays empty,
// unlike in the numeric parsers above.
std::string text_attr(const pugi::xml_node& node, const char* name, const std::string& def) {
    pugi::xml_attribute a = node.attribute(name);
    return a ? std::string(a.value()) : def;
}


}  // namespace

// ---------------------------------------------------------------------------------------------------
// Construction and loading

AssetManager::AssetManager(fs::path data_dir_in, bool load_textures, SDL_Renderer* renderer, fs::path images_dir_in)
    : data_dir(std::move(data_dir_in)),
      images_dir(std::move(images_dir_in)),
      renderer_(renderer),
      item_ids_(std::make_unique<RandomSource>()) {
    item_ids_->seed_from_entropy();
    // With no image directory given, it is placed beside the data directory: "game/data" leads to
    // "game/assets/images".
    if (images_dir.empty()) images_dir = data_dir.parent_path() / "assets" / "images";
    load_core_assets(load_textures);
}

// SDL_DestroyRenderer frees the textures made with that renderer, so the manager must be destroyed
// before the renderer its textures belong to.
AssetManager::~AssetManager() {
    for (auto& [picture, tex] : picture_textures_) SDL_DestroyTexture(tex);
    for (auto& [path, picture] : pictures_)
        if (picture.surface) SDL_FreeSurface(picture.surface);
}

// load_skills and load_classes must come before derive_class_mana_flags, which reads the one and
// writes to the other. validate_references goes last because it compares classes, races, skills
// and equipment slots with each other.
void AssetManager::load_core_assets(bool load_textures) {
    load_terrain_types();
    load_classes();
    load_races();
    load_skills();
    derive_class_mana_flags();
    load_combat_config();
    load_game_constants();
    load_mob_behaviors();
    load_stat_definitions();
    load_leveling_config();
    load_equipment_slots();
    if (load_textures) load_terrain_textures();
    validate_references();
}

void AssetManager::record_failure(const std::string& filename) { load_failures_.push_back(filename); }

// Prints the line at once and also keeps it in problems_. It is const so that const checks such as
// validate_schema can report too.
void AssetManager::report(const std::string& line) const {
    std::cout << line << std::endl;
    problems_.push_back(line);
}

// Turns a list of records into an object keyed by each record's id_key text. It is all or nothing:
// one entry without a text id throws, and the catch returns an empty table instead of the part
// built so far. load_skills is more lenient.
Json AssetManager::keyed_list(const std::string& filename, const char* id_key) {
    fs::path path = data_dir / filename;
    try {
        Json data = read_data_file(path);
        if (!data.is_array()) throw std::runtime_error("expected a list of records, found " + type_word(data));
        validate_schema(data, path);
        Json table = Json::object();
        for (size_t i = 0; i < data.size(); ++i) {
            const Json& rec = data[i];
            if (!rec.is_object()) throw std::runtime_error("entry " + std::to_string(i) + " is not a record");
            const Json* id = find_key(rec, id_key);
            if (!id || !id->is_string())
                throw std::runtime_error("entry " + std::to_string(i) + " has no text '" + id_key + "'");
            // When two records share an id, the later one replaces the earlier.
            table[id->get<std::string>()] = rec;
        }
        return table;
    } catch (const std::exception& e) {
        report(cat("[assets] FAILED to load '", filename, "' -> returning EMPTY dict; this subsystem will be MISSING: ", e.what()));
        record_failure(filename);
        return Json::object();
    }
}

void AssetManager::load_terrain_types() {
    terrain_types = keyed_list("terrain_types.json", "id");
    // Colours are rebuilt from scratch, so none outlives the terrain type it came from.
    terrain_colors.clear();
    for (auto it = terrain_types.begin(); it != terrain_types.end(); ++it) {
        const Json* color = find_key(it.value(), "color");
        // A type without a colour still gets an entry, so every key of terrain_types is also in
        // terrain_colors.
        terrain_colors[it.key()] = color ? parse_color(*color) : Rgb{};
    }
}

void AssetManager::load_classes() { classes = keyed_list("classes.json", "id"); }

void AssetManager::load_races() {
    races = keyed_list("races.json", "id");
    // A body names each slot once: a repeated slot id would leave worn gear with two places to be.
    for (auto it = races.begin(); it != races.end(); ++it) {
        auto layout = it.value().find("equipment_layout");
        // A race without a layout list is left as it is; only real lists are rebuilt.
        if (layout == it.value().end() || !layout->is_array()) continue;
        std::set<std::string> seen;
        Json kept = Json::array();
        for (const Json& slot : *layout) {
            std::string id = get_str(slot, "slot_id");
            // insert(...).second is false when the id was already seen. For slots "head", "hand",
            // "hand" the first two are kept in order and the third is reported and dropped. Slots
            // with an empty id are never compared, so several of them can stay.
            if (!id.empty() && !seen.insert(id).second) {
                report(cat("Warning: races.json race '", it.key(), "' equipment_layout repeats slot '", id,
                           "'; the repeat is ignored"));
                continue;
            }
            kept.push_back(slot);
        }
        *layout = std::move(kept);
    }
}

// Accepts two shapes: a list of records, each keyed here by its skill_id, or an object that is
// already keyed, which is taken over whole without the schema check or the per-entry checks.
void AssetManager::load_skills() {
    skills = Json::object();
    fs::path path = data_dir / "skills.json";
    try {
        Json data = read_data_file(path);
        if (data.is_array()) {
            validate_schema(data, path);
            // One typo must not cost the game its other skills: a bad entry is named and skipped.
            std::vector<std::string> skipped;
            for (size_t i = 0; i < data.size(); ++i) {
                const Json& rec = data[i];
                const Json* id = rec.is_object() ? find_key(rec, "skill_id") : nullptr;
                // A numeric id is accepted and keyed by its written form, so 12 becomes "12". Any
                // other kind of id, or none, gives an empty key and the entry is skipped.
                std::string key = id && id->is_string() ? id->get<std::string>() : id && id->is_number() ? id->dump() : "";
                if (key.empty()) {
                    std::string shown = rec.dump();
                    // Long entries are cut to 57 characters plus "...", which keeps the quoted
                    // part at 60.
                    if (shown.size() > 60) shown = shown.substr(0, 57) + "...";
                    skipped.push_back(cat("Warning: skills.json entry ", i, " (", shown, ") ",
                                          rec.is_object() ? "has no skill_id" : "is not a skill record", "; skipped"));
                    continue;
                }
                skills[key] = rec;
            }
            // A list with entries but no usable one counts as a failed load, while an empty list
            // is a valid empty table. The skip lines wait until after this test, so a wholly
            // unusable file gives one warning instead of one per entry.
            if (!data.empty() && skills.empty()) throw std::runtime_error("no entry is a skill record");
            for (const std::string& line : skipped) report(line);
        } else if (data.is_object()) {
            skills = std::move(data);
        }
    } catch (const std::exception& e) {
        // Clears whatever was stored before the exception, so a failed load never leaves half a
        // table.
        skills = Json::object();
        report(cat("Warning: Could not load skills.json: ", e.what()));
        record_failure("skills.json");
    }
}

// Writes "uses_mana" into each class record, replacing any value the file gave it. Both tables
// must be loaded first, and a change to skills afterwards does not update the flags.
void AssetManager::derive_class_mana_flags() {
    std::set<std::string> mana_ids = mana_skill_ids(skills);
    for (auto it = classes.begin(); it != classes.end(); ++it) {
        it.value()["uses_mana"] = class_uses_mana(it.value(), mana_ids);
    }
}

void AssetManager::load_combat_config() {
    fs::path path = data_dir / "combat_config.json";
    try {
        // The member is assigned only once reading has succeeded; on failure the catch sets an
        // empty object, so later lookups still have an object to search.
        combat_config = read_object_file(path);
        std::cout << "Loaded combat config with " << combat_config.size() << " sections" << std::endl;
    } catch (const std::exception& e) {
        combat_config = Json::object();
        report(cat("ERROR: Could not load combat_config.json from ", path.string(), ": ", e.what()));
        report(cat("ERROR: Combat will use per-callsite defaults, not the canonical config."));
        record_failure("combat_config.json");
    }
}

void AssetManager::load_game_constants() {
    fs::path path = data_dir / "game_constants.json";
    try {
        game_constants = read_object_file(path);
        std::cout << "Loaded game constants with " << game_constants.size() << " sections" << std::endl;
    } catch (const std::exception& e) {
        game_constants = Json::object();
        report(cat("ERROR: Could not load game_constants.json from ", path.string(), ": ", e.what()));
        record_failure("game_constants.json");
    }
}

// Both tables are emptied first, so each early return leaves them as empty objects and not as
// null.
void AssetManager::load_mob_behaviors() {
    mob_behaviors = Json::object();
    movement_types = Json::object();
    fs::path path = data_dir / "mob_behaviors.xml";
    if (!fs::exists(path)) {
        report(cat("Warning: mob_behaviors.xml not found at ", path.string()));
        record_failure("mob_behaviors.xml");
        return;
    }
    pugi::xml_document doc;
    pugi::xml_parse_result parsed = doc.load_file(path.c_str());
    // load_file signals bad XML through its result, not by throwing, so the result must be tested
    // here.
    if (!parsed) {
        report(cat("Warning: Could not load mob_behaviors.xml: ", parsed.description(), " at offset ", parsed.offset));
        record_failure("mob_behaviors.xml");
        return;
    }
    pugi::xml_node root = doc.document_element();
    // In pugixml a missing child is a null node with no children, so a file without this section
    // gives zero entries and needs no check of its own. A repeated id replaces the earlier record.
    for (pugi::xml_node node : root.child("behaviors").children("behavior")) {
        std::string id = node.attribute("id").value();
        if (id.empty()) continue;
        Json rec = Json::object();
        rec["id"] = id;
        rec["name"] = text_attr(node, "name", id);
        rec["description"] = text_attr(node, "description", "");
        rec["category"] = text_attr(node, "category", "general");
        rec["action_chance"] = parse_int_attr(node, "action_chance").value_or(0);
        auto chase = parse_real_attr(node, "chase_speed");
        // The key is present in each record. Null means the attribute was missing or unparsable,
        // which keeps it distinct from a written 0; action_chance makes no such distinction and
        // falls back to 0.
        rec["chase_speed"] = chase ? Json(*chase) : Json(nullptr);
        auto engage = parse_int_attr(node, "engagement_distance");
        rec["engagement_distance"] = engage ? Json(*engage) : Json(nullptr);
        mob_behaviors[id] = std::move(rec);
    }
    for (pugi::xml_node node : root.child("movement_types").children("movement_type")) {
        std::string id = node.attribute("id").value();
        if (id.empty()) continue;
        Json rec = Json::object();
        rec["id"] = id;
        rec["name"] = text_attr(node, "name", id);
        rec["description"] = text_attr(node, "description", "");
        rec["movement_chance"] = parse_int_attr(node, "movement_chance").value_or(0);
        movement_types[id] = std::move(rec);
    }
    std::cout << "Loaded " << mob_behaviors.size() << " mob behaviors, " << movement_types.size() << " movement types"
              << std::endl;
}

void AssetManager::load_stat_definitions() {
    stat_definitions = Json::object();
    fs::path path = data_dir / "stat_definitions.json";
    try {
        Json data = read_data_file(path);
        // The shape is tested before anything is stored, so a wrong root or a missing list ends in
        // the catch with an empty table.
        if (!data.is_object()) throw std::runtime_error("expected an object with a 'stats' list, found " + type_word(data));
        const Json* list = find_key(data, "stats");
        if (!list || !list->is_array()) throw std::runtime_error("'stats' is not a list");
        validate_schema(data, path);
        for (const Json& rec : *list) {
            const Json* id = find_key(rec, "id");
            // A record without a text id is passed over here, where keyed_list would reject the
            // whole file.
            if (id && id->is_string()) stat_definitions[id->get<std::string>()] = rec;
        }
        std::cout << "Loaded " << stat_definitions.size() << " stat definitions" << std::endl;
    } catch (const std::exception& e) {
        stat_definitions = Json::object();
        report(cat("Warning: Could not load stat_definitions.json: ", e.what()));
        record_failure("stat_definitions.json");
    }
}

void AssetManager::load_leveling_config() {
    fs::path path = data_dir / "leveling_config.json";
    try {
        leveling_config = read_object_file(path);
        std::cout << "Loaded leveling config" << std::endl;
    } catch (const std::exception& e) {
        leveling_config = Json::object();
        report(cat("Warning: Could not load leveling_config.json: ", e.what()));
        record_failure("leveling_config.json");
    }
    // Runs after a failed load too; on the empty object it finds nothing to change.
    sanitize_leveling_config();
}

namespace {

// One curve tuning value and what keeps its curve sound.
struct CurveRule {
    const char* section;
    const char* key;
    // Written back in place of a value that breaks the rule; a missing key is left missing.
    double def;
    double min;
    // True when the value must lie above min, false when min itself is allowed.
    bool min_exclusive;
    bool whole;  // the default is written as a whole number
};
// Read a row as section, key, default, minimum, exclusive, whole: xp_curve.base_per_level must be
// above 0 and otherwise becomes 500, while minimums.hp may be exactly 1.
const CurveRule CURVE_RULES[] = {
    {"hp_formula", "flat_per_level", 5, 0, false, true},  {"hp_formula", "player_hp_floor", 0, 0, false, true},
    {"mp_formula", "flat_per_level", 5, 0, false, true},  {"minimums", "hp", 1, 1, false, true},
    {"minimums", "mp", 0, 0, false, true},                {"xp_curve", "base_per_level", 500, 0, true, true},
    {"xp_curve", "exponent", 1.0, 0, false, false},       {"xp_curve", "xp_per_mob_level", 2, 0, false, true},
    {"xp_curve", "xp_gap_slope", 0.1, 0, false, false},   {"xp_curve", "smarts_xp_per_point", 0.0, 0, false, false},
};

}  // namespace

void AssetManager::sanitize_leveling_config() {
    // A value that would make a curve fall, go negative or stop being a number is replaced by its
    // default, so a typo in the file cannot give a character zero hit points or a level for free.
    auto replaced = [this](const std::string& where, const Json& value, const std::string& why, const Json& def) {
        // Only reports; the caller does the overwriting.
        report(cat("Warning: leveling_config.json ", where, " = ", value.dump(), " ", why, "; using the default ", def.dump()));
    };
    for (const CurveRule& rule : CURVE_RULES) {
        // contains() comes first because operator[] would add the missing section to the config.
        Json* sec = leveling_config.contains(rule.section) ? &leveling_config[rule.section] : nullptr;
        if (!sec) continue;
        if (!sec->is_object()) {
            // The report comes before the overwrite so that it shows the bad value. Later rules
            // for the same section then find an empty object, so a section such as "hp_formula": 7
            // is reported once and not once per rule.
            replaced(rule.section, *sec, "is not a record", Json::object());
            *sec = Json::object();
            continue;
        }
        auto it = sec->find(rule.key);
        if (it == sec->end()) continue;
        std::string where = std::string(rule.section) + "." + rule.key;
        const Json& v = *it;
        const char* why = nullptr;
        // The type test must come first, since get<double>() throws on text. The wording below
        // fits minimums of 0 and 1, the ones in CURVE_RULES, so a rule with another minimum needs
        // its own message.
        if (!v.is_number()) why = "is not a number";
        else if (!std::isfinite(v.get<double>())) why = "is not finite";
        else if (rule.min_exclusive ? v.get<double>() <= rule.min : v.get<double>() < rule.min)
            why = rule.min_exclusive ? "must be above 0" : (rule.min > 0 ? "must be at least 1" : "must not be negative");
        if (why) {
            // The integer form keeps a whole default written as 500, where a double would be
            // written as 500.0.
            Json def = rule.whole ? Json(static_cast<int64_t>(rule.def)) : Json(rule.def);
            // v refers to the stored value itself, so it has to be reported before it is
            // overwritten; afterwards the line would show the default as the bad value.
            replaced(where, v, why, def);
            *it = def;
        }
    }
    // A missing or null max_level already means no cap, so erasing a bad one gives the same state.
    // Text such as "20" is erased as well as 0 or 0.5. The report reads the iterator and must
    // therefore precede the erase.
    if (auto it = leveling_config.find("max_level"); it != leveling_config.end() && !it->is_null()) {
        if (!it->is_number() || !std::isfinite(it->get<double>()) || it->get<double>() < 1) {
            report(cat("Warning: leveling_config.json max_level = ", it->dump(), " is not a level; no level cap applies"));
            leveling_config.erase(it);
        }
    }
}

void AssetManager::load_equipment_slots() {
    fs::path path = data_dir / "equipment_slots.json";
    try {
        Json data = read_object_file(path);
        // An absent wear_types is accepted, but one of the wrong type rejects the file before the
        // member is touched.
        if (const Json* wt = find_key(data, "wear_types"); wt && !wt->is_array())
            throw std::runtime_error("'wear_types' is not a list");
        equipment_slots_config = std::move(data);
        // data has been moved from, so the summary must read the member.
        const Json& grid = section(equipment_slots_config, "grid");
        auto show = [&grid](const char* key) {
            const Json* v = find_key(grid, key);
            return v && !v->is_null() ? v->dump() : std::string("?");
        };
        std::cout << "Loaded equipment slots config: " << show("rows") << " rows x " << show("cols") << " cols"
                  << std::endl;
    } catch (const std::exception& e) {
        equipment_slots_config = Json::object();
        report(cat("Warning: Could not load equipment_slots.json: ", e.what()));
        record_failure("equipment_slots.json");
    }
}

// Throws on an unreadable file or a root that is not an object, leaving the caller to choose the
// message and the fallback.
Json AssetManager::read_object_file(const fs::path& path) const {
    Json data = read_data_file(path);
    if (!data.is_object()) throw std::runtime_error("expected an object, found " + type_word(data));
    validate_schema(data, path);
    return data;
}

namespace {

// A schema file compiled for the validator, or why it could not be.
struct CompiledSchema {
    // Null when compiling failed; error then holds the reason.
    std::shared_ptr<const valijson::Schema> schema;
    std::string error;
};

// Schemas are compiled once per process, by their text: a game rebuilt after a return to the title
// screen validates against the schemas compiled for the first, and a schema edited on disk is simply
// a new text. (A cache, not state: what it answers never depends on who asked first.)
const CompiledSchema& compiled_schema(const std::string& text) {
    static std::map<std::string, CompiledSchema, std::less<>> compiled;
    // Map entries do not move when others are added, so the returned reference stays good.
    // Failures are stored as well, so a broken schema text is parsed only once.
    if (auto it = compiled.find(text); it != compiled.end()) return it->second;
    CompiledSchema entry;
    try {
        nlohmann::json doc;
        try {
            doc = parse_json_text(text);
        } catch (const Json::exception& e) {
            throw std::runtime_error(e.what());
        }
        auto schema = std::make_shared<valijson::Schema>();
        valijson::SchemaParser parser;
        valijson::adapters::NlohmannJsonAdapter adapter(doc);
        parser.populateSchema(adapter, *schema);
        // Set only after populateSchema has returned, so a schema that failed partway is never
        // handed out.
        entry.schema = std::move(schema);
    } catch (const std::exception& e) {
        entry.error = e.what();
    }
    return compiled.emplace(text, std::move(entry)).first->second;
}

// The longest text (a value or a key) a data file may hold where its schema checks it. The validator
// matches patterns with the standard library's regex, which recurses once per character, so an unbounded
// text would exhaust the stack; no authored text comes near this.
constexpr size_t MAX_SCHEMA_TEXT = 2000;

// The place of the first text longer than MAX_SCHEMA_TEXT ("wear_types/3", a key's own place for a key),
// with its length; nothing when every text is short enough. Walks without recursion, however deep.
std::optional<std::pair<std::string, size_t>> find_overlong_text(const Json& data) {
    // Holds pointers into data with the path to each value. The last one pushed is taken first, so
    // when two values in a list are too long, the later one is reported.
    std::vector<std::pair<const Json*, std::string>> stack{{&data, ""}};
    auto join = [](const std::string& at, const std::string& part) { return at.empty() ? part : at + "/" + part; };
    while (!stack.empty()) {
        auto [node, at] = std::move(stack.back());
        stack.pop_back();
        if (node->is_string()) {
            size_t n = node->get_ref<const std::string&>().size();
            // The size counts bytes: 2000 passes and 2001 is reported. The path is empty only when
            // the whole document is one text.
            if (n > MAX_SCHEMA_TEXT) return std::make_pair(at.empty() ? std::string("<root>") : at, n);
        } else if (node->is_object()) {
            for (auto it = node->begin(); it != node->end(); ++it) {
                // Keys are tested while their object is opened, before any of its values, and only
                // the first 40 bytes of an overlong key are shown.
                if (it.key().size() > MAX_SCHEMA_TEXT)
                    return std::make_pair(join(at, it.key().substr(0, 40) + "… (a key)"), it.key().size());
                stack.emplace_back(&it.value(), join(at, it.key()));
            }
        } else if (node->is_array()) {
            for (size_t i = 0; i < node->size(); ++i) stack.emplace_back(&(*node)[i], join(at, std::to_string(i)));
        }
    }
    return std::nullopt;
}

}  // namespace

// Pairs files by name: "classes.json" is checked against "schemas/classes.schema.json". A file
// without a schema is not checked at all. Mismatches and unreadable schemas end as reported lines,
// so callers carry on with the data they read.
void AssetManager::validate_schema(const Json& data, const fs::path& source) const {
    std::string name = source.stem().string();
    fs::path schema_path = data_dir / "schemas" / (name + ".schema.json");
    if (!fs::exists(schema_path)) return;
    if (auto overlong = find_overlong_text(data)) {
        report(cat("[schema] ", source.string(), ": the text at ", overlong->first, " is ", overlong->second,
                   " characters long, over the limit of ", MAX_SCHEMA_TEXT, "; the file is not checked against ",
                   name, ".schema.json"));
        return;
    }
    try {
        std::string text;
        try {
            text = read_text_file(schema_path);
        } catch (const std::exception&) {
            throw std::runtime_error("No such file or cannot open: " + schema_path.string());
        }
        const CompiledSchema& compiled = compiled_schema(text);
        if (!compiled.schema) throw std::runtime_error(compiled.error);
        // The validator reads the plain (unordered) document type: one conversion, no text round trip.
        nlohmann::json target(data);
        valijson::Validator validator;
        valijson::ValidationResults results;
        valijson::adapters::NlohmannJsonAdapter target_adapter(target);
        if (validator.validate(*compiled.schema, target_adapter, &results)) return;
        // The deepest error names the most specific place.
        valijson::ValidationResults::Error worst;
        valijson::ValidationResults::Error err;
        while (results.popError(err)) {
            // Of equally deep errors the first one popped is kept. The empty-description test lets
            // the first error in even when its path is no longer than the blank starting one.
            if (err.context.size() > worst.context.size() || worst.description.empty()) worst = err;
        }
        std::string at;
        for (const std::string& part : worst.context) {
            if (part == "<root>") continue;
            std::string key = part;
            // Brackets come off before quotes because the quotes sit inside them: the parts
            // <root>, ["stats"] and [3] become "stats/3".
            if (key.size() >= 2 && key.front() == '[' && key.back() == ']') key = key.substr(1, key.size() - 2);
            if (key.size() >= 2 && key.front() == '"' && key.back() == '"') key = key.substr(1, key.size() - 2);
            at += (at.empty() ? "" : "/") + key;
        }
        if (at.empty()) at = "<root>";
        report(cat("[schema] ", source.string(), " failed validation against ", name, ".schema.json"));
        report(cat("[schema]   at ", at, ": ", worst.description));
    } catch (const std::exception& e) {
        report(cat("[schema] could not validate ", source.string(), ": ", e.what()));
    }
}

// Reports dangling names and changes nothing, so a class keeps a skill id that does not exist.
void AssetManager::validate_references() const {
    auto q = [](const std::string& s) { return "'" + s + "'"; };
    int problems = 0;
    for (const auto* table : {&classes, &races}) {
        const char* kind = table == &classes ? "class" : "race";
        for (auto it = table->begin(); it != table->end(); ++it) {
            for (const std::string& skill : kit_skill_ids(it.value())) {
                // If skills.json failed to load, the table is empty and every kit skill is
                // reported here, after that file's own warning.
                if (!skills.contains(skill)) {
                    report(cat("[refs] ", kind, " ", q(it.key()), " references unknown skill ", q(skill)));
                    ++problems;
                }
            }
        }
    }
    const Json* wear_types = find_key(equipment_slots_config, "wear_types");
    // With no wear types to compare against, the check is skipped; otherwise every accepted type
    // would be reported as unknown.
    if (wear_types && wear_types->is_array() && !wear_types->empty()) {
        std::set<std::string> known;
        // Slots match wear types case-insensitively, so the check does too.
        for (const Json& w : *wear_types)
            if (w.is_string()) known.insert(to_lower(w.get<std::string>()));
        for (auto it = races.begin(); it != races.end(); ++it) {
            const Json* layout = find_key(it.value(), "equipment_layout");
            if (!layout || !layout->is_array()) continue;
            for (const Json& slot : *layout) {
                const Json* accepts = find_key(slot, "accepts");
                if (!accepts || !accepts->is_array()) continue;
                for (const Json& w : *accepts) {
                    // A value that is not text is compared and shown in its JSON form, so a stray
                    // 5 appears as '5'.
                    std::string wear = w.is_string() ? w.get<std::string>() : w.dump();
                    if (!known.count(to_lower(wear))) {
                        report(cat("[refs] race ", q(it.key()), " slot ", q(get_str(slot, "slot_id", "?")), " accepts unknown wear type ", q(wear)));
                        ++problems;
                    }
                }
            }
        }
    }
    // Counts references, not distinct names: two classes that name the same unknown skill add two.
    if (problems > 0) report(cat("[refs] ", problems, " cross-reference problem(s) found"));
}

}  // namespace tw
