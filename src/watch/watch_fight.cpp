// The automated player in and around a fight: the round's skill, drinking, running, recovering, picking fights.
#include "watch/watch_bot.hpp"

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>

#include <nlohmann/json.hpp>

#include "actors/player.hpp"
#include "combat/combat_ai.hpp"
#include "combat/combat_manager.hpp"
#include "commands/attack_command.hpp"
#include "commands/open_command.hpp"
#include "commands/talk_command.hpp"
#include "data/assets.hpp"
#include "data/entity_resources.hpp"
#include "data/utilities.hpp"
#include "items/item_manager.hpp"
#include "items/item_skill_manager.hpp"
#include "quests/journal.hpp"
#include "quests/quest_manager.hpp"
#include "shell/game.hpp"
#include "skills/skill.hpp"
#include "skills/skill_manager.hpp"
#include "skills/skill_targeting.hpp"
#include "trade/shopkeeper_manager.hpp"
#include "ui/dialogs/transition_prompt.hpp"
#include "ui/renderer.hpp"
#include "ui/skill_bar.hpp"
#include "ui/ui.hpp"
#include "world/consider.hpp"
#include "world/los.hpp"
#include "world/movement_manager.hpp"
#include "world/world.hpp"
#include "watch/watch_types.hpp"

namespace tw {

using namespace watch_tuning;

// ---------------------------------------------------------------------------------------------------
// Fighting

bool WatchBot::fight_step() {
    // Once there is a foe, this decision belongs to the fight: every later path returns true, even
    // when no skill was cast or the round's skill is already spent. False means there is neither a
    // target nor a combatant.
    CombatManager& combat = *game_.combat_manager();
    Player& p = game_.player();
    RecordPtr foe = combat.target;
    // Combatants can remain while no target is set; the first of them then stands in, so the bot
    // still drinks, flees and casts.
    if (!foe && !combat.combatants.empty()) foe = combat.combatants.front();
    if (!foe) return false;
    // Fills in a band just for creatures without one. engage_step() writes the band it read before
    // the first blow, and that reading must stay; creatures that joined on their own get theirs
    // here. The gap is foe level minus player level, so a level 7 foe against a level 5 player is
    // considered at +2.
    for (const RecordPtr& m : combat.combatants)
        if (m && !band_of_.count(m.get())) band_of_[m.get()] = std::string(consider(get_level(Entity(m)) - p.level).key);
    Entity me(&p), them(foe);
    set_plan("fight", "Fighting " + the_mob(them) + ".");
    bool winning = clearly_winning(me, them, combat.combat_ai ? combat.combat_ai->estimate() : nullptr);

    // Low: a potion first; losing and lower still: run.
    double hp = hp_fraction();
    // A successful drink uses up the whole decision. A failed one falls through to the flight
    // test, and drink() has by then put the item on the refused list, so the next decision tries
    // another potion.
    if (hp < DRINK_HP && !combat.skill_used_this_round) {
        if (std::optional<std::string> potion = healing_potion(); potion && drink(*potion)) return true;
    }
    bool outnumbered = combat.combatants.size() >= PACK_SIZE;
    // Stepping away from a foe next to it earns parting blows: without a way out it fights on.
    bool way_home = recall_item().has_value();
    // Range 1 is a neighbouring tile. With no recall item and the foe that close, this is false
    // and the flight test below cannot pass, however low the health.
    bool can_leave = way_home || combat.calculate_range(me, them) > 1;
    // With a way home in the pack it leaves sooner: a scroll costs less than a death.
    double flee_at = way_home ? RECALL_FLEE_HP : FLEE_HP;
    // Being clearly the winner holds off the first two reasons to run, ordinary low health and low
    // health against a pack. The third, health under half of FLEE_HP, applies even when winning.
    if (can_leave &&
        ((hp < flee_at && !winning) || (outnumbered && hp < PACK_FLEE_HP && !winning) || hp < FLEE_HP / 2)) {
        flee();
        return true;
    }

    // A fight is stood still in, unless the foe is out of reach.
    MovementManager* feet = game_.movement_manager();
    int64_t reach = combat.get_equipped_weapon_range(me);
    int64_t range = combat.calculate_range(me, them);
    // Walking does not end the decision: the skill choice below still runs, so a ranged skill can
    // be cast while the bot closes in.
    if (range > reach) {
        std::string area = area_of(*foe);
        if (!area.empty()) walk_next_to(area, static_cast<int>(get_int(*foe, "grid_x", 0)), static_cast<int>(get_int(*foe, "grid_y", 0)));
    } else if (feet && feet->is_walking()) {
        // The stored goal must go together with the walk. If it stayed, a later request for the
        // same tile could look like a walk already under way.
        feet->stop_walk();
        walk_goal_.reset();
    }

    // The round's skill, as the cast ladder chooses it; one the bot has never tried gets a turn now and then.
    if (combat.skill_used_this_round) return true;
    // Passives and the pick-lock, recall and identify effects are left out here, so neither the
    // cast ladder nor the random pick below can spend the round on them.
    std::vector<SkillPtr> own;
    for (const SkillPtr& s : game_.skill_manager()->entity_skill_instances(me))
        if (s && s->target_type != TARGET_PASSIVE && s->effect != EFFECT_PICK_LOCK && s->effect != EFFECT_RECALL &&
            s->effect != EFFECT_IDENTIFY)
            own.push_back(s);
    bool pack = combat.combatants.size() > 1;
    // A null pick means the ladder found nothing worth casting; the two fallbacks below then get
    // their chance in turn.
    SkillPtr pick = choose_cast(own, me, them, rng_, false, combat.combat_ai ? combat.combat_ai->estimate() : nullptr,
                                false, pack);
    // The roll is made per decision, not per round, so it repeats while the round's skill is
    // unspent. A skill leaves the untried list when use_skill() records a success; one that failed
    // stays eligible.
    if (!pick && rng_.uniform01() < 0.35) {
        std::vector<SkillPtr> untried;
        for (const SkillPtr& s : own)
            if (!stats_.skills_used.count(s->skill_id) && s->is_usable(me) && s->effect != EFFECT_STEALTH &&
                s->effect != EFFECT_MOVEMENT && s->effect != EFFECT_CURE)
                untried.push_back(s);
        if (!untried.empty()) pick = untried[static_cast<size_t>(rng_.below(untried.size()))];
    }
    // A hurt foe that is far may be closed on with a movement skill.
    if (!pick && range > reach) {
        // Chosen by distance alone: the foe must be beyond weapon reach but within the skill's
        // range, and the first match in list order wins. With reach 1 and a skill range of 5, a
        // foe 4 tiles off qualifies and one 6 tiles off does not.
        for (const SkillPtr& s : own)
            if (s->effect == EFFECT_MOVEMENT && s->movement_direction == "toward" && s->is_usable(me) && range <= s->range) {
                pick = s;
                break;
            }
    }
    if (pick) {
        // Skills for oneself or an ally are passed a null target, which makes use_skill() aim at
        // the player's own tile.
        bool self = pick->target_type == TARGET_SELF || pick->target_type == TARGET_ALLY;
        // A pick that falls short is dropped for this decision; if a walk was started above, it
        // goes on closing the gap and the choice is made afresh next time.
        if (!self && pick->range < range) return true;
        use_skill(pick, self ? nullptr : foe);
    }
    return true;
}

// Runs from a fight: the recall orb when carried, else away from the foes toward home.
void WatchBot::flee() {
    // Counted before any way out is tried, so a flight that finds no tile to walk to is still in
    // the figures.
    ++stats_.flights;
    set_plan("flee", "Losing this one -- getting out.");
    // drink() serves for any usable item, and a change of area is one of its signs of success,
    // which is how a recall shows.
    if (std::optional<std::string> orb = recall_item(); orb && drink(*orb)) return;
    CombatManager* combat = game_.combat_manager();
    Player& p = game_.player();
    // Away from the foe: the tile farthest from it within a few steps.
    int64_t fx = p.x, fy = p.y;
    if (combat && combat->target) {
        fx = get_int(*combat->target, "grid_x", p.x);
        fy = get_int(*combat->target, "grid_y", p.y);
    }
    // Each axis takes the sign that leads away from the foe, and a coin flip when they are level.
    // Player at (12, 10), foe at (10, 10): dx is 1 and dy is random, so the first try is (20, 2)
    // or (20, 18) before clamping. With no target both axes are random.
    int dx = p.x > fx ? 1 : (p.x < fx ? -1 : (rng_.below(2) ? 1 : -1));
    int dy = p.y > fy ? 1 : (p.y < fy ? -1 : (rng_.below(2) ? 1 : -1));
    Area* area = game_.world().current_area();
    if (!area) return;
    // Tries 8, 6, 4, then 2 tiles and takes the first that walk_to() accepts. Clamping keeps the
    // tile on the map: from x = 3 heading left, 8 steps would give -5 and becomes 0.
    for (int reach = 8; reach >= 2; reach -= 2) {
        int tx = static_cast<int>(std::clamp<int64_t>(p.x + dx * reach, 0, area->grid_size - 1));
        int ty = static_cast<int>(std::clamp<int64_t>(p.y + dy * reach, 0, area->grid_size - 1));
        if (walk_to(area->id, tx, ty)) return;
    }
}

// Casts by way of the skill bar and answers any aiming it opens. The result is judged by what
// changed in the game, so callers can move on to another action when nothing happened.
bool WatchBot::use_skill(const SkillPtr& skill, const RecordPtr& target) {
    SkillBar* bar = game_.services().skill_bar();
    if (!bar || !skill) return false;
    int64_t mp_before = game_.player().current_mp;
    if (!bar->use_entry(BarEntry::of_skill(skill))) return false;
    SkillTargeting* aim = game_.skill_targeting();
    if (aim && aim->active) {
        std::optional<std::pair<int, int>> tile;
        if (target) {
            std::string area = area_of(*target);
            // Aiming works in the coordinates of the player's area, so a foe across a border has
            // to be converted first. When that cannot be done, no tile is given and the aim is
            // cancelled below.
            tile = relative_tile(area, static_cast<int>(get_int(*target, "grid_x", 0)), static_cast<int>(get_int(*target, "grid_y", 0)));
        } else {
            tile = std::pair<int, int>{static_cast<int>(game_.player().x), static_cast<int>(game_.player().y)};
        }
        if (tile) aim->handle_tile(tile->first, tile->second);
        // Still active means the tile was refused or there was none; left open, the aiming mode
        // would carry over into the next decision.
        if (aim->active) aim->deactivate();
    }
    // Any one sign is enough: a cooldown running, mana lower than before, or the round's skill
    // marked as used. The bar accepting the entry is not taken as proof.
    bool used = skill->ticks_remaining > 0 || game_.player().current_mp < mp_before ||
                (game_.combat_manager() && game_.combat_manager()->skill_used_this_round);
    if (used) stats_.skills_used.insert(skill->skill_id);
    return used;
}

bool WatchBot::drink(const std::string& item_id) {
    size_t before = game_.player().inventory.size();
    int64_t hp_before = game_.player().current_hp;
    std::string area_before = game_.player().area_id;
    bool ok = game_.perform_action("use_item:" + item_id);
    if (SkillTargeting* aim = game_.skill_targeting(); aim && aim->active) aim->deactivate();
    // The action's own answer is not the last word: a smaller pack, changed health or a new area
    // also counts as success. Otherwise the item is refused, and healing_potion() and
    // recall_item() pass over it from then on.
    ok = ok || game_.player().inventory.size() != before || game_.player().current_hp != hp_before ||
         game_.player().area_id != area_before;
    if (ok) ++stats_.potions_drunk;
    else refused_items_.insert(item_id);
    return ok;
}

// ---------------------------------------------------------------------------------------------------
// Out of a fight

bool WatchBot::recover_step() {
    Player& p = game_.player();
    // Not honest: the refill already did this.
    bool hurt = hp_fraction() < RESTED_HP || (p.max_mp > 0 && mp_fraction() < RESTED_MP);
    if (!hurt) return false;
    // With foes in sight and health at the same threshold engage_step() asks for, recovery gives
    // way to fighting, even if mana is still low.
    if (!visible_foes(SIGHT_TILES).empty() && hp_fraction() >= FIGHT_READY_HP) return false;
    // A cheap heal skill first, then a potion when badly hurt, then rest where it stands.
    Entity me(&p);
    for (const SkillPtr& s : game_.skill_manager()->entity_skill_instances(me)) {
        if (!s || (s->effect != EFFECT_HEAL && s->effect != EFFECT_HOT) || !s->is_usable(me)) continue;
        // Heals are cast below 80% health: at 75 of 100 a usable one is tried, at 85 of 100 the
        // bot goes on to the shrine or to resting. The plan is announced after the cast has
        // worked.
        if (hp_fraction() < 0.8 && use_skill(s, nullptr)) {
            set_plan("recover", "Patching myself up.");
            return true;
        }
    }
    if (hp_fraction() < 0.35) {
        if (std::optional<std::string> potion = healing_potion(); potion && drink(*potion)) {
            set_plan("recover", "Drinking to get back on my feet.");
            return true;
        }
    }
    if (shrine_rest_step()) return true;
    // Resting means standing still, so the current walk is ended and its goal forgotten; the next
    // plan has to ask for its own.
    if (MovementManager* feet = game_.movement_manager(); feet && feet->is_walking()) feet->stop_walk();
    walk_goal_.reset();
    set_plan("rest", "Resting until I am whole again.");
    return true;
}


// ---------------------------------------------------------------------------------------------------
// Picking fights

bool WatchBot::engage_step() {
    Player& p = game_.player();
    if (hp_fraction() < FIGHT_READY_HP) return false;
    RecordPtr target = quarry_;
    // A living quarry is kept without asking band_acceptable() again, so a dip in health or the
    // last potion gone does not make the bot switch targets halfway there.
    if (!target || !is_alive(Entity(target)) || !may_fight(*target)) {
        target = nullptr;
        int64_t best_d = std::numeric_limits<int64_t>::max();
        for (const RecordPtr& mob : visible_foes(SIGHT_TILES)) {
            if (!band_acceptable(*mob) || given_up_mobs_.count(mob.get())) continue;
            std::string area = area_of(*mob);
            int64_t d = distance_to(area, static_cast<int>(get_int(*mob, "grid_x", 0)), static_cast<int>(get_int(*mob, "grid_y", 0)));
            // The strict comparison keeps the first of several equally near foes.
            if (d < best_d) {
                best_d = d;
                target = mob;
            }
        }
    }
    if (!target) return false;
    // The chase clock restarts when the quarry changes, not on each decision; otherwise the limit
    // below could not run out.
    if (target != quarry_) {
        quarry_ = target;
        last_progress_ms_ = game_.now_ms();
    }
    if (game_.now_ms() - last_progress_ms_ > CHASE_MS) {
        // Being on this list keeps the creature out of the scan above and out of quarry_in(), so
        // the bot does not turn straight back to it.
        given_up_mobs_.insert(target.get());
        quarry_ = nullptr;
        return false;
    }
    Entity them(target);
    std::string band(consider(get_level(them) - p.level).key);
    set_plan("engage", "Going after " + a_mob(them) + " (" + band + ").");
    CombatManager& combat = *game_.combat_manager();
    Entity me(&p);
    int64_t range = combat.calculate_range(me, them);
    int64_t reach = combat.get_equipped_weapon_range(me);
    // Before the first blow: a buff that is not up yet, or an opening aimed skill from afar.
    std::vector<SkillPtr> own = game_.skill_manager()->entity_skill_instances(me);
    for (const SkillPtr& s : own) {
        if (!s || !s->is_usable(me)) continue;
        if (s->effect == EFFECT_BUFF && s->target_type == TARGET_SELF && !stats_.skills_used.count(s->skill_id) &&
            range <= 6) {
            if (use_skill(s, nullptr)) return true;
        }
        // Hiding is tried from 3 to 8 tiles away, and not when already hidden.
        if (s->effect == EFFECT_STEALTH && range <= 8 && range > 2 && !p.has_trait(HIDDEN_TRAIT)) {
            if (use_skill(s, nullptr)) return true;
        }
    }
    if (range > reach) {
        // An aimed opener when in its range and in sight.
        for (const SkillPtr& s : own) {
            if (!s || !s->is_usable(me) || s->target_type != TARGET_ENEMY || s->range < range) continue;
            if (s->effect != EFFECT_DAMAGE && s->effect != EFFECT_DOT && s->effect != EFFECT_DEBUFF) continue;
            if (use_skill(s, target)) {
                // Noted now because the skill may start the fight, and fight_step() leaves a band
                // that is already there alone.
                band_of_[target.get()] = band;
                return true;
            }
        }
        std::string area = area_of(*target);
        // When no walk can be made the creature is given up, yet the decision still counts as
        // used; the next one scans for another.
        if (!walk_next_to(area, static_cast<int>(get_int(*target, "grid_x", 0)), static_cast<int>(get_int(*target, "grid_y", 0)))) {
            given_up_mobs_.insert(target.get());
            quarry_ = nullptr;
        }
        return true;
    }
    if (MovementManager* feet = game_.movement_manager(); feet && feet->is_walking()) feet->stop_walk();
    walk_goal_.reset();
    // From hiding, the strike that wants it opens the fight.
    if (p.has_trait(HIDDEN_TRAIT))
        for (const SkillPtr& s : own)
            if (s && s->requires_hidden && s->target_type == TARGET_ENEMY && s->range >= range && s->is_usable(me) &&
                use_skill(s, target)) {
                band_of_[target.get()] = band;
                return true;
            }
    if (attack(target)) band_of_[target.get()] = band;
    else given_up_mobs_.insert(target.get());
    return true;
}

// Strikes through the same command a player uses. Success needs both an accepted blow and combat
// running afterwards; a creature whose tile cannot be expressed in the player's area fails before
// the command is touched.
bool WatchBot::attack(const RecordPtr& mob) {
    AttackCommand* command = game_.attack_command();
    std::string area = area_of(*mob);
    auto tile = relative_tile(area, static_cast<int>(get_int(*mob, "grid_x", 0)), static_cast<int>(get_int(*mob, "grid_y", 0)));
    if (!command || !tile) return false;
    game_.close_all_world_panels();
    command->activate();
    bool ok = command->perform(tile->first, tile->second);
    // A blow that did not go through can leave the command waiting for a tile, so it is switched
    // off here.
    if (command->active) command->deactivate();
    return ok && game_.combat_manager()->in_combat;
}

}  // namespace tw
