/*
 * Audits game data against the ids and words that the rules depend on, and returns the problems as
 * lines of text, an empty list meaning none were found. It has three separate entry points: one
 * looks up required ids in the assets, one checks the vocabulary of the skill records, and one
 * walks the authored world. The first two read the assets alone. The world pass also loads areas
 * and limbo items through the World, and works in two stages: it visits the records while noting
 * ids and references, then resolves the references once the ids are known.
 */
#include "world/content_requirements.hpp"

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <utility>

#include <nlohmann/json.hpp>

#include "data/assets.hpp"
#include "data/item_type_registry.hpp"
#include "data/utilities.hpp"
#include "rules/combat_formulas.hpp"
#include "skills/skill_types.hpp"
#include "rules/item_skill_types.hpp"
#include "world/world.hpp"

namespace tw {

namespace {

// Behaviour and movement ids the creature rules act on.
const char* const REQUIRED_BEHAVIORS[] = {"NORMAL", "AGGRESSIVE", "GUARD", "LEADER", "HELPFUL", "WIMPY"};
// These have to exist and also carry the category "service"; the behaviours listed above need only
// exist.
const char* const SERVICE_BEHAVIORS[] = {"SHOPKEEPER", "QUESTGEAR", "LOREKEEPER", "WITCH",
                                         "HEALER",     "TRAINER",   "MOBMASTER",  "QUESTMASTER"};
const char* const REQUIRED_MOVEMENTS[] = {"STATIC", "WANDER", "EXPLORE", "SWIMMER", "AQUATIC",
                                          "SLOW",   "CHASE",  "FLEE",    "RETURNING"};
const char* const REQUIRED_SKILLS[] = {"0024", "skill_stealth"};

}  // namespace

// Reads the assets without changing them and goes on after a failed lookup, so one call gives the
// full list of gaps.
std::vector<std::string> missing_required_content(const AssetManager& assets) {
    std::vector<std::string> out;
    // Builds the ids "000" to "007". The "00" prefix gives three characters only while the number
    // has one digit, so a range that reaches 10 would need other padding.
    for (int i = 0; i <= 7; ++i) {
        std::string id = "00" + std::to_string(i);
        if (!assets.get_class(id)) out.push_back("class '" + id + "' is missing");
    }
    if (!assets.get_race("000")) out.push_back("race '000' is missing");

    // Existing is not enough: the terrain's name must contain "shrine" in any letter case, which
    // catches id 001 being reused for other ground.
    const Json* shrine = assets.get_terrain("001");
    if (!shrine) out.push_back("terrain '001' (the shrine) is missing");
    else if (to_lower(get_str(*shrine, "name")).find("shrine") == std::string::npos)
        out.push_back("terrain '001' is not a shrine (its name does not say so)");
    for (const char* water : {"006", "017"}) {
        // Water is recognised by behaviour, not by name: it must let a creature with the swimming
        // and waterbreath traits pass and stop one with no traits. Ground open to everyone fails
        // the second half, and a wall closed to everyone fails the first.
        const Json* t = assets.get_terrain(water);
        if (!t) out.push_back(std::string("terrain '") + water + "' (water) is missing");
        else if (!assets.is_terrain_passable(water, {"swimming", "waterbreath"}) || assets.is_terrain_passable(water, {}))
            out.push_back(std::string("terrain '") + water + "' is not water (swimmers must pass, walkers must not)");
    }

    for (const char* skill : REQUIRED_SKILLS)
        if (!assets.get_skill(skill)) out.push_back(std::string("skill '") + skill + "' is missing");

    for (auto it = assets.races.begin(); it != assets.races.end(); ++it) {
        // Race 000 is checked even when it is not marked player_allowed; other races count only
        // when players may choose them.
        if (it.key() != "000" && !get_bool(it.value(), "player_allowed", false)) continue;
        for (const char* slot : {"mainhand", "offhand"})
            if (!assets.get_slot_def(it.key(), slot))
                out.push_back("race '" + it.key() + "' has no '" + slot + "' slot");
    }

    for (const char* b : REQUIRED_BEHAVIORS)
        if (!assets.is_valid_behavior(b)) out.push_back(std::string("behaviour '") + b + "' is missing");
    for (const char* b : SERVICE_BEHAVIORS) {
        const Json* rec = assets.get_behavior(b);
        if (!rec) out.push_back(std::string("behaviour '") + b + "' is missing");
        else if (get_str(*rec, "category") != "service")
            out.push_back(std::string("behaviour '") + b + "' is not in the category 'service'");
    }
    for (const char* m : REQUIRED_MOVEMENTS)
        if (!assets.get_movement_type(m)) out.push_back(std::string("movement type '") + m + "' is missing");

    std::set<std::string> stats = assets.stat_ids();
    // STAT_NAMES is the list the code uses, so the data must offer at least those stats; further
    // stats in the data are no problem.
    for (std::string_view stat : STAT_NAMES)
        if (!stats.count(std::string(stat))) out.push_back("stat '" + std::string(stat) + "' is missing");
    const Json* tiers = find_key(assets.game_constants, "stat_roll_tiers");
    // The null test comes first, because the tier lookup dereferences the table.
    if (!tiers || !find_key(*tiers, "normal")) out.push_back("stat_roll_tiers has no 'normal' tier");
    return out;
}

namespace {

// Compares exactly, with letter case, so callers that accept any case must lower the word first.
template <size_t N>
bool listed(const std::array<std::string_view, N>& words, std::string_view word) {
    return std::find(words.begin(), words.end(), word) != words.end();
}

// Checks one skill record; `say` receives each problem (without the skill's label).
class SkillAudit {
public:
    // Reads the stat ids and damage types once for the whole run. Damage types are stored in lower
    // case; if the constants hold no list of them the set stays empty, and the checks below then
    // accept any damage type instead of reporting each skill.
    explicit SkillAudit(const AssetManager& assets) : stats_(assets.stat_ids()) {
        if (const Json* types = find_key(assets.game_constants, "damage_types"); types && types->is_array())
            for (const Json& t : *types)
                if (t.is_string()) damage_types_.insert(to_lower(t.get<std::string>()));
    }

    void check(const std::string& id, const Json& rec, std::vector<std::string>& out) const {
        auto say = [&](const std::string& what) { out.push_back("skill '" + id + "': " + what); };
        // Gives nothing for an absent or null key. A value that is not a string comes back as its
        // JSON text, so an effect written as the number 5 is reported as the unknown word '5'
        // instead of throwing.
        auto text = [&rec](const char* key) -> std::optional<std::string> {
            const Json* v = find_key(rec, key);
            if (!v || v->is_null()) return std::nullopt;
            return v->is_string() ? v->get<std::string>() : v->dump();
        };

        std::string type = text("skill_type").value_or("basic");
        if (!listed(SKILL_TYPES, type)) say("unknown skill type '" + type + "'");
        // A skill without its own effect acts by its skill type, and one without either counts as
        // "basic". The later checks use this resolved effect, so they also cover skills that name
        // only a type.
        std::string effect = text("effect").value_or(type);
        // The healing skill type and the heal effect are different words for the same act; they
        // are joined here so that the comparisons below know one spelling.
        if (effect == SKILL_TYPE_HEALING) effect = std::string(EFFECT_HEAL);
        // Reported only when the record writes an effect itself. One taken over from the skill
        // type was already judged as a type, and would otherwise give two lines for one mistake.
        if (auto e = text("effect"); e && !known_effect(effect)) say("unknown effect kind '" + *e + "'");
        if (auto t = text("target_type"); t && !listed(TARGET_TYPES, *t)) say("unknown target type '" + *t + "'");
        if (auto shape = text("aoe_shape"); shape && !listed(AOE_SHAPES, *shape)) say("unknown area shape '" + *shape + "'");
        if (auto stat = text("scaling_stat"); stat && !stats_.count(to_lower(*stat))) say("unknown stat '" + *stat + "'");
        // Skipped when the constants name no damage types, since there is nothing to compare with.
        if (auto dt = text("damage_type"); dt && !damage_types_.empty() && !damage_types_.count(to_lower(*dt)))
            say("unknown damage type '" + *dt + "'");
        if (auto dir = text("movement_direction"); dir && !listed(MOVEMENT_DIRECTIONS, *dir))
            say("unknown movement direction '" + *dir + "'");

        std::optional<std::string> effect_type = text("effect_type");
        // Buffs and debuffs get their meaning from effect_type, so it is required for them. For
        // other effects the key may be absent, and apart from damage over time it is not looked
        // at.
        if (effect == EFFECT_BUFF || effect == EFFECT_DEBUFF) {
            if (!effect_type) say("a " + effect + " without an effect_type changes nothing");
            else if (!known_buff_kind(*effect_type)) say("unknown " + effect + " kind '" + *effect_type + "'");
        }
        // Here effect_type is optional, but when written it must be a known condition.
        if (effect == EFFECT_DOT && effect_type && !listed(DOT_CONDITIONS, *effect_type))
            say("unknown damage-over-time condition '" + *effect_type + "'");
        // An extra debuff is judged by the same kinds as a main one. An empty or absent kind is
        // let through.
        if (const Json* sd = find_key(rec, "secondary_debuff"); sd && sd->is_object()) {
            std::string kind = get_str(*sd, "effect_type");
            if (!kind.empty() && !known_buff_kind(kind)) say("unknown secondary debuff kind '" + kind + "'");
        }
        std::optional<std::string> modifier = text("modifier");
        // The two tests are separate: the kind is required only for passive modifiers, yet a
        // modifier written on another sort of skill must still be a known word. Control kinds
        // below follow the same pattern.
        if (effect == EFFECT_PASSIVE_MODIFIER && !modifier) say("a passive modifier without a modifier kind");
        if (modifier && !listed(PASSIVE_MODIFIER_KINDS, *modifier)) say("unknown passive modifier kind '" + *modifier + "'");
        std::optional<std::string> control = text("control");
        if (effect == EFFECT_CONTROL && !control) say("a control skill without a control kind");
        if (control && !listed(CONTROL_KINDS, *control)) say("unknown control kind '" + *control + "'");
    }

private:
    // HANDLED_EFFECTS is not the whole vocabulary; the effects named one by one here are accepted
    // as well.
    static bool known_effect(std::string_view effect) {
        return listed(HANDLED_EFFECTS, effect) || effect == EFFECT_PICK_LOCK || effect == EFFECT_BASIC ||
               effect == EFFECT_PASSIVE || effect == EFFECT_EXTRA_ATTACK || effect == EFFECT_PASSIVE_MODIFIER ||
               effect == EFFECT_DUAL_WIELD;
    }
    // A buff or debuff changes a buff kind, a stat, or the resistance to a known damage type.
    bool known_buff_kind(const std::string& kind) const {
        if (listed(BUFF_EFFECT_KINDS, kind) || stats_.count(kind)) return true;
        // The kind must be longer than the suffix, so that a damage type is left in front of it.
        // That part is compared as written with the lower-cased set, so it has to be in lower case
        // itself.
        if (kind.size() > RESIST_SUFFIX.size() && kind.ends_with(RESIST_SUFFIX)) {
            std::string type = kind.substr(0, kind.size() - RESIST_SUFFIX.size());
            return damage_types_.empty() || damage_types_.count(type);
        }
        return false;
    }

    std::set<std::string> stats_;
    std::set<std::string> damage_types_;
};

}  // namespace

// One SkillAudit serves all skills, so the stat and damage type sets are built once. A skill with
// several mistakes gives several lines.
std::vector<std::string> skill_vocabulary_problems(const AssetManager& assets) {
    std::vector<std::string> out;
    SkillAudit audit(assets);
    for (auto it = assets.skills.begin(); it != assets.skills.end(); ++it) audit.check(it.key(), it.value(), out);
    return out;
}

}  // namespace tw

namespace tw {

namespace {

// The hub every new character starts in, and the tiles the game puts a player on there.
const char* const HUB_AREA = "test-hub";
// Each of these must be walkable without traits and free of a closed door; check_hub tests them.
constexpr std::pair<int, int> HUB_TILES[] = {{20, 20}, {20, 13}};
// The authored items of the starting kit, taken from limbo.area, and what each must be: worn where
// (empty: not checked), the effect of its first item skill (empty: none needed) and the uses it
// holds (0: not checked), as character creation hands them out and its preview describes them.
struct KitItem {
    const char* id;
    const char* wear;
    const char* effect;
    int uses;
};
constexpr KitItem KIT_ITEMS[] = {
    {"kit_sword", "weapon", "", 0},  // the weapon of a class without a starting weapon
    {"kit_charm", "neck", "", 0},    // the fortune amulet
    {"kit_heal", "", "heal", 2},     // the healing potion, two uses
    {"kit_recall", "", "recall", 2}, // the recall orb, two uses
    {"kit_shield", "", "buff", 0},   // the protective potion
};
// Picture folders under the images folder.
const char* const TERRAIN_IMAGES = "terrain/";
// The closing slash is needed: image_made joins folder and file name with nothing between them,
// and the result must equal an entry of the image set, as in "mobs/" plus "rat.png".
const char* const MOB_IMAGES = "mobs/";
const char* const ITEM_IMAGES = "items/";

std::string in_quotes(const std::string& text) { return "'" + text + "'"; }

// The id of a creature's gear entry: an item id, or a record's `id`.
std::string gear_id(const Json& entry) {
    // Other JSON kinds, such as null for an empty slot, give an empty id, which the callers take
    // as no item.
    if (entry.is_string()) return entry.get<std::string>();
    if (entry.is_object()) return get_str(entry, "id");
    return {};
}

// Whether two authored coordinates are whole numbers naming a tile of the area, judged as the 64-bit
// (or unsigned) numbers they are, never narrowed first.
bool in_area(const Area& area, const Json& x, const Json& y) {
    // Only integers count, so 5.0 is refused. The unsigned case is compared as uint64_t because a
    // value above the int64_t maximum would turn negative if read as signed. With a grid_size of
    // 40, 39 is inside while 40, -1 and 2^40 are not.
    auto inside = [&](const Json& v) {
        if (!v.is_number_integer()) return false;
        if (v.is_number_unsigned()) return v.get<uint64_t>() < static_cast<uint64_t>(area.grid_size);
        int64_t c = v.get<int64_t>();
        return c >= 0 && c < area.grid_size;
    };
    return inside(x) && inside(y);
}

// One pass over the authored world; problems are collected in the order they are met.
class WorldAudit {
public:
    // Prepares the lookup sets: item types in upper case, and in lower case the wear types
    // accepted by some slot of a race that players may choose. check_item converts to the same
    // case before it compares.
    WorldAudit(const AssetManager& assets, World& world, const std::set<std::string>& images)
        : assets_(assets), world_(world), images_(images) {
        for (const std::string& t : item_types(assets)) item_types_.insert(to_upper(t));
        for (auto it = assets.races.begin(); it != assets.races.end(); ++it) {
            if (!get_bool(it.value(), "player_allowed", false)) continue;
            const Json* layout = find_key(it.value(), "equipment_layout");
            if (!layout || !layout->is_array()) continue;
            for (const Json& slot : *layout)
                if (const Json* accepts = find_key(slot, "accepts"); accepts && accepts->is_array())
                    for (const Json& w : *accepts)
                        if (w.is_string()) player_wear_types_.insert(to_lower(w.get<std::string>()));
        }
    }

    // The order matters. Areas are loaded before the hub is examined, and check_item_links comes
    // last because it needs the item ids and gear references that the area and limbo passes
    // collect. The result is moved out, so an audit object is good for one run.
    std::vector<std::string> run() {
        check_terrain_images();
        std::vector<const Area*> areas = load_areas();
        Json limbo_items = load_limbo_items();
        check_hub();
        for (const Area* area : areas) check_area(*area);
        check_items("limbo.area", limbo_items, nullptr);
        check_item_links(areas, limbo_items);
        return std::move(out_);
    }

private:
    void problem(std::string line) { out_.push_back(std::move(line)); }

    // The images are given as a set of names, so this asks whether a picture is listed, not
    // whether a file exists on disk.
    bool image_made(const char* folder, const std::string& file) const { return images_.count(folder + file) > 0; }

    void check_terrain_images() {
        for (auto it = assets_.terrain_types.begin(); it != assets_.terrain_types.end(); ++it) {
            // An empty graphic_file means that no picture was asked for and is not a problem;
            // creatures and items are treated the same way.
            std::string file = get_str(it.value(), "graphic_file");
            if (!file.empty() && !image_made(TERRAIN_IMAGES, file))
                problem("terrain " + in_quotes(it.key()) + ": image " + in_quotes(file) + " is not made by the art manifest");
        }
    }

    // Every area of the main grid, then of the limbo grid (each sorted), then every area a transition
    // leads to that is on neither.
    std::vector<const Area*> load_areas() {
        std::vector<const Area*> loaded;
        std::set<std::string> seen;
        std::vector<std::string> queue;
        // The set sorts the ids and drops repeats within a grid, which keeps the order of the
        // report stable from run to run.
        for (const auto* grid : {&world_.world_grid(), &world_.limbo_grid()}) {
            std::set<std::string> ids;
            for (const auto& [cell, id] : *grid) ids.insert(id);
            queue.insert(queue.end(), ids.begin(), ids.end());
        }
        // Walks by index because the loop body appends to the queue, which may move its storage
        // and would invalidate iterators.
        for (size_t i = 0; i < queue.size(); ++i) {
            // A copy, not a reference: the push_back further down can reallocate the queue while
            // the id is still in use.
            const std::string id = queue[i];
            // Skipping ids already met is what ends the walk when two areas lead to each other: A
            // queues B, B queues A again, and the second A is dropped.
            if (!seen.insert(id).second) continue;
            Area* area = world_.preload_area(id);
            if (!area) {
                // Only ids on a grid are reported here; one that was reached through a transition
                // alone is left to check_transitions, which can name the place that leads to it.
                if (world_.grid_position_of(id)) problem("area " + in_quotes(id) + " is on a world grid but does not load");
                continue;  // a missing transition destination is reported with its transition
            }
            loaded.push_back(area);
            for (const Json& t : area->transitions)
                if (t.is_object())
                    if (auto dest = World::area_id_from_dest_file(get_str(t, "dest_file"))) queue.push_back(*dest);
        }
        return loaded;
    }

    Json load_limbo_items() {
        Json items = Json::array();
        // Set by the hook itself, so a load that delivers an empty list can be told from one that
        // delivers nothing at all.
        bool read = false;
        auto saved = world_.hooks().add_global_items;
        world_.hooks().add_global_items = [&](const std::vector<RecordPtr>& list) {
            read = true;
            for (const RecordPtr& item : list) items.push_back(*item);
        };
        world_.load_global_items();
        world_.hooks().add_global_items = saved;
        if (!read) problem("limbo.area is missing or does not load (the starting kit lives there)");
        // Without a limbo list each kit item would be reported as absent, five lines that repeat
        // the one above.
        if (read)
            for (const KitItem& kit : KIT_ITEMS) check_kit_item(items, kit);
        return items;
    }

    // Stops at the first thing that makes the later tests pointless: no item, no effect to
    // compare, or no readable first skill.
    void check_kit_item(const Json& items, const KitItem& kit) {
        const Json* item = nullptr;
        for (const Json& candidate : items)
            if (get_str(candidate, "id") == kit.id) item = &candidate;
        const std::string label = std::string("limbo.area item ") + in_quotes(kit.id);
        if (!item) {
            problem(std::string("limbo.area has no item ") + in_quotes(kit.id) + " (starting kit)");
            return;
        }
        // kit.wear is a C string, so testing its first character asks whether it is empty; an
        // empty one means that the place is not checked.
        if (*kit.wear && to_lower(get_str(*item, "wear_location")) != kit.wear)
            problem(label + ": the starting kit wears it on " + in_quotes(kit.wear));
        if (!*kit.effect) return;
        const Json* skills = find_key(*item, "skills");
        // The kit's promises concern the first item skill alone, so further skills on the item are
        // not compared.
        const Json* first = skills && skills->is_array() && !skills->empty() ? &(*skills)[0] : nullptr;
        const Json* skill = first && first->is_object() ? assets_.get_skill(get_str(*first, "skill_id")) : nullptr;
        if (!skill) return;  // a missing or unknown item skill is reported with the item
        std::string effect = get_str(*skill, "skill_type");
        // The table above writes "heal" where a skill record writes the type "healing"; without
        // this step the healing potion would be reported for a matching skill.
        if (effect == "healing") effect = "heal";
        if (effect != kit.effect)
            problem(label + ": its item skill is a " + in_quotes(effect) + " skill, the starting kit needs " + in_quotes(kit.effect));
        // A record without charges counts as one use, so a kit_recall that omits the key is
        // reported as holding 1 where 2 are promised.
        if (kit.uses && get_int(*first, "charges", 1) != kit.uses)
            problem(label + ": holds " + std::to_string(get_int(*first, "charges", 1)) + " use(s), the starting kit promises " +
                    std::to_string(kit.uses));
    }

    // Whether a walker with no traits may stand on a tile: inside, known passable terrain, no closed door.
    bool walkable(const Area& area, int x, int y) const {
        // The bounds test comes first, so the terrain lookup gets only coordinates of the area.
        // The same test serves hub tiles, transition tiles and landing tiles.
        if (!area.in_bounds(x, y)) return false;
        const std::string* terrain = area.terrain_at(x, y);
        if (!terrain || terrain->empty() || !assets_.get_terrain(*terrain) || !assets_.is_terrain_passable(*terrain, {}))
            return false;
        // A door counts as closed unless is_open says otherwise. Absent coordinates default to -1,
        // which cannot equal a tile that passed the bounds test, so a door without a place blocks
        // nothing.
        for (const RecordPtr& item : area.items)
            if (get_str(*item, "item_type") == "DOOR" && get_int(*item, "grid_x", -1) == x &&
                get_int(*item, "grid_y", -1) == y && !get_bool(*item, "is_open", false))
                return false;
        return true;
    }

    void check_hub() {
        // Being on the main grid is tested before the area is fetched, so a hub that was moved off
        // the grid gives one clear line and no tile lines.
        if (!world_.is_game_world_area(HUB_AREA)) {
            problem(std::string("area ") + in_quotes(HUB_AREA) + " is not on the main world grid");
            return;
        }
        const Area* hub = world_.get_live_area(HUB_AREA);
        if (!hub) return;  // already reported as not loading
        for (auto [x, y] : HUB_TILES)
            if (!walkable(*hub, x, y))
                problem(std::string("area ") + in_quotes(HUB_AREA) + " tile (" + std::to_string(x) + ", " +
                        std::to_string(y) + ") is not passable");
    }

    void check_area(const Area& area) {
        const std::string where = "area " + in_quotes(area.id);
        // Bad terrain is counted per id, so 300 tiles with the same unknown id make one line with
        // the number 300 instead of 300 lines. Empty ids are counted apart, as tiles that the area
        // lacks.
        std::map<std::string, int> unknown;
        int missing = 0;
        for (const auto& row : area.terrain_data)
            for (const std::string& t : row) {
                if (t.empty()) ++missing;
                else if (!assets_.get_terrain(t)) ++unknown[t];
            }
        if (missing)
            problem(where + ": terrain is not " + std::to_string(area.grid_size) + " x " + std::to_string(area.grid_size) +
                    " (" + std::to_string(missing) + " tiles missing)");
        for (const auto& [t, n] : unknown)
            problem(where + ": unknown terrain " + in_quotes(t) + " on " + std::to_string(n) + " tile(s)");
        check_transitions(area, where);
        for (const RecordPtr& mob : area.mobs) check_mob(area, *mob, where);
        // Copies the records into a JSON list so that check_items can take area items and limbo
        // items in the same form.
        Json items = Json::array();
        for (const RecordPtr& item : area.items) items.push_back(*item);
        check_items(where, items, &area);
    }

    // Checks both ends of each transition. A step that cannot go on without its data reports and
    // moves to the next transition, so one broken destination does not lead to a string of
    // follow-up lines.
    void check_transitions(const Area& area, const std::string& where) {
        for (const Json& t : area.transitions) {
            if (!t.is_object()) {
                problem(where + ": a transition is not a record");
                continue;
            }
            // Absent coordinates become -1, which is outside the area, so such a transition shows
            // up as (-1, -1) with a tile that cannot be stepped on.
            int sx = static_cast<int>(get_int(t, "source_x", -1)), sy = static_cast<int>(get_int(t, "source_y", -1));
            std::string label = where + " transition at (" + std::to_string(sx) + ", " + std::to_string(sy) + ")";
            if (!walkable(area, sx, sy)) problem(label + ": its own tile cannot be stepped on");
            std::string dest_file = get_str(t, "dest_file");
            auto dest = World::area_id_from_dest_file(dest_file);
            if (!dest) {
                problem(label + ": destination " + in_quotes(dest_file) + " is not an area file");
                continue;
            }
            const Area* target = world_.preload_area(*dest);
            if (!target) {
                problem(label + ": destination area " + in_quotes(*dest) + " is missing or does not load");
                continue;
            }
            // Reported without leaving the loop body: the area did load, so its landing tile can
            // still be checked.
            if (!world_.grid_position_of(*dest))
                problem(label + ": destination area " + in_quotes(*dest) +
                        " is on neither world grid (it would stand alone, its edges leading nowhere)");
            const Json* dx = find_key(t, "dest_x");
            const Json* dy = find_key(t, "dest_y");
            if (!dx || !dy || !dx->is_number_integer() || !dy->is_number_integer()) {
                problem(label + ": no landing tile (dest_x, dest_y)");
                continue;
            }
            // Bounded as the 64-bit numbers they are: narrowed first, 2^40 wrapped to a tile of the area.
            if (!in_area(*target, *dx, *dy)) {
                problem(label + ": landing tile (" + dx->dump() + ", " + dy->dump() + ") is outside " + in_quotes(*dest));
                continue;
            }
            // Narrowing to int is sound here because in_area has already bounded both numbers by
            // the grid size.
            int x = static_cast<int>(dx->get<int64_t>()), y = static_cast<int>(dy->get<int64_t>());
            if (!walkable(*target, x, y))
                problem(label + ": landing tile (" + std::to_string(x) + ", " + std::to_string(y) + ") in " +
                        in_quotes(*dest) + " is not passable");
        }
    }

    void check_position(const Area& area, const Json& rec, const std::string& label) {
        const Json* gx = find_key(rec, "grid_x");
        const Json* gy = find_key(rec, "grid_y");
        // Having no position is allowed, as with an item inside a container; only a pair that is
        // present on both axes is judged.
        if (!gx || !gy || gx->is_null() || gy->is_null()) return;
        if (!in_area(area, *gx, *gy))
            problem(label + ": position (" + gx->dump() + ", " + gy->dump() + ") is outside the area");
    }

    // Reports what is wrong with one creature and notes its gear for later. The id comes first
    // because it labels the other lines; a creature without one gives a single line and nothing
    // more.
    void check_mob(const Area& area, const Json& mob, const std::string& where) {
        std::string id = get_str(mob, "id");
        if (id.empty()) {
            problem(where + ": a creature has no id (it would never spawn)");
            return;
        }
        std::string label = where + " creature " + in_quotes(id);
        // emplace leaves an existing entry alone and returns it, so the first area to use an id
        // stays on record and can be named in the line about the second.
        if (auto [it, fresh] = mob_homes_.emplace(id, area.id); !fresh)
            problem(label + ": the id is used again (first in area " + in_quotes(it->second) + ")");
        // A proper name names one creature: the same one met in two places would be two of it.
        if (const Json* proper = find_key(mob, "proper_name"); proper && proper->is_string() && !trim(proper->get<std::string>()).empty())
            if (auto [it, fresh] = proper_names_.emplace(proper->get<std::string>(), id); !fresh)
                problem(label + ": the proper name " + in_quotes(it->first) + " is used again (first by " + in_quotes(it->second) + ")");
        // Look opens with this line; without it a creature reads as its bare name.
        if (trim(get_str(mob, "description")).empty()) problem(label + ": no description");
        // The race may stand under either of two keys; race_id is read when race is absent.
        std::string race = get_str(mob, "race", get_str(mob, "race_id"));
        if (race.empty()) problem(label + ": no race");
        else if (!assets_.get_race(race)) problem(label + ": unknown race " + in_quotes(race));
        std::string cls = get_str(mob, "class_type");
        if (cls.empty()) problem(label + ": no class_type");
        else if (!assets_.get_class(cls)) problem(label + ": unknown class " + in_quotes(cls));
        // Behaviour is optional, so absent or null passes. dump prints a value of the wrong kind
        // as it stands, so a number in its place can be reported too.
        if (const Json* b = find_key(mob, "behavior"); b && !b->is_null())
            if (!b->is_string() || !assets_.is_valid_behavior(b->get<std::string>()))
                problem(label + ": unknown behaviour " + b->dump());
        if (const Json* m = find_key(mob, "movement"); m && !m->is_null())
            if (!m->is_string() || !assets_.get_movement_type(m->get<std::string>()))
                problem(label + ": unknown movement type " + m->dump());
        std::string file = get_str(mob, "graphic_file");
        if (!file.empty() && !image_made(MOB_IMAGES, file))
            problem(label + ": image " + in_quotes(file) + " is not made by the art manifest");
        check_position(area, mob, label);
        if (const Json* blessings = find_key(mob, "blessings"); blessings && blessings->is_array())
            for (const Json& b : *blessings) {
                // A blessing that is not a string is turned into its JSON text, which then fails
                // the skill lookup and is named in the line.
                std::string skill = b.is_string() ? b.get<std::string>() : b.dump();
                const Json* rec = assets_.get_skill(skill);
                if (!rec) problem(label + ": blessing " + in_quotes(skill) + " is not a skill");
                else if (get_str(*rec, "skill_type") != "buff")
                    problem(label + ": blessing " + in_quotes(skill) + " is not a buff");
            }
        if (std::string skill = get_str(mob, "trains_skill"); !skill.empty() && !assets_.get_skill(skill))
            problem(label + ": trains unknown skill " + in_quotes(skill));
        // Gear and stock name items; records in the equipment are items in their own right.
        if (const Json* eq = find_key(mob, "equipment"); eq && eq->is_object())
            for (auto it = eq->begin(); it != eq->end(); ++it) {
                // A full record is checked on the spot as an item. A bare id is only noted,
                // because the item it names may belong to an area that has not been visited yet;
                // check_item_links settles it later.
                if (it.value().is_object()) check_item(it.value(), label + " slot " + in_quotes(it.key()));
                else if (std::string ref = gear_id(it.value()); !ref.empty()) gear_refs_.push_back({label, ref, false});
            }
        for (const char* key : {"inventory", "shopkeeper_inventory"})
            if (const Json* list = find_key(mob, key); list && list->is_array())
                for (const Json& entry : *list)
                    if (std::string ref = gear_id(entry); !ref.empty())
                        gear_refs_.push_back({label, ref, std::string_view(key) == "shopkeeper_inventory"});
    }

    // Registers each id with its first home and then checks the record. A null area means limbo,
    // where positions are not checked.
    void check_items(const std::string& where, const Json& items, const Area* area) {
        for (const Json& item : items) {
            std::string id = get_str(item, "id");
            if (id.empty()) {
                problem(where + ": an item has no id");
                continue;
            }
            std::string label = where + " item " + in_quotes(id);
            std::string home = area ? area->id : "limbo";
            // The first holder of an id is kept, and the later one is reported with the first
            // one's place.
            if (auto [it, fresh] = item_homes_.emplace(id, home); !fresh)
                problem(label + ": the id is used again (first in " + in_quotes(it->second) + ")");
            check_item(item, label);
            if (area) check_position(*area, item, label);
            // Items in a container or on a tile are remembered, because a shop ware must not share
            // an id with one of them.
            if (is_truthy(item, "container_id") || (find_key(item, "grid_x") && item["grid_x"].is_number()))
                placed_items_.insert(id);
        }
    }

    // Judges an item by its record alone, so it serves area items, limbo items and records worn by
    // creatures. Whether other items it names exist is left to check_item_links.
    void check_item(const Json& item, const std::string& label) {
        std::string type = get_str(item, "item_type");
        if (type.empty()) problem(label + ": no item_type");
        else if (!item_types_.count(to_upper(type))) problem(label + ": unknown item_type " + in_quotes(type));
        std::string wear = to_lower(get_str(item, "wear_location"));
        // Both an empty wear_location and "none" mean that the item is not worn. Anything else
        // must fit a slot of at least one race open to players.
        if (!wear.empty() && wear != "none" && !player_wear_types_.count(wear))
            problem(label + ": wear_location " + in_quotes(wear) + " is accepted by no player slot");
        if (const Json* skills = find_key(item, "skills"); skills && !skills->is_null()) {
            if (!skills->is_array()) problem(label + ": skills is not a list");
            else
                for (const Json& s : *skills) {
                    // An entry that is not an object has no id to read; the empty text sends it to
                    // the line about the absent skill_id.
                    std::string skill = s.is_object() ? get_str(s, "skill_id") : "";
                    if (skill.empty()) problem(label + ": an item skill has no skill_id");
                    else if (!assets_.get_skill(skill)) problem(label + ": item skill " + in_quotes(skill) + " is not a skill");
                    // from_record is called just to see whether it accepts the entry, and its
                    // result is dropped. Catching invalid_argument turns one unreadable skill into
                    // a line and lets the audit go on.
                    try {
                        ItemSkill::from_record(s);
                    } catch (const std::invalid_argument& e) {
                        problem(label + ": item skill " + in_quotes(skill) + " cannot be read (" + e.what() + ")");
                    }
                }
            // A consumable whose first skill spends no charges could never be used.
            std::vector<std::optional<ItemSkill>> read = item_skills_of(item);
            // Only the first skill decides. It is tested for a value before it is dereferenced, so
            // an entry that could not be read is not reported a second time here.
            if (crumbles_when_depleted(type) && !read.empty() && read[0] &&
                (!read[0]->charges || read[0]->target_type == SkillTargetType::PASSIVE))
                problem(label + ": a " + to_lower(type) + " whose first skill has no charges can never be used");
        }
        if (std::string spell = get_str(item, "spell"); !spell.empty() && !assets_.get_skill(spell))
            problem(label + ": spell " + in_quotes(spell) + " is not a skill");
        std::string file = get_str(item, "graphic_file");
        if (!file.empty() && !image_made(ITEM_IMAGES, file))
            problem(label + ": image " + in_quotes(file) + " is not made by the art manifest");
    }

    // Gear, stock, containers and keys name items that exist.
    void check_item_links(const std::vector<const Area*>& areas, const Json& limbo_items) {
        for (const GearRef& g : gear_refs_)
            if (!item_homes_.count(g.item)) problem(g.holder + ": carries or sells unknown item " + in_quotes(g.item));
        // An authored item is one instance: two creatures cannot both carry it, and a shop ware (whose
        // copies are sold without end) must not share its id with an item that lies on the map or that a
        // creature carries, or buying it would stand in for that item.
        std::map<std::string, std::string> carried_by;
        // Carried goods are gathered in a pass of their own before the wares are compared, because
        // a shop may be noted before the creature that carries the same item. One creature naming
        // an item twice is accepted, since the holder label is then the same.
        for (const GearRef& g : gear_refs_) {
            if (g.ware) continue;
            if (auto [it, fresh] = carried_by.emplace(g.item, g.holder); !fresh && it->second != g.holder)
                problem(g.holder + ": carries " + in_quotes(g.item) + ", which " + it->second + " carries too");
        }
        for (const GearRef& g : gear_refs_) {
            if (!g.ware) continue;
            // A carrier is looked for first and the map second, so a ware that clashes with both
            // gives one line.
            if (auto it = carried_by.find(g.item); it != carried_by.end())
                problem(g.holder + ": sells " + in_quotes(g.item) + " as a ware, but " + it->second + " carries it");
            else if (placed_items_.count(g.item))
                problem(g.holder + ": sells " + in_quotes(g.item) + " as a ware, but it lies on the map in " +
                        in_quotes(item_homes_[g.item]));
        }
        for (const Area* area : areas) {
            // Collected before the items are checked, since an item may be listed ahead of its
            // container. The set is made afresh per area, so a container in another area does not
            // count.
            std::set<std::string> containers;
            for (const RecordPtr& item : area->items)
                if (get_str(*item, "item_type") == "CONTAINER") containers.insert(get_str(*item, "id"));
            for (const RecordPtr& item : area->items) {
                std::string label = "area " + in_quotes(area->id) + " item " + in_quotes(get_str(*item, "id"));
                if (std::string c = get_str(*item, "container_id"); !c.empty() && !containers.count(c))
                    problem(label + ": lies in " + in_quotes(c) + ", which is not a container of this area");
                if (get_str(*item, "item_type") == "KEY") check_key(*item, label);
            }
        }
        for (const Json& item : limbo_items)
            if (get_str(item, "item_type") == "KEY") check_key(item, "limbo.area item " + in_quotes(get_str(item, "id")));
    }

    // A key names the item it opens in container_parent. That item may be in another area or in
    // limbo, as item_homes_ covers both.
    void check_key(const Json& key, const std::string& label) {
        std::string lock = get_str(key, "container_parent");
        if (lock.empty()) problem(label + ": a key that opens nothing (no container_parent)");
        else if (!item_homes_.count(lock)) problem(label + ": opens unknown item " + in_quotes(lock));
    }

    // These three are references, so the assets, the world and the image set must outlive the
    // audit; world_content_problems uses it as a temporary within one statement.
    const AssetManager& assets_;
    World& world_;
    const std::set<std::string>& images_;
    std::set<std::string> item_types_;
    // Lower-case wear types taken together from the player races, so a type that one race alone
    // can wear is accepted.
    std::set<std::string> player_wear_types_;
    std::map<std::string, std::string> item_homes_;  // item id -> the area (or limbo) that first holds it
    // Creature id to the first area that uses it.
    std::map<std::string, std::string> mob_homes_;
    std::map<std::string, std::string> proper_names_;  // proper name -> the first creature id bearing it
    // An item a creature carries, wears or sells, with the creature's label.
    struct GearRef {
        std::string holder;
        std::string item;
        bool ware = false;
    };
    // Filled by check_mob and read by check_item_links once the areas are done. An item named here
    // need not exist yet.
    std::vector<GearRef> gear_refs_;
    std::set<std::string> placed_items_;  // items that lie on a tile or in a container
    // The report, in the order the problems were met; run hands it to the caller.
    std::vector<std::string> out_;
};

}  // namespace

// Loads areas into the given world as it goes, so the world is not left as it was found, though
// its add_global_items hook is put back.
std::vector<std::string> world_content_problems(const AssetManager& assets, World& world,
                                                const std::set<std::string>& images) {
    return WorldAudit(assets, world, images).run();
}

}  // namespace tw
