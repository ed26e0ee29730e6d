/*
 * Runs the aiming mode for skills and items. Activation stores an AimSubject in pending and shows
 * its reach; handle_tile then turns the chosen tile into a cast on the player, on a creature or on
 * the ground. active and pending are set and cleared together, and handle_tile leaves the mode
 * before it casts, working on a copy of the subject. The cast methods reach the fight through the
 * hooks, while items are spent through the services. Area casts gather their victims and engage
 * them before the skill goes off.
 */
#include "skills/skill_targeting.hpp"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "actors/player.hpp"
#include "combat/ranges.hpp"
#include "data/assets.hpp"
#include "data/utilities.hpp"
#include "shell/game_config.hpp"
#include "services/game_services.hpp"
#include "skills/skill.hpp"
#include "skills/skill_manager.hpp"
#include "world/los.hpp"
#include "world/world.hpp"

namespace tw {

namespace {

constexpr int64_t MAX_LINE_FOOTPRINT = 5;  // cells a line shows while aiming

// Skill types aimed at a creature to hurt or hinder it.
bool is_hostile_type(std::string_view type) {
    return type == EFFECT_DAMAGE || type == EFFECT_DOT || type == EFFECT_DEBUFF || type == EFFECT_CONTROL;
}

int64_t sign(int64_t v) { return v > 0 ? 1 : v < 0 ? -1 : 0; }

// A diagonal step counts as one: from (2,3) to (5,7) the distance is 4, the larger of 3 and 4.
int64_t chebyshev(TileXY a, TileXY b) { return std::max(std::llabs(a.first - b.first), std::llabs(a.second - b.second)); }

bool is_alive(const Json& mob) {
    const Json* hp = find_key(mob, "hp");
    // A record with no hp, or a null one, counts as living; only a value of zero or less marks the
    // dead.
    return !hp || hp->is_null() || as_int(*hp) > 0;
}

// The first living creature of an area standing on a local tile.
RecordPtr creature_at(const Area& area, int x, int y) {
    for (const RecordPtr& mob : area.mobs)
        if (mob && is_alive(*mob) && get_int(*mob, "grid_x", INT64_MIN) == x && get_int(*mob, "grid_y", INT64_MIN) == y)
            return mob;
    return nullptr;
}

std::string lowered(std::string s) {
    // The unsigned char cast is needed because tolower is undefined for negative char values.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::vector<std::string> lowered(const std::vector<std::string>& list) {
    std::vector<std::string> out;
    for (const std::string& s : list) out.push_back(lowered(s));
    return out;
}

// The skill record a wrapper stands for: the item's first skill's raw record.
Json first_item_skill(const Json& item_data) {
    const Json* skills = find_key(item_data, "skills");
    if (!skills) return nullptr;
    // Takes either a list, of which only the first entry counts, or a single object. Anything else
    // yields a JSON null.
    if (skills->is_array()) return skills->empty() ? Json(nullptr) : skills->front();
    return skills->is_object() ? *skills : Json(nullptr);
}

}  // namespace

// ---- The subject ----

AimSubject AimSubject::of_skill(const SkillPtr& skill) {
    AimSubject s;
    s.skill = skill;
    if (!skill) return s;
    s.name = skill->name;
    s.skill_id = skill->skill_id;
    s.range = skill->range;
    s.skill_type = skill->effect;
    s.aoe_shape = skill->aoe_shape;
    s.aoe_size = skill->aoe_size;
    s.max_targets = skill->max_targets;
    return s;
}

// Name and skill id come from the item, the aiming values from skill_record. skill stays null,
// which is how the later steps know to judge by skill_type instead.
AimSubject AimSubject::of_item(const std::string& item_id, const Json& item_data, const Json& skill_record) {
    AimSubject s;
    s.name = get_str(item_data, "name", "item");
    // The default above covers a missing name; this covers one that is present but empty.
    if (s.name.empty()) s.name = "item";
    s.skill_id = get_str(first_item_skill(item_data), "skill_id");
    s.item_id = item_id;
    // The raw record is held within the limits here; a missing range counts as 1.
    s.range = std::clamp<int64_t>(get_int(skill_record, "range", 1), 0, MAX_SKILL_RANGE);
    s.skill_type = get_str(skill_record, "skill_type", EFFECT_DAMAGE);
    // The record's word for healing is turned into the effect name that of_skill subjects use.
    if (s.skill_type == SKILL_TYPE_HEALING) s.skill_type = std::string(EFFECT_HEAL);
    s.aoe_shape = get_str(skill_record, "aoe_shape", AOE_SINGLE);
    s.aoe_size = std::clamp<int64_t>(get_int(skill_record, "aoe_size", 0), 0, MAX_AOE_SIZE);
    s.max_targets = std::clamp<int64_t>(get_int(skill_record, "max_targets", 0), 0, MAX_AOE_TARGETS);
    return s;
}

// ---- Pure helpers ----

bool use_skill_or_say_why(GameServices& services, Skill& skill, const Entity& target) {
    Entity me(services.player());
    // Asked before use(), so the reason describes the state in which the player tried the skill.
    std::optional<std::string> refusal = skill.refusal(me);
    if (skill.use(me, target, services, services.get_current_tick())) return true;
    services.add_message("You can't use " + skill.name + " now: " + refusal.value_or("not usable") + ".");
    return false;
}

std::vector<TileXY> footprint_cells(std::string_view shape, int64_t aoe_size, TileXY player, TileXY mouse) {
    // An unset size counts as 1. For the square shapes that is one cell each way, so 3x3; a size
    // of 2 gives 5x5, or 25 cells.
    int64_t size = aoe_size <= 0 ? 1 : std::min<int64_t>(aoe_size, MAX_AOE_SIZE);
    std::vector<TileXY> cells;
    auto square = [&](TileXY c) {
        for (int64_t y = c.second - size; y <= c.second + size; ++y)
            for (int64_t x = c.first - size; x <= c.first + size; ++x) cells.emplace_back(x, y);
    };
    if (shape == AOE_WHIRLWIND) {
        square(player);
    } else if (shape == AOE_BURST) {
        square(mouse);
    } else if (shape == AOE_LINE) {
        TileXY at = player;
        // Steps diagonally until level with the mouse, then straight: from (0,0) to (3,1) the
        // cells are (1,1), (2,1) and (3,1). It ends at the mouse, the size or the display limit,
        // whichever comes first, and leaves out the player's own cell.
        for (int64_t i = 0; i < std::min(size, MAX_LINE_FOOTPRINT) && at != mouse; ++i) {
            at = {at.first + sign(mouse.first - at.first), at.second + sign(mouse.second - at.second)};
            cells.push_back(at);
        }
    } else if (shape == AOE_CHAIN) {
        // Only the first link can be shown; the footprint does not try to foresee the jumps.
        cells.push_back(mouse);
    }
    return cells;
}

// These are the skills that may be aimed at an empty tile. A burst that debuffs is not one of
// them, so it needs a creature under the cursor.
bool is_placed_area_skill(std::string_view shape, std::string_view skill_type) {
    return (shape == AOE_BURST || shape == AOE_CHAIN) && (skill_type == EFFECT_DAMAGE || skill_type == EFFECT_DOT);
}

bool is_service_character(const Json& mob, const GameServices& services) {
    std::string behavior = get_str(mob, "behavior");
    if (behavior.empty()) return false;
    const AssetManager* assets = const_cast<GameServices&>(services).assets();
    const Json* record = assets ? assets->get_behavior(behavior) : nullptr;
    // Without assets or a behavior record the creature counts as an ordinary one and can be caught
    // by an area cast.
    return record && get_str(*record, "category") == "service";
}

// ---- The mode ----

SkillTargeting::SkillTargeting(GameServices& services) : services_(services) { install_default_hooks(); }

// Each hook keeps a reference to the services object, which must therefore outlive this mode.
void SkillTargeting::install_default_hooks() {
    GameServices& s = services_;
    hooks.in_combat = [&s] { return s.in_combat(); };
    hooks.skill_used_this_round = [&s] { return s.skill_used_this_round(); };
    hooks.open_fight = [&s](const RecordPtr& mob, int64_t range) {
        if (!s.combat()) return false;
        // In a running fight the creature is simply added to it and the answer is true. Otherwise
        // the result says whether a fight could be started; with no combat it is false.
        if (s.in_combat()) {
            s.engage(mob);
            return true;
        }
        return s.initiate_combat(Entity(s.player()), mob, true, range);
    };
    hooks.engage = [&s](const RecordPtr& mob) { s.engage(mob); };
    hooks.cast_in_fight = [&s](Skill& skill, const Entity& target) { return s.player_use_skill_immediate(skill, target); };
    hooks.use_directly = [&s](Skill& skill, const Entity& target) { return use_skill_or_say_why(s, skill, target); };
    hooks.pull_across = [&s](const RecordPtr& mob, Area& from) {
        // The creature manager's own crossing: it lands on the near edge, never on the player or another
        // creature, and the record's area follows it.
        World* world = s.world();
        Area* to = world ? world->current_area() : nullptr;
        // Refuses when there is no current area or the creature is already in it; otherwise the
        // result of the crossing decides.
        return to && to != &from && s.pull_pursuer_across(mob, from.id, to->id);
    };
}

void SkillTargeting::activate(const SkillPtr& skill) {
    if (!skill) return;
    active = true;
    pending = AimSubject::of_skill(skill);
    services_.show_aim_reach(skill->range, skill);
}

bool SkillTargeting::activate_for_item(const std::string& item_id, const Json& item_data) {
    Json first = first_item_skill(item_data);
    std::string skill_id = get_str(first, "skill_id");
    const AssetManager* assets = services_.assets();
    // The item supplies only the skill id; range and shape come from the asset record found by it.
    // When that fails the method returns before touching active or pending.
    const Json* record = assets && !skill_id.empty() ? assets->get_skill(skill_id) : nullptr;
    if (!record) {
        services_.add_message("This item has no usable skills.");
        return false;
    }
    active = true;
    pending = AimSubject::of_item(item_id, item_data, *record);
    services_.show_aim_reach(pending->range, nullptr);
    return true;
}

void SkillTargeting::deactivate() {
    active = false;
    pending.reset();
    // The reach overlay goes, and the use panel gives its place back to the equipment panel.
    services_.end_aim_display();
}

// The result tells the caller whether Escape was used up here; false means no aiming was going on.
bool SkillTargeting::handle_escape() {
    if (!active) return false;
    services_.add_message("Targeting cancelled.");
    deactivate();
    return true;
}

// True means the tile was dealt with, even if the player only got a message. False means there was
// no aiming, or no area or player to aim with.
bool SkillTargeting::handle_tile(int64_t tile_x, int64_t tile_y) {
    if (!active || !pending) return false;
    World* world = services_.world();
    Area* current = world ? world->current_area() : nullptr;
    Player* player = services_.player();
    if (!current || !player) {
        deactivate();
        return false;
    }
    // Deactivation clears the pending subject; everything below works on this copy.
    AimSubject subject = *pending;
    TileXY tile{tile_x, tile_y};
    TileXY me{player->x, player->y};

    // Lock picking works on the tile rather than on a creature, so it branches off before the
    // creature, sight and range checks.
    if (subject.skill && subject.skill->effect == EFFECT_PICK_LOCK) {
        deactivate();
        services_.pick_lock_at(static_cast<int>(tile_x), static_cast<int>(tile_y));
        return true;
    }

    bool placed = is_placed_area_skill(subject.aoe_shape, subject.skill_type);
    // A skill answers for itself. An item has only its type to go by, so any type that is not
    // hostile counts as friendly.
    bool friendly = subject.skill ? subject.skill->targets_self_or_ally() : !is_hostile_type(subject.skill_type);
    if (tile == me) {
        // The player's own tile: a friendly skill lands on the player; a placed burst goes off around
        // the player; anything hostile has no one to hit (and never opens a fight with a stand-in).
        deactivate();
        if (friendly) cast_on_self(subject);
        else if (placed) cast_at_tile(subject, tile);
        else services_.add_message("No target at that location.");
        return true;
    }

    RecordPtr mob;
    Area* owner = nullptr;
    // The tile may lie past the edge of the current area. The lookup returns the area that holds
    // it and the position in that area's own coordinates.
    if (auto local = world->resolve_local_tile(current, static_cast<int>(tile_x), static_cast<int>(tile_y))) {
        owner = local->area;
        if (owner) mob = creature_at(*owner, local->x, local->y);
    }
    // Placed skills go to the ground only when no living creature stands there; with one on the
    // tile they take the creature path below.
    if (!mob) {
        deactivate();
        if (placed) cast_at_tile(subject, tile);
        else services_.add_message("No target at that location.");
        return true;
    }
    if (subject.skill && subject.skill->requires_hidden && !has_trait(Entity(player), HIDDEN_TRAIT)) {
        deactivate();
        services_.add_message("You must be hidden to use " + subject.name + " \xE2\x80\x94 slip into Stealth first.");
        return true;
    }
    // Sight is checked across area seams, because the creature may stand in a neighbouring area.
    if (!player_sees(tile, true)) {
        deactivate();
        services_.add_message("You can't see your target.");
        return true;
    }
    int64_t distance = chebyshev(me, tile);
    // A target exactly at the range still counts as in reach.
    if (distance > subject.range) {
        deactivate();
        services_.add_message("Target out of range (range " + std::to_string(distance) + ", need " +
                              std::to_string(subject.range) + ").");
        return true;
    }
    deactivate();
    // Comes after the sight and range checks, so a refused choice moves no one. A creature in
    // another area must cross into the current one before it can be targeted.
    if (owner != current && !hooks.pull_across(mob, *owner)) {
        services_.add_message(The_mob(Entity(mob)) + " can't reach you from there.");
        return true;
    }
    cast_on_creature(subject, mob);
    return true;
}

void SkillTargeting::cast_on_self(const AimSubject& subject) {
    // Relies on the caller having checked that there is a player, as handle_tile does.
    Player* player = services_.player();
    if (subject.is_item()) {
        if (!services_.use_item_skill(subject.item_id, TileXY{player->x, player->y}))
            services_.add_message("Could not use " + subject.name + ".");
        return;
    }
    Entity me(player);
    // In a fight the skill spends the round's single use and goes through combat; outside one it
    // is used at once.
    if (hooks.in_combat()) {
        if (hooks.skill_used_this_round()) {
            services_.add_message("You've already acted this round.");
            return;
        }
        hooks.cast_in_fight(*subject.skill, me);
        return;
    }
    hooks.use_directly(*subject.skill, me);
}

void SkillTargeting::cast_on_creature(const AimSubject& subject, const RecordPtr& mob) {
    Entity target(mob);
    if (subject.is_item()) {
        // An item aimed at a creature to hurt or hinder it opens a fight; a friendly one does not.
        if (!hooks.in_combat() && is_hostile_type(subject.skill_type)) hooks.open_fight(mob, subject.range);
        services_.add_message("You use " + subject.name + " on " + the_mob(target) + "!");
        // Read from the record rather than from the chosen tile, since pull_across may have moved
        // the creature.
        TileXY at{get_int(*mob, "grid_x"), get_int(*mob, "grid_y")};
        if (!services_.use_item_skill(subject.item_id, at))
            services_.add_message("Could not use " + subject.name + ".");
        return;
    }
    Skill& skill = *subject.skill;
    if (skill.effect == EFFECT_DAMAGE) {
        // The fight is opened first and the round checked after. If the round's skill is already
        // spent, the creature is still drawn in but nothing is cast.
        if (hooks.open_fight(mob, skill.range) && !hooks.skill_used_this_round()) hooks.cast_in_fight(skill, target);
        return;
    }
    services_.add_message("You use " + skill.name + " on " + the_mob(target) + "!");
    if (hooks.in_combat()) hooks.cast_in_fight(skill, target);
    else hooks.use_directly(skill, target);
}

void SkillTargeting::cast_at_tile(const AimSubject& subject, TileXY tile) {
    Player* player = services_.player();
    TileXY me{player->x, player->y};
    int64_t distance = chebyshev(me, tile);
    if (distance > subject.range) {
        services_.add_message("That spot is out of range (range " + std::to_string(distance) + ", need " +
                              std::to_string(subject.range) + ").");
        return;
    }
    // Seams are off here: a spot on the ground is judged by the current area's terrain alone.
    if (!player_sees(tile, false)) {
        services_.add_message("You can't see that spot.");
        return;
    }
    // A temporary record with just a name and a position, so a bare tile can be passed where an
    // Entity is expected. It is filtered out of the victims below.
    auto anchor = std::make_shared<Json>(Json{{"name", "that spot"}, {"grid_x", tile.first}, {"grid_y", tile.second}});
    // A skill's own record already describes its area. For an item the three shape fields are
    // copied from the subject.
    Json shape = subject.skill ? subject.skill->record : Json::object();
    if (!subject.skill) {
        shape["aoe_shape"] = subject.aoe_shape;
        shape["aoe_size"] = subject.aoe_size;
        shape["max_targets"] = subject.max_targets;
    }
    Entity me_entity(player);
    CombatGround ground = services_.combat_ground();
    std::vector<RecordPtr> caught;
    for (const Entity& e : gather_aoe_targets(ground, me_entity, Entity(anchor), shape)) {
        // Entities without a record, such as the player, become null here and are skipped.
        RecordPtr mob = e.record() ? e.record_ptr() : nullptr;
        // Shopkeepers, healers and trainers are never swept into a fight by a blast aimed near them.
        if (!mob || mob == anchor || is_service_character(*mob, services_)) continue;
        caught.push_back(mob);
    }
    // Returning here, before any fight is opened, leaves both the item and the round's skill
    // unspent.
    if (caught.empty()) {
        services_.add_message("You unleash " + subject.name + ", but it catches no one.");
        return;
    }
    // Nearest first, because the front one opens the fight. Equal distances keep the order in
    // which they were gathered.
    std::stable_sort(caught.begin(), caught.end(), [&](const RecordPtr& a, const RecordPtr& b) {
        return calculate_range(ground, me_entity, Entity(a)) < calculate_range(ground, me_entity, Entity(b));
    });
    if (!hooks.in_combat()) hooks.open_fight(caught.front(), subject.range);
    // The loop covers the whole list, the opener included, so that all of them are in the fight
    // before the blast lands.
    for (const RecordPtr& mob : caught) hooks.engage(mob);
    if (subject.is_item()) {
        if (services_.use_item_skill(subject.item_id, tile))
            services_.add_message("You unleash " + subject.name + " across the area!");
        else
            services_.add_message("Could not use " + subject.name + ".");
        return;
    }
    // With the round's skill spent, the creatures stay engaged but the cast is left out.
    if (hooks.skill_used_this_round()) return;
    if (hooks.cast_in_fight(*subject.skill, Entity(anchor)))
        services_.add_message("You unleash " + subject.name + " across the area!");
}

bool SkillTargeting::is_caster_centred(const Skill& skill) { return skill.aoe_shape == AOE_WHIRLWIND; }

bool SkillTargeting::cast_caster_centred(const SkillPtr& skill) {
    if (!skill) return false;
    // Going through activate fills pending, which is copied below. The skill was checked for null
    // above, so pending is sure to be set.
    activate(skill);
    Player* player = services_.player();
    AimSubject subject = *pending;
    bool had_area = services_.world() && services_.world()->current_area() && player;
    // Aimed at the player's own tile, so the distance is 0 and any range of 0 or more passes.
    if (had_area) cast_at_tile(subject, TileXY{player->x, player->y});
    deactivate();
    // True means the cast was attempted, not that it caught anyone; false means there was no area
    // or player.
    return had_area;
}

bool SkillTargeting::player_sees(TileXY tile, bool seams) {
    World* world = services_.world();
    Area* area = world ? world->current_area() : nullptr;
    Player* player = services_.player();
    AssetManager* assets = services_.assets();
    if (!area || !player || !assets) return false;
    // The sight budget depends on the base view distance and on whether the player is blinded.
    int budget = effective_budget(is_blinded(player->debuffs), static_cast<int>(get_config().base_view_distance()));
    std::vector<std::string> traits = lowered(player->get_all_traits());
    TerrainSightCost cost = [assets](const std::string& terrain, const std::vector<std::string>& t) {
        return static_cast<int>(assets->get_terrain_sight_cost(terrain, &t));
    };
    if (!seams) {
        SightLookup local = area_terrain_at(*area, cost, traits);
        return has_los(local, static_cast<int>(player->x), static_cast<int>(player->y), static_cast<int>(tile.first),
                       static_cast<int>(tile.second), budget);
    }
    WorldSight sight = world_terrain_at(*world, *area, cost, traits);
    // Both ends are shifted into world coordinates by the same offset. With world_x 2 and a grid
    // of 20, tile 5 becomes 45, and tile -1 becomes 39, which lies in the area to the left.
    int ox = area->world_x * sight.grid_size, oy = area->world_y * sight.grid_size;
    return has_los(sight.terrain_at, ox + static_cast<int>(player->x), oy + static_cast<int>(player->y),
                   ox + static_cast<int>(tile.first), oy + static_cast<int>(tile.second), budget);
}

// ---- Drawing ----

std::string SkillTargeting::prompt_text() const {
    // Empty when nothing is being aimed, so it can be asked for at any time.
    if (!pending) return "";
    return "Select target for " + pending->name + " (Range: " + std::to_string(pending->range) + ") - ESC to cancel";
}

}  // namespace tw
