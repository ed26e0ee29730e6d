// The round pass: perception, idle movement, aggression, assistance, ambient lines and the watch.
// Chase and flight live in mob_chase.cpp; crossings, the border band and walks home in mob_transfers.cpp.
#include "actors/mob_manager.hpp"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "actors/mob_manager_internal.hpp"
#include "actors/mob_types.hpp"
#include "actors/player.hpp"
#include "combat/combat_manager.hpp"
#include "data/assets.hpp"
#include "data/random_source.hpp"
#include "data/utilities.hpp"
#include "services/game_services.hpp"
#include "skills/skill_manager.hpp"
#include "world/doors.hpp"
#include "world/los.hpp"
#include "world/world.hpp"

namespace tw {

namespace {

// Lines the watch barks at a skulker, each after the watch member's name and a blank.
constexpr std::array<std::string_view, 10> WATCH_SNEAK_BARKS = {
    "barks, \"No sneaking around in here! Out where I can see you!\"",
    "snaps, \"I see you skulking there -- step into the light!\"",
    "growls, \"None of that creeping about on my watch!\"",
    "calls out, \"Show yourself! We don't abide skulkers here.\"",
    "points a finger -- \"Aha! Out of the shadows, you!\"",
    "warns, \"Quit lurking -- hands where I can see them!\"",
    "bellows, \"Oi! No prowling in the shadows. Come out!\"",
    "scowls, \"I've a nose for sneaks. Out you come.\"",
    "shouts, \"Stop right there, shadow-creeper -- into the open!\"",
    "demands, \"Sneaking about, are we? Not in this town. Show yourself!\"",
};

constexpr std::string_view DEFAULT_CRIME_CRY = "closes in -- \"Stop, criminal!\"";
constexpr std::string_view GUARD_ASSIST_CRY = "moves to stop you -- \"Halt! You'll answer for this!\"";

// Only the list's entries are lowered, so the trait asked for has to be given in lower case.
bool contains_lower(const std::vector<std::string>& traits, std::string_view trait) {
    for (const std::string& t : traits)
        if (to_lower(t) == trait) return true;
    return false;
}

}  // namespace

namespace mobs {

// Guards and leaders both form the watch. Helpful creatures do not belong to it and take the other
// side in try_assist.
bool is_watch(const Json& mob) {
    std::string b = get_str(mob, "behavior");
    return b == BEHAVIOR_GUARD || b == BEHAVIOR_LEADER;
}

// A record without hp reads as 0 and so counts as dead.
bool alive(const Json& mob) { return get_int(mob, "hp", 0) > 0; }

// A diagonal step counts as one: from (2, 3) to (5, 4) the distance is max(3, 1) = 3.
int64_t chebyshev(int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
    return std::max(std::abs(x1 - x0), std::abs(y1 - y0));
}

std::pair<int, int> tile_of(const Json& mob) {
    // Held far inside int: a position from anywhere (a save, a tool) never wraps when a step is added.
    constexpr int64_t LIMIT = int64_t{1} << 24;
    auto coordinate = [&](const char* key) {
        return static_cast<int>(std::clamp<int64_t>(get_int(mob, key, 0), -LIMIT, LIMIT));
    };
    return {coordinate("grid_x"), coordinate("grid_y")};
}

void set_tile(Json& mob, int x, int y) {
    mob["grid_x"] = x;
    mob["grid_y"] = y;
}

// Compares pointers, not contents. The passes walk a copy of the creature list and ask here
// whether a creature still belongs to the area when its turn comes.
bool in_list(const Area& area, const RecordPtr& mob) {
    return std::find(area.mobs.begin(), area.mobs.end(), mob) != area.mobs.end();
}

bool transition_at(const Area& area, int x, int y) {
    // A transition that lacks a source coordinate reads as INT64_MIN, which no int tile equals, so
    // it never matches; a default of 0 would put it on the area's edge.
    for (const Json& t : area.transitions)
        if (t.is_object() && get_int(t, "source_x", INT64_MIN) == x && get_int(t, "source_y", INT64_MIN) == y) return true;
    return false;
}

}  // namespace mobs

using namespace mobs;

MobManager::MobManager(GameServices& services) : services_(services) {
    fight = default_fight_calls();
    // The chances are copied into a table of percentages held to 0..100, which movement_chance
    // reads. Without assets nothing is added here, and a movement type that is not in the table
    // does not move its creature.
    if (AssetManager* a = assets()) {
        for (auto it = a->movement_types.begin(); it != a->movement_types.end(); ++it)
            movement_chances_[it.key()] = std::clamp<int64_t>(get_int(it.value(), "movement_chance", 0), 0, 100);
    }
}

// Each call holds only the services pointer and looks up the combat manager when it runs, so a
// manager that is created or replaced later is still found. The services must outlive the table.
// Without a manager the calls do nothing, answer false or empty, or give the default speed and
// distance.
FightCalls MobManager::default_fight_calls() {
    FightCalls f;
    GameServices* s = &services_;
    f.initiate = [s](const RecordPtr& mob) {
        CombatManager* cm = s->combat();
        Player* p = s->player();
        return cm && p && cm->initiate_combat(Entity(p), mob, true, std::nullopt, true);
    };
    f.engage = [s](const RecordPtr& mob) {
        if (CombatManager* cm = s->combat()) cm->engage(mob, false, true);
    };
    f.add_ally = [s](const RecordPtr& mob) {
        if (CombatManager* cm = s->combat()) cm->add_ally(mob);
    };
    f.end_by_lost_sight = [s](const RecordPtr& mob) {
        if (CombatManager* cm = s->combat()) cm->end_combat_by_lost_sight(mob);
    };
    f.flees = [s](const RecordPtr& mob) {
        if (CombatManager* cm = s->combat()) cm->mob_flees_combat(mob);
    };
    f.opportunity_attack = [s](const RecordPtr& mob) {
        CombatManager* cm = s->combat();
        return cm && cm->process_player_opportunity_attack(mob);
    };
    f.chase_speed = [s](const Json& mob) {
        if (CombatManager* cm = s->combat()) return cm->get_mob_chase_speed(mob);
        return DEFAULT_CHASE_SPEED;
    };
    f.engagement_distance = [s](const Json& mob) {
        if (CombatManager* cm = s->combat()) return cm->get_mob_engagement_distance(mob);
        return DEFAULT_ENGAGEMENT_DISTANCE;
    };
    f.in_combat = [s] {
        CombatManager* cm = s->combat();
        return cm && cm->in_combat;
    };
    f.combatants = [s] {
        CombatManager* cm = s->combat();
        return cm ? cm->combatants : std::vector<RecordPtr>{};
    };
    return f;
}

// These three ask the services each time and may give null, hence the checks in the methods that
// use them.
Player* MobManager::player() const { return services_.player(); }
World* MobManager::world() const { return services_.world(); }
AssetManager* MobManager::assets() const { return services_.assets(); }

bool MobManager::passes_blocked() const {
    World* w = world();
    return pause_movement || !w || !w->current_area() || !player() || services_.is_awaiting_choice();
}

int MobManager::movement_chance(std::string_view movement) const {
    auto it = movement_chances_.find(movement);
    return it == movement_chances_.end() ? 0 : it->second;
}

// The order decides: fleeing and returning win over the fight flag, and a creature with the chase
// movement but no fight flag is reported as idle.
std::string MobManager::state_label(const Json& mob) {
    std::string movement = get_str(mob, "movement");
    if (movement == MOVE_FLEE) return "fleeing";
    if (movement == MOVE_RETURNING) return "returning";
    if (get_bool(mob, "in_combat")) return movement == MOVE_CHASE ? "chasing" : "in a fight";
    return "idle";
}

// ---------------------------------------------------------------------------------------------------
// The round pass

void MobManager::on_tick(int64_t) {
    // Past this line the world is known to exist, so it can be dereferenced without another check.
    if (passes_blocked()) return;
    World& w = *world();
    terrain_notes_.clear();
    if (Area* here = w.current_area()) stealth_check(*here);

    // The loop below walks this list instead of the map, so an area added to the map while
    // creatures act cannot disturb it.
    std::vector<Area*> areas;
    areas.reserve(w.areas().size());
    for (const auto& [id, area] : w.areas())
        if (area) areas.push_back(area.get());

    for (Area* area : areas) {
        // Away from the player only idle movement runs, over a view of each creature read once. In
        // the player's area the records are read anew at each step, and aggression, assistance and
        // ambient lines follow the movement.
        if (area != w.current_area()) {
            idle_pass(*area);
            continue;
        }
        // A copy, so that creatures leaving or joining area->mobs during the loop do not
        // invalidate it. Newcomers are not visited by this loop.
        const std::vector<RecordPtr> snapshot = area->mobs;
        for (const RecordPtr& mob : snapshot) {
            if (!mob || !mob->is_object() || get_str(*mob, "id").empty()) continue;
            if (!in_list(*area, mob)) continue;  // left the area or was removed this round
            // Asked again for each creature: if the player's area changes during the loop, the
            // remaining creatures still move but no longer attack, assist or speak.
            bool players_area = area == w.current_area();
            if (get_bool(*mob, "in_combat")) {
                // A creature that is already fighting takes no idle turn; the one thing it can do
                // here is call the watch.
                if (players_area && is_watch(*mob)) wounded_call(*area, mob);
                continue;
            }
            idle_move(*area, mob);
            if (!players_area || !in_list(*area, mob) || !alive(*mob)) continue;
            try_aggro(*area, mob);
            // The record's flag decides, not the result of try_aggro: a creature whose attack did
            // not set the flag may still assist or speak in the same round.
            if (get_bool(*mob, "in_combat")) continue;
            try_assist(*area, mob);
            if (get_bool(*mob, "in_combat")) continue;
            ambient_action(*area, mob);
        }
    }
    // Called once the loops over all areas are done, so whatever it changes in the creature lists
    // cannot give a creature a second turn in them.
    apply_pending_transfers();
    border_pass();
}

void MobManager::idle_pass(Area& area) {
    // The list as it stands now; creatures that leave meanwhile are skipped, newcomers wait a round.
    pass_list_.assign(area.mobs.begin(), area.mobs.end());
    // Views and list share their indexes: pass_views_[i] describes pass_list_[i]. Both are
    // members, so their storage is reused from area to area.
    pass_views_.resize(pass_list_.size());
    occupancy_.begin(area.grid_size);
    // Marks the pass as running for this area. While it is set, is_valid_mob_position relies on
    // the occupancy grid, the gathered doors and the terrain notes, and step_to keeps the grid up
    // to date. The grid must therefore be filled for all creatures before the first one moves,
    // which is why there are two loops.
    occupancy_area_ = &area;
    // The gathered doors belong to an earlier pass; the first door check of this one gathers them
    // again.
    doors_known_ = false;
    for (size_t i = 0; i < pass_list_.size(); ++i) {
        const RecordPtr& mob = pass_list_[i];
        MobHot& hot = pass_views_[i];
        hot = mob ? read_mob_hot(*mob) : MobHot{};
        hot.chance = hot.has_id ? movement_chance(hot.movement_name) : 0;
        // The name points into the record's own text, so it is dropped as soon as the chance is
        // known and cannot dangle when the record changes.
        hot.movement_name = {};
        // Creatures without an id are counted too: they take no turn here but still block their
        // tile.
        if (mob && mob->is_object()) occupancy_.add(hot.raw_x, hot.raw_y);
        // A record listed twice moves on its first turn: its second turn reads it afresh.
        for (size_t j = 0; j < i; ++j)
            if (pass_list_[j] == mob) hot.reread = true;
    }
    for (size_t i = 0; i < pass_list_.size(); ++i) {
        const RecordPtr& mob = pass_list_[i];
        if (!mob || !mob->is_object()) continue;
        MobHot& hot = pass_views_[i];
        if (hot.reread) {
            // This also clears the reread mark and brings in the tile and fight flag as the first
            // turn left them.
            hot = read_mob_hot(*mob);
            hot.chance = hot.has_id ? movement_chance(hot.movement_name) : 0;
            hot.movement_name = {};
        }
        if (!hot.has_id || !in_list(area, mob) || hot.in_combat) continue;
        // Offers the view to random_step and is_valid_mob_position for this one turn. It is
        // withdrawn right afterwards because step_to changes the tile in the record but not in the
        // view.
        hot_mob_ = mob.get();
        hot_ = &hot;
        idle_move_hot(area, mob, hot);
        hot_mob_ = nullptr;
        hot_ = nullptr;
    }
    // Position checks go back to reading the full creature list. Left set, they would trust a grid
    // that misses each change made outside step_to.
    occupancy_area_ = nullptr;
    // Between passes the list holds no pointers to creatures.
    pass_list_.clear();
}

void MobManager::idle_move_hot(Area& area, const RecordPtr& mob, const MobHot& hot) {
    // The same decisions as idle_move, taken from the view, so a change to one belongs in the
    // other as well. No roll is drawn for a chance of 0, in either of them, which keeps their use
    // of random numbers alike.
    if (hot.chance <= 0) return;
    // A roll equal to the chance still acts: at 25 percent a roll of 25 moves the creature and 26
    // does not.
    if (services_.rng().roll_pct() > hot.chance) return;
    switch (hot.kind) {
        case IdleKind::RETURNING: return return_walk(area, mob);
        case IdleKind::EXPLORE: return wander_step(area, mob);
        case IdleKind::STEP: random_step(area, mob, false); return;
        case IdleKind::NONE: return;
    }
}

// ---------------------------------------------------------------------------------------------------
// Perception

bool MobManager::perceives_player(const Json& mob) const {
    Player* p = player();
    if (!p) return false;
    std::vector<std::string> player_traits = p->get_all_traits();
    bool invisible = contains_lower(player_traits, "invisible");
    bool hidden = contains_lower(player_traits, "hidden");
    // A player who is not concealed is perceived by everyone, so the creature's trait list need
    // not be built.
    if (!invisible && !hidden) return true;
    const AssetManager* a = assets();
    // Without assets the list is empty, and a concealed player then goes unperceived.
    std::vector<std::string> mine = a ? full_mob_traits(*a, mob) : std::vector<std::string>{};
    // Each concealment needs its own counter: a player both invisible and hidden is perceived only
    // by a creature with both detecting traits.
    if (invisible && !contains_lower(mine, "detect_invisible")) return false;
    if (hidden && !contains_lower(mine, "detect_hidden")) return false;
    return true;
}

bool MobManager::sees_player(const Area& area, const Json& mob, int64_t budget) const {
    // Judges the line of sight alone; concealment is left to perceives_player. The terrain's cost
    // is asked with the creature's traits, so the same ground may hinder one creature more than
    // another.
    Player* p = player();
    const AssetManager* a = assets();
    if (!p || !a) return false;
    std::vector<std::string> traits = full_mob_traits(*a, mob);
    TerrainSightCost cost = [a](const std::string& terrain, const std::vector<std::string>& t) {
        return static_cast<int>(a->get_terrain_sight_cost(terrain, &t));
    };
    bool blinded = false;
    if (const Json* debuffs = find_key(mob, "debuffs")) blinded = is_blinded(*debuffs);
    auto [mx, my] = tile_of(mob);
    // The budget is held to 0..1000 before it becomes an int, so a huge value cannot wrap, and
    // blindness is then applied to it by effective_budget.
    return has_los(area_terrain_at(area, cost, traits), mx, my, static_cast<int>(p->x), static_cast<int>(p->y),
                   effective_budget(blinded, static_cast<int>(std::clamp<int64_t>(budget, 0, 1000))));
}

bool MobManager::notices_player(const Area& area, const Json& mob, int64_t sight) const {
    Player* p = player();
    if (!p) return false;
    auto [mx, my] = tile_of(mob);
    // The plain distance is tested before the costlier sight and trait checks. The same number
    // serves as the limit in tiles and as the budget for the line of sight, so a creature within
    // range can still fail to see the player.
    if (chebyshev(mx, my, p->x, p->y) > sight) return false;
    return sees_player(area, mob, sight) && perceives_player(mob);
}

void MobManager::stealth_check(Area& area) {
    Player* p = player();
    AssetManager* a = assets();
    // Runs before the creatures act in on_tick, so a player exposed here can be attacked in the
    // same round. Nothing happens unless the player is hidden.
    if (!p || !a || !contains_lower(p->get_all_traits(), "hidden")) return;
    double learned = 0.0;
    if (SkillManager* skills = services_.skill_manager()) learned = skills->get_proficiency(Entity(p), "skill_stealth");
    const std::vector<RecordPtr> snapshot = area.mobs;
    for (const RecordPtr& mob : snapshot) {
        if (!mob || !mob->is_object() || !alive(*mob) || !in_list(area, mob)) continue;
        // These creatures perceive a hidden player anyway, so they need no draw and do not expose
        // the player to the others.
        if (contains_lower(full_mob_traits(*a, *mob), "detect_hidden")) continue;
        auto [mx, my] = tile_of(*mob);
        int64_t d = chebyshev(mx, my, p->x, p->y);
        if (d > STEALTH_RANGE || !sees_player(area, *mob, STEALTH_RANGE)) continue;
        // Full strength on an adjacent tile, fading with distance. If STEALTH_RANGE were 5, a
        // distance of 3 would give 1 - 2/5 = 0.6. On the player's own tile the formula exceeds 1
        // and is clamped.
        double proximity = std::clamp(1.0 - static_cast<double>(d - 1) / static_cast<double>(STEALTH_RANGE), 0.0, 1.0);
        double chance = (STEALTH_NOTICE_BASE - learned * STEALTH_LEARN_WEIGHT) * proximity;
        bool watch = is_watch(*mob);
        // The watch's chance is multiplied first and then held under its own cap; other creatures
        // have a separate cap and no multiplier.
        chance = watch ? std::min(chance * GUARD_SNEAK_DETECT_MULT, GUARD_SNEAK_NOTICE_MAX)
                       : std::min(chance, STEALTH_NOTICE_MAX);
        // The floor comes last, so even when a high skill pushes the product to zero or below, the
        // creature keeps this small chance.
        chance = std::max(chance, STEALTH_NOTICE_MIN);
        double draw = services_.rng().uniform01() * 100.0;
        if (draw >= chance) continue;
        p->remove_trait("hidden");
        if (watch) {
            const std::string_view& bark =
                WATCH_SNEAK_BARKS[static_cast<size_t>(services_.rng().below(WATCH_SNEAK_BARKS.size()))];
            services_.add_message(The_mob(Entity(mob)) + " " + std::string(bark));
        } else {
            services_.add_message("You've been noticed by " + the_mob(Entity(mob)) + "!");
        }
        // The first creature to succeed ends the check, since the player is no longer hidden. At
        // most one such message appears per call.
        return;
    }
}

// ---------------------------------------------------------------------------------------------------
// Aggression, assistance and the watch

// A creature says it has noticed the player once: renewed aggression of the same creature (the player
// slipped away and came back) starts the fight without the line again, until the creature has walked
// home and forgotten.
void MobManager::announce_notice(const RecordPtr& mob) {
    if (is_truthy(*mob, "_noticed_player")) return;
    (*mob)["_noticed_player"] = true;
    services_.add_message(The_mob(Entity(mob)) + " notices you!");
}

bool MobManager::try_aggro(Area& area, const RecordPtr& mob) {
    // Returns true only when the creature joined or started a fight, not merely because it noticed
    // the player.
    if (get_str(*mob, "behavior") != BEHAVIOR_AGGRESSIVE || get_bool(*mob, "in_combat") || !alive(*mob)) return false;
    // Out-of-range values are pulled in: 250 becomes 100, and a negative range becomes 0, which
    // leaves only the creature's own tile.
    int64_t range = std::clamp<int64_t>(get_int(*mob, "aggression_range", AGGRO_RANGE), 0, 100);
    if (!notices_player(area, *mob, range)) return false;
    // Comes before the fight calls so that the notice precedes whatever messages the fight itself
    // adds.
    announce_notice(mob);
    if (fight.in_combat()) {
        fight.engage(mob);
        return true;
    }
    return fight.initiate(mob);
}

// A shared race or a shared alignment is enough. Empty values are excluded, or two records that
// both lack a race would pass as kin.
bool MobManager::is_fellow(const Json& a, const Json& b) {
    std::string race = get_str(a, "race");
    if (!race.empty() && race == get_str(b, "race")) return true;
    std::string alignment = get_str(a, "alignment");
    return !alignment.empty() && alignment == get_str(b, "alignment");
}

bool MobManager::fight_has_fellow(const Json& mob) const {
    // The creature itself is skipped by address, since it would otherwise always match its own
    // race.
    for (const RecordPtr& foe : fight.combatants())
        if (foe && foe->is_object() && foe.get() != &mob && is_fellow(mob, *foe)) return true;
    return false;
}

void MobManager::move_on_player(const RecordPtr& mob, std::string_view cry) {
    // Asked at each call, because several watch members may react in one sweep: once the first has
    // started the fight, the next ones join it.
    if (fight.in_combat()) fight.engage(mob);
    else fight.initiate(mob);
    services_.add_message(The_mob(Entity(mob)) + " " + std::string(cry));
}

void MobManager::try_assist(Area& area, const RecordPtr& mob) {
    std::string behavior = get_str(*mob, "behavior");
    // Guards and leaders turn on the player when a fellow is among the combatants; helpful
    // creatures join the player's side instead. Other behaviors take no part, and nobody assists
    // unless a fight is already running.
    if (behavior != BEHAVIOR_GUARD && behavior != BEHAVIOR_LEADER && behavior != BEHAVIOR_HELPFUL) return;
    if (get_bool(*mob, "in_combat") || !alive(*mob) || !fight.in_combat()) return;
    if (behavior == BEHAVIOR_HELPFUL) {
        // A single watch member among the combatants keeps a helpful creature out, so it does not
        // side with the player against the watch.
        for (const RecordPtr& foe : fight.combatants())
            if (foe && foe->is_object() && is_watch(*foe)) return;
        if (!notices_player(area, *mob, HELPFUL_SIGHT)) return;
        fight.add_ally(mob);
        services_.add_message(The_mob(Entity(mob)) + " leaps in to fight at your side!");
        return;
    }
    if (!fight_has_fellow(*mob)) return;
    // Leaders and guards differ here only in how far they notice the player.
    int64_t sight = behavior == BEHAVIOR_LEADER ? LEADER_SIGHT : GUARD_SIGHT;
    if (!notices_player(area, *mob, sight)) return;
    move_on_player(mob, GUARD_ASSIST_CRY);
}

// Sends each living watch member of the player's area that notices the player and is not yet
// fighting. Unlike try_assist it needs neither a running fight nor a fellow in it.
void MobManager::witness_crime(std::string_view cry) {
    if (cry.empty()) cry = DEFAULT_CRIME_CRY;
    World* w = world();
    Area* area = w ? w->current_area() : nullptr;
    if (!area) return;
    // A copy again, as the fight calls made inside the loop may change the area's list.
    const std::vector<RecordPtr> snapshot = area->mobs;
    for (const RecordPtr& mob : snapshot) {
        if (!mob || !mob->is_object() || !is_watch(*mob) || !in_list(*area, mob)) continue;
        if (get_bool(*mob, "in_combat") || !alive(*mob)) continue;
        int64_t sight = get_str(*mob, "behavior") == BEHAVIOR_LEADER ? LEADER_SIGHT : GUARD_SIGHT;
        if (!notices_player(*area, *mob, sight)) continue;
        move_on_player(mob, cry);
    }
}

void MobManager::wounded_call(Area& area, const RecordPtr& caller) {
    // The mark on the record keeps a creature from repeating the call each round while it stays
    // wounded.
    if (!fight.in_combat() || get_bool(*caller, "_called_for_help")) return;
    int64_t max_hp = get_int(*caller, "max_hp", 0);
    // Guards the division below; without a known maximum there is no fraction to compare.
    if (max_hp <= 0) return;
    // The limit itself still calls: were WOUNDED_CALL_FRAC 0.25, a creature with 10 of 40 hp would
    // call and one with 11 would not.
    if (static_cast<double>(get_int(*caller, "hp", 0)) / static_cast<double>(max_hp) > WOUNDED_CALL_FRAC) return;
    (*caller)["_called_for_help"] = true;
    // A leader's call reaches the whole area, a guard's only those within GUARD_CALL_RADIUS. The
    // call is announced and marked as used even if nobody is there to answer.
    bool leader = get_str(*caller, "behavior") == BEHAVIOR_LEADER;
    services_.add_message(The_mob(Entity(caller)) + " " +
                          (leader ? "bellows a rallying cry to the entire watch" : "whistles sharply for the watch") + "!");
    auto [cx, cy] = tile_of(*caller);
    const std::vector<RecordPtr> snapshot = area.mobs;
    for (const RecordPtr& mob : snapshot) {
        if (!mob || mob == caller || !mob->is_object() || !is_watch(*mob) || !in_list(area, mob)) continue;
        // The helpers need not see the player: being idle, alive and a fellow of the caller is
        // enough.
        if (get_bool(*mob, "in_combat") || !alive(*mob) || !is_fellow(*caller, *mob)) continue;
        auto [mx, my] = tile_of(*mob);
        if (!leader && chebyshev(cx, cy, mx, my) > GUARD_CALL_RADIUS) continue;
        fight.engage(mob);
        (*mob)["_summoned"] = true;
        services_.add_message(The_mob(Entity(mob)) + " answers the call and closes in!");
    }
}

// ---------------------------------------------------------------------------------------------------
// Ambient lines

int64_t MobManager::action_range(std::string_view type, const Json& action) const {
    // A positive distance on the action wins over everything, even for a shout. Fractions are cut,
    // so 2.7 gives 2, and the cap of a million keeps the conversion to an integer in range.
    if (const Json* d = find_key(action, "distance"); d && d->is_number() && as_double(*d) > 0)
        return static_cast<int64_t>(std::min(as_double(*d), 1.0e6));
    // No distance exceeds this, so a shout without its own distance is heard from anywhere.
    if (type == "shout") return INT64_MAX;
    const AssetManager* a = assets();
    const Json* ranges = a ? find_key(a->game_constants, "communication_ranges") : nullptr;
    // The given default applies when the table or the key is absent; a configured value is held to
    // 0..1000000.
    auto read = [&](std::string_view key, int64_t def) {
        return ranges ? std::clamp<int64_t>(get_int(*ranges, key, def), 0, 1000000) : def;
    };
    if (type == "whisper") return read("whisper", DEFAULT_WHISPER_RANGE);
    if (type == "emote") return read("emote", DEFAULT_EMOTE_RANGE);
    return read("talk", DEFAULT_TALK_RANGE);
}

void MobManager::ambient_action(const Area& area, const RecordPtr& mob) {
    const Json* list = find_key(*mob, "actions");
    if (!list || !list->is_array() || list->empty()) return;
    Player* p = player();
    World* w = world();
    if (!p || !w) return;
    std::vector<size_t> order(list->size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    // Indexes are shuffled rather than the actions, so the record's own list keeps its order.
    services_.rng().shuffle(order);
    for (size_t index : order) {
        const Json& action = (*list)[index];
        if (!action.is_object()) continue;
        int64_t chance = std::clamp<int64_t>(get_int(action, "chance", DEFAULT_ACTION_CHANCE), 0, 100);
        // A failed roll passes the turn to the next action. Once a roll succeeds, the turn ends
        // with that action, even if its type is unknown or the player is too far away to hear it,
        // so at most one line is spoken per call.
        if (services_.rng().roll_pct() > chance) continue;
        std::string type = get_str(action, "type", "talk");
        if (type != "whisper" && type != "talk" && type != "emote" && type != "shout") return;
        // Distance in absolute world tiles, so a line carries across a seam.
        const Area* here = w->current_area();
        if (!here) return;
        auto [mx, my] = tile_of(*mob);
        // With areas 50 tiles wide, tile 7 of the area at world_x 2 lies at 107 and tile 1 of its
        // eastern neighbour at 151, so they are 44 apart.
        int64_t ax = static_cast<int64_t>(area.world_x) * area.grid_size + mx;
        int64_t ay = static_cast<int64_t>(area.world_y) * area.grid_size + my;
        int64_t px = static_cast<int64_t>(here->world_x) * here->grid_size + p->x;
        int64_t py = static_cast<int64_t>(here->world_y) * here->grid_size + p->y;
        int64_t limit = action_range(type, action);
        // Adds both axes, unlike the sight checks: a diagonal neighbour is 2 tiles away here but 1
        // in chebyshev.
        if (std::abs(ax - px) + std::abs(ay - py) > limit) return;
        std::string text = substitute_message_tokens(get_str(action, "message"), p, assets(), Entity(mob), here->name);
        // An emote continues the sentence after the creature's name, so its first letter is left
        // as written.
        if (type != "emote") text = cap_first(text);
        // Closes the sentence only where needed: "Hold on" becomes "Hold on." while "Halt!" stays.
        // An empty message turns into a lone full stop.
        if (text.empty() || (text.back() != '.' && text.back() != '!' && text.back() != '?')) text += ".";
        std::string who = The_mob(Entity(mob));
        if (type == "emote") services_.add_message(who + " " + text);
        else {
            std::string verb = type == "whisper" ? "whispers" : type == "shout" ? "shouts" : "says";
            services_.add_message(who + " " + verb + ", \"" + text + "\"");
        }
        return;
    }
}

// ---------------------------------------------------------------------------------------------------
// Where a creature may stand

bool MobManager::is_valid_mob_position(const Area& area, const Json& mob, int x, int y, bool allow_transition,
                                       bool landing) const {
    // The order runs from simple lookups to costly ones, and each failed test ends the check.
    // Bounds come first, as the terrain lookup and the grid work on tiles of this area.
    if (!area.in_bounds(x, y)) return false;
    if (!allow_transition && transition_at(area, x, y)) return false;
    const std::string* terrain = area.terrain_at(x, y);
    if (!terrain || terrain->empty()) return false;
    const MobHot* hot = hot_view(mob);
    bool aquatic = hot ? hot->aquatic
                       : (get_str(mob, "movement") == MOVE_AQUATIC || get_str(mob, "original_movement") == MOVE_AQUATIC);
    // The original movement counts as well, so a water creature whose movement was switched, for
    // instance to returning, still keeps to water.
    if (aquatic) {
        if (std::find(AQUATIC_TERRAIN.begin(), AQUATIC_TERRAIN.end(), *terrain) == AQUATIC_TERRAIN.end()) return false;
    }
    const bool in_idle_pass = occupancy_area_ == &area;
    // During the idle pass, ground noted as plain skips this block, because neither passability
    // nor a hazard could refuse it.
    if (const AssetManager* a = assets(); a && !(in_idle_pass && plain_terrain(*terrain))) {
        // Open ground with no hazard needs no look at the creature's traits (the common case, and the
        // costly part: the traits list is built from the race and the record).
        bool open = a->is_terrain_passable(*terrain, {}, {});
        std::optional<TerrainHazard> hazard = a->get_terrain_hazard(*terrain);
        bool hazardous = hazard && hazard->damage > 0;
        if (!open || hazardous) {
            std::vector<std::string> traits = full_mob_traits(*a, mob);
            // The terrain being left takes part in the passability test. It stays empty for a
            // landing, where the creature does not step over from a neighbouring tile.
            std::string from;
            auto [mx, my] = tile_of(mob);
            if (!landing)
                if (const std::string* here = area.terrain_at(mx, my)) from = *here;
            if (!open && !a->is_terrain_passable(*terrain, traits, from)) return false;
            // A hazard that names no immunity trait refuses every creature; otherwise the matching
            // trait lets its bearer through.
            if (hazardous && (hazard->immunity_trait.empty() || !contains_lower(traits, to_lower(hazard->immunity_trait))))
                return false;
        }
    }
    if (in_idle_pass ? idle_pass_door_at(area, x, y) : blocking_door_at(area, x, y) != nullptr) return false;
    // The idle pass knows which tiles hold no creature at all; any other tile is looked at in full.
    const bool surely_free = in_idle_pass && !occupancy_.taken(x, y);
    // A taken tile is not refused outright, because the count ignores ids; it only sends the check
    // through the full list.
    for (size_t i = 0, n = surely_free ? 0 : area.mobs.size(); i < n; ++i) {
        const RecordPtr& other = area.mobs[i];
        if (!other || other.get() == &mob || !other->is_object()) continue;
        // The column first: it rules out almost every creature with one lookup. (A position beyond int
        // never equals a tile of the area, held or not.)
        if (get_int(*other, "grid_x", 0) != x || get_int(*other, "grid_y", 0) != y) continue;
        // Records that share an id do not block each other.
        if (get_str(*other, "id") != get_str(mob, "id")) return false;
    }
    World* w = world();
    Player* p = player();
    // The player's tile is taken, also while the world is still switching its current area to the one
    // the player just stepped into (a pursuer follows across the edge at that moment).
    if (w && p && (w->current_area() == &area || p->area_id == area.id) && p->x == x && p->y == y) return false;
    return true;
}

bool MobManager::plain_terrain(const std::string& terrain) const {
    // The verdict is remembered per terrain id, so the assets are asked once for each. on_tick
    // clears the notes, which limits them to one round.
    for (const TerrainNote& note : terrain_notes_)
        if (note.id == terrain) return note.plain;
    const AssetManager* a = assets();
    bool plain = false;
    if (a && a->is_terrain_passable(terrain, {}, {})) {
        std::optional<TerrainHazard> hazard = a->get_terrain_hazard(terrain);
        plain = !(hazard && hazard->damage > 0);
    }
    terrain_notes_.push_back({terrain, plain});
    return plain;
}

// Gathers the doors at the first question and answers from that list for the rest of the pass. A
// door that opens or shuts meanwhile is noticed only in the area's next pass.
bool MobManager::idle_pass_door_at(const Area& area, int x, int y) const {
    if (!doors_known_) {
        // The tiles blocking_door_at would find a closed door on, gathered once for the area's pass.
        doors_known_ = true;
        closed_doors_.clear();
        for (const RecordPtr& item : area.items) {
            const Json& it = *item;
            if (!is_door(it) || !is_blocking(it) || is_truthy(it, "container_id")) continue;
            int64_t dx = get_int(it, "grid_x", INT64_MIN), dy = get_int(it, "grid_y", INT64_MIN);
            if (area.in_bounds(dx, dy)) closed_doors_.emplace_back(static_cast<int>(dx), static_cast<int>(dy));
        }
    }
    return std::find(closed_doors_.begin(), closed_doors_.end(), std::pair{x, y}) != closed_doors_.end();
}

// ---------------------------------------------------------------------------------------------------
// Idle movement

bool MobManager::step_to(Area& area, const RecordPtr& mob, int x, int y) {
    // The old tile is read from the record, so the grid has to be updated before set_tile
    // overwrites it. Otherwise the tile left behind would stay counted and the new one would lose
    // a creature.
    if (occupancy_area_ == &area) {
        occupancy_.remove(get_int(*mob, "grid_x", 0), get_int(*mob, "grid_y", 0));
        occupancy_.add(x, y);
    }
    set_tile(*mob, x, y);
    return true;
}

bool MobManager::random_step(Area& area, const RecordPtr& mob, bool allow_transition) {
    int dx = static_cast<int>(services_.rng().randint(-1, 1));
    int dy = static_cast<int>(services_.rng().randint(-1, 1));
    // One of the nine pairs means standing still, which is reported as no step.
    if (dx == 0 && dy == 0) return false;
    const MobHot* hot = hot_view(*mob);
    // The view's tile is still current here, as the creature has not moved since it was read.
    auto [x, y] = hot ? std::pair{hot->x, hot->y} : tile_of(*mob);
    if (!is_valid_mob_position(area, *mob, x + dx, y + dy, allow_transition)) return false;
    return step_to(area, mob, x + dx, y + dy);
}

void MobManager::idle_move(Area& area, const RecordPtr& mob) {
    std::string movement = get_str(*mob, "movement", MOVE_STATIC);
    int chance = movement_chance(movement);
    // Chance first, kind of movement second: a type with a chance but no branch below uses up a
    // roll and does nothing.
    if (chance <= 0) return;
    if (services_.rng().roll_pct() > chance) return;
    if (movement == MOVE_RETURNING) return return_walk(area, mob);
    if (movement == MOVE_EXPLORE) return wander_step(area, mob);
    if (movement == MOVE_WANDER || movement == MOVE_SWIMMER || movement == MOVE_AQUATIC || movement == MOVE_SLOW)
        random_step(area, mob, false);
}

// Zero patience makes the next wander_step choose a new heading; the old one stays in the record
// until then.
void MobManager::explorer_turn(const RecordPtr& mob) const { (*mob)["wander_patience"] = 0; }

void MobManager::choose_heading(const Area& area, const RecordPtr& mob) {
    World& w = *world();
    const auto& grid = w.grid_for_area(area.id);
    // Collects the headings whose neighbouring cell on the world grid holds a live area.
    std::vector<size_t> ways_out;
    for (size_t i = 0; i < WANDER_HEADINGS.size(); ++i) {
        auto [hx, hy] = WANDER_HEADINGS[i];
        auto it = grid.find(Cell{area.world_x + hx, area.world_y + hy});
        if (it != grid.end() && w.get_live_area(it->second)) ways_out.push_back(i);
    }
    RandomSource& rng = services_.rng();
    size_t pick = 0;
    // With no way out the draw is skipped and the heading comes from the full table. The same
    // happens when the draw fails, so a heading without a neighbour can be chosen even where ways
    // out exist.
    bool roadwise = !ways_out.empty() && rng.uniform01() < WANDER_ROADWISE;
    if (roadwise) pick = ways_out[static_cast<size_t>(rng.below(ways_out.size()))];
    else pick = static_cast<size_t>(rng.below(WANDER_HEADINGS.size()));
    (*mob)["wander_heading"] = Json::array({WANDER_HEADINGS[pick].first, WANDER_HEADINGS[pick].second});
    (*mob)["wander_patience"] = rng.randint(WANDER_PATIENCE_MIN, WANDER_PATIENCE_MAX);
}

void MobManager::wander_step(Area& area, const RecordPtr& mob) {
    // The turn that chooses also counts: a patience of 3 drops to 2 at once, then to 1 and 0, so
    // the heading lasts three turns and the fourth chooses again.
    if (get_int(*mob, "wander_patience", 0) <= 0) choose_heading(area, mob);
    (*mob)["wander_patience"] = get_int(*mob, "wander_patience", 0) - 1;
    RandomSource& rng = services_.rng();
    int dx = 0, dy = 0;
    // Part of the steps follow the heading and the rest go in a random direction, so the path
    // wavers around the heading. A missing or malformed heading leaves both offsets at 0, and the
    // creature stays put.
    if (rng.uniform01() < WANDER_LEAN) {
        const Json* h = find_key(*mob, "wander_heading");
        if (h && h->is_array() && h->size() == 2) {
            // Holds a stored heading to one tile per turn: [4, -9] would become (1, -1).
            dx = static_cast<int>(std::clamp<int64_t>(as_int((*h)[0]), -1, 1));
            dy = static_cast<int>(std::clamp<int64_t>(as_int((*h)[1]), -1, 1));
        }
    } else {
        dx = static_cast<int>(rng.randint(-1, 1));
        dy = static_cast<int>(rng.randint(-1, 1));
    }
    if (dx == 0 && dy == 0) return;
    auto [x, y] = tile_of(*mob);
    int nx = x + dx, ny = y + dy;
    // Has to precede the position check, which refuses tiles outside the area. Stepping over the
    // edge is a request to cross into the neighbour; if that is turned down, the explorer picks a
    // new heading next time.
    if (!area.in_bounds(nx, ny)) {
        if (!queue_explorer_crossing(area, mob, nx, ny)) explorer_turn(mob);
        return;
    }
    // Transition tiles are allowed here, whereas idle_move and idle_move_hot have random_step
    // avoid them.
    if (!is_valid_mob_position(area, *mob, nx, ny, true)) {
        explorer_turn(mob);
        return;
    }
    step_to(area, mob, nx, ny);
    // Follows step_to, so the creature already stands on the transition's tile when the portal is
    // handled.
    if (transition_at(area, nx, ny)) follow_portal(area, mob);
}

}  // namespace tw
