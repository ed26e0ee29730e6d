// The swings of a fight: the player's and the creatures' weapon swings, the rolls they share, critical
// misses, ripostes, blocks, parting swings, the allies' strikes, and the player's one skill per round.
#include <algorithm>
#include <cmath>
#include <exception>
#include <iostream>

#include "actors/player.hpp"
#include "combat/combat_manager.hpp"
#include "combat/control_gate.hpp"
#include "combat/resolver.hpp"
#include "data/assets.hpp"
#include "data/health_status.hpp"
#include "data/random_source.hpp"
#include "data/utilities.hpp"
#include "quests/quest_types.hpp"
#include "services/game_services.hpp"
#include "skills/skill.hpp"
#include "skills/skill_manager.hpp"

namespace tw {

namespace {

// What a swing is called when its weapon or natural attack names no verb.
constexpr const char* DEFAULT_VERB = "hits";

// The colour follows the side dealing the blow: green for the player, red for anyone else.
std::string damage_number(int64_t amount, bool by_player) {
    const char* tag = by_player ? "green" : "red";
    return std::string("<") + tag + ">" + std::to_string(amount) + "</" + tag + ">";
}

// Yields an empty string when the health change earns no message, so callers can append the result
// without testing it.
std::string health_suffix(const Entity& defender, int64_t old_hp, int64_t new_hp) {
    std::optional<std::string> change = get_combat_health_change_message(
        get_name(defender, is_player(defender) ? "you" : "creature"), old_hp, new_hp, get_max_hp(defender),
        colored_entity_ref(defender));
    return change ? *change : std::string();
}

std::string verb_of(const BaseDamage& base) { return base.verb.empty() ? DEFAULT_VERB : base.verb; }

// Distance in tiles where a diagonal step costs the same as a straight one: from (3,3) to (4,4) is
// 1, to (5,4) is 2.
int64_t chebyshev(std::pair<int64_t, int64_t> a, std::pair<int64_t, int64_t> b) {
    return std::max(std::llabs(a.first - b.first), std::llabs(a.second - b.second));
}

}  // namespace

// Static and free of fight state, so the same damage and multiplier give the same result on either
// side. An unusable multiplier (zero, negative or not finite) leaves the damage unchanged, which
// also keeps the division below away from zero.
int64_t CombatManager::apply_gear(int64_t damage, double gear, bool player_swing) {
    // A harmless swing stays harmless; the multiplier never lifts 0 to 1.
    if (damage <= 0 || gear == 1.0 || !std::isfinite(gear) || gear <= 0.0) return damage;
    // With damage 10 and a multiplier of 2, a player swing becomes 20 and a creature swing 5, so
    // one number above 1 favours the player twice over.
    double scaled = player_swing ? static_cast<double>(damage) * gear : static_cast<double>(damage) / gear;
    // A hit that did damage keeps at least 1: creature damage 1 divided by 2 is 0.5, which
    // truncates to 0 and is raised back to 1.
    return std::max<int64_t>(1, truncate_to_int(scaled));
}

// Returns the kind rather than a yes or no so that the caller can name it in its message. Silence
// is left out of the list because it concerns skills, not swings.
std::optional<std::string> CombatManager::blocking_control(const Entity& e) const {
    // Stun, hold, sleep and fear stop a weapon swing and a creature's whole turn.
    return active_control(e, {CONTROL_STUN, CONTROL_HOLD, CONTROL_SLEEP, CONTROL_FEAR});
}

// Each passive gets its own draw, so several can succeed in the same call and the result can
// exceed 1. A passive is practised only when its draw succeeds.
int CombatManager::extra_attacks(const Entity& e) {
    SkillManager* skills = services_.skill_manager();
    if (!skills) return 0;
    int extra = 0;
    try {
        for (const SkillPtr& s : skills->get_passive_extra_attacks(e)) {
            if (!s) continue;
            double draw = services_.rng().uniform01();
            // The strict comparison means a chance of 0 cannot succeed: with chance 0.25, a draw
            // of 0.10 adds an attack and a draw of 0.25 does not.
            if (draw < skills->passive_proc(e, *s)) {
                ++extra;
                skills->practice(e, s->skill_id, services_);
            }
        }
    } catch (const std::exception& ex) {
        std::cerr << "Error: extra attacks could not be read: " << ex.what() << std::endl;
        // A failure partway through discards the extras counted so far, and the fight goes on with
        // none.
        return 0;
    }
    return extra;
}

// The share of damage an off-hand swing deals, where 0.0 means no such swing. The slot must hold
// an item of type weapon that is not two-handed; a shield or an empty slot gives 0.0 before the
// skills are asked.
double CombatManager::offhand_fraction(const Entity& e) {
    SkillManager* skills = services_.skill_manager();
    AssetManager* assets = services_.assets();
    if (!skills || !assets) return 0.0;
    const Json* entry = worn_entry(e, "offhand");
    if (!entry || !is_truthy(*entry)) return 0.0;
    RecordPtr item = equipped_item_data(*assets, *entry);
    if (!item || to_upper(get_str(*item, "item_type")) != "WEAPON") return 0.0;
    if (const Json* traits = find_key(*item, "traits"); traits && traits->is_array())
        for (const Json& t : *traits)
            if (t.is_string() && to_lower(t.get<std::string>()) == "two_handed") return 0.0;
    try {
        // A negative fraction is cut to 0, so it cannot turn an off-hand swing into negative
        // damage.
        return std::max(0.0, skills->get_dual_wield_damage_pct(e));
    } catch (const std::exception& ex) {
        std::cerr << "Error: the dual-wield fraction could not be read: " << ex.what() << std::endl;
        return 0.0;
    }
}

// ---- The shared rolls ----

CombatManager::SwingOutcome CombatManager::pre_damage_rolls(const Entity& atk, const Entity& dfn, double hit_bonus,
                                                            const std::string& dodge_message) {
    // The rolls run in a fixed order: hit, dodge, then critical. A swing that misses is never
    // dodged and so never provokes a riposte, and only a swing that passes both earns a critical
    // roll. On an ended outcome the message has already been said, so callers just stop. The hit
    // bonus affects the first roll alone.
    CombatResolver& r = resolver();
    AttackResult hit = r.roll_attack(atk, dfn, hit_bonus);
    if (hit == AttackResult::CRITICAL_MISS) {
        critical_miss_penalty(atk);
        return SwingOutcome::ended;
    }
    if (hit == AttackResult::MISS) {
        say(ref(atk) + "'s attack misses " + ref(dfn) + "!");
        return SwingOutcome::ended;
    }
    if (r.roll_dodge(atk, dfn) == DodgeResult::DODGED) {
        say(dodge_message);
        // Only a dodge opens the way for a riposte, with the roles swapped: the one who dodged
        // becomes the striker.
        try_riposte(dfn, atk);
        return SwingOutcome::ended;
    }
    switch (r.roll_critical(atk, dfn)) {
        case CritResult::NORMAL_HIT: return SwingOutcome::normal;
        case CritResult::OVERPOWERING_HIT: return SwingOutcome::overpower;
        // Any critical result other than the overpowering one is treated as a plain critical.
        default: return SwingOutcome::critical;
    }
}

// One percentile roll picks exactly one of three penalties. With the defaults 40 and 30, a roll of
// 35 adds cooldowns, 55 costs the next attack, and 85 leaves the attacker off balance. The last
// band takes whatever the first two leave, so raising either chance shrinks it.
void CombatManager::critical_miss_penalty(const Entity& atk) {
    double cooldown_chance = cfg("critical_miss_penalties", "cooldown_chance", 40);
    double skip_chance = cfg("critical_miss_penalties", "skip_attack_chance", 30);
    int64_t low = truncate_to_int(cfg("critical_miss_penalties", "cooldown_ticks_min", 1));
    int64_t high = truncate_to_int(cfg("critical_miss_penalties", "cooldown_ticks_max", 2));
    int roll = services_.rng().roll_pct();
    std::string text;
    if (roll <= cooldown_chance) {
        // Sorting the two bounds keeps the range valid even when the configured minimum is larger
        // than the maximum.
        int64_t rounds = services_.rng().randint(std::min(low, high), std::max(low, high));
        if (SkillManager* skills = services_.skill_manager()) skills->add_cooldown_to_all_skills(atk, rounds);
        text = "fumbles and staggers! (+" + std::to_string(rounds) + " tick cooldown on abilities)";
    } else if (roll <= cooldown_chance + skip_chance) {
        // The flag lives on the player object or, for a creature, as a field of its record;
        // process_mob_attack looks for that same field name at its next swing.
        if (Player* p = atk.player()) p->skip_next_attack = true;
        else if (Json* rec = atk.record()) (*rec)["skip_next_attack"] = true;
        text = "swings wildly and loses balance! (loses next attack)";
    } else {
        if (Player* p = atk.player()) p->off_balance = true;
        else if (Json* rec = atk.record()) (*rec)["off_balance"] = true;
        text = "stumbles badly! (enemy has advantage next attack)";
    }
    say(ref(atk) + " " + text);
}

// A counter-blow outside the normal swing path. It calls the resolver directly instead of going
// through pre_damage_rolls, so a riposte cannot be dodged or answered by another riposte, and a
// fumbled one brings no penalty. It uses the main hand and skips the block roll and the gear
// multiplier.
void CombatManager::try_riposte(const Entity& dfn, const Entity& atk) {
    CombatResolver& r = resolver();
    if (!r.roll_riposte(dfn)) return;
    if (r.roll_attack(dfn, atk) != AttackResult::HIT) return;
    BaseDamage base = r.calculate_base_damage(dfn, std::nullopt, "mainhand");
    double damage = base.raw;
    CritResult crit = r.roll_critical(dfn, atk);
    if (crit != CritResult::NORMAL_HIT) damage = r.apply_critical_damage(damage, dfn);
    // Pierce is handed to mitigation only on an overpowering hit; a normal or plain critical
    // riposte passes 0 and meets the full armour.
    double pierce = crit == CritResult::OVERPOWERING_HIT ? cfg("critical_hits", "overpower_armor_pierce", 1.0) : 0.0;
    int64_t final_damage = damage > 0.0 ? r.apply_mitigation(damage, atk, base.damage_type, pierce) : 0;
    // Absorption comes after mitigation, and only what is left reaches hit points. The message
    // below still quotes the damage before absorption.
    int64_t left = services_.absorb_damage(atk, final_damage);
    int64_t hp = get_hp(atk);
    // Both clamps matter: a negative remainder cannot heal, and hit points stop at 0. With 4 left
    // and a remainder of 9, the result is 0, not -5.
    set_hp(atk, std::max<int64_t>(0, hp - std::max<int64_t>(0, left)));
    if (left > 0) services_.break_control(atk);
    if (Player* p = atk.player())
        p->_last_hit = Json{{"by", the_mob(dfn)}, {"type", base.damage_type}, {"kind", "melee"}, {"label", nullptr}};
    say(ref(dfn) + " ripostes " + ref(atk) + " for " + damage_number(final_damage, is_player(dfn)) + " damage!");
}

// ---- The player's swing ----

bool CombatManager::process_auto_attack(std::string_view weapon_slot, double damage_mult, const RecordPtr& target_in,
                                        double hit_bonus, bool ignore_range, bool) {
    if (!in_combat || !attacker || !services_.resolver()) return false;
    // An explicit target wins, which lets a caller strike a foe other than the primary one;
    // without it the primary target is used.
    RecordPtr defender_rec = target_in ? target_in : target;
    if (!defender_rec || !defender_rec->is_object()) return false;
    Entity atk(attacker), dfn(defender_rec);
    // Control is tested before the lost-attack flag, so a round spent stunned does not also use up
    // that penalty.
    if (std::optional<std::string> kind = blocking_control(atk)) {
        say(ref(atk) + " cannot attack (" + *kind + ")!");
        return false;
    }
    // This comes before the reach test, so the penalty is spent even if the target would have been
    // too far away.
    if (attacker->consume_skip_attack()) {
        say(ref(atk) + " is still recovering and cannot attack!");
        return false;
    }
    if (!ignore_range) {
        int64_t reach = get_equipped_weapon_range(atk, weapon_slot);
        int64_t range = calculate_range(atk, dfn);
        if (range > reach) {
            say(ref(atk) + " cannot reach the target (range " + std::to_string(range) + ", need " +
                std::to_string(reach) + ").");
            return false;
        }
    }
    // From here the swing is committed. A false return from this function therefore covers
    // refusals, misses and dodges alike, while true means that the blow landed.
    SwingOutcome outcome = pre_damage_rolls(atk, dfn, hit_bonus, ref(dfn) + " dodges " + ref(atk) + "'s attack!");
    if (outcome == SwingOutcome::ended) return false;
    bool critical = outcome != SwingOutcome::normal;

    CombatResolver& r = resolver();
    BaseDamage base = r.calculate_base_damage(atk, std::nullopt, weapon_slot);
    // The multiplier is applied before the critical, so a reduced swing, such as one at 0.5, has
    // its critical worked out from the reduced damage.
    double damage = base.raw * damage_mult;
    if (critical) damage = r.apply_critical_damage(damage, atk);
    // Kept only for the message, which reports how much of the blow was taken off before it
    // landed.
    int64_t raw = std::max<int64_t>(0, truncate_to_int(damage));
    // Mitigation of nothing is nothing: a harmless swing is never raised to 1.
    int64_t final_damage = damage > 0.0 ? r.apply_mitigation(damage, dfn, base.damage_type) : 0;
    // Gear is applied after mitigation and before the block, so a block reduces the already
    // multiplied figure.
    final_damage = apply_gear(final_damage, gear_mult_, true);
    bool physical = is_physical_type(base.damage_type);
    if (physical && final_damage > 0 && r.roll_block(dfn)) {
        // With a block reduction of 0.5, damage 20 becomes 10, while damage 1 becomes 0.5,
        // truncates to 0 and is held at 1. A block softens a blow but never cancels it.
        final_damage = std::max<int64_t>(1, truncate_to_int(static_cast<double>(final_damage) * (1.0 - r.block_reduction())));
        say(ref(dfn) + " blocks part of the blow!");
    }
    int64_t old_hp = get_hp(dfn);
    int64_t left = std::max<int64_t>(0, services_.absorb_damage(dfn, final_damage));
    int64_t new_hp = std::max<int64_t>(0, old_hp - left);
    set_hp(dfn, new_hp);
    // The hit points really lost, without overkill: a foe at 5 struck for 12 loses 5, and life
    // steal is paid on 5. A fully absorbed blow removes nothing and so neither heals the striker
    // nor breaks control.
    int64_t removed = old_hp - new_hp;
    if (removed > 0) {
        if (SkillManager* skills = services_.skill_manager()) skills->apply_lifesteal(atk, removed);
        services_.break_control(dfn);
    }
    // Recorded for every blow that lands, even one whose damage was absorbed or reduced to 0.
    services_.record_strike(dfn, base.damage_type);

    std::string line = critical ? "CRITICAL! " : "";
    line += ref(atk) + " " + verb_of(base) + " " + ref(dfn) + " ";
    line += mitigation_lead(raw, raw - final_damage, physical);
    line += damage_number(final_damage, true) + " damage" + health_suffix(dfn, old_hp, new_hp) + "!";
    say(line);
    // Runs after the line is said, so the blow is reported before any defeat it causes. The fight
    // may be over once this returns, so callers looping over swings must look at the combat state
    // again.
    check_combat_end();
    return true;
}

// ---- A creature's swing ----

bool CombatManager::process_mob_attack(const RecordPtr& mob, std::string_view weapon_slot, double damage_mult,
                                       double hit_bonus, bool ignore_range) {
    if (!mob || !mob->is_object() || !services_.resolver()) return false;
    // Outside a fight no attacker is set, so the services' player is used and a creature can still
    // swing.
    Player* player = attacker ? attacker : services_.player();
    if (!player) return false;
    Entity m(mob), hero(player);
    // Reading the flag also removes it from the record, so the penalty costs one swing and not
    // every later one.
    if (is_truthy(pop_field(m, "skip_next_attack", false))) {
        say(ref(m) + " is still recovering and cannot attack!");
        return false;
    }
    if (!ignore_range) {
        int64_t reach = get_equipped_weapon_range(m, weapon_slot);
        int64_t range = calculate_range(m, hero);
        if (range > reach) {
            say(ref(m) + " cannot reach the target (range " + std::to_string(range) + ", need " + std::to_string(reach) +
                ").");
            return false;
        }
    }
    SwingOutcome outcome = pre_damage_rolls(m, hero, hit_bonus, ref(hero) + " nimbly dodges " + ref(m) + "'s strike!");
    if (outcome == SwingOutcome::ended) return false;

    CombatResolver& r = resolver();
    BaseDamage base = r.calculate_base_damage(m, std::nullopt, weapon_slot);
    int64_t level = get_level(m);
    // Grows with the creature's own level, whoever it fights: at 0.02 per level, a level 12
    // creature gets 1.24. The default of 0.0 leaves the factor at 1.
    double ramp = 1.0 + static_cast<double>(level) * cfg("damage", "mob_damage_per_level", 0.0);
    int64_t gap_cap = std::max<int64_t>(0, truncate_to_int(cfg("damage", "mob_damage_gap_cap", 999)));
    // Only levels above the player's count, up to the cap. A creature of lower level has a gap of
    // 0 and is not weakened by it.
    int64_t gap = std::min(std::max<int64_t>(0, level - player->level), gap_cap);
    // For a level 12 creature against a level 8 player, with 0.05 per gap and a level scale of
    // 0.01, the factor is 1 + 4 * (0.05 + 0.12) = 1.68.
    double gap_factor = 1.0 + static_cast<double>(gap) * (cfg("damage", "mob_damage_per_gap", 0.0) +
                                                         static_cast<double>(level) *
                                                             cfg("damage", "mob_damage_per_gap_level_scale", 0.0));
    double damage = base.raw * damage_mult * cfg("damage", "mob_damage_mult", 1.0) * ramp * gap_factor;
    if (outcome != SwingOutcome::normal) damage = r.apply_critical_damage(damage, m);
    int64_t raw = std::max<int64_t>(0, truncate_to_int(damage));
    double pierce = outcome == SwingOutcome::overpower ? cfg("critical_hits", "overpower_armor_pierce", 1.0) : 0.0;
    int64_t final_damage = damage > 0.0 ? r.apply_mitigation(damage, hero, base.damage_type, pierce) : 0;
    // The same multiplier as for the player's swings, but passed as a creature's, so it divides.
    final_damage = apply_gear(final_damage, gear_mult_, false);
    bool physical = is_physical_type(base.damage_type);
    if (physical && final_damage > 0 && r.roll_block(hero)) {
        final_damage = std::max<int64_t>(1, truncate_to_int(static_cast<double>(final_damage) * (1.0 - r.block_reduction())));
        say(ref(hero) + " blocks part of the blow!");
    }
    int64_t old_hp = player->current_hp;
    int64_t left = std::max<int64_t>(0, services_.absorb_damage(hero, final_damage));
    // The player may drop below 0 here; the defeat handling restores the pool.
    player->current_hp = saturating_add(old_hp, -left);
    if (final_damage > 0) services_.break_control(hero);

    std::string line;
    if (outcome == SwingOutcome::overpower) {
        line = ref(m) + " overpowers " + ref(hero) + " for " + damage_number(final_damage, false) + " damage";
    } else {
        line = outcome == SwingOutcome::critical ? "CRITICAL! " : "";
        line += ref(m) + " " + verb_of(base) + " " + ref(hero) + " " + mitigation_lead(raw, raw - final_damage, physical) +
                damage_number(final_damage, false) + " damage";
    }
    // The pool may be below 0 at this point, so the health message is given 0 instead of a
    // negative number.
    line += health_suffix(hero, old_hp, std::max<int64_t>(0, player->current_hp)) + "!";
    say(line);
    // Stored before the end check, so the source of the blow is already on the player if this
    // swing ends the fight.
    player->_last_hit = Json{{"by", the_mob(m)},
                             {"type", base.damage_type},
                             {"kind", outcome == SwingOutcome::overpower ? "overpower" : "melee"},
                             {"label", nullptr}};
    check_combat_end();
    return true;
}

// Aims at the creature that is leaving, whether or not it is the primary target. Range is ignored
// because it may already be out of reach. Control and a lost attack can still stop the swing,
// since it goes through the ordinary path.
bool CombatManager::process_player_opportunity_attack(const RecordPtr& mob) {
    if (!in_combat || !mob || !mob->is_object() || !is_alive(Entity(mob))) return false;
    say("You take a swing at " + the_mob(Entity(mob)) + " as it backs away!");
    return process_auto_attack("mainhand", 1.0, mob, cfg("flee", "opportunity_hit_bonus", 20), true, true);
}

// ---- Parting swings ----

void CombatManager::parting_swings(std::pair<int64_t, int64_t> old_tile, std::pair<int64_t, int64_t> new_tile) {
    double bonus = cfg("flee", "opportunity_hit_bonus", 20);
    // A copy, because a swing can end the fight or change the list of combatants while this loop
    // is running.
    const std::vector<RecordPtr> snapshot = combatants;
    for (const RecordPtr& mob : snapshot) {
        if (!in_combat) return;
        if (!still_engaged(mob) || !is_alive(Entity(mob))) continue;
        std::optional<std::pair<int64_t, int64_t>> at = mob_global(*mob);
        // Only a foe that was adjacent and no longer is gets a swing. For a foe at (5,5), a step
        // from (5,6) to (5,7) goes from distance 1 to 2 and provokes it; a step to (6,6) stays at
        // 1 and does not.
        if (!at || chebyshev(*at, old_tile) > 1 || chebyshev(*at, new_tile) <= 1) continue;
        say(The_mob(Entity(mob)) + " takes a swing as you try to move away!");
        // Range is ignored because the player has already left the tile next to the foe.
        process_mob_attack(mob, "mainhand", 1.0, bonus, true);
    }
}

// ---- Allies ----

void CombatManager::ally_strike(const RecordPtr& ally, const RecordPtr& foe) {
    Entity a(ally), f(foe);
    SwingOutcome outcome = pre_damage_rolls(a, f, 0.0, ref(f) + " dodges " + ref(a) + "'s strike!");
    if (outcome == SwingOutcome::ended) return;
    CombatResolver& r = resolver();
    BaseDamage base = r.calculate_base_damage(a);
    double damage = base.raw;
    bool critical = outcome != SwingOutcome::normal;
    if (critical) damage = r.apply_critical_damage(damage, a);
    int64_t final_damage = damage > 0.0 ? r.apply_mitigation(damage, f, base.damage_type) : 0;
    set_hp(f, saturating_add(get_hp(f), -final_damage));
    if (final_damage > 0) services_.break_control(f);
    say(std::string(critical ? "CRITICAL! " : "") + ref(a) + " " + verb_of(base) + " " + ref(f) + " for " +
        std::to_string(final_damage) + " damage, aiding you!");
}

// ---- The player's skill ----

bool CombatManager::player_use_skill_immediate(Skill& skill, const Entity& skill_target) {
    if (!attacker) return false;
    Entity hero(attacker);
    // A skill aimed at oneself has no distance to measure. For others the limit is inclusive: with
    // range 3, a target at 3 is allowed and one at 4 is refused.
    if (skill.target_type != "self") {
        int64_t range = calculate_range(hero, skill_target);
        if (range > skill.range) {
            say(ref(hero) + " cannot use " + skill.name + " - target out of range (range " + std::to_string(range) +
                ", need " + std::to_string(skill.range) + ").");
            return false;
        }
    }
    // Asks the shared gate instead of blocking_control, because fear stops swings but lets skills
    // through, while silence does the reverse for skills that cost mana.
    if (std::optional<std::string> kind = blocks_ability(hero, skill)) {
        say(ref(hero) + " cannot use " + skill.name + " (" + *kind + ")!");
        return false;
    }
    int64_t tick = services_.get_current_tick();
    if (!skill.is_usable(hero, tick)) return false;
    // Tested before the skill is used, so a second attempt in the same round is turned away
    // without running its effects.
    if (skill_used_this_round) return false;
    bool used = skill.use(hero, skill.target_type == "self" ? hero : skill_target, services_, tick);
    // Only a use that succeeded takes the round's slot; after a failed one the player may try
    // another skill.
    if (used) skill_used_this_round = true;
    check_combat_end();
    return used;
}

}  // namespace tw
