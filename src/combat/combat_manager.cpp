/*
 * Holds the state of one fight (attacker, target, combatants, allies) and advances it by ticks. A
 * fight opens through initiate_combat, or through engage when a creature joins without an opening,
 * and closes when disengage empties the list or end_combat is called. Each tick first replaces a
 * lost target, then settles the player's movement, then plays the player, creature and ally
 * phases. Almost any swing can end the fight, so the phases test in_combat again before going on.
 * Player movement is compared in world tiles, which keeps it meaningful across area seams.
 */
#include "combat/combat_manager.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <iostream>

#include "actors/player.hpp"
#include "combat/combat_ai.hpp"
#include "combat/control_gate.hpp"
#include "combat/resolver.hpp"
#include "data/assets.hpp"
#include "data/random_source.hpp"
#include "data/utilities.hpp"
#include "services/game_services.hpp"
#include "skills/skill.hpp"
#include "skills/skill_manager.hpp"
#include "world/world.hpp"

// Opening and joining fights, the round and its three phases, and the geometry over the live world.
// Swings live in combat_swings.cpp, defeat and experience in combat_defeat.cpp, escape in
// combat_escape.cpp.

namespace tw {

namespace {

// Reads TW_GEAR once: a finite number above 0, else 1 with one warning (never a division by zero).
double read_gear_multiplier() {
    const char* raw = std::getenv("TW_GEAR");
    if (!raw || !*raw) return 1.0;
    char* end = nullptr;
    double value = std::strtod(raw, &end);
    // The whole text must parse: "1.5" passes, while "1.5x" stops before the terminator and is
    // refused. Infinity and NaN do parse, so they need the finite check.
    if (end == raw || *end != '\0' || !std::isfinite(value) || value <= 0.0) {
        std::cerr << "Warning: TW_GEAR=\"" << raw << "\" is not a number above 0; using 1" << std::endl;
        return 1.0;
    }
    return value;
}

}  // namespace

// The gear multiplier is read at construction, so changing the environment afterwards has no
// effect on this manager.
CombatManager::CombatManager(GameServices& services)
    : combat_ai(std::make_unique<CombatAI>(services)), services_(services), gear_mult_(read_gear_multiplier()) {}

// Defined here, where combat_ai.hpp is included, because destroying the owned CombatAI needs its
// full type.
CombatManager::~CombatManager() = default;

// Requires a resolver to exist; initiate_combat and on_tick both stop early when there is none.
CombatResolver& CombatManager::resolver() { return *services_.resolver(); }

// Passing null clears only the target and leaves the combatants engaged, so the next tick picks
// the nearest living one. Passing a creature also brings it into the fight if it was not yet in.
void CombatManager::set_defender(const RecordPtr& mob) {
    if (!mob) {
        target = nullptr;
        return;
    }
    engage(mob, true);
}

// ---- Small helpers ----

Entity CombatManager::player_entity() const {
    if (attacker) return Entity(attacker);
    return Entity(const_cast<GameServices&>(services_).player());
}

// Without a resolver the caller's default applies, so the tuning values work either way.
double CombatManager::cfg(std::string_view section, std::string_view key, double def) const {
    CombatResolver* r = const_cast<GameServices&>(services_).resolver();
    return r ? r->config_value(section, key, def) : def;
}

void CombatManager::say(const std::string& text) { services_.add_message(text); }

std::string CombatManager::ref(const Entity& e) const { return colored_entity_ref(e); }

// The search through the areas matches by address, so the caller must pass the live record itself;
// a copy would fall through to the home area.
std::string CombatManager::mob_area(const Json& mob) const {
    std::string area = get_str(mob, "area_id");
    if (!area.empty()) return area;
    // A creature that never crossed an edge carries no area id: the area whose list holds it is where
    // it stands (not the player's area, which may lie across a seam).
    World* world = const_cast<GameServices&>(services_).world();
    if (world)
        for (const auto& [id, live] : world->areas())
            for (const RecordPtr& m : live->mobs)
                if (m.get() == &mob) return id;
    if (std::string home = get_str(mob, "original_area"); !home.empty()) return home;
    return world && world->current_area() ? world->current_area()->id : std::string();
}

// World position is the area's origin in cells times its size, plus the local tile: cell 2, size
// 50 and x 7 give 107. If the area is not live the local tile is returned alone, and without a
// player or world there is no position.
std::optional<std::pair<int64_t, int64_t>> CombatManager::player_global() const {
    GameServices& s = const_cast<GameServices&>(services_);
    Player* p = attacker ? attacker : s.player();
    World* world = s.world();
    if (!p || !world) return std::nullopt;
    Area* area = world->get_live_area(p->area_id);
    if (!area) return std::pair<int64_t, int64_t>{p->x, p->y};
    return std::pair<int64_t, int64_t>{int64_t{area->world_x} * area->grid_size + p->x,
                                       int64_t{area->world_y} * area->grid_size + p->y};
}

// Unlike the player's version, this gives no position when the area is not live or the coordinates
// are not numbers, so a caller never measures from a half-known place.
std::optional<std::pair<int64_t, int64_t>> CombatManager::mob_global(const Json& mob) const {
    World* world = const_cast<GameServices&>(services_).world();
    const Json* gx = find_key(mob, "grid_x");
    const Json* gy = find_key(mob, "grid_y");
    if (!world || !gx || !gy || !gx->is_number() || !gy->is_number()) return std::nullopt;
    Area* area = world->get_live_area(mob_area(mob));
    if (!area) return std::nullopt;
    return std::pair<int64_t, int64_t>{int64_t{area->world_x} * area->grid_size + as_int(*gx),
                                       int64_t{area->world_y} * area->grid_size + as_int(*gy)};
}

// Membership goes by the record's identity, not its contents, and null is never engaged.
bool CombatManager::still_engaged(const RecordPtr& mob) const {
    return mob && std::find(combatants.begin(), combatants.end(), mob) != combatants.end();
}

RecordPtr CombatManager::nearest_foe_to(const Entity& from, int64_t max_range) const {
    RecordPtr best;
    // Starting one above the limit makes the limit itself count under the strict comparison: with
    // max_range 8, a foe at 8 is accepted and one at 9 is not. If nobody qualifies the result is
    // null.
    int64_t best_range = max_range + 1;
    for (const RecordPtr& foe : combatants) {
        if (!foe || !foe->is_object() || !is_alive(Entity(foe))) continue;
        int64_t r = calculate_range(from, Entity(foe));
        if (r < best_range) {  // strict: the earliest engaged wins a tie
            best = foe;
            best_range = r;
        }
    }
    return best;
}

// ---- Opening and joining ----

bool CombatManager::initiate_combat(const Entity& who, const RecordPtr& defender_in, bool skip_initial_attack,
                                    std::optional<int64_t> skill_range, bool mob_aggro) {
    Player* player = who.player() ? who.player() : services_.player();
    if (!player || !defender_in || !defender_in->is_object() || !services_.resolver()) return false;
    Entity hero(player), foe(defender_in);
    // During a fight this only adds the newcomer, with no reach test or opening blow. The current
    // target is kept unless there is none.
    if (in_combat) {
        if (defender_in == target) return true;
        engage(defender_in, false, mob_aggro);
        return true;
    }
    // A fight opened with a skill is measured by that skill's range instead of the weapon's.
    int64_t effective = skill_range ? *skill_range : get_equipped_weapon_range(hero);
    // Only an opening by the player needs reach; a creature that starts the fight may do so from
    // afar and close in later.
    if (!mob_aggro) {
        int64_t range = calculate_range(hero, foe);
        if (range > effective) {
            say(ref(hero) + " cannot reach " + ref(foe) + " to attack (range " + std::to_string(range) + ", need " +
                std::to_string(effective) + ").");
            return false;
        }
    }
    // The attacker and the flag must be set before engage runs, or engage would take this for a
    // fight joined without an opening and set up the start itself.
    attacker = player;
    in_combat = true;
    player->pop_field("_control_failed", nullptr);
    defender_in->erase("_control_failed");
    // This choice lasts the whole fight, since on_tick reads it each round to order the player and
    // creature phases.
    first_striker = mob_aggro ? "mob" : "player";
    skill_used_this_round = false;
    last_player_position = player_global();
    last_player_area_ = player->area_id;
    // Counting from the current tick puts the first full round on a later tick; only the opening
    // blow lands now.
    last_turn_tick = services_.get_current_tick();
    engage(defender_in, true, mob_aggro);
    // Announced before the first blow, so a fight won in one swing still reads in order.
    say("<combat>Combat started:</combat> " + ref(hero) + " vs " + ref(foe) + "!");

    bool opened = false;
    // A hidden player opens with the usable stealth damage skill of the highest max_damage, if the
    // foe is within its range. On equal damage the first one found is kept.
    if (!mob_aggro && player->has_trait("hidden")) {
        if (SkillManager* skills = services_.skill_manager()) {
            SkillPtr best;
            for (const SkillPtr& s : skills->entity_skill_instances(hero)) {
                if (!s || !s->requires_hidden || s->skill_type != EFFECT_DAMAGE) continue;
                if (!s->is_usable(hero, services_.get_current_tick())) continue;
                if (!best || s->max_damage > best->max_damage) best = s;
            }
            if (best && calculate_range(hero, foe) <= best->range) {
                player_use_skill_immediate(*best, foe);
                opened = true;
            }
        }
    }
    // The trait is dropped only after the opening skill, because those skills require it, and it
    // goes even if none was used.
    player->remove_trait("hidden");
    services_.break_invisibility(hero);
    services_.break_invisibility(foe);

    // At most one weapon swing opens the fight: the offhand gets it only when the mainhand cannot
    // reach. An opening skill already used takes its place.
    if (!skip_initial_attack && !opened && in_combat && is_alive(foe)) {
        if (is_in_range(hero, foe, get_equipped_weapon_range(hero, "mainhand")))
            process_auto_attack("mainhand", 1.0, defender_in);
        else if (is_in_range(hero, foe, get_equipped_weapon_range(hero, "offhand")))
            process_auto_attack("offhand", 1.0, defender_in);
    }
    return true;
}

// Setup runs only when the creature first joins, so calling this again for an engaged creature can
// change the target but does not reset its chase state.
void CombatManager::engage(const RecordPtr& mob, bool make_target, bool mob_aggro) {
    if (!mob || !mob->is_object()) return;
    Player* player = attacker ? attacker : services_.player();
    if (!still_engaged(mob)) {
        if (!in_combat) {
            // A fight joined without an opening (a creature pulled in by movement) starts next round.
            in_combat = true;
            first_striker = mob_aggro ? "mob" : "player";
            last_turn_tick = services_.get_current_tick();
            skill_used_this_round = false;
            last_player_position = player_global();
        }
        combatants.push_back(mob);
        if (!attacker) attacker = player;
        Json& m = *mob;
        m["in_combat"] = true;
        m["chase_target"] = "player";
        if (player) m["_chase_last_seen"] = Json::array({player->x, player->y});
        m["_chase_lost_ticks"] = 0;
        // The normal movement is saved before CHASE overwrites it, and only if none is saved yet.
        // A STATIC guard engaged again while RETURNING therefore still remembers STATIC.
        if (!is_truthy(m, "original_movement")) {
            std::string movement = get_str(m, "movement");
            m["original_movement"] = movement.empty() ? "STATIC" : movement;
        }
        m["movement"] = "CHASE";
        // Marks left from an earlier fight are cleared; a stale _flee_cornered, for example, would
        // keep a wimpy creature from fleeing in this one.
        for (const char* key : {"_flee_budget", "_flee_cornered", "_called_for_help", "_summoned", "_control_failed"})
            m.erase(key);
        if (SkillManager* skills = services_.skill_manager()) skills->apply_maintenance_buffs(Entity(mob), services_);
    }
    // The first creature in becomes the target even when the caller did not ask for it.
    if (make_target || !target) target = mob;
}

// Only the lists and the target change here. The creature's own fields must be settled beforehand,
// as break_off does.
void CombatManager::disengage(const RecordPtr& mob) {
    auto it = std::find(combatants.begin(), combatants.end(), mob);
    if (it != combatants.end()) combatants.erase(it);
    if (mob && mob == target) {
        target = nullptr;
        // The limit is four times UNREACHABLE_RANGE, so a foe at that range can still become the
        // target when nobody is nearer.
        if (Player* p = attacker ? attacker : services_.player()) target = nearest_foe_to(Entity(p), UNREACHABLE_RANGE * 4);
    }
    if (combatants.empty()) end_combat();
}

// A creature already engaged as a foe is refused, and one already helping is not listed twice.
void CombatManager::add_ally(const RecordPtr& mob) {
    if (!mob || !mob->is_object() || still_engaged(mob)) return;
    if (std::find(allies.begin(), allies.end(), mob) != allies.end()) return;
    (*mob)["in_combat"] = true;
    (*mob)["_ally"] = true;
    allies.push_back(mob);
}

// The named creature need not be in the fight yet, since engage adds it. Choosing the current
// target succeeds silently.
bool CombatManager::set_attack_target(const RecordPtr& mob) {
    if (!in_combat || !mob || !mob->is_object()) return false;
    if (mob == target) return true;
    engage(mob, true);
    say("You turn your attack to " + the_mob(Entity(mob)) + ".");
    return true;
}

// Allies are released here, but foes' records are left as they are, so whoever ends a fight with
// living foes must reset them first, as stand_down_all does. Calling it again when no fight is on
// changes nothing further.
void CombatManager::end_combat() {
    in_combat = false;
    attacker = nullptr;
    combatants.clear();
    target = nullptr;
    for (const RecordPtr& ally : allies) {
        if (!ally || !ally->is_object()) continue;
        (*ally)["in_combat"] = false;
        ally->erase("_ally");
    }
    allies.clear();
    skill_used_this_round = false;
    last_player_position.reset();
    last_player_area_.reset();
}

// ---- The clock ----

void CombatManager::on_tick(int64_t tick_number) {
    if (!in_combat || !services_.resolver()) return;
    // A target that died or left while other foes remain gives way to the nearest of them.
    if (!target || !still_engaged(target) || !is_alive(Entity(target))) {
        RecordPtr next = nearest_foe_to(player_entity(), UNREACHABLE_RANGE * 4);
        // With no living foe left, the end check gets to settle the dead first. If it does not end
        // the fight and the list is empty, the fight is closed here.
        if (!next) {
            if (!check_combat_end() && combatants.empty()) end_combat();
            if (!in_combat) return;
            // The end check may have changed the list, so the search is repeated before giving up
            // for this tick.
            next = nearest_foe_to(player_entity(), UNREACHABLE_RANGE * 4);
            if (!next) return;
        }
        target = next;
    }

    // 1. The player moved since the last look.
    std::optional<std::pair<int64_t, int64_t>> here = player_global();
    if (here && last_player_position && *here != *last_player_position) {
        // Movement is settled before the round, so a player who got away is not struck by the
        // phases that follow.
        handle_player_moved(*last_player_position, *here);
        if (!in_combat) return;
    }
    if (here) last_player_position = here;

    // 2. An open prompt holds the whole round.
    if (services_.is_awaiting_choice()) return;

    // 3. The phases, once a round has passed since the fight opened or last played.
    if (tick_number - last_turn_tick >= 1) {
        // A foe that died between rounds (a hazard, a lingering wound) is settled before anyone swings.
        check_combat_end();
        if (in_combat) {
            // Whoever opened the fight acts first each round, and the second side acts only if the
            // first did not end it. Allies come last in both orders.
            if (first_striker == "mob") {
                mob_phase();
                if (in_combat) player_phase();
            } else {
                player_phase();
                if (in_combat) mob_phase();
            }
            if (in_combat) ally_phase();
        }
        last_round_played_ = tick_number;
    }

    // 4. Bookkeeping, then the end-of-action check.
    last_turn_tick = tick_number;
    skill_used_this_round = false;
    // Cooldowns drop by one for foes and allies alike. An open prompt returns before this point,
    // so they do not run down while the player is choosing. After a fight has ended both lists are
    // empty and nothing is reduced.
    if (SkillManager* skills = services_.skill_manager()) {
        std::vector<RecordPtr> cooling = combatants;
        cooling.insert(cooling.end(), allies.begin(), allies.end());
        for (const RecordPtr& mob : cooling)
            if (mob && mob->is_object()) skills->reduce_entity_cooldowns(Entity(mob), 1);
    }
    if (in_combat) check_combat_end();
}

// Catches the player's movement between ticks, so parting swings and escape need not wait for the
// next round. It plays no round itself.
void CombatManager::update(int64_t) {
    if (!in_combat) return;
    std::optional<std::pair<int64_t, int64_t>> here = player_global();
    if (!here) return;
    if (last_player_position && *here != *last_player_position) {
        // The old tile is copied before the stored one is overwritten. Storing the new tile first
        // means on_tick does not settle the same move again.
        std::pair<int64_t, int64_t> old = *last_player_position;
        last_player_position = here;
        handle_player_moved(old, *here);
        return;
    }
    // Reached when nothing moved or no earlier position was known; in the second case this becomes
    // the starting point for later comparisons.
    last_player_position = here;
}

void CombatManager::handle_player_moved(std::pair<int64_t, int64_t> old_tile, std::pair<int64_t, int64_t> new_tile) {
    Player* p = attacker ? attacker : services_.player();
    if (p) last_player_area_ = p->area_id;
    last_player_position = new_tile;
    // Parting swings come before the escape check, so leaving reach still has its cost. They may
    // end the fight, and then there is nothing left to escape from.
    parting_swings(old_tile, new_tile);
    if (!in_combat) return;
    check_escape();
}

// ---- The three phases ----

void CombatManager::player_phase() {
    if (!attacker || !target) return;
    Entity hero(attacker);
    // Extra attacks apply to both hands: one extra gives two mainhand swings and, with an offhand
    // share, two offhand ones.
    int swings = 1 + extra_attacks(hero);
    if (is_in_range(hero, Entity(target), get_equipped_weapon_range(hero, "mainhand"))) {
        // The loop tests the fight before each swing because the previous one may have felled the
        // last foe.
        for (int i = 0; i < swings && in_combat; ++i) process_auto_attack("mainhand");
    }
    // A mainhand kill may have cleared or changed the target, so it is tested again and the
    // offhand range below is measured to the current one.
    if (!in_combat || !target) return;
    double fraction = offhand_fraction(hero);
    // A fraction of 0 means no offhand attack. Otherwise the fraction is passed on with each
    // swing.
    if (fraction > 0.0 && is_in_range(hero, Entity(target), get_equipped_weapon_range(hero, "offhand"))) {
        for (int i = 0; i < swings && in_combat; ++i) process_auto_attack("offhand", fraction);
        // Dual-wield skills are practised once per round in which the offhand had reach, however
        // many swings were made.
        if (SkillManager* skills = services_.skill_manager())
            for (const SkillPtr& s : skills->get_dual_wield(hero))
                if (s) skills->practice(hero, s->skill_id, services_);
    }
}

void CombatManager::mob_phase() {
    // Turns can remove combatants, so the phase walks a copy and skips those who have died or
    // left. A creature that joins during the phase is not in the copy and waits for the next
    // round.
    const std::vector<RecordPtr> snapshot = combatants;
    for (const RecordPtr& mob : snapshot) {
        if (!in_combat) return;
        if (!still_engaged(mob) || !is_alive(Entity(mob))) continue;
        mob_turn(mob);
    }
}

void CombatManager::mob_turn(const RecordPtr& mob) {
    Entity m(mob);
    // The leash is rolled first, so even a creature that cannot act may lose interest and leave.
    if (roll_leash(mob)) return;
    if (std::optional<std::string> kind = blocking_control(m)) {
        say(ref(m) + " cannot act (" + *kind + ")!");
        return;
    }
    // A fleeing creature gives up its swings and abilities for the round. The message appears only
    // when its movement first changes to FLEE.
    if (should_flee(*mob)) {
        if (get_str(*mob, "movement") != "FLEE") {
            (*mob)["movement"] = "FLEE";
            say(The_mob(m) + " panics and tries to flee!");
        }
        return;
    }
    Entity hero = player_entity();
    // Tested before each swing, so a player who falls is not struck again in the same turn.
    auto player_standing = [&] { return in_combat && get_hp(hero) > 0; };
    int swings = 1 + extra_attacks(m);
    if (is_in_range(m, hero, get_equipped_weapon_range(m, "mainhand"))) {
        for (int i = 0; i < swings && player_standing() && is_alive(m); ++i) process_mob_attack(mob, "mainhand");
    }
    // The mainhand swings may have ended the fight or the creature, so all three conditions are
    // checked anew before the offhand gets its turn.
    if (player_standing() && is_alive(m) && still_engaged(mob)) {
        double fraction = offhand_fraction(m);
        if (fraction > 0.0 && is_in_range(m, hero, get_equipped_weapon_range(m, "offhand")))
            for (int i = 0; i < swings && player_standing() && is_alive(m); ++i)
                process_mob_attack(mob, "offhand", fraction);
    }
    if (in_combat && is_alive(m) && still_engaged(mob)) {
        // The ability follows the weapon swings in the same turn, and the end check after it
        // settles any death it caused.
        mob_ability_turn(mob);
        check_combat_end();
    }
}

void CombatManager::mob_ability_turn(const RecordPtr& mob) {
    Player* player = services_.player();
    if (!combat_ai || !player) return;
    int64_t tick = services_.get_current_tick();
    // An ability decision is a fixed prefix followed by the skill id, and the id is cut out as a
    // view into this string, which outlives the call.
    std::string decision = combat_ai->make_decision(mob, *player, tick);
    // "attack" and "move_closer" need nothing more here: moving is the creature manager's business.
    if (decision.rfind(DECISION_ABILITY_PREFIX, 0) == 0)
        process_mob_ability(mob, std::string_view(decision).substr(DECISION_ABILITY_PREFIX.size()), tick);
}

void CombatManager::process_mob_ability(const RecordPtr& mob, std::string_view skill_id, int64_t tick) {
    SkillManager* skills = services_.skill_manager();
    if (!skills) return;
    Entity caster(mob);
    SkillPtr skill = skills->entity_skill_instance(caster, skill_id);
    if (!skill) return;
    // Skills aimed at the caster or an ally both land on the caster, and they skip the reach test
    // that hostile ones must pass.
    bool on_self = skill->target_type == TARGET_SELF || skill->target_type == TARGET_ALLY;
    Entity target = on_self ? caster : player_entity();
    if (!on_self && !is_in_range(caster, target, skill->range)) return;
    // Usability is asked after reach, and a skill that fails either test costs the creature
    // nothing here.
    if (!skill->is_usable(caster, tick)) return;
    skill->use(caster, target, services_, tick);
}

void CombatManager::ally_phase() {
    if (allies.empty()) return;
    // One GUARD or LEADER among the foes makes all the allies quit for the rest of this fight,
    // before any of them strikes. Their flags are cleared because end_combat will no longer find
    // them in the list.
    for (const RecordPtr& foe : combatants) {
        std::string behavior = foe && foe->is_object() ? get_str(*foe, "behavior") : "";
        if (behavior == "GUARD" || behavior == "LEADER") {
            say("Your would-be helpers want no part of fighting the watch.");
            for (const RecordPtr& ally : allies) {
                if (!ally || !ally->is_object()) continue;
                (*ally)["in_combat"] = false;
                ally->erase("_ally");
            }
            allies.clear();
            return;
        }
    }
    constexpr int64_t ALLY_REACH = 8;  // tiles an ally looks for a foe to strike
    // A strike can end the fight and empty allies, so the loop walks a copy and checks that each
    // ally is still listed before it acts.
    const std::vector<RecordPtr> snapshot = allies;
    for (const RecordPtr& ally : snapshot) {
        if (!in_combat) return;
        if (!ally || !ally->is_object() || !is_alive(Entity(ally))) continue;
        if (std::find(allies.begin(), allies.end(), ally) == allies.end()) continue;
        // Each ally picks its own nearest foe, which need not be the player's target; with none
        // within 8 tiles it waits.
        RecordPtr foe = nearest_foe_to(Entity(ally), ALLY_REACH);
        if (!foe) continue;
        ally_strike(ally, foe);
        check_combat_end();
    }
}

// ---- Behaviour attributes ----

double CombatManager::get_mob_chase_speed(const Json& mob) const {
    // Without assets the speed is 2.0, the same value used when the behavior sets none.
    AssetManager* assets = const_cast<GameServices&>(services_).assets();
    if (!assets || !mob.is_object()) return 2.0;
    return as_double(assets->get_behavior_attr(get_str(mob, "behavior"), "chase_speed", 2.0), 2.0);
}

int64_t CombatManager::get_mob_engagement_distance(const Json& mob) const {
    AssetManager* assets = const_cast<GameServices&>(services_).assets();
    if (!assets || !mob.is_object()) return 5;
    // The value is held between 0 and 1000, so a setting of -3 becomes 0 and 5000 becomes 1000.
    // check_escape uses it as the distance at which a foe still holds the player.
    return std::clamp<int64_t>(as_int(assets->get_behavior_attr(get_str(mob, "behavior"), "engagement_distance", 5), 5),
                               0, 1000);
}

// ---- Geometry over the live world ----

CombatGround CombatManager::combat_ground() const { return const_cast<GameServices&>(services_).combat_ground(); }

int64_t CombatManager::calculate_range(const Entity& a, const Entity& b) const {
    // The namespace prefix is needed here and in the wrappers below: without it the name would
    // resolve to this member instead of the free function.
    return tw::calculate_range(combat_ground(), a, b);
}

bool CombatManager::is_in_range(const Entity& a, const Entity& t, int64_t required_range) const {
    return tw::is_in_range(combat_ground(), a, t, required_range);
}

int64_t CombatManager::get_equipped_weapon_range(const Entity& entity, std::optional<std::string_view> weapon_slot) const {
    return tw::get_equipped_weapon_range(combat_ground(), entity, weapon_slot);
}

std::vector<Entity> CombatManager::gather_aoe_targets(const Entity& user, const Entity& anchor, const Json& skill) const {
    return tw::gather_aoe_targets(combat_ground(), user, anchor, skill);
}

std::optional<SkillMoveResult> CombatManager::apply_skill_movement(const Entity& user, const Entity& foe,
                                                                   std::string_view direction, int64_t distance,
                                                                   bool with_attack) {
    std::optional<SkillMoveResult> moved =
        tw::apply_skill_movement(combat_ground(), user, foe, direction, distance, with_attack);
    // No result means no movement took place, so there is neither a message nor a strike.
    if (!moved) return moved;
    if (!moved->message.empty()) say(moved->message);
    // The strike follows the move, so it is made from the new position, and only while a fight is
    // on.
    if (moved->strike && in_combat) {
        if (is_player(user) && foe.record_ptr()) {
            // The foe joins the fight and becomes the target before it is struck, so the swing
            // lands on an engaged creature.
            engage(foe.record_ptr(), true);
            process_auto_attack("mainhand", 1.0, foe.record_ptr(), 0.0, true);
        } else if (is_mob(user)) {
            process_mob_attack(user.record_ptr(), "mainhand", 1.0, 0.0, true);
        }
    }
    return moved;
}

}  // namespace tw
