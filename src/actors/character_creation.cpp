/*
 * Sets up a new hero from a chosen race and class, and describes the same choice as JSON for a
 * creation page before it is made. Both paths read the starter kit table through one loader, so
 * unreadable kit data becomes an empty table with a warning and never stops either of them.
 * Creation rewrites the player the services already hold, in a fixed order: identity and stats
 * first, then pools, home, proficiency, kit, and placement in the world. The preview fills a
 * throwaway player instead, and asks the asset manager for pools and stats just as creation does.
 */
#include "actors/character_creation.hpp"

#include <algorithm>
#include <set>
#include <fstream>
#include <iostream>
#include <sstream>

#include "actors/player.hpp"
#include "data/assets.hpp"
#include "data/json_reader.hpp"
#include "data/random_source.hpp"
#include "data/utilities.hpp"
#include "items/item_generator.hpp"
#include "items/item_manager.hpp"
#include "rules/combat_formulas.hpp"
#include "shell/game_config.hpp"
#include "services/game_services.hpp"
#include "skills/skill.hpp"
#include "skills/skill_manager.hpp"
#include "skills/skill_types.hpp"
#include "world/movement_manager.hpp"
#include "world/world.hpp"

namespace tw {

namespace {

// The fixed fields of the kit items built from a row.
constexpr std::string_view KIT_WEAPON_ID = "kit_weapon";
constexpr std::string_view KIT_TORSO_ID = "kit_torso";
constexpr int64_t KIT_WEAPON_WEIGHT = 3, KIT_WEAPON_COST = 5, KIT_WEAPON_RANGE = 1;
constexpr int64_t KIT_TORSO_WEIGHT = 4, KIT_TORSO_COST = 10;
constexpr int64_t KIT_PIECE_WEIGHT = 1, KIT_PIECE_COST = 4;
// Sane bounds for numbers read from the kit table.
constexpr int64_t MAX_KIT_DAMAGE = 1000, MAX_KIT_ARMOR = 1000;
// Appearance seeds are drawn from 0 to 2^31 - 1.
constexpr int64_t MAX_APPEARANCE_SEED = 2147483647;

// The length of the UTF-8 sequence a lead byte starts (0 for a byte that cannot lead one).
size_t utf8_length(unsigned char lead) {
    // Bytes 0x80 to 0xBF only continue a sequence, 0xC0 and 0xC1 could only start an overlong
    // form, and anything above 0xF4 would pass U+10FFFF. All of these fall through to the 0 at the
    // end.
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

// Keeps the records that are objects and have player_allowed set, and gives back (id, name) pairs.
// A record without a name shows its id instead. A table that is not an object gives an empty list.
std::vector<std::pair<std::string, std::string>> playable(const Json& table) {
    std::vector<std::pair<std::string, std::string>> out;
    if (!table.is_object()) return out;
    for (const auto& [id, rec] : table.items())
        if (rec.is_object() && get_bool(rec, "player_allowed")) {
            std::string name = get_str(rec, "name");
            out.emplace_back(id, name.empty() ? id : name);
        }
    // Pairs compare by id first, so the choices come out in id order whatever order the table
    // holds them in.
    std::sort(out.begin(), out.end());
    return out;
}

// Joins the choices as "id (name), id (name)" for a refusal message. An empty list reads "none",
// so the sentence around it still makes sense.
std::string listing(const std::vector<std::pair<std::string, std::string>>& choices) {
    std::string out;
    for (const auto& [id, name] : choices) out += (out.empty() ? "" : ", ") + id + " (" + name + ")";
    return out.empty() ? "none" : out;
}

// A null record, meaning the id was not found, counts as not playable.
bool is_playable(const Json* rec) { return rec && get_bool(*rec, "player_allowed"); }

// With a list given, the text is collected there and nothing is printed; without one it goes to
// the console.
void warn(std::vector<std::string>* warnings, const std::string& text) {
    if (warnings) warnings->push_back(text);
    else std::cout << "Warning: " << text << std::endl;
}

// Puts a copy of an item into the pack, marks it known, and wears it when asked.
void grant(Player& player, ItemManager* items, const Json& item, bool wear) {
    // The pack gets its own Json, so later changes to this hero's item do not reach the record it
    // was copied from.
    auto copy = std::make_shared<Json>(item);
    player.add_item(copy);
    std::string id = get_item_id(*copy);
    if (!id.empty()) player.identify_item(id);
    // Equipping is asked for by id alone, so the item has to be in the pack before this call.
    // Without an item manager it simply stays in the pack.
    if (wear && items) items->equip_item(id, false);
}

}  // namespace

// Reads the kits row by row and keeps what is usable. A missing file, broken JSON or an absent
// "kits" object gives an empty table, and create_character then falls back to the sword for each
// class. A bad row costs only that class its kit, and a bad piece costs only that piece.
StarterKitTable load_starter_kits(const std::filesystem::path& file, std::vector<std::string>* warnings) {
    StarterKitTable table;
    std::string text;
    try {
        text = read_text_file(file);
    } catch (const std::exception&) {
        warn(warnings, file.string() + ": not found; every class starts with the graduate's sword");
        return table;
    }
    // The shared reader: a document nested too deep is refused like any other broken file.
    Json doc;
    try {
        doc = parse_json_text(text);
    } catch (const std::exception& e) {
        warn(warnings, file.string() + ": not readable JSON (" + e.what() + "); every class starts with the graduate's sword");
        return table;
    }
    const Json* kits = doc.is_object() ? find_key(doc, "kits") : nullptr;
    if (!kits || !kits->is_object()) {
        warn(warnings, file.string() + ": no \"kits\" table; every class starts with the graduate's sword");
        return table;
    }
    for (const auto& [class_id, row] : kits->items()) {
        const Json* weapon = row.is_object() ? find_key(row, "weapon") : nullptr;
        const Json* torso = row.is_object() ? find_key(row, "torso") : nullptr;
        // Weapon and torso are both required, each an object with a name that is not empty. The
        // checks run left to right, so a null pointer is never dereferenced.
        if (!weapon || !weapon->is_object() || !torso || !torso->is_object() || get_str(*weapon, "name").empty() ||
            get_str(*torso, "name").empty()) {
            warn(warnings, file.string() + ": kits." + class_id + " needs a named weapon and torso; skipped");
            continue;
        }
        StarterKit kit;
        kit.weapon_name = get_str(*weapon, "name");
        kit.damage_type = get_str(*weapon, "damage_type", "blunt");
        // The minimum is settled first because it is the lower bound for the maximum on the next
        // line. A row with min 5 and max 3 becomes 5-5, and one with min 2000 and no max becomes
        // 1000-1000. The bounds given to clamp therefore never cross, which it requires.
        kit.min_damage = std::clamp<int64_t>(get_int(*weapon, "min_damage", 1), 1, MAX_KIT_DAMAGE);
        kit.max_damage = std::clamp<int64_t>(get_int(*weapon, "max_damage", kit.min_damage), kit.min_damage, MAX_KIT_DAMAGE);
        kit.weapon_material = get_str(*weapon, "material");
        kit.two_handed = get_bool(*weapon, "two_handed");
        kit.torso_name = get_str(*torso, "name");
        kit.torso_material = get_str(*torso, "material");
        kit.armor_value = std::clamp<int64_t>(get_int(*torso, "armor_value", 0), 0, MAX_KIT_ARMOR);
        kit.stat = to_lower(get_str(*torso, "stat"));
        // The stat was lowercased above, so "Brawn" and "brawn" match alike. An unknown one is
        // cleared, and kit_torso_record reads the empty string as no bonus; the armor itself is
        // kept.
        if (std::find(STAT_NAMES.begin(), STAT_NAMES.end(), kit.stat) == STAT_NAMES.end()) {
            warn(warnings, file.string() + ": kits." + class_id + ".torso.stat \"" + kit.stat + "\" is not a stat; no bonus");
            kit.stat.clear();
        }
        // Pieces are optional: a row without the array still makes a full kit of weapon and torso.
        if (const Json* pieces = find_key(row, "pieces"); pieces && pieces->is_array()) {
            for (const Json& piece : *pieces) {
                StarterKit::Piece kept;
                // An entry that is not an object gets an empty name here, so the check below
                // rejects it and the later reads from piece only ever see an object.
                kept.name = piece.is_object() ? get_str(piece, "name") : "";
                kept.location = piece.is_object() ? to_lower(get_str(piece, "wear_location")) : "";
                bool known = std::find(KIT_PIECE_LOCATIONS.begin(), KIT_PIECE_LOCATIONS.end(), kept.location) !=
                             KIT_PIECE_LOCATIONS.end();
                // The first piece for a location wins. This also keeps item ids distinct, since
                // kit_piece_record builds the id from the location.
                bool taken = std::any_of(kit.pieces.begin(), kit.pieces.end(),
                                         [&](const StarterKit::Piece& p) { return p.location == kept.location; });
                if (kept.name.empty() || !known || taken) {
                    warn(warnings, file.string() + ": kits." + class_id +
                                       ".pieces: a piece needs a name and a free wear_location of head, hands, legs or feet; skipped");
                    continue;
                }
                kept.material = get_str(piece, "material");
                kept.armor_value = std::clamp<int64_t>(get_int(piece, "armor_value", 0), 0, MAX_KIT_ARMOR);
                kit.pieces.push_back(std::move(kept));
            }
        }
        table[class_id] = kit;
    }
    return table;
}

// Builds the weapon as a full item record, in the same Json form as items from the data files, so
// grant can treat both alike. Weight, cost and range are the same for every class; the rest comes
// from the row.
Json kit_weapon_record(const StarterKit& kit) {
    Json w = Json::object();
    w["id"] = std::string(KIT_WEAPON_ID);
    w["name"] = kit.weapon_name;
    w["item_type"] = "WEAPON";
    w["wear_location"] = "weapon";
    w["damage_type"] = kit.damage_type;
    w["min_damage"] = kit.min_damage;
    w["max_damage"] = kit.max_damage;
    w["material"] = kit.weapon_material;
    w["two_handed"] = kit.two_handed;
    w["range"] = KIT_WEAPON_RANGE;
    // Two-handedness is written twice, as the flag above and as a trait here. Change both
    // together, or code reading one will disagree with code reading the other.
    w["traits"] = kit.two_handed ? Json::array({"two_handed"}) : Json::array();
    w["weight"] = KIT_WEAPON_WEIGHT;
    w["cost"] = KIT_WEAPON_COST;
    w["description"] = "";
    // An explicit empty object, because a default Json would be null rather than a table with no
    // bonuses.
    w["bonus"] = Json::object();
    return w;
}

// Builds the torso armor record. Its id is fixed, so a pack is meant to hold one of these at a
// time.
Json kit_torso_record(const StarterKit& kit) {
    Json t = Json::object();
    t["id"] = std::string(KIT_TORSO_ID);
    t["name"] = kit.torso_name;
    t["item_type"] = "ARMOR";
    t["wear_location"] = "torso";
    t["material"] = kit.torso_material;
    t["armor_value"] = kit.armor_value;
    t["weight"] = KIT_TORSO_WEIGHT;
    t["cost"] = KIT_TORSO_COST;
    t["description"] = "";
    // The braces make an object with one key, for example {"brawn": 1}. With no valid stat the
    // bonus is an empty object.
    t["bonus"] = kit.stat.empty() ? Json::object() : Json{{kit.stat, 1}};
    return t;
}

// The id follows the location, so a piece for the feet becomes "kit_feet". That stays unique
// within a kit because the loader lets each location in once.
Json kit_piece_record(const StarterKit::Piece& piece) {
    Json t = Json::object();
    t["id"] = "kit_" + piece.location;
    t["name"] = piece.name;
    t["item_type"] = "ARMOR";
    t["wear_location"] = piece.location;
    t["material"] = piece.material;
    t["armor_value"] = piece.armor_value;
    t["weight"] = KIT_PIECE_WEIGHT;
    t["cost"] = KIT_PIECE_COST;
    t["description"] = "";
    t["bonus"] = Json::object();
    return t;
}

// Walks the raw bytes one UTF-8 sequence at a time, dropping broken bytes, control characters and
// leading blanks, and stops at the character limit. The result is then trimmed, and a name with
// nothing left becomes the default, so callers never get an empty name from blank input.
std::string clean_character_name(std::string_view raw) {
    std::string kept;
    size_t characters = 0;
    for (size_t i = 0; i < raw.size();) {
        unsigned char lead = static_cast<unsigned char>(raw[i]);
        size_t len = utf8_length(lead);
        // The length is tested before any following byte is read, so a sequence cut off at the end
        // of the input never reads past it. The loop below then wants every following byte to have
        // the form 10xxxxxx.
        bool whole = len > 0 && i + len <= raw.size();
        for (size_t k = 1; whole && k < len; ++k) whole = (static_cast<unsigned char>(raw[i + k]) & 0xC0) == 0x80;
        if (!whole) {
            // Only one byte is skipped, not the promised length, so a good character after a
            // broken lead survives: the bytes E2 41 lose the E2 and keep the "A".
            ++i;  // a broken byte is dropped
            continue;
        }
        // Covers the ASCII controls and DEL, and also U+0080 to U+009F, which UTF-8 writes as C2
        // 80 to C2 9F.
        bool control = (len == 1 && (lead < 0x20 || lead == 0x7F)) ||
                       (len == 2 && lead == 0xC2 && static_cast<unsigned char>(raw[i + 1]) < 0xA0);
        if (!control) {
            // Leading blanks never count towards the limit.
            if (!(kept.empty() && lead == ' ')) {
                // The limit counts characters, not bytes, and is checked before appending, so a
                // character of several bytes is taken whole or not at all.
                if (characters == MAX_CHARACTER_NAME) break;
                kept.append(raw.substr(i, len));
                ++characters;
            }
        }
        i += len;
    }
    // Blanks at the end were counted towards the limit above, so a name can end up shorter than
    // the limit after this trim.
    std::string name = trim(kept);
    return name.empty() ? std::string(DEFAULT_CHARACTER_NAME) : name;
}

std::vector<std::pair<std::string, std::string>> player_races(const AssetManager& assets) { return playable(assets.races); }

std::vector<std::pair<std::string, std::string>> player_classes(const AssetManager& assets) {
    return playable(assets.classes);
}

// Returns nothing when the pair is allowed, otherwise a message listing the valid ids. Race is
// checked first, so when both are wrong only the race is reported.
std::optional<std::string> creation_refusal(const AssetManager& assets, std::string_view race_id,
                                            std::string_view class_id) {
    if (!is_playable(assets.get_race(race_id)))
        return "Unknown race \"" + std::string(race_id) + "\". Playable races: " + listing(player_races(assets));
    if (!is_playable(assets.get_class(class_id)))
        return "Unknown class \"" + std::string(class_id) + "\". Playable classes: " + listing(player_classes(assets));
    return std::nullopt;
}

// Turns the player held by the services into a fresh hero and returns that same object. All
// refusals happen before the first write, so a null result means the player is untouched. Past
// that point problems such as a missing kit item or an area that will not load are only printed,
// and creation goes on.
Player* create_character(GameServices& services, const std::string& race_id, const std::string& class_id,
                         std::string_view name, const StarterKitTable* kits) {
    Player* player = services.player();
    AssetManager* assets = services.assets();
    if (!player || !assets || creation_refusal(*assets, race_id, class_id)) return nullptr;
    Player& p = *player;

    // 1-3. Name, race and class, the graduate's level, stats from race and class (no roll).
    p.name = clean_character_name(name);
    p.race = race_id;
    p.char_class = class_id;
    p.level = GRADUATE_LEVEL;
    p.experience = assets->xp_for_level(GRADUATE_LEVEL);
    // Needs race, class and level in place already, and must come before the pools below, which
    // are worked out from this player.
    p.update_stats(*assets);

    // 4-5. An empty pack, the starting purse, full pools.
    p.inventory.clear();
    // A negative setting for starting gold is treated as zero.
    p.money = std::max<int64_t>(0, get_config().starting_gold());
    p.max_hp = assets->max_hp(p);
    p.current_hp = p.max_hp;
    p.max_mp = assets->max_mp(p);
    p.current_mp = p.max_mp;

    // 6. Home: the race's starting place, else the hub; the one shrine known is home.
    std::string home_area(HUB_AREA);
    // The hub supplies all three defaults, and each field of starting_location replaces its own
    // only when usable. Coordinates are held to 0 to 39, so an x of 55 becomes 39.
    int64_t home_x = HUB_X, home_y = HUB_Y;
    if (const Json* race = assets->get_race(race_id))
        if (const Json* start = find_key(*race, "starting_location"); start && start->is_object()) {
            std::string area = get_str(*start, "area");
            if (!area.empty() && World::is_valid_area_id(area)) home_area = area;
            if (const Json* x = find_key(*start, "x"); x && x->is_number()) home_x = std::clamp<int64_t>(as_int(*x), 0, 39);
            if (const Json* y = find_key(*start, "y"); y && y->is_number()) home_y = std::clamp<int64_t>(as_int(*y), 0, 39);
        }
    // The bound shrine and the one known shrine share area and coordinates, so a new hero always
    // knows the shrine it is bound to.
    p.bound_shrine = ShrineSpot{home_area, home_x, home_y};
    p.discovered_shrines = {DiscoveredShrine{home_area, std::string(HOME_SHRINE_NAME), home_x, home_y}};

    // 7. Proficiency follows the skills the kits grant up to this level; nothing is taught. The store
    // the start-up sync filled for the placeholder hero goes first, or a new character's upgrades would
    // inherit practice from skills it never had.
    p.skill_proficiency = Json::object();
    if (SkillManager* skills = services.skill_manager()) skills->sync_proficiency(p);

    // 8. The starter kit.
    StarterKitTable loaded;
    // A caller may pass its own table; null means the shipped file is read. The loaded table is
    // declared outside this block because kits points at it until the kit has been granted.
    if (!kits) {
        loaded = load_starter_kits(assets->data_dir / "starter_kits.json");
        kits = &loaded;
    }
    ItemManager* items = services.item_manager();
    // Fetches a kit item by id from the asset data. A missing one is reported and comes back null,
    // and each use below then skips it.
    auto authored = [&](std::string_view id) -> RecordPtr {
        RecordPtr item = assets->get_item_data(id);
        if (!item) std::cout << "Warning: starting-kit item \"" << id << "\" not found (is it in limbo.area?)" << std::endl;
        return item;
    };
    // A class with a row gets its weapon, torso and pieces worn. One without a row, including
    // every class when the table is empty, gets the authored sword instead.
    if (auto row = kits->find(class_id); row != kits->end()) {
        grant(p, items, kit_weapon_record(row->second), true);
        grant(p, items, kit_torso_record(row->second), true);
        // A piece the race has no place for (no feet to put boots on) is left at the academy.
        for (const StarterKit::Piece& piece : row->second.pieces) {
            Json record = kit_piece_record(piece);
            if (assets->find_slot_for_item(p.race, record)) grant(p, items, record, true);
        }
    } else if (RecordPtr sword = authored(KIT_SWORD)) {
        grant(p, items, *sword, true);
    }
    // The charm is worn at once, while the three items after it only go into the pack. They are
    // given whichever branch was taken above.
    if (RecordPtr charm = authored(KIT_CHARM)) grant(p, items, *charm, true);
    for (std::string_view id : {KIT_HEAL, KIT_RECALL, KIT_SHIELD})
        if (RecordPtr item = authored(id)) grant(p, items, *item, false);
    // Runs after the last grant so that it sees the whole pack. Only items whose id the asset
    // manager counts as random are registered.
    for (const RecordPtr& item : p.inventory)
        if (item && AssetManager::is_random_item_id(get_item_id(item))) assets->register_item(*item);
    // A kit bonus that raised a maximum leaves the new hero full, not short of it.
    p.current_hp = p.max_hp;
    p.current_mp = p.max_mp;

    // 9. Home is where the hero wakes.
    MovementManager* movement = services.movement_manager();
    // A failed placement does not undo the creation: the hero keeps its kit and its bound shrine,
    // and only its position stays as it was.
    if (!movement || !movement->place_player(home_area, static_cast<int>(home_x), static_cast<int>(home_y))) {
        std::cout << "Could not load the starting area " << home_area << "; the character starts where it stands"
                  << std::endl;
    }

    // 10. A character's own disguises for potions, wands, staves and scrolls.
    if (ItemGenerator* generator = services.item_generator())
        generator->set_potion_color_seed(std::to_string(services.rng().randint(0, MAX_APPEARANCE_SEED)));
    return &p;
}

}  // namespace tw

namespace tw {

namespace {

// "4-9 slash dmg, rng 1, 12 mp": the one-line summary of a skill on the creation page.
std::string skill_info(const Skill& s) {
    // Each fact becomes its own part and the commas are added at the end, so a skill with no range
    // or cost leaves no stray separator.
    std::vector<std::string> parts;
    auto range_text = [&] {
        return std::to_string(truncate_to_int(s.min_value)) + "-" + std::to_string(truncate_to_int(s.max_value));
    };
    // Direct and lasting damage share the range text. A lasting skill of 4 to 9 fire damage over 3
    // ticks reads "4-9 fire dmg over 3r".
    if (s.effect == EFFECT_DAMAGE || s.effect == EFFECT_DOT) {
        std::string p = range_text() + " " + s.damage_type + " dmg";
        if (s.effect == EFFECT_DOT) p += " over " + std::to_string(s.duration_ticks) + "r";
        parts.push_back(p);
    } else if (s.effect == EFFECT_HEAL || s.effect == EFFECT_HOT) {
        parts.push_back("heal " + range_text());
    } else if (s.effect == EFFECT_BUFF) {
        parts.push_back("buff " + s.effect_type.value_or(""));
    } else if (s.effect == EFFECT_DEBUFF) {
        parts.push_back("debuff");
    } else if (s.effect == EFFECT_CONTROL) {
        parts.push_back("control " + std::to_string(s.duration_ticks) + "r");
    } else if (!s.effect.empty()) {
        // An effect with no wording of its own is shown under its raw name, and an empty one adds
        // nothing.
        parts.push_back(s.effect);
    }
    // Zero means there is nothing to show for range or cost. A cost without a resource type is
    // printed as mp.
    if (s.range != 0) parts.push_back("rng " + std::to_string(s.range));
    if (s.resource_cost != 0) parts.push_back(std::to_string(s.resource_cost) + " " + s.resource_type.value_or("mp"));
    std::string out;
    for (const std::string& p : parts) out += (out.empty() ? "" : ", ") + p;
    return out;
}

// A bonus value as the creation page prints it: one decimal, none when whole, always signed.
std::string signed_tenths(double v) {
    // The work is done in whole tenths so the sign follows the rounded value: 12.5 becomes 125 and
    // prints "+12.5", while -0.04 rounds to 0 and prints "+0", never "-0".
    int64_t tenths = round_half_even(v * 10.0);
    std::string digits = std::to_string(tenths < 0 ? -tenths : tenths);
    // Pads to two digits so there is always one before the decimal point: 0.4 gives "4", then
    // "04", and prints "+0.4".
    if (digits.size() < 2) digits.insert(0, 2 - digits.size(), '0');
    std::string whole = digits.substr(0, digits.size() - 1);
    std::string out = (tenths < 0 ? "-" : "+") + whole;
    if (digits.back() != '0') out += std::string(".") + digits.back();
    return out;
}

}  // namespace

// Writes one line per bonus, showing what the stat gives at its present value and what it would
// give at its cap. Both are measured from the stat's starting value, so a stat still at its start
// shows "+0%" on the left and one below it shows a negative figure.
std::vector<std::string> stat_bonus_lines(const Json& def, std::string_view stat_id, double value, double cap) {
    struct Shown {
        const char* key;
        const char* label;
        double scale;
    };
    // The per-point bonuses a player can read meaning into; the rest (pool sizes and the like) show elsewhere.
    static const Shown KNOWN[] = {{"physical_damage_pct", "melee damage", 100}, {"spell_damage_pct", "spell damage", 100},
                                  {"crit_damage_pct", "crit damage", 100},      {"crit_chance_pct", "crit chance", 1},
                                  {"hit_chance_pct", "hit chance", 1},          {"dodge_chance_pct", "dodge chance", 1},
                                  {"evasion_pct", "evasion", 1},                {"flee_chance_pct", "flee chance", 1}};
    constexpr double FORTUNE_DROP_PCT_PER_POINT = 0.5;
    double start = def.is_object() ? get_double(def, "starting_value", 10) : 10;
    std::vector<std::string> out;
    auto line = [&](const std::string& label, double per_point, double scale) {
        // With a start of 10, a value of 12, a cap of 15 and 0.02 melee damage per point at scale
        // 100, the line reads "melee damage  +4% → +10%". The scale is 100 for bonuses stored as
        // fractions and 1 for those already in percent.
        out.push_back(label + "  " + signed_tenths((value - start) * per_point * scale) + "% \u2192 " +
                      signed_tenths((cap - start) * per_point * scale) + "%");
    };
    if (const Json* pp = def.is_object() ? find_key(def, "per_point_bonuses") : nullptr; pp && pp->is_object())
        for (auto& [key, v] : pp->items()) {
            // Values that are not numbers are skipped before the typed read, which would throw on
            // them. A key missing from the table above adds no line.
            if (!v.is_number()) continue;
            for (const Shown& s : KNOWN)
                if (key == s.key) line(s.label, v.get<double>(), s.scale);
        }
    static const std::pair<const char*, const char*> RESIST[] = {
        {"fitness", "physical resist"}, {"smarts", "elemental/nature resist"}, {"sense", "divine/dark resist"}};
    for (const auto& [id, label] : RESIST)
        if (stat_id == id && def.is_object())
            if (double per = get_double(def, "resist_per_point_pct", 0); per != 0) line(label, per, 1);
    // This rate is a constant here and does not come from the definition, so the line appears for
    // fortune even when the definition has no bonuses.
    if (stat_id == "fortune") line("bonus drop chance", FORTUNE_DROP_PCT_PER_POINT, 1);
    return out;
}

// Gathers all the creation page shows for one race and class. Unknown ids do not fail: the missing
// record is read as an empty object, so names fall back to the ids and texts to empty strings.
// Without a skill manager the skill list is empty.
Json character_preview(AssetManager& assets, SkillManager* skills, std::string_view race_id,
                       std::string_view class_id) {
    static const char* STATS[] = {"brawn", "agility", "fitness", "smarts", "sense", "presence", "fortune"};
    // Static, so the references below that may point at it stay valid for the whole call.
    static const Json none = Json::object();
    const Json* race_rec = assets.get_race(race_id);
    const Json* cls_rec = assets.get_class(class_id);
    const Json& race = race_rec && race_rec->is_object() ? *race_rec : none;
    const Json& cls = cls_rec && cls_rec->is_object() ? *cls_rec : none;
    Json out = Json::object();
    out["race_name"] = get_str(race, "name", race_id);
    out["class_name"] = get_str(cls, "name", class_id);
    StatMap stats = assets.base_stats_for(race_id, class_id);
    Json stat_block = Json::object(), caps = Json::object(), desc = Json::object(), bonuses = Json::object();
    for (const char* id : STATS) {
        auto it = stats.find(id);
        // A stat with no base value is sent as null, while its bonus lines are worked out as if it
        // stood at its starting value.
        stat_block[id] = it == stats.end() ? Json() : Json(it->second);
        int64_t cap = assets.creation_stat_cap(race_id, class_id, id);
        caps[id] = cap;
        const Json* def = find_key(assets.stat_definitions, id);
        desc[id] = def ? get_str(*def, "description") : "";
        double start = def ? get_double(*def, "starting_value", 10) : 10;
        double value = it == stats.end() ? start : static_cast<double>(it->second);
        bonuses[id] = stat_bonus_lines(def ? *def : none, id, value, static_cast<double>(cap));
    }
    out["stat_bonuses"] = bonuses;
    out["stats"] = stat_block;
    out["stat_caps"] = caps;
    out["stat_desc"] = desc;
    // The pools as the live game works them out, on a hero of that race, class and level.
    Player sample;
    sample.race = std::string(race_id);
    sample.char_class = std::string(class_id);
    sample.level = GRADUATE_LEVEL;
    sample.stats = stats;
    // The sample must have race, class, level and stats set before this, as the pools are computed
    // from the player passed in.
    int64_t hp = assets.max_hp(sample);
    int64_t mp = assets.max_mp(sample);
    out["hp"] = hp;
    out["mp"] = mp;
    out["uses_mana"] = mp > 0;
    const Json* crit_section = find_key(assets.combat_config, "critical_hits");
    const Json& crit = crit_section ? *crit_section : none;
    // A stat absent from the map counts as 10, so the crit figure can be worked out for any pair.
    auto stat_of = [&](const char* id) { return static_cast<double>(stats.count(id) ? stats.at(id) : 10); };
    out["crit"] = crit_chance_pct(get_double(crit, "base_crit_chance", 5), get_double(crit, "max_crit_chance", 50),
                                  stat_of("agility"), assets.stat_bonus_per_point("agility", "crit_chance_pct", 0.5),
                                  stat_of("fortune"), assets.stat_bonus_per_point("fortune", "crit_chance_pct", 0.15));
    std::string role = get_str(cls, "archetype");
    // Used only when the class names no archetype. No mana means Martial; with mana, at least 2 hp
    // per level means Hybrid, and anything less means Caster.
    if (role.empty()) role = mp == 0 ? "Martial" : get_double(cls, "hp_per_level", 0) >= 2 ? "Hybrid" : "Caster";
    out["role"] = role;
    // The lore text is preferred and the plain description stands in when it is empty. The class
    // text below does the same with playstyle.
    std::string race_desc = get_str(race, "lore");
    out["race_desc"] = race_desc.empty() ? get_str(race, "description") : race_desc;
    std::string class_desc = get_str(cls, "playstyle");
    out["class_desc"] = class_desc.empty() ? get_str(cls, "description") : class_desc;
    const Json* resists = find_key(race, "resistances");
    out["resists"] = resists && resists->is_object() ? *resists : Json::object();
    // Traits: the race's then the class's, each once.
    Json traits = Json::array(), detail = Json::array();
    for (const Json* rec : {&race, &cls})
        if (const Json* list = find_key(*rec, "traits"); list && list->is_array())
            for (const Json& t : *list)
                if (t.is_string() && std::find(traits.begin(), traits.end(), t) == traits.end()) {
                    // Both lists grow together, so entry n of the details explains entry n of the
                    // traits. A trait shared by race and class is kept once, at the race's
                    // position.
                    traits.push_back(t);
                    auto [name, text] = assets.trait_info(t.get<std::string>());
                    detail.push_back(Json::array({t, name, text}));
                }
    out["traits"] = traits;
    out["traits_detail"] = detail;
    // The kit as creation grants it.
    Json kit = Json::array();
    // The table is read from disk on every call, so a preview follows the file as it is now. Any
    // loader warnings go to the console.
    StarterKitTable table = load_starter_kits(assets.data_dir / "starter_kits.json");
    if (auto row = table.find(class_id); row != table.end()) {
        const StarterKit& k = row->second;
        kit.push_back(Json::array({k.weapon_name, std::to_string(k.min_damage) + "-" + std::to_string(k.max_damage) + " " +
                                                      k.damage_type + ", " + (k.two_handed ? "two-handed" : "one-handed")}));
        kit.push_back(Json::array({k.torso_name, "armor " + std::to_string(k.armor_value) + ", +1 " + k.stat}));
    }
    const std::pair<std::string_view, std::pair<const char*, const char*>> authored[] = {
        {KIT_CHARM, {"lucky charm", "+1 fortune (amulet)"}},
        {KIT_HEAL, {"healing potion", "x2 \u2014 restores HP"}},
        {KIT_RECALL, {"recall orb", "x2 \u2014 teleport to your shrine"}},
        {KIT_SHIELD, {"shield potion", "a starter protective buff"}}};
    for (const auto& [id, fallback] : authored) {
        // An authored item missing from the data still gets a row, under the fallback name. The
        // text beside it is fixed here and is not read from the item.
        RecordPtr item = assets.get_item_data(id);
        kit.push_back(Json::array({item ? get_str(*item, "name", fallback.first) : fallback.first, fallback.second}));
    }
    out["kit"] = kit;
    Json list = Json::array();
    if (skills) {
        std::set<std::string> seen;
        for (const SkillPtr& s : skills->get_skills_for_character(class_id, race_id, MAX_TRACK_LEVEL_FOR_PREVIEW)) {
            // The null test comes first so the name is read only from a real skill. For a repeated
            // name the first skill returned is the one kept.
            if (!s || !seen.insert(s->name).second) continue;
            // A required level of 0 or less is shown as level 1.
            list.push_back({{"level", std::max<int64_t>(1, s->required_level)}, {"name", s->name}, {"desc", s->description},
                            {"info", skill_info(*s)}});
        }
        // Orders by level, then by name within a level. Levels are compared as integers, so level
        // 10 comes after level 9.
        std::stable_sort(list.begin(), list.end(), [](const Json& a, const Json& b) {
            if (a["level"] != b["level"]) return a["level"].get<int64_t>() < b["level"].get<int64_t>();
            return a["name"].get<std::string>() < b["name"].get<std::string>();
        });
    }
    out["skills"] = list;
    return out;
}

}  // namespace tw
