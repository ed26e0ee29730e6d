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
#include <SDL_image.h>
#include <pugixml.hpp>
// A schema the validator cannot read must be reported, not abort the game.
#define VALIJSON_USE_EXCEPTIONS 1
#include <valijson/adapters/nlohmann_json_adapter.hpp>
#include <valijson/schema.hpp>
#include <valijson/schema_parser.hpp>
#include <valijson/validator.hpp>

#include "actors/player.hpp"
#include "combat/gear_bonuses.hpp"
#include "data/json_reader.hpp"
#include "data/random_source.hpp"
#include "data/utilities.hpp"
#include "rules/saturating.hpp"
#include "rules/data_limits.hpp"
#include "rules/door_formulas.hpp"
#include "rules/item_skill_types.hpp"
#include "rules/mob_power.hpp"

namespace tw {

namespace fs = std::filesystem;

namespace {

// Defaults the curves use when a file lacks the key.
constexpr double DEFAULT_BASE_HP = 10;
constexpr double DEFAULT_BASE_MP = 20;
constexpr int64_t DEFAULT_ROLL_LOW = 3;
constexpr int64_t DEFAULT_ROLL_HIGH = 18;
constexpr double MIN_TERRAIN_SPEED = 0.001;
constexpr int64_t OPAQUE_SIGHT_COST = 99;

// Derived aggression defaults (game_constants.aggression_density).
constexpr int64_t AGGRO_START_LEVEL = 11;
constexpr int64_t AGGRO_BOSS_CAP_LEVEL = 40;
constexpr double AGGRO_BOSS_CAP_CHANCE = 1.0;
constexpr int64_t AGGRO_NORMAL_CAP_LEVEL = 65;
constexpr double AGGRO_NORMAL_CAP_CHANCE = 0.6;

const char* const MASKED_DESCRIPTION =
    "You sense something here but can't make it out -- you'd need to detect it to know what it is.";

// Item trait, the player trait that perceives it, and the display flag.
struct DetectionPair {
    const char* item_trait;
    const char* detect_trait;
    const char* flag;
    const char* label;
};
// In label order.
const DetectionPair DETECTION_PAIRS[] = {
    {"magic", "detect_magic", "_is_magical", "Magical"},
    {"cursed", "detect_curse", "_is_cursed", "Cursed"},
    {"hidden", "detect_hidden", "_is_hidden", "Hidden"},
    {"invisible", "detect_invisible", "_is_invisible", "Invisible"},
};

const Json& empty_object() {
    static const Json empty = Json::object();
    return empty;
}

// Reads and parses a data file through the one JSON reader; throws std::runtime_error with a readable reason.
Json read_data_file(const fs::path& path) {
    std::string text;
    try {
        text = read_text_file(path);
    } catch (const std::exception&) {
        throw std::runtime_error("No such file or cannot open: " + path.string());
    }
    try {
        return parse_json_text(text);
    } catch (const Json::exception& e) {
        throw std::runtime_error(e.what());
    }
}

std::string type_word(const Json& v) { return v.type_name(); }

// One console line from its parts.
template <class... Parts>
std::string cat(const Parts&... parts) {
    std::ostringstream out;
    (out << ... << parts);
    return out.str();
}

bool has_trait_in(const std::vector<std::string>& traits, std::string_view trait) {
    return std::find(traits.begin(), traits.end(), trait) != traits.end();
}

// Item traits, lower-cased.
std::vector<std::string> item_traits(const Json& item) {
    std::vector<std::string> out;
    if (const Json* t = find_key(item, "traits"); t && t->is_array()) {
        for (const Json& v : *t)
            if (v.is_string()) out.push_back(to_lower(v.get<std::string>()));
    }
    return out;
}

// Parses "#rrggbb"; white otherwise.
Rgb parse_color(const Json& value) {
    if (!value.is_string()) return {};
    const std::string& s = value.get_ref<const std::string&>();
    if (s.size() != 7 || s[0] != '#') return {};
    for (size_t i = 1; i < 7; ++i)
        if (!std::isxdigit(static_cast<unsigned char>(s[i]))) return {};
    auto hex = [&s](size_t i) { return static_cast<uint8_t>(std::stoi(s.substr(i, 2), nullptr, 16)); };
    return {hex(1), hex(3), hex(5)};
}

// XML attribute parsing: empty or unparsable is absent.
std::optional<int64_t> parse_int_attr(const pugi::xml_node& node, const char* name) {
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
    if (*end != '\0' || !std::isfinite(v)) return std::nullopt;
    return v;
}

std::string text_attr(const pugi::xml_node& node, const char* name, const std::string& def) {
    pugi::xml_attribute a = node.attribute(name);
    return a ? std::string(a.value()) : def;
}

// "Item 12" from "cave-i12"; "Item torch" from "torch".
std::string default_item_name(const std::string& id) {
    size_t dash = id.rfind('-');
    if (dash != std::string::npos) {
        std::string last = id.substr(dash + 1);
        if (!last.empty() && last[0] == 'i') return "Item " + last.substr(1);
    }
    return "Item " + id;
}

// Item skills to the normal form, in place; a failed entry keeps its raw record.
void convert_item_skills(Json& item) {
    Json* list = item.is_object() && item.contains("skills") ? &item["skills"] : nullptr;
    if (!list || !list->is_array()) return;
    for (Json& entry : *list) {
        if (!entry.is_object()) continue;
        try {
            entry = normalize_item_skill(entry);
        } catch (const std::exception& e) {
            std::cout << "Warning: Failed to process skill: " << e.what() << std::endl;
        }
    }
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
    if (images_dir.empty()) images_dir = data_dir.parent_path() / "assets" / "images";
    load_core_assets(load_textures);
}

AssetManager::~AssetManager() {
    for (auto& [picture, tex] : picture_textures_) SDL_DestroyTexture(tex);
    for (auto& [path, picture] : pictures_)
        if (picture.surface) SDL_FreeSurface(picture.surface);
}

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

void AssetManager::report(const std::string& line) const {
    std::cout << line << std::endl;
    problems_.push_back(line);
}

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
    terrain_colors.clear();
    for (auto it = terrain_types.begin(); it != terrain_types.end(); ++it) {
        const Json* color = find_key(it.value(), "color");
        terrain_colors[it.key()] = color ? parse_color(*color) : Rgb{};
    }
}

void AssetManager::load_classes() { classes = keyed_list("classes.json", "id"); }

void AssetManager::load_races() {
    races = keyed_list("races.json", "id");
    // A body names each slot once: a repeated slot id would leave worn gear with two places to be.
    for (auto it = races.begin(); it != races.end(); ++it) {
        auto layout = it.value().find("equipment_layout");
        if (layout == it.value().end() || !layout->is_array()) continue;
        std::set<std::string> seen;
        Json kept = Json::array();
        for (const Json& slot : *layout) {
            std::string id = get_str(slot, "slot_id");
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
                std::string key = id && id->is_string() ? id->get<std::string>() : id && id->is_number() ? id->dump() : "";
                if (key.empty()) {
                    std::string shown = rec.dump();
                    if (shown.size() > 60) shown = shown.substr(0, 57) + "...";
                    skipped.push_back(cat("Warning: skills.json entry ", i, " (", shown, ") ",
                                          rec.is_object() ? "has no skill_id" : "is not a skill record", "; skipped"));
                    continue;
                }
                skills[key] = rec;
            }
            if (!data.empty() && skills.empty()) throw std::runtime_error("no entry is a skill record");
            for (const std::string& line : skipped) report(line);
        } else if (data.is_object()) {
            skills = std::move(data);
        }
    } catch (const std::exception& e) {
        skills = Json::object();
        report(cat("Warning: Could not load skills.json: ", e.what()));
        record_failure("skills.json");
    }
}

void AssetManager::derive_class_mana_flags() {
    std::set<std::string> mana_ids = mana_skill_ids(skills);
    for (auto it = classes.begin(); it != classes.end(); ++it) {
        it.value()["uses_mana"] = class_uses_mana(it.value(), mana_ids);
    }
}

void AssetManager::load_combat_config() {
    fs::path path = data_dir / "combat_config.json";
    try {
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
    if (!parsed) {
        report(cat("Warning: Could not load mob_behaviors.xml: ", parsed.description(), " at offset ", parsed.offset));
        record_failure("mob_behaviors.xml");
        return;
    }
    pugi::xml_node root = doc.document_element();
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
        if (!data.is_object()) throw std::runtime_error("expected an object with a 'stats' list, found " + type_word(data));
        const Json* list = find_key(data, "stats");
        if (!list || !list->is_array()) throw std::runtime_error("'stats' is not a list");
        validate_schema(data, path);
        for (const Json& rec : *list) {
            const Json* id = find_key(rec, "id");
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
    sanitize_leveling_config();
}

namespace {

// One curve tuning value and what keeps its curve sound.
struct CurveRule {
    const char* section;
    const char* key;
    double def;
    double min;
    bool min_exclusive;
    bool whole;  // the default is written as a whole number
};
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
        report(cat("Warning: leveling_config.json ", where, " = ", value.dump(), " ", why, "; using the default ", def.dump()));
    };
    for (const CurveRule& rule : CURVE_RULES) {
        Json* sec = leveling_config.contains(rule.section) ? &leveling_config[rule.section] : nullptr;
        if (!sec) continue;
        if (!sec->is_object()) {
            replaced(rule.section, *sec, "is not a record", Json::object());
            *sec = Json::object();
            continue;
        }
        auto it = sec->find(rule.key);
        if (it == sec->end()) continue;
        std::string where = std::string(rule.section) + "." + rule.key;
        const Json& v = *it;
        const char* why = nullptr;
        if (!v.is_number()) why = "is not a number";
        else if (!std::isfinite(v.get<double>())) why = "is not finite";
        else if (rule.min_exclusive ? v.get<double>() <= rule.min : v.get<double>() < rule.min)
            why = rule.min_exclusive ? "must be above 0" : (rule.min > 0 ? "must be at least 1" : "must not be negative");
        if (why) {
            Json def = rule.whole ? Json(static_cast<int64_t>(rule.def)) : Json(rule.def);
            replaced(where, v, why, def);
            *it = def;
        }
    }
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
        if (const Json* wt = find_key(data, "wear_types"); wt && !wt->is_array())
            throw std::runtime_error("'wear_types' is not a list");
        equipment_slots_config = std::move(data);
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

Json AssetManager::read_object_file(const fs::path& path) const {
    Json data = read_data_file(path);
    if (!data.is_object()) throw std::runtime_error("expected an object, found " + type_word(data));
    validate_schema(data, path);
    return data;
}

namespace {

// A schema file compiled for the validator, or why it could not be.
struct CompiledSchema {
    std::shared_ptr<const valijson::Schema> schema;
    std::string error;
};

// Schemas are compiled once per process, by their text: a game rebuilt after a return to the title
// screen validates against the schemas compiled for the first, and a schema edited on disk is simply
// a new text. (A cache, not state: what it answers never depends on who asked first.)
const CompiledSchema& compiled_schema(const std::string& text) {
    static std::map<std::string, CompiledSchema, std::less<>> compiled;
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
    std::vector<std::pair<const Json*, std::string>> stack{{&data, ""}};
    auto join = [](const std::string& at, const std::string& part) { return at.empty() ? part : at + "/" + part; };
    while (!stack.empty()) {
        auto [node, at] = std::move(stack.back());
        stack.pop_back();
        if (node->is_string()) {
            size_t n = node->get_ref<const std::string&>().size();
            if (n > MAX_SCHEMA_TEXT) return std::make_pair(at.empty() ? std::string("<root>") : at, n);
        } else if (node->is_object()) {
            for (auto it = node->begin(); it != node->end(); ++it) {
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
            if (err.context.size() > worst.context.size() || worst.description.empty()) worst = err;
        }
        std::string at;
        for (const std::string& part : worst.context) {
            if (part == "<root>") continue;
            std::string key = part;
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

void AssetManager::validate_references() const {
    auto q = [](const std::string& s) { return "'" + s + "'"; };
    int problems = 0;
    for (const auto* table : {&classes, &races}) {
        const char* kind = table == &classes ? "class" : "race";
        for (auto it = table->begin(); it != table->end(); ++it) {
            for (const std::string& skill : kit_skill_ids(it.value())) {
                if (!skills.contains(skill)) {
                    report(cat("[refs] ", kind, " ", q(it.key()), " references unknown skill ", q(skill)));
                    ++problems;
                }
            }
        }
    }
    const Json* wear_types = find_key(equipment_slots_config, "wear_types");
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
                    std::string wear = w.is_string() ? w.get<std::string>() : w.dump();
                    if (!known.count(to_lower(wear))) {
                        report(cat("[refs] race ", q(it.key()), " slot ", q(get_str(slot, "slot_id", "?")), " accepts unknown wear type ", q(wear)));
                        ++problems;
                    }
                }
            }
        }
    }
    if (problems > 0) report(cat("[refs] ", problems, " cross-reference problem(s) found"));
}

// ---------------------------------------------------------------------------------------------------
// Records

const Json* AssetManager::get_race(std::string_view race_id) const { return find_key(races, race_id); }
const Json* AssetManager::get_class(std::string_view class_id) const { return find_key(classes, class_id); }
const Json* AssetManager::get_skill(std::string_view skill_id) const { return find_key(skills, skill_id); }
const Json* AssetManager::get_terrain(std::string_view terrain_id) const { return find_key(terrain_types, terrain_id); }

const Json& AssetManager::race_or_empty(std::string_view race_id) const {
    const Json* r = get_race(race_id);
    return r && r->is_object() ? *r : empty_object();
}

const Json& AssetManager::class_or_empty(std::string_view class_id) const {
    const Json* c = get_class(class_id);
    return c && c->is_object() ? *c : empty_object();
}

const Json& AssetManager::section(const Json& file, std::string_view name) const {
    const Json* s = find_key(file, name);
    return s && s->is_object() ? *s : empty_object();
}

// ---------------------------------------------------------------------------------------------------
// Terrain

Rgb AssetManager::get_terrain_color(std::string_view terrain_id) const {
    auto it = terrain_colors.find(std::string(terrain_id));
    return it == terrain_colors.end() ? Rgb{} : it->second;
}

bool AssetManager::is_terrain_passable(std::string_view terrain_id, const std::vector<std::string>& traits,
                                       std::string_view from_terrain_id) const {
    const Json* found = get_terrain(terrain_id);
    const Json& terrain = found ? *found : empty_object();
    if (get_str(terrain, "passable", "No") == "Yes") return true;
    std::string trait_pass = get_str(terrain, "trait_pass", "None");
    if (trait_pass == "None") return false;
    std::string gate = trait_pass;
    std::string trait_move = get_str(terrain, "trait_move");
    if (!from_terrain_id.empty() && from_terrain_id == terrain_id && !trait_move.empty()) gate = trait_move;
    std::vector<std::string> parts;
    std::stringstream ss(gate);
    for (std::string part; std::getline(ss, part, ',');) {
        part = trim(part);
        if (!part.empty()) parts.push_back(part);
    }
    bool holds_all = !parts.empty() &&
                     std::all_of(parts.begin(), parts.end(), [&](const std::string& p) { return has_trait_in(traits, p); });
    if (holds_all) return true;
    return has_trait_in(traits, "flight") && !get_bool(terrain, "no_flight", false);
}

double AssetManager::get_terrain_speed(std::string_view terrain_id) const {
    const Json* terrain = get_terrain(terrain_id);
    double speed = terrain ? get_double(*terrain, "speed", 1.0) : 1.0;
    if (!std::isfinite(speed)) speed = 1.0;
    return std::max(speed, MIN_TERRAIN_SPEED);
}

double AssetManager::effective_terrain_speed(std::string_view terrain_id, const std::vector<std::string>& traits) const {
    double base = get_terrain_speed(terrain_id);
    if (base >= 1.0) return base;
    if (has_trait_in(traits, "flight")) return 1.0;
    const Json* terrain = get_terrain(terrain_id);
    std::string trait_pass = terrain ? get_str(*terrain, "trait_pass", "None") : "None";
    if (trait_pass != "None") {
        std::stringstream ss(trait_pass);
        for (std::string part; std::getline(ss, part, ',');) {
            part = trim(part);
            if (!part.empty() && has_trait_in(traits, part)) return 1.0;
        }
    }
    return base;
}

std::optional<TerrainHazard> AssetManager::get_terrain_hazard(std::string_view terrain_id) const {
    const Json* terrain = get_terrain(terrain_id);
    if (!terrain) return std::nullopt;
    int64_t damage = get_int(*terrain, "hazard_damage", 0);
    if (damage == 0) return std::nullopt;
    std::string type = get_str(*terrain, "hazard_type");
    return TerrainHazard{damage, type.empty() ? "fire" : type, get_str(*terrain, "hazard_pass")};
}

int64_t AssetManager::get_terrain_sight_cost(std::string_view terrain_id, const std::vector<std::string>* traits) const {
    const Json* terrain = get_terrain(terrain_id);
    if (!terrain) return OPAQUE_SIGHT_COST;
    int64_t cost = get_int(*terrain, "sight_cost", 1);
    std::string sight_trait = to_lower(get_str(*terrain, "sight_trait"));
    if (traits && cost > 1 && !sight_trait.empty()) {
        for (const std::string& t : *traits) {
            if (to_lower(t) == sight_trait) return std::max<int64_t>(1, cost - 1);
        }
    }
    return cost;
}

// ---------------------------------------------------------------------------------------------------
// Textures

SDL_Surface* AssetManager::load_image(const fs::path& path, std::string_view kind, std::string_view id) {
    if (!renderer_) return nullptr;
    // Many creatures and items share a picture: each file is decoded once, and a broken one is
    // reported for every record that names it, as if it were read again.
    auto found = pictures_.find(path.string());
    if (found == pictures_.end()) {
        Picture picture;
        if (fs::exists(path)) {
            if (SDL_Surface* raw = IMG_Load(path.string().c_str())) {
                picture.surface = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_ARGB8888, 0);
                SDL_FreeSurface(raw);
                if (!picture.surface) picture.error = SDL_GetError();
            } else {
                picture.error = IMG_GetError();
            }
        }
        found = pictures_.emplace(path.string(), std::move(picture)).first;
    }
    if (!found->second.error.empty())
        report(cat("Warning: Failed to load ", kind, " texture '", id, "' - ", found->second.error));
    return found->second.surface;
}

bool AssetManager::image_name_is_safe(const std::string& file, std::string_view kind, std::string_view id) const {
    if (is_safe_relative_path(file)) return true;
    // An absolute path or one climbing out of the images folder is never opened.
    report(cat("Warning: ignoring ", kind, " image '", file, "' of '", id, "' - not a file name inside its images folder"));
    return false;
}

void AssetManager::load_terrain_textures() {
    if (!renderer_) return;
    for (auto it = terrain_types.begin(); it != terrain_types.end(); ++it) {
        std::string file = get_str(it.value(), "graphic_file");
        if (file.empty() || !image_name_is_safe(file, "terrain", it.key())) continue;
        fs::path path = images_dir / "terrain" / file;
        if (!fs::exists(path)) {
            // Named but absent: one line, and the flat colour stands in.
            report(cat("Warning: Failed to load terrain texture '", it.key(), "' - missing file ", path.string()));
            continue;
        }
        if (SDL_Surface* image = load_image(path, "terrain", it.key())) terrain_images_[it.key()] = image;
    }
}

void AssetManager::load_item_image(const Json& item) {
    std::string id = get_str(item, "id");
    std::string file = get_str(item, "graphic_file");
    if (!renderer_ || id.empty() || file.empty() || item_images_.count(id)) return;
    if (!image_name_is_safe(file, "item", id)) return;
    if (SDL_Surface* image = load_image(images_dir / "items" / file, "item", id)) item_images_[id] = image;
}

void AssetManager::load_mob_image(const Json& mob) {
    std::string id = get_str(mob, "id");
    std::string file = get_str(mob, "graphic_file");
    if (!renderer_ || id.empty() || file.empty() || mob_images_.count(id)) return;
    if (!image_name_is_safe(file, "mob", id)) return;
    if (SDL_Surface* image = load_image(images_dir / "mobs" / file, "mob", id)) mob_images_[id] = image;
}

std::string AssetManager::scaled_texture_key(std::string_view kind, std::string_view id, int tile_size) {
    std::string size = std::to_string(tile_size);
    if (kind == "terrain") return std::string(id) + "_" + size;
    return std::string(kind) + "_" + std::string(id) + "_" + size;
}

SDL_Surface* AssetManager::scale_to_tile(SDL_Surface* image, int tile_size) {
    if (!image || tile_size <= 0) return nullptr;
    SDL_Surface* src = image->format->format == SDL_PIXELFORMAT_ARGB8888
                           ? image
                           : SDL_ConvertSurfaceFormat(image, SDL_PIXELFORMAT_ARGB8888, 0);
    if (!src) return nullptr;
    SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, tile_size, tile_size, 32, SDL_PIXELFORMAT_ARGB8888);
    if (out) {
        bool enlarge = src->w <= tile_size && src->h <= tile_size;
        int rc = 0;
        if (enlarge) {
            // Pixel art stays crisp: nearest neighbour, alpha copied as is.
            SDL_BlendMode old;
            SDL_GetSurfaceBlendMode(src, &old);
            SDL_SetSurfaceBlendMode(src, SDL_BLENDMODE_NONE);
            rc = SDL_BlitScaled(src, nullptr, out, nullptr);
            SDL_SetSurfaceBlendMode(src, old);
        } else {
            rc = SDL_SoftStretchLinear(src, nullptr, out, nullptr);
        }
        if (rc != 0) {
            SDL_FreeSurface(out);
            out = nullptr;
        }
    }
    if (src != image) SDL_FreeSurface(src);
    return out;
}

bool AssetManager::is_opaque(SDL_Surface* surface) {
    if (!surface || !surface->format) return false;
    if (surface->format->Amask == 0 && !SDL_ISPIXELFORMAT_INDEXED(surface->format->format)) return true;
    if (surface->format->BytesPerPixel != 4) {
        // Rare formats are judged in a converted copy.
        SDL_Surface* argb = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0);
        bool opaque = argb && is_opaque(argb);
        if (argb) SDL_FreeSurface(argb);
        return opaque;
    }
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return false;
    const Uint32 amask = surface->format->Amask;
    bool opaque = true;
    for (int y = 0; y < surface->h && opaque; ++y) {
        const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(surface->pixels) + y * surface->pitch);
        for (int x = 0; x < surface->w; ++x) {
            if ((row[x] & amask) != amask) {
                opaque = false;
                break;
            }
        }
    }
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    return opaque;
}

SDL_Texture* AssetManager::make_texture(SDL_Renderer* renderer, SDL_Surface* picture) {
    if (!renderer || !picture) return nullptr;
    SDL_Surface* solid = is_opaque(picture) ? SDL_ConvertSurfaceFormat(picture, SDL_PIXELFORMAT_RGB888, 0) : nullptr;
    SDL_Texture* tex = SDL_CreateTextureFromSurface(renderer, solid ? solid : picture);
    if (solid) SDL_FreeSurface(solid);
    // Blending stays on: a faded copy (the hidden player) still fades; the drawing module skips it
    // for copies at full alpha of a texture without alpha.
    if (tex) SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
    return tex;
}

SDL_Texture* AssetManager::scaled_texture(const std::string& key, SDL_Surface* image, int tile_size) {
    if (auto it = scaled_textures_.find(key); it != scaled_textures_.end()) return it->second;
    if (!renderer_ || !image) return nullptr;
    // Records that share a picture share its scaled copy too.
    auto shared = picture_textures_.find({image, tile_size});
    if (shared == picture_textures_.end()) {
        SDL_Surface* scaled = scale_to_tile(image, tile_size);
        if (!scaled) return nullptr;
        SDL_Texture* tex = make_texture(renderer_, scaled);
        SDL_FreeSurface(scaled);
        if (!tex) return nullptr;
        shared = picture_textures_.emplace(std::make_pair(image, tile_size), tex).first;
    }
    scaled_textures_[key] = shared->second;
    return shared->second;
}

SDL_Texture* AssetManager::get_terrain_texture(std::string_view terrain_id, int tile_size) {
    auto it = terrain_images_.find(std::string(terrain_id));
    if (it == terrain_images_.end()) return nullptr;
    return scaled_texture(scaled_texture_key("terrain", terrain_id, tile_size), it->second, tile_size);
}

SDL_Texture* AssetManager::get_item_texture(std::string_view item_id, int tile_size) {
    auto it = item_images_.find(std::string(item_id));
    if (it == item_images_.end()) return nullptr;
    return scaled_texture(scaled_texture_key("item", item_id, tile_size), it->second, tile_size);
}

SDL_Texture* AssetManager::get_item_texture_for(const Json& item, int tile_size) {
    std::string id = get_str(item, "id");
    if (!id.empty() && item_images_.count(id)) return get_item_texture(id, tile_size);
    std::string file = get_str(item, "graphic_file");
    if (!renderer_ || file.empty()) return nullptr;
    auto it = item_file_images_.find(file);
    if (it == item_file_images_.end()) {
        // Remembered even when it fails, so a missing picture is looked for once, not every frame.
        SDL_Surface* image = image_name_is_safe(file, "item", file) ? load_image(images_dir / "items" / file, "item", file) : nullptr;
        it = item_file_images_.emplace(file, image).first;
    }
    if (!it->second) return nullptr;
    return scaled_texture(scaled_texture_key("itemfile", file, tile_size), it->second, tile_size);
}

SDL_Texture* AssetManager::get_mob_texture(std::string_view mob_id, int tile_size) {
    auto it = mob_images_.find(std::string(mob_id));
    if (it == mob_images_.end()) return nullptr;
    return scaled_texture(scaled_texture_key("mob", mob_id, tile_size), it->second, tile_size);
}

// ---------------------------------------------------------------------------------------------------
// Behaviours

bool AssetManager::is_valid_behavior(std::string_view behavior_id) const { return mob_behaviors.contains(behavior_id); }

const Json* AssetManager::get_behavior(std::string_view behavior_id) const { return find_key(mob_behaviors, behavior_id); }

Json AssetManager::get_behavior_attr(std::string_view behavior_id, std::string_view attr, const Json& def) const {
    const Json* rec = get_behavior(behavior_id);
    const Json* normal = get_behavior("NORMAL");
    if (!rec) rec = normal;
    if (rec) {
        if (const Json* v = find_key(*rec, attr); v && !v->is_null()) return *v;
    }
    if (normal) {
        if (const Json* v = find_key(*normal, attr); v && !v->is_null()) return *v;
    }
    return def;
}

const Json* AssetManager::get_movement_type(std::string_view movement_id) const {
    return find_key(movement_types, movement_id);
}

// ---------------------------------------------------------------------------------------------------
// Stats

const Json* AssetManager::get_stat_definition(std::string_view stat_id) const { return find_key(stat_definitions, stat_id); }

std::set<std::string> AssetManager::stat_ids() const {
    std::set<std::string> ids;
    for (auto it = stat_definitions.begin(); it != stat_definitions.end(); ++it) ids.insert(it.key());
    return ids;
}

int64_t AssetManager::stat_starting(std::string_view stat_id) const {
    const Json* d = get_stat_definition(stat_id);
    return d ? get_int(*d, "starting_value", DEFAULT_STAT_STARTING) : DEFAULT_STAT_STARTING;
}

int64_t AssetManager::stat_cap(std::string_view stat_id) const {
    const Json* d = get_stat_definition(stat_id);
    return d ? get_int(*d, "cap", DEFAULT_STAT_CAP) : DEFAULT_STAT_CAP;
}

int64_t AssetManager::stat_soft_cap(std::string_view stat_id) const {
    const Json* d = get_stat_definition(stat_id);
    return d ? get_int(*d, "soft_cap", DEFAULT_STAT_SOFT_CAP) : DEFAULT_STAT_SOFT_CAP;
}

int64_t AssetManager::creation_stat_cap(std::string_view race_id, std::string_view class_id,
                                        std::string_view stat_id) const {
    return compute_stat_cap(section(race_or_empty(race_id), "base_stats"),
                            section(class_or_empty(class_id), "stat_modifiers"), stat_id, stat_definitions);
}

int64_t AssetManager::entity_stat_cap(const Entity& entity, std::string_view stat_id) const {
    return creation_stat_cap(tw::get_race(entity).value_or(""), tw::get_class_id(entity).value_or(""), stat_id);
}

int64_t AssetManager::effective_stat(const Entity& entity, std::string_view stat_id, int64_t def) const {
    StatMap stats = get_stats(entity);
    auto it = stats.find(stat_id);
    int64_t value = it == stats.end() ? def : it->second;
    for (const Json& buff : get_list(entity, "buffs")) {
        if (is_truthy(buff, "flat_stat") && get_str(buff, "effect_type") == stat_id) {
            value += get_int(buff, "effect_value", 0);
        }
    }
    return std::min(value, entity_stat_cap(entity, stat_id));
}

double AssetManager::stat_bonus_per_point(std::string_view stat_id, std::string_view bonus, double def) const {
    const Json* d = get_stat_definition(stat_id);
    if (!d) return def;
    return get_double(section(*d, "per_point_bonuses"), bonus, def);
}

double AssetManager::total_stat_bonus(const StatMap& stats, std::string_view bonus, int64_t level) const {
    return stat_bonus_total(stats, stat_definitions, bonus, level);
}

StatMap AssetManager::creation_stats(std::string_view race_id, std::string_view class_id, const Json& roll) const {
    return compute_creation_stats(section(race_or_empty(race_id), "base_stats"),
                                  section(class_or_empty(class_id), "stat_modifiers"), roll, stat_definitions);
}

StatMap AssetManager::base_stats_for(std::string_view race_id, std::string_view class_id) const {
    return creation_stats(race_id, class_id, nullptr);
}

std::pair<int64_t, int64_t> AssetManager::stat_roll_range(std::string_view tier) const {
    const Json& tiers = section(game_constants, "stat_roll_tiers");
    for (std::string_view name : {tier, std::string_view("normal")}) {
        const Json* pair = find_key(tiers, name);
        if (pair && pair->is_array() && pair->size() >= 2 && (*pair)[0].is_number() && (*pair)[1].is_number()) {
            return {as_int((*pair)[0]), as_int((*pair)[1])};
        }
    }
    return {DEFAULT_ROLL_LOW, DEFAULT_ROLL_HIGH};
}

int64_t AssetManager::stat_roll_midpoint(std::string_view tier) const {
    auto [low, high] = stat_roll_range(tier);
    return floor_div(low + high, 2);
}

std::pair<std::string, std::string> AssetManager::trait_info(std::string_view trait_id) const {
    std::string name = get_str(section(game_constants, "trait_names"), trait_id);
    if (name.empty()) {
        bool start = true;
        for (char c : trait_id) {
            if (c == '_' || c == ' ') {
                name.push_back(' ');
                start = true;
            } else {
                unsigned char u = static_cast<unsigned char>(c);
                name.push_back(static_cast<char>(start ? std::toupper(u) : std::tolower(u)));
                start = false;
            }
        }
    }
    return {name, get_str(section(game_constants, "trait_descriptions"), trait_id)};
}

// ---------------------------------------------------------------------------------------------------
// Curves

namespace {

// A number of a curve (base pools, per-level gains, minimums, the experience curve) read from data is
// kept within this of zero, so hostile values give large, sane results instead of wrapped ones.
constexpr double MAX_CURVE_NUMBER = 1.0e9;

double curve_number(const Json& rec, std::string_view key, double def) {
    return std::clamp(get_double(rec, key, def), -MAX_CURVE_NUMBER, MAX_CURVE_NUMBER);
}

}  // namespace

double AssetManager::leveling_value(std::string_view sec, std::string_view key, double def) const {
    return curve_number(section(leveling_config, sec), key, def);
}

int64_t AssetManager::max_level() const {
    const Json* cap = find_key(leveling_config, "max_level");
    return cap && cap->is_number() ? std::max<int64_t>(0, as_int(*cap)) : 0;
}

int64_t AssetManager::max_hp_for(const Json& race, const Json& cls, int64_t level, const StatMap& stats) const {
    return compute_max_hp(curve_number(race, "base_hp", DEFAULT_BASE_HP), leveling_value("hp_formula", "flat_per_level", 5),
                          curve_number(race, "hp_per_level", 0), curve_number(cls, "hp_per_level", 0), level, stats,
                          stat_definitions, truncate_to_int(leveling_value("minimums", "hp", 1)));
}

int64_t AssetManager::max_mp_for(const Json& race, const Json& cls, int64_t level, const StatMap& stats) const {
    return compute_max_mp(get_bool(cls, "uses_mana", false), curve_number(race, "base_mp", DEFAULT_BASE_MP),
                          leveling_value("mp_formula", "flat_per_level", 5), curve_number(race, "mp_per_level", 0),
                          curve_number(cls, "mp_per_level", 0), level, stats, stat_definitions,
                          truncate_to_int(leveling_value("minimums", "mp", 0)));
}

int64_t AssetManager::max_hp(const Player& player) const {
    return saturating_add(max_hp_for(race_or_empty(player.race), class_or_empty(player.char_class), player.level, player.stats),
                          truncate_to_int(leveling_value("hp_formula", "player_hp_floor", 0)));
}

int64_t AssetManager::mob_max_hp(const Json& mob) const {
    if (get_bool(mob, "hand_tuned", false)) {
        if (const Json* hp = find_key(mob, "hp"); hp && hp->is_number()) return as_int(*hp);
    }
    std::string race = get_str(mob, "race");
    std::string cls = record_class_id(mob).value_or("");
    int64_t level = get_int(mob, "level", 1);
    if (level == 0) level = 1;
    const Json* stored = find_key(mob, "stats");
    StatMap stats = stored && stored->is_object() ? stats_from_json(*stored) : base_stats_for(race, cls);
    int64_t hp = max_hp_for(race_or_empty(race), class_or_empty(cls), level, stats);
    return apply_elite_hp(hp, get_bool(mob, "elite", false), combat_config).value_or(hp);
}

int64_t AssetManager::max_mp(const Player& player) const {
    return max_mp_for(race_or_empty(player.race), class_or_empty(player.char_class), player.level, player.stats);
}

Json AssetManager::mob_max_mp(const Json& mob) const {
    if (get_bool(mob, "hand_tuned", false)) {
        const Json* mp = find_key(mob, "mp");
        return mp ? *mp : Json(nullptr);
    }
    std::string race = get_str(mob, "race");
    std::string cls = record_class_id(mob).value_or("");
    int64_t level = get_int(mob, "level", 1);
    if (level == 0) level = 1;
    const Json* stored = find_key(mob, "stats");
    StatMap stats = stored && stored->is_object() ? stats_from_json(*stored) : base_stats_for(race, cls);
    return max_mp_for(race_or_empty(race), class_or_empty(cls), level, stats);
}

int64_t AssetManager::door_max_hp(std::string_view material, int64_t level) const {
    const Json* tiers = find_key(section(combat_config, "doors"), "fitness_tiers");
    return tw::door_max_hp(material, level, leveling_value("hp_formula", "flat_per_level", 5), stat_definitions,
                           DOOR_BASE_HP, tiers && tiers->is_object() ? *tiers : Json(nullptr));
}

int64_t AssetManager::xp_for_level(int64_t level) const {
    if (level <= 1) return 0;
    level = std::min(level, MAX_XP_LEVEL);
    double base = leveling_value("xp_curve", "base_per_level", 500);
    double exponent = leveling_value("xp_curve", "exponent", 1.0);
    if (xp_sums_.empty() || xp_sums_exponent_ != exponent) {
        xp_sums_.assign(1, 0.0);  // xp_sums_[n] is the sum over l = 1 .. n
        xp_sums_exponent_ = exponent;
    }
    // Added in the same order as a plain loop would, so every level gets exactly the loop's value.
    const size_t wanted = static_cast<size_t>(level - 1);
    if (xp_sums_.size() <= wanted) {
        xp_sums_.reserve(wanted + 1);
        for (size_t l = xp_sums_.size(); l <= wanted; ++l)
            xp_sums_.push_back(xp_sums_.back() + std::pow(static_cast<double>(l), exponent));
    }
    double total = xp_sums_[wanted] * base;
    // A steep curve saturates instead of wrapping around.
    constexpr double LIMIT = 9.0e18;
    if (!std::isfinite(total) || total > LIMIT) return static_cast<int64_t>(LIMIT);
    return truncate_to_int(total);
}

double AssetManager::xp_modifier(const Entity& entity) const {
    const Player* p = entity.player();
    if (!p) return 0.0;
    return get_double(race_or_empty(p->race), "xp_modifier", 0.0) + get_double(class_or_empty(p->char_class), "xp_modifier", 0.0);
}

// ---------------------------------------------------------------------------------------------------
// Creatures

void AssetManager::stamp_mob_spawn_fields(Json& mob, std::string_view area_id, RandomSource& rng) const {
    if (!mob.is_object()) return;
    auto missing = [&mob](const char* key) {
        auto it = mob.find(key);
        return it == mob.end() || it->is_null();
    };
    if (!mob.contains("original_area")) mob["original_area"] = std::string(area_id);
    if (!mob.contains("original_x") && mob.contains("grid_x")) mob["original_x"] = mob["grid_x"];
    if (!mob.contains("original_y") && mob.contains("grid_y")) mob["original_y"] = mob["grid_y"];
    if (!mob.contains("original_movement")) {
        std::string movement = get_str(mob, "movement");
        mob["original_movement"] = movement.empty() ? "STATIC" : movement;
    }
    // Authored numbers inside their sane ranges before anything derives from them (a value inside
    // its range is left exactly as written).
    auto clamp_number = [&mob](const char* key, int64_t lo, int64_t hi) {
        auto it = mob.find(key);
        if (it == mob.end() || !it->is_number()) return;
        double v = it->get<double>();
        if (!std::isfinite(v) || v < static_cast<double>(lo) || v > static_cast<double>(hi))
            *it = std::isfinite(v) && v > static_cast<double>(hi) ? hi : lo;
    };
    clamp_number("level", MIN_DATA_LEVEL, MAX_DATA_LEVEL);
    for (const char* pool : {"hp", "max_hp", "mp", "max_mp"}) clamp_number(pool, 0, MAX_DATA_POOL);
    clamp_number("money", 0, MAX_DATA_GOLD);
    for (const char* bonus : {"armor", "hit_bonus", "damage_bonus"}) clamp_number(bonus, -MAX_DATA_BONUS, MAX_DATA_BONUS);
    if (missing("max_hp")) {
        // The authored value wins over the formula; a creature authored with neither gets the curve,
        // so it never spawns at 0 and counts as dead.
        if (!missing("hp")) mob["max_hp"] = mob["hp"];
        else mob["max_hp"] = mob_max_hp(mob);
    }
    if (missing("hp")) mob["hp"] = mob["max_hp"];
    if (missing("max_mp")) mob["max_mp"] = !missing("mp") ? mob["mp"] : mob_max_mp(mob);
    if (missing("mp")) mob["mp"] = mob["max_mp"];
    derive_aggression(mob, area_id, rng);
}

void AssetManager::derive_aggression(Json& mob, std::string_view area_id, RandomSource& rng) const {
    if (mob.contains("_aggression_derived")) return;
    const Json* density = find_key(game_constants, "aggression_density");
    if (!density || !density->is_object() || density->empty()) return;
    if (!get_bool(*density, "enabled", true)) return;
    std::string behavior = get_str(mob, "behavior");
    if (behavior != "NORMAL" && behavior != "AGGRESSIVE") return;
    mob["_aggression_derived"] = true;

    bool safe = false;
    if (const Json* areas = find_key(*density, "safe_areas"); areas && areas->is_array()) {
        for (const Json& a : *areas)
            if (a.is_string() && a.get<std::string>() == area_id) safe = true;
    }
    if (const Json* prefixes = find_key(*density, "safe_area_prefixes"); prefixes && prefixes->is_array()) {
        for (const Json& p : *prefixes) {
            const std::string prefix = p.is_string() ? p.get<std::string>() : std::string();
            if (!prefix.empty() && area_id.substr(0, prefix.size()) == prefix) safe = true;
        }
    }
    if (safe) {
        mob["behavior"] = "NORMAL";
        return;
    }
    int64_t level = get_int(mob, "level", 1);
    if (level == 0) level = 1;
    int64_t start = get_int(*density, "start_level", AGGRO_START_LEVEL);
    if (level < start) {
        mob["behavior"] = "NORMAL";
        return;
    }
    bool boss = is_truthy(mob, "proper_name");
    int64_t cap_level = boss ? get_int(*density, "boss_cap_level", AGGRO_BOSS_CAP_LEVEL)
                             : get_int(*density, "normal_cap_level", AGGRO_NORMAL_CAP_LEVEL);
    double cap_chance = boss ? get_double(*density, "boss_cap_chance", AGGRO_BOSS_CAP_CHANCE)
                             : get_double(*density, "normal_cap_chance", AGGRO_NORMAL_CAP_CHANCE);
    double chance = cap_chance;
    if (cap_level > start) {
        chance = cap_chance * static_cast<double>(level - start) / static_cast<double>(cap_level - start);
    }
    chance = std::clamp(chance, 0.0, 1.0);
    mob["behavior"] = rng.uniform01() < chance ? "AGGRESSIVE" : "NORMAL";
}

Json AssetManager::bonus_of(const Json& entry) {
    if (entry.is_object()) {
        if (const Json* b = find_key(entry, "bonus")) return *b;
        std::string id = get_str(entry, "id");
        if (id.empty()) return nullptr;
        RecordPtr data = get_item_data(id);
        const Json* b = data ? find_key(*data, "bonus") : nullptr;
        return b ? *b : Json(nullptr);
    }
    if (entry.is_string()) {
        RecordPtr data = get_item_data(entry.get<std::string>());
        const Json* b = data ? find_key(*data, "bonus") : nullptr;
        return b ? *b : Json(nullptr);
    }
    return nullptr;
}

void AssetManager::apply_mob_gear_bonuses(Json& mob) {
    if (!mob.is_object() || mob.contains("_gear_applied")) return;
    auto missing = [&mob](const char* key) {
        auto it = mob.find(key);
        return it == mob.end() || it->is_null();
    };
    if (missing("max_hp") && !missing("hp")) mob["max_hp"] = mob["hp"];
    if (missing("max_mp") && !missing("mp")) mob["max_mp"] = mob["mp"];
    std::vector<Json> bonuses;
    if (const Json* equipment = find_key(mob, "equipment"); equipment && equipment->is_object()) {
        for (const Json& entry : *equipment) {
            if (!is_truthy(entry)) continue;
            Json bonus = bonus_of(entry);
            if (bonus.is_object() && !bonus.empty()) bonuses.push_back(std::move(bonus));
        }
    }
    mob["_gear_applied"] = true;
    Json total = sum_gear_bonuses(bonuses);
    if (total.empty()) return;
    // The fold works on the record in place through a non-owning handle.
    RecordPtr handle(RecordPtr(), &mob);
    Entity entity(handle);
    int64_t hp_before = get_max_hp(entity);
    int64_t mp_before = get_max_mp(entity);
    adjust_combat_bonuses(entity, total, +1);
    if (get_max_hp(entity) > hp_before) mob["hp"] = mob["max_hp"];
    if (get_max_mp(entity) > mp_before && !missing("max_mp")) mob["mp"] = mob["max_mp"];
}

void AssetManager::preload_area_images(const std::vector<RecordPtr>& mobs, const std::vector<RecordPtr>& items) {
    for (const RecordPtr& mob : mobs)
        if (mob) load_mob_image(*mob);
    for (const RecordPtr& item : items)
        if (item) load_item_image(*item);
}

void AssetManager::add_area_mobs(const std::vector<RecordPtr>& mobs) {
    for (const RecordPtr& mob : mobs)
        if (mob) load_mob_image(*mob);
    for (const RecordPtr& mob : mobs)
        if (mob) apply_mob_gear_bonuses(*mob);
}

// ---------------------------------------------------------------------------------------------------
// Equipment anatomy

Json AssetManager::get_race_equipment_layout(std::string_view race_id) const {
    const Json* layout = find_key(race_or_empty(race_id), "equipment_layout");
    return layout && layout->is_array() ? *layout : Json::array();
}

namespace {

bool accepts_wear(const Json& slot, std::string_view wear, bool lower_case) {
    const Json* accepts = find_key(slot, "accepts");
    if (!accepts || !accepts->is_array()) return false;
    for (const Json& a : *accepts) {
        if (!a.is_string()) continue;
        std::string v = lower_case ? to_lower(a.get<std::string>()) : a.get<std::string>();
        if (v == wear) return true;
    }
    return false;
}

bool slot_empty(const Json* equipment, const std::string& slot) {
    if (!equipment) return true;
    const Json* v = find_key(*equipment, slot);
    return !v || v->is_null();
}

}  // namespace

std::optional<std::string> AssetManager::find_slot_for_item(std::string_view race_id, const Json& item,
                                                            const Json* current_equipment) const {
    std::string wear = to_lower(get_str(item, "wear_location"));
    if (wear.empty() || wear == "none") return std::nullopt;
    std::vector<std::string> accepting;
    for (const Json& slot : get_race_equipment_layout(race_id)) {
        if (accepts_wear(slot, wear, true)) accepting.push_back(get_str(slot, "slot_id"));
    }
    if (accepting.empty()) return std::nullopt;
    if (current_equipment) {
        for (const std::string& s : accepting)
            if (slot_empty(current_equipment, s)) return s;
    }
    return accepting.front();
}

bool AssetManager::can_equip_to_slot(std::string_view race_id, const Json& item, std::string_view slot_id) const {
    const Json* slot = get_slot_def(race_id, slot_id);
    if (!slot) return false;
    std::string wear = to_lower(get_str(item, "wear_location"));
    return !wear.empty() && accepts_wear(*slot, wear, true);
}

const Json* AssetManager::get_slot_def(std::string_view race_id, std::string_view slot_id) const {
    const Json* layout = find_key(race_or_empty(race_id), "equipment_layout");
    if (!layout || !layout->is_array()) return nullptr;
    for (const Json& slot : *layout)
        if (get_str(slot, "slot_id") == slot_id) return &slot;
    return nullptr;
}

std::optional<SlotPair> AssetManager::two_handed_slot_pair(std::string_view race_id) const {
    Json layout = get_race_equipment_layout(race_id);
    std::optional<std::string> primary;
    for (const Json& slot : layout) {
        if (accepts_wear(slot, "weapon", false)) {
            primary = get_str(slot, "slot_id");
            break;
        }
    }
    if (!primary) return std::nullopt;
    for (const Json& slot : layout) {
        std::string id = get_str(slot, "slot_id");
        if (id != *primary && (accepts_wear(slot, "weapon", false) || accepts_wear(slot, "offhand", false)))
            return SlotPair{*primary, id};
    }
    return std::nullopt;
}

std::optional<SlotPair> AssetManager::find_two_weapon_slots(std::string_view race_id, const Json& current_equipment) const {
    Json layout = get_race_equipment_layout(race_id);
    std::optional<std::string> primary;
    for (const Json& slot : layout) {
        std::string id = get_str(slot, "slot_id");
        if (accepts_wear(slot, "weapon", false) && slot_empty(&current_equipment, id)) {
            primary = id;
            break;
        }
    }
    if (!primary) return std::nullopt;
    for (const Json& slot : layout) {
        std::string id = get_str(slot, "slot_id");
        if (id != *primary && (accepts_wear(slot, "weapon", false) || accepts_wear(slot, "offhand", false)) &&
            slot_empty(&current_equipment, id))
            return SlotPair{*primary, id};
    }
    return std::nullopt;
}

// ---------------------------------------------------------------------------------------------------
// The item cache

void AssetManager::migrate_item_record(Json& item) {
    if (!item.is_object()) return;
    if (auto it = item.find("value"); it != item.end()) {
        const Json* cost = find_key(item, "cost");
        if (!cost || !is_truthy(*cost)) item["cost"] = *item.find("value");
        item.erase("value");
    }
    for (const char* word : {"magic", "cursed"}) {
        auto it = item.find(word);
        if (it == item.end()) continue;
        bool set = is_truthy(*it);
        item.erase(it);
        if (!set) continue;
        Json& traits = item["traits"];
        if (!traits.is_array()) traits = Json::array();
        bool present = false;
        for (const Json& t : traits)
            if (t.is_string() && t.get<std::string>() == word) present = true;
        if (!present) traits.push_back(word);
    }
}

void AssetManager::add_area_items(std::string_view area_id, const std::vector<RecordPtr>& area_items) {
    Json list = Json::array();
    for (const RecordPtr& item : area_items)
        if (item) list.push_back(*item);
    add_area_items(area_id, list);
}

void AssetManager::add_area_items(std::string_view, const Json& area_items) {
    if (!area_items.is_array()) return;
    // Held by ownership: a later record with the same id replaces the cache's entry for it, and the
    // earlier record must still be alive when its image is loaded below.
    std::vector<RecordPtr> added;
    for (const Json& source : area_items) {
        const Json* id_value = find_key(source, "id");
        if (!id_value || !id_value->is_string() || id_value->get_ref<const std::string&>().empty()) continue;
        std::string id = id_value->get<std::string>();
        auto item = std::make_shared<Json>(source);
        if (!is_truthy(*item, "name") || !(*item)["name"].is_string()) (*item)["name"] = default_item_name(id);
        if (!item->contains("identified")) (*item)["identified"] = false;
        if (const Json* skills_list = find_key(*item, "skills"); skills_list && skills_list->is_array() && !skills_list->empty()) {
            Json converted = Json::array();
            for (const Json& entry : *skills_list) {
                if (!entry.is_object()) continue;
                try {
                    converted.push_back(normalize_item_skill(entry));
                } catch (const std::exception& e) {
                    report(cat("Warning: Failed to load skill for item ", id, ": ", e.what()));
                }
            }
            (*item)["skills"] = std::move(converted);
        }
        items[id] = item;
        added.push_back(item);
    }
    for (const RecordPtr& item : added) load_item_image(*item);
}

RecordPtr AssetManager::get_item_data(std::string_view item_id) {
    if (item_id.empty()) return nullptr;
    Player* player = live_items_ ? live_items_->player() : nullptr;
    auto held = [player, item_id]() -> RecordPtr {
        if (!player) return nullptr;
        for (const RecordPtr& item : player->inventory)
            if (item && get_item_id(item) == item_id) return item;
        for (const auto& [slot, item] : player->equipment)
            if (item && get_item_id(item) == item_id) return item;
        return nullptr;
    };

    // A random item has no authored home: its live record is the truth.
    if (live_items_ && is_random_item_id(item_id)) {
        RecordPtr live = held();
        if (!live) live = live_items_->find_ground_item(item_id);
        if (live) {
            migrate_item_record(*live);
            return live;
        }
    }
    // A held item changes in play, so it wins over any cached copy.
    if (RecordPtr live = held()) {
        convert_item_skills(*live);
        migrate_item_record(*live);
        return live;
    }
    if (auto it = items.find(item_id); it != items.end() && it->second) {
        migrate_item_record(*it->second);
        return it->second;
    }
    if (live_items_) {
        if (RecordPtr ground = live_items_->find_ground_item(item_id)) {
            auto copy = std::make_shared<Json>(*ground);
            migrate_item_record(*copy);
            convert_item_skills(*copy);
            items[std::string(item_id)] = copy;
            return copy;
        }
    }
    return nullptr;
}

void AssetManager::register_item(const Json& item, bool replace) {
    std::string id = get_str(item, "id");
    if (id.empty()) return;
    if (!replace && items.count(id)) return;
    auto copy = std::make_shared<Json>(item);
    convert_item_skills(*copy);
    migrate_item_record(*copy);
    items[id] = std::move(copy);
}

bool AssetManager::release_item(std::string_view item_id) {
    if (!is_random_item_id(item_id)) return false;
    auto it = items.find(item_id);
    if (it == items.end()) return false;
    items.erase(it);
    return true;
}

std::optional<std::string> AssetManager::imperceptible_label(std::string_view item_id, const Player* player) {
    if (!player) return std::nullopt;
    RecordPtr item = get_item_data(item_id);
    if (!item) return std::nullopt;
    std::vector<std::string> traits = item_traits(*item);
    if (has_trait_in(traits, "invisible") && !player->has_trait("detect_invisible")) return "Invisible Item";
    if (has_trait_in(traits, "hidden") && !player->has_trait("detect_hidden")) return "Hidden Item";
    return std::nullopt;
}

std::optional<Json> AssetManager::get_item_display_data(std::string_view item_id, const Player* player) {
    RecordPtr item = get_item_data(item_id);
    if (!item) return std::nullopt;
    if (auto label = imperceptible_label(item_id, player)) {
        return Json{{"id", std::string(item_id)}, {"name", *label}, {"item_type", "MISC"},
                    {"description", MASKED_DESCRIPTION}, {"identified", false}, {"imperceptible", true}};
    }
    if (!player || player->is_item_identified(item_id)) return *item;
    Json out = Json::object();
    for (const char* key : {"id", "name", "description", "item_type", "cost", "wear_location", "min_damage",
                            "max_damage", "range", "armor_value"}) {
        if (const Json* v = find_key(*item, key)) out[key] = *v;
    }
    out["identified"] = false;
    std::vector<std::string> traits = item_traits(*item);
    for (const DetectionPair& pair : DETECTION_PAIRS) {
        if (has_trait_in(traits, pair.item_trait) && player->has_trait(pair.detect_trait)) out[pair.flag] = true;
    }
    return out;
}

std::set<std::string> AssetManager::visible_detection_flags(std::string_view item_id, const Player* player) {
    std::set<std::string> out;
    RecordPtr item = get_item_data(item_id);
    if (!item) return out;
    bool identified = player && player->is_item_identified(item_id);
    std::vector<std::string> traits = item_traits(*item);
    for (const DetectionPair& pair : DETECTION_PAIRS) {
        if (!has_trait_in(traits, pair.item_trait)) continue;
        if (identified || (player && player->has_trait(pair.detect_trait))) out.insert(pair.item_trait);
    }
    return out;
}

std::vector<std::string> AssetManager::detection_flag_labels(std::string_view item_id, const Player* player) {
    std::set<std::string> flags = visible_detection_flags(item_id, player);
    std::vector<std::string> out;
    for (const DetectionPair& pair : DETECTION_PAIRS)
        if (flags.count(pair.item_trait)) out.push_back(pair.label);
    return out;
}

std::vector<std::string> AssetManager::item_flag_labels(std::string_view item_id, const Player* player) {
    std::vector<std::string> out;
    if (player && get_item_data(item_id) && player->is_item_identified(item_id)) out.push_back("IDed");
    for (std::string& label : detection_flag_labels(item_id, player)) out.push_back(std::move(label));
    return out;
}

Rgb AssetManager::get_item_color(const Json& item) {
    std::string type = get_str(item, "item_type", "MISC");
    if (type == "WEAPON") return {200, 50, 50};
    if (type == "ARMOR") return {50, 50, 200};
    if (type == "POTION") return {50, 200, 50};
    if (type == "SCROLL") return {200, 200, 50};
    if (type == "WAND" || type == "STAFF") return {200, 50, 200};
    if (type == "CONTAINER") return {139, 69, 19};
    if (type == "JEWELRY" || type == "RING" || type == "AMULET" || type == "BANNER") return {255, 215, 0};
    return {150, 150, 150};
}

}  // namespace tw
