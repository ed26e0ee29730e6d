/*
 * Turns a tile into words in two forms: a message sentence with optional admin lines, and a short
 * list of toned lines for hovering. Both take the same path: check that world, player and assets
 * exist, test sight unless in admin mode, resolve the tile to an area with its own coordinates,
 * then gather creatures, items, doors, ways onward and terrain. Distance and sight work on the
 * coordinates as passed in, relative to the current area, while records are looked up by the
 * resolved ones. Only the perform step posts anything; the rest reads state and returns text, with
 * the player's traits read afresh at each use.
 */
#include "commands/look_command.hpp"

#include <algorithm>

#include "actors/player.hpp"
#include "combat/terrain_hazard.hpp"
#include "data/assets.hpp"
#include "data/entity_resources.hpp"
#include "data/health_status.hpp"
#include "data/utilities.hpp"
#include "items/item_manager.hpp"
#include "shell/game_config.hpp"
#include "services/game_services.hpp"
#include "world/consider.hpp"
#include "world/doors.hpp"
#include "world/los.hpp"
#include "world/world.hpp"

namespace tw {

namespace {

// The match is exact, so the list must come from lowered_traits and the trait must be written in
// lower case.
bool has_lower_trait(const std::vector<std::string>& lowered, std::string_view trait) {
    return std::find(lowered.begin(), lowered.end(), trait) != lowered.end();
}

// Lowering here makes the later trait tests ignore case: a stored "Detect_Magic" matches
// "detect_magic".
std::vector<std::string> lowered_traits(const Player& player) {
    std::vector<std::string> out;
    for (const std::string& t : player.get_all_traits()) out.push_back(to_lower(t));
    return out;
}

// A race's or class's display name, trimmed and lower-cased ("" when unknown).
std::string kind_name(const Json* record) { return record ? to_lower(trim(get_str(*record, "name"))) : std::string(); }

// "a" or "an" before a kind, by its first letter.
std::string article_for(std::string_view word) {
    // Only lower-case vowels are tested, which suits the output of kind_name: "elf mage" gives
    // "an", "human" gives "a", and an empty word gives "a".
    return !word.empty() && std::string_view("aeiou").find(word.front()) != std::string_view::npos ? "an" : "a";
}

}  // namespace

LookCommand::LookCommand(GameServices& services) : BaseCommand(services, CursorKind::look) {}

// The sentence goes out first so that the admin lines read as its details. The result is true even
// when the sentence is a refusal.
bool LookCommand::perform(int tile_x, int tile_y) {
    LookReport report = describe(tile_x, tile_y);
    services_.add_message(report.sentence);
    for (const std::string& line : report.admin_lines) services_.add_message(line);
    return true;
}

// Casts a line of sight from the player to the tile, with terrain costs that depend on the
// player's traits. Without an area, assets or a player nothing counts as seen.
bool LookCommand::can_see(int tile_x, int tile_y) const {
    World* world = services_.world();
    AssetManager* assets = services_.assets();
    Player* player = services_.player();
    Area* area = world ? world->current_area() : nullptr;
    if (!area || !assets || !player) return false;
    std::vector<std::string> traits = lowered_traits(*player);
    // The traits are handed in by the caller of the lambda; only the assets pointer is captured.
    // The cost is cut down to a whole number.
    TerrainSightCost cost = [assets](const std::string& terrain, const std::vector<std::string>& t) {
        return static_cast<int>(assets->get_terrain_sight_cost(terrain, &t));
    };
    WorldSight sight = world_terrain_at(*world, *area, cost, traits);
    int size = area->grid_size;
    // Blindness and the configured view distance together decide the budget that the sight test
    // may spend on the way to the tile.
    int budget = effective_budget(is_blinded(player->debuffs), static_cast<int>(get_config().base_view_distance()));
    // Both ends are moved into world coordinates so that the line may run past the edge of the
    // current area. With world_x 2 and a grid size of 32, a player at x 5 stands at 64 + 5 = 69.
    int ox = area->world_x * size, oy = area->world_y * size;
    return has_los(sight.terrain_at, ox + static_cast<int>(player->x), oy + static_cast<int>(player->y), ox + tile_x,
                   oy + tile_y, budget);
}

// Collects the parts in a fixed order and joins them with single spaces. Each early return leaves
// one refusal sentence and no admin lines, so the caller always has something to post.
LookReport LookCommand::describe(int tile_x, int tile_y) const {
    LookReport report;
    World* world = services_.world();
    Player* player = services_.player();
    AssetManager* assets = services_.assets();
    Area* here = world ? world->current_area() : nullptr;
    if (!here || !player || !assets) {
        report.sentence = "Nothing to see here.";
        return report;
    }
    bool admin = services_.admin_mode();
    // Measured with the unresolved coordinates, since the player's position is relative to the
    // current area too. At distance 6 health is told but kind and gear are not; at 4 or less both
    // are; admin mode lifts both limits.
    int64_t distance = tile_distance(*player, tile_x, tile_y);
    bool appraise = admin || distance <= APPRAISE_DISTANCE;
    bool close_look = admin || distance <= CLOSE_LOOK_DISTANCE;
    // Sight is tested before the tile is resolved, so an unseen tile gets the same answer whether
    // or not anything exists there.
    if (!admin && !can_see(tile_x, tile_y)) {
        report.sentence = "You can't see that from here.";
        return report;
    }
    // The resolved area may differ from the current one. From here on the area and x, y belong
    // together, and the passed-in coordinates must not be used for lookups.
    std::optional<World::LocalTile> tile = world->resolve_local_tile(here, tile_x, tile_y);
    if (!tile || !tile->area) {
        report.sentence = "There's nothing to see there.";
        return report;
    }
    const Area& area = *tile->area;
    int x = tile->x, y = tile->y;
    std::vector<std::string> parts;

    // Creatures
    for (const RecordPtr& mob : creatures_on(area, x, y)) {
        // An unperceived creature gives an empty text and adds no admin lines, in admin mode as
        // well, so its presence is not given away.
        std::string text = describe_creature(mob, appraise, close_look, report.admin_lines);
        if (!text.empty()) parts.push_back(std::move(text));
    }
    // Items
    for (std::string& line : describe_items(area, x, y, close_look)) parts.push_back(std::move(line));
    // The grave
    const Json& grave = player->grave;
    // The INT64_MIN default keeps a grave without coordinates from matching a real tile; a default
    // of 0 would place it on the corner tile.
    if (grave.is_object() && get_str(grave, "area") == area.id && get_int(grave, "x", INT64_MIN) == x &&
        get_int(grave, "y", INT64_MIN) == y) {
        // With killer "a wolf" and 120 xp this becomes "Your gravestone stands here, where a wolf
        // slew you -- click it to reclaim 120 experience." Without a killer or with no xp left,
        // that clause is dropped.
        std::string line = "Your gravestone stands here";
        std::string killer = get_str(grave, "killer");
        if (!killer.empty()) line += ", where " + killer + " slew you";
        if (int64_t xp = get_int(grave, "xp", 0); xp > 0) line += " -- click it to reclaim " + std::to_string(xp) + " experience";
        parts.push_back(line + ".");
    }
    // A door, then a way onward
    for (const RecordPtr& item : items_on(area, x, y))
        if (is_door(*item) && !is_truthy(*item, "container_id")) {
            // Doors are left out of describe_items, so this is the one place where Look tells
            // them. The break keeps it to the first door on the tile.
            parts.push_back(look_text(*item));
            break;
        }
    // Only the first transition that starts on this tile is told; entries that are not objects are
    // skipped.
    for (const Json& t : area.transitions)
        if (t.is_object() && get_int(t, "source_x", INT64_MIN) == x && get_int(t, "source_y", INT64_MIN) == y) {
            // The default covers a missing name, the test on the next line a name that is present
            // but empty.
            std::string name = to_lower(get_str(t, "name", "portal"));
            parts.push_back("There is a " + (name.empty() ? std::string("portal") : name) + " here.");
            break;
        }
    // Always last: the ground itself
    std::string terrain_name = "Unknown terrain";
    // The fallback name stays when the tile has no terrain, when its record is not found, or when
    // the record has no name.
    if (const std::string* terrain = area.terrain_at(x, y))
        if (const Json* rec = assets->get_terrain(*terrain)) {
            std::string name = get_str(*rec, "name");
            if (!name.empty()) terrain_name = name;
        }
    // Added without a condition, so a tile that passed the checks above never yields an empty
    // sentence.
    parts.push_back("Terrain: " + terrain_name);

    for (const std::string& p : parts) report.sentence += (report.sentence.empty() ? "" : " ") + p;
    return report;
}

// Builds one creature's text from pieces: description, kind and gear when close, health and odds
// when they can be judged. The player and the assets are dereferenced unchecked, so the caller
// must have tested them, as describe does. Admin lines are appended to the caller's list, so
// several creatures on a tile add theirs one after another.
std::string LookCommand::describe_creature(const RecordPtr& mob, bool appraise, bool close_look,
                                           std::vector<std::string>& admin_lines) const {
    const Player& player = *services_.player();
    AssetManager& assets = *services_.assets();
    std::vector<std::string> traits = lowered_traits(player);
    if (!perceives_creature(mob)) return {};
    // Past the perception test a set flag means that the player detects this concealment, so below
    // it serves as a mark and no longer as a reason for silence.
    auto [invisible, hidden] = mob_concealment(mob, assets);
    Entity who(mob);
    const Json& m = *mob;

    std::vector<std::string> pieces;
    // The creature's own description wins; the generic "You see" lead is used only when it is
    // missing or blank.
    std::string lead = trim(get_str(m, "description"));
    if (lead.empty()) lead = "You see " + a_mob(who) + ".";
    // Each mark goes in front of what is there, so a creature with both reads "(Hidden)
    // (Invisible) ...".
    if (invisible) lead = "(Invisible) " + lead;
    if (hidden) lead = "(Hidden) " + lead;
    pieces.push_back(lead);

    std::string race_id = get_str(m, "race"), class_id = get_str(m, "class_type");
    const Json* race = assets.get_race(race_id);
    const Json* cls = assets.get_class(class_id);
    if (close_look) {
        std::string race_name = kind_name(race), class_name = kind_name(cls);
        // Race and class are joined unless they are the same word: "human" and "guard" give "human
        // guard", while "wolf" and "wolf" give just "wolf". With neither name known the kind stays
        // empty and its clause is left out.
        std::string kind = race_name;
        if (!class_name.empty() && class_name != race_name) kind += (kind.empty() ? "" : " ") + class_name;
        std::vector<std::string> gear;
        if (const Json* eq = find_key(m, "equipment"); eq && eq->is_object()) {
            // Slot order is the race's body layout; slots it does not know follow in the record's order.
            std::vector<std::string> order;
            for (const Json& slot : assets.get_race_equipment_layout(race_id))
                if (std::string id = get_str(slot, "slot_id"); !id.empty()) order.push_back(id);
            for (const auto& [slot, entry] : eq->items())
                if (std::find(order.begin(), order.end(), slot) == order.end()) order.push_back(slot);
            // The order list may name slots that this creature has nothing in; those are skipped
            // by the lookup.
            for (const std::string& slot : order) {
                const Json* entry = find_key(*eq, slot);
                if (!entry) continue;
                // An entry is either an inline item or an item id. For an id, this pointer keeps
                // the fetched record alive while the raw pointer below refers to it, so it must
                // live as long as that one.
                RecordPtr held;
                const Json* item = nullptr;
                if (entry->is_object()) item = entry;
                else if (entry->is_string()) item = (held = assets.get_item_data(entry->get<std::string>())).get();
                // Entries of other types, such as null, leave no item to name, and an item
                // carrying this key is not listed as gear.
                if (!item || item->contains("_two_handed_lock")) continue;
                gear.push_back(formatted_item_name(*item));
            }
        }
        // The verb depends on which clauses exist: kind "elf mage" with a robe gives "is an elf
        // mage, wearing robe.", the robe alone gives "is wearing robe.", and with neither no
        // sentence is added.
        std::vector<std::string> clauses;
        if (!kind.empty()) clauses.push_back("is " + article_for(kind) + " " + kind);
        if (!gear.empty()) clauses.push_back((kind.empty() ? "is wearing " : "wearing ") + join_with_and(gear));
        if (!clauses.empty()) {
            std::string joined;
            for (const std::string& c : clauses) joined += (joined.empty() ? "" : ", ") + c;
            pieces.push_back(The_mob(who) + " " + joined + ".");
        }
    }
    // The defaults build on each other: a record that holds only level 3 counts as 30 of 30 hit
    // points, and one with only hp 12 as 12 of 12, so missing fields read as full health.
    int64_t level = get_int(m, "level", 1);
    int64_t hp = get_int(m, "hp", level * 10);
    int64_t max_hp = get_int(m, "max_hp", hp);
    if (appraise) {
        HealthStatus health = get_health_status(hp, max_hp);
        pieces.push_back(The_mob(who) + " " + std::string(health.verb) + " " + std::string(health.status) + ".");
        // The gap is the creature's level minus the player's, so a positive number means a
        // stronger creature: level 7 against 5 passes 2.
        pieces.push_back(std::string(consider_text(level - player.level)));
    }
    if (services_.admin_mode()) {
        // Falls back from the record's name to the raw id, which keeps an id without a record
        // visible, and then to "Unknown".
        auto shown = [](const Json* rec, const std::string& id) {
            std::string name = rec ? get_str(*rec, "name") : "";
            return !name.empty() ? name : !id.empty() ? id : std::string("Unknown");
        };
        admin_lines.push_back("  [ADMIN] Level " + std::to_string(level) + " " + shown(race, race_id) + " " +
                              shown(cls, class_id));
        admin_lines.push_back("  [ADMIN] HP: " + std::to_string(hp) + "/" + std::to_string(max_hp));
        // Creatures whose maximum is zero get no MP line at all.
        if (int64_t max_mp = get_max_mp(who); max_mp > 0)
            admin_lines.push_back("  [ADMIN] MP: " + std::to_string(get_mp(who)) + "/" + std::to_string(max_mp));
        if (const Json* stats = find_key(m, "stats"); stats && stats->is_object()) {
            std::string line = "  [ADMIN] Stats: ";
            bool first = true;
            for (const auto& [stat, value] : stats->items()) {
                // The stored value, with 10 as the fallback, is passed through effective_stat, so
                // the number shown may differ from the one in the record.
                line += (first ? "" : ", ") + cap_first(stat) + ": " +
                        std::to_string(assets.effective_stat(who, stat, as_int(value, 10)));
                first = false;
            }
            admin_lines.push_back(line);
        }
        std::string id = get_str(m, "id");
        admin_lines.push_back("  [ADMIN] ID: " + (id.empty() ? std::string("No ID") : id));
    }
    std::string sentence;
    for (const std::string& p : pieces) sentence += (sentence.empty() ? "" : " ") + p;
    return sentence;
}

// Each concealment needs its own detection trait: a creature that is both invisible and hidden is
// perceived only with both. Look and the hover card share this test, so they agree on who is
// there.
bool LookCommand::perceives_creature(const RecordPtr& mob) const {
    std::vector<std::string> traits = lowered_traits(*services_.player());
    auto [invisible, hidden] = mob_concealment(mob, *services_.assets());
    if (invisible && !has_lower_trait(traits, "detect_invisible")) return false;
    return !hidden || has_lower_trait(traits, "detect_hidden");
}

// The tests run from the most pressing to the least: a creature in combat reads "Fighting"
// whatever its category, and the townsfolk flag is asked only when no category has matched.
HoverLine LookCommand::relation_line(const Json& mob) const {
    const AssetManager& assets = *services_.assets();
    // An unknown behavior gives an empty category, which matches none of the tests below and so
    // falls through to the class.
    auto category_of = [&](const Json& m) {
        const Json* behavior = assets.get_behavior(get_str(m, "behavior"));
        return behavior ? get_str(*behavior, "category") : std::string();
    };
    if (get_bool(mob, "in_combat", false)) return {"Fighting", HoverTone::danger};
    std::string category = category_of(mob);
    if (category == "service") {
        const Json* behavior = assets.get_behavior(get_str(mob, "behavior"));
        std::string role = behavior ? trim(get_str(*behavior, "name")) : std::string();
        // The behavior's name is recased for display, so "ROAD GUIDE" is shown as "Road guide".
        return {role.empty() ? std::string("Offers a service") : cap_first(to_lower(role)), HoverTone::plain};
    }
    if (category == "hostile") return {"Hostile: attacks on sight", HoverTone::danger};
    if (category == "watch") return {"Town watch", HoverTone::plain};
    if (category == "companion") return {"Friendly", HoverTone::plain};
    // A creature that lets the player be is a townsperson only when it is one of a settlement's own
    // people (its class says so); the rats and boars of an area with a shop are wild.
    const Json* cls = assets.get_class(get_str(mob, "class_type"));
    bool townsfolk = cls && get_bool(*cls, "townsfolk", false);
    return townsfolk ? HoverLine{"Townsperson", HoverTone::plain} : HoverLine{"Wild: fights back if attacked", HoverTone::plain};
}

// Applies the same checks as describe, but where that gives a refusal sentence this returns an
// empty card.
std::vector<HoverLine> LookCommand::hover_card(int tile_x, int tile_y) const {
    std::vector<HoverLine> card;
    World* world = services_.world();
    Player* player = services_.player();
    AssetManager* assets = services_.assets();
    Area* here = world ? world->current_area() : nullptr;
    if (!here || !player || !assets) return card;
    bool admin = services_.admin_mode();
    if (!admin && !can_see(tile_x, tile_y)) return card;
    std::optional<World::LocalTile> tile = world->resolve_local_tile(here, tile_x, tile_y);
    if (!tile || !tile->area) return card;
    const Area& area = *tile->area;
    int x = tile->x, y = tile->y;
    // Uses the same limit as Look and the coordinates as passed in, not the resolved ones.
    bool appraise = admin || tile_distance(*player, tile_x, tile_y) <= APPRAISE_DISTANCE;

    for (const RecordPtr& mob : creatures_on(area, x, y)) {
        // Skipping the creature here drops its title, relation and health together; no line of it
        // may be added before this test.
        if (!perceives_creature(mob)) continue;
        const Json& m = *mob;
        std::string kind = trim(get_str(m, "name"));
        // A proper name "Mira" with the name "baker" gives "Mira, baker"; the name "rat" alone
        // gives "Rat"; neither gives "Creature".
        std::string title = trim(get_str(m, "proper_name"));
        if (title.empty()) title = cap_first(kind.empty() ? std::string("creature") : kind);
        else if (!kind.empty()) title += ", " + kind;
        card.push_back({title, HoverTone::title});
        card.push_back(relation_line(m));
        if (appraise) {
            int64_t level = get_int(m, "level", 1);
            // The defaults match those in describe_creature and must stay the same, or the card
            // and Look would judge one creature differently.
            int64_t hp = get_int(m, "hp", level * 10);
            HealthStatus health = get_health_status(hp, get_int(m, "max_hp", hp));
            card.push_back({cap_first(health.status), HoverTone::plain});
            // How the fight would go, as Look tells it: the band, never the level. A fight worse than
            // a real one is shown as a danger.
            int64_t gap = level - player->level;
            // The comparison is strict: a gap equal to the constant still gets the plain tone.
            card.push_back({std::string(consider_text(gap)), gap > CONSIDER_REAL_FIGHT_GAP ? HoverTone::danger : HoverTone::plain});
        }
    }
    // Beyond the close range this yields the single vague line instead of item names, just as Look
    // does.
    for (std::string& line : describe_items(area, x, y, admin || tile_distance(*player, tile_x, tile_y) <= CLOSE_LOOK_DISTANCE))
        card.push_back({std::move(line), HoverTone::plain});
    for (const RecordPtr& item : items_on(area, x, y))
        if (is_door(*item) && !is_truthy(*item, "container_id")) {
            std::string name = cap_first(item_name(*item, "door"));
            // The lock is asked about only when the door blocks, so a door standing open reads
            // "open" even if its record still says it is locked.
            std::string state = !is_blocking(*item) ? "open" : get_bool(*item, "is_locked", false) ? "shut and locked" : "shut";
            card.push_back({name + ": " + state, HoverTone::plain});
            break;
        }
    for (const Json& t : area.transitions)
        if (t.is_object() && get_int(t, "source_x", INT64_MIN) == x && get_int(t, "source_y", INT64_MIN) == y) {
            // Trimmed but left in its own case, unlike in describe, where the name falls inside a
            // sentence and is lowered.
            std::string name = trim(get_str(t, "name", "portal"));
            card.push_back({"Way onward: " + (name.empty() ? std::string("portal") : name), HoverTone::plain});
            break;
        }
    if (const std::string* terrain = area.terrain_at(x, y)) {
        const Json* rec = assets->get_terrain(*terrain);
        std::string name = rec ? get_str(*rec, "name") : std::string();
        // On a tile with nothing else the terrain becomes the card's heading; otherwise it is one
        // more plain line below the rest.
        card.push_back({name.empty() ? std::string("Unknown terrain") : cap_first(name),
                        card.empty() ? HoverTone::title : HoverTone::plain});
        // Only terrain that deals damage gets a hazard line. An immune player still sees it, with
        // a note added and the danger tone kept.
        if (std::optional<TerrainHazard> hazard = assets->get_terrain_hazard(*terrain); hazard && hazard->damage > 0) {
            std::string line = "Hazard: " + std::to_string(hazard->damage) + " " + hazard->damage_type + " damage each round";
            if (!hazard_bites(*assets, *terrain, lowered_traits(*player))) line += " (you are immune)";
            card.push_back({line, HoverTone::danger});
        }
    }
    return card;
}

// Returns no lines for bare ground, one vague line from afar, and otherwise a list of the ground
// items followed by one line for each open container with visible contents.
std::vector<std::string> LookCommand::describe_items(const Area& area, int x, int y, bool close_look) const {
    const Player& player = *services_.player();
    // Unperceived items are dropped before anything is counted, so they cannot cause even the
    // vague line. Doors are dropped because both callers tell them separately.
    std::vector<RecordPtr> seen;
    for (const RecordPtr& item : items_on(area, x, y))
        if (perceives_item(player, *item) && !is_door(*item)) seen.push_back(item);
    // Contents of a container carry its id; they are told with their container, not on the ground.
    std::vector<RecordPtr> ground;
    for (const RecordPtr& item : seen)
        if (!is_truthy(*item, "container_id")) ground.push_back(item);
    // This test must come before the distance test, or bare ground seen from afar would be
    // reported as holding something.
    if (ground.empty()) return {};
    if (!close_look) return {"Some stuff on the ground, too far to see clearly."};

    std::vector<std::string> lines;
    std::string names;
    std::vector<RecordPtr> open_boxes;
    for (const RecordPtr& item : ground) {
        std::string name;
        // A container shows its state in place of the detection marks, as in "chest, open". Only
        // open ones are remembered, so a closed one does not tell what it holds.
        if (item_type_of(*item) == "CONTAINER") {
            bool open = get_bool(*item, "is_open");
            name = item_name(*item, "Unknown item") + (open ? ", open" : ", closed");
            if (open) open_boxes.push_back(item);
        } else {
            name = formatted_item_name(*item);
        }
        names += (names.empty() ? "" : ", ") + name;
    }
    lines.push_back("On the ground: " + names);
    for (const RecordPtr& box : open_boxes) {
        // Contents are searched among all items of the area by container id. The box's id must not
        // be empty, since an item outside any container reads as an empty id as well and would
        // match.
        std::string box_id = get_str(*box, "id");
        std::string contents;
        for (const RecordPtr& item : area.items)
            if (item && !box_id.empty() && get_str(*item, "container_id") == box_id && perceives_item(player, *item))
                contents += (contents.empty() ? "" : ", ") + formatted_item_name(*item);
        // An open container that is empty, or holds only what the player cannot perceive, gets no
        // line and so gives no hint.
        if (!contents.empty()) lines.push_back("Items in " + item_name(*box, "container") + ": " + contents);
    }
    return lines;
}

// A mark needs both the trait on the item and the matching detection on the player. With all
// detections, an invisible, magic and cursed ring reads "(i) ~*ring*~": the magic wrap is applied
// first, the curse wrap goes around it, and the marks stand in front.
std::string LookCommand::formatted_item_name(const Json& item) const {
    const Player& player = *services_.player();
    std::vector<std::string> traits = lowered_traits(player);
    std::string name = get_str(item, "name");
    if (name.empty()) name = "Unknown item";
    std::string marks;
    if (item_has_trait(item, "invisible") && has_lower_trait(traits, "detect_invisible")) marks += "(i)";
    if (item_has_trait(item, "hidden") && has_lower_trait(traits, "detect_hidden")) marks += "(h)";
    if (item_has_trait(item, "magic") && has_lower_trait(traits, "detect_magic")) name = "*" + name + "*";
    if (item_has_trait(item, "cursed") && has_lower_trait(traits, "detect_curse")) name = "~" + name + "~";
    return marks.empty() ? name : marks + " " + name;
}

}  // namespace tw
