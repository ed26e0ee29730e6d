/*
 * Carries out what a used skill does. effect_handler turns an effect name into a function, and
 * that function works on an EffectCall holding the user, target, skill, magnitude and game
 * services. Hostile effects ask roll_outcome for a landing result whose multiplier scales them,
 * and a failure goes through apply_backlash, which can hurt or unbalance the user. Instant effects
 * change hit points at once, while lasting ones are written as tick-stamped records into the
 * target's buff, debuff or active-effect lists. Recall draws its own weighted outcome and must
 * settle where the player lands before it ends the fight.
 */
#include "skills/skill_effects.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>

#include <nlohmann/json.hpp>

#include "actors/player.hpp"
#include "combat/control_gate.hpp"
#include "data/assets.hpp"
#include "data/health_status.hpp"
#include "data/random_source.hpp"
#include "data/utilities.hpp"
#include "items/item_records.hpp"
#include "services/game_services.hpp"
#include "skills/skill.hpp"
#include "skills/skill_manager.hpp"
#include "skills/skill_types.hpp"
#include "skills/timed_effects_manager.hpp"
#include "world/movement_manager.hpp"
#include "world/world.hpp"

namespace tw {

namespace {

// Outcome names of the landing tables, and how a failure of each reads in a damage line.
constexpr std::string_view OUTCOME_EXCEPTIONAL = "exceptional";
// Compared with the name the landing roll returns, and used only to word the damage line; the
// strength of the blow comes from the outcome's multiplier.
constexpr std::string_view OUTCOME_GLANCING = "glancing";

// The debuff saving throw: this chance, plus the target's Fitness and Sense over the divisor.
constexpr double DEBUFF_SAVE_BASE = 0.2;
constexpr double DEBUFF_SAVE_DIVISOR = 200.0;
// The Presence contest of a control: the base chance to resist, per point of Presence above the
// caster's, and the ceiling.
constexpr double CONTROL_RESIST_BASE = 0.1;
// With the base of 0.1, a target 10 points of Presence above its caster resists with 0.1 + 10 *
// 0.02 = 0.3.
constexpr double CONTROL_RESIST_PER_POINT = 0.02;
// Reached once the target is 32.5 points ahead, since 0.1 + 32.5 * 0.02 = 0.75; past that, a
// control still gets through the contest one time in four.
constexpr double CONTROL_RESIST_MAX = 0.75;
// The landing floor of a control (percent) when the configuration names none.
constexpr double DEFAULT_CONTROL_MIN_LAND = 15.0;
// Damage reduction from a buff never passes this (percent).
constexpr double MAX_DAMAGE_REDUCTION_BUFF = 60.0;

// The phrase is followed by the backlash clause and "against" the target, so it has to read on as
// the middle of a sentence. An outcome name not listed here falls back to "fails".
std::string damage_failure_phrase(std::string_view outcome) {
    if (outcome == "fizzle") return "fizzles harmlessly";
    if (outcome == "falter") return "falters";
    if (outcome == "miscast") return "misfires";
    if (outcome == "fumble") return "goes wide, leaving them off-balance";
    return "fails";
}

const std::map<std::string, EffectHandler, std::less<>>& handler_table() {
    // Built once, on the first call, and shared afterwards. The transparent comparator std::less<>
    // lets effect_handler search with a string_view without building a temporary string.
    static const std::map<std::string, EffectHandler, std::less<>> table = {
        {std::string(EFFECT_DAMAGE), apply_damage},     {std::string(EFFECT_HEAL), apply_healing},
        {std::string(EFFECT_BUFF), apply_buff},         {std::string(EFFECT_DEBUFF), apply_debuff},
        {std::string(EFFECT_DOT), apply_dot},           {std::string(EFFECT_HOT), apply_hot},
        {std::string(EFFECT_CURE), apply_cure},         {std::string(EFFECT_DISPEL), apply_dispel},
        {std::string(EFFECT_CONTROL), apply_control},   {std::string(EFFECT_MOVEMENT), apply_movement},
        {std::string(EFFECT_RECALL), apply_recall},     {std::string(EFFECT_IDENTIFY), apply_identify},
        {std::string(EFFECT_STEALTH), apply_stealth},   {std::string(EFFECT_BATCH_BUFF), apply_batch_buff},
    };
    return table;
}

std::string health_suffix(const Entity& target, int64_t old_hp, int64_t new_hp) {
    // An absent message becomes an empty string, so the damage line can append the result without
    // testing it.
    std::optional<std::string> change = get_combat_health_change_message(get_name(target), old_hp, new_hp,
                                                                         get_max_hp(target), colored_entity_ref(target));
    return change.value_or("");
}

// The record-writing kinds stamp their records through the timed effects' one writer.
int64_t now_tick(GameServices& game) { return game.get_current_tick(); }

// The length follows the caster's level, not the target's, and is taken before any shortening for
// a glancing landing.
int64_t duration_for(const EffectCall& call) { return call.skill.effect_duration(call.skill.caster_level(call.user)); }

// A combatant's stat as saves and contests read it: effective, times its percentage modifier.
double contest_stat(GameServices& game, const Entity& entity, std::string_view stat) {
    AssetManager* assets = game.assets();
    int64_t starting = assets ? assets->stat_starting(stat) : DEFAULT_STAT_STARTING;
    // A null entity counts as having the starting value, so a contest can still be worked out when
    // one side is absent.
    if (entity.is_null()) return static_cast<double>(starting);
    // The resolver is preferred because it applies the percentage modifier. Without it the
    // effective stat stands in, and without assets the plain starting value.
    if (CombatResolver* resolver = game.resolver()) return resolver->combat_stat(entity, stat, starting);
    return assets ? static_cast<double>(assets->effective_stat(entity, stat, starting)) : static_cast<double>(starting);
}

// How a failed landing reads when an effect never takes hold.
std::string hold_failure_phrase(std::string_view outcome) {
    if (outcome == "fizzle") return "fizzles";
    if (outcome == "falter") return "falters";
    if (outcome == "miscast") return "misfires";
    if (outcome == "fumble") return "goes wide";
    return "fails";
}

std::string one_decimal(double value) {
    char buf[32];
    // snprintf never writes past the buffer and always ends it with a null, so an extremely large
    // value would be cut short rather than overrun it.
    std::snprintf(buf, sizeof buf, "%.1f", value);
    return buf;
}

std::string control_verb(std::string_view kind) {
    if (kind == CONTROL_STUN) return "stunned";
    if (kind == CONTROL_HOLD) return "held fast";
    if (kind == CONTROL_SLEEP) return "put to sleep";
    if (kind == CONTROL_SILENCE) return "silenced";
    if (kind == CONTROL_FEAR) return "struck with fear";
    return "incapacitated";
}

// Without a resolver nothing counts as failed, which agrees with roll_outcome returning a full
// success in that case.
bool failed(const AbilityOutcome& outcome, GameServices& game) { return game.resolver() && outcome.mult <= 0; }

// The item delivering the skill now, or null.
RecordPtr delivery_item(GameServices& game) {
    SkillManager* manager = game.skill_manager();
    return manager ? manager->_delivery_item : nullptr;
}

// ---- Recall ----

constexpr std::string_view SHRINE_NAME = "Shrine of Orveth";
// Seared hit points on a recall gone wrong, as fractions of the maximum.
constexpr double BACKFIRE_SEAR_LOW = 0.05;
constexpr double BACKFIRE_SEAR_HIGH = 0.15;
constexpr double HARMED_SEAR_LOW = 0.08;
constexpr double HARMED_SEAR_HIGH = 0.2;

// Puts the player on the open tile nearest (x, y) of the area; false (and nothing moved) when the area
// cannot be loaded.
bool travel(GameServices& game, const std::string& area_id, int64_t x, int64_t y) {
    World* world = game.world();
    Player* player = game.player();
    // The area is loaded before the tile search, and before anything moves, so a false return here
    // leaves the player where it stood.
    if (!world || !player || !world->preload_area(area_id)) return false;
    // The player's traits go into the search, so what counts as open can depend on them. If no
    // tile is found, the requested coordinates are used as they are.
    auto spot = world->find_open_tile_near(area_id, static_cast<int>(x), static_cast<int>(y), player->get_all_traits());
    int tx = spot ? spot->first : static_cast<int>(x);
    int ty = spot ? spot->second : static_cast<int>(y);
    // The movement manager does the whole placement when there is one, and its result is passed
    // on. The two calls below are the fallback: load the area, then put the player in it.
    if (MovementManager* movement = game.movement_manager()) return movement->place_player(area_id, tx, ty);
    world->load_area(area_id);
    player->teleport(area_id, tx, ty);
    return true;
}

// Hurts the player by a uniform fraction of its maximum in [low, high); never below 1 hit point left.
int64_t sear(GameServices& game, Player& player, double low, double high) {
    // With 200 maximum hit points and a range of 0.05 to 0.15, the product runs from 10 up to just
    // under 30, so the truncated damage is 10 to 29.
    double fraction = low + game.rng().uniform01() * (high - low);
    int64_t dmg = std::max<int64_t>(1, truncate_to_int(static_cast<double>(player.max_hp) * fraction));
    player.current_hp = std::max<int64_t>(1, player.current_hp - dmg);
    // This is the size of the sear, not the hit points lost: a player on 5 hit points seared for
    // 20 is left with 1, and 20 is returned.
    return dmg;
}

// A random open tile in a random main-grid area (areas in shuffled order, a bounded number of tries in
// each). Portal-only side places and the item store are never chosen: a haywire recall must not strand
// the player where only a portal leads out.
std::optional<std::pair<std::string, std::pair<int, int>>> haywire_landing(GameServices& game) {
    World* world = game.world();
    if (!world) return std::nullopt;
    std::vector<std::string> candidates;
    for (const auto& [id, area] : world->areas())
        if (area && world->is_game_world_area(id) && !world->is_limbo_area(id)) candidates.push_back(id);
    // Shuffling first means the first open tile found can be returned straight away while the
    // choice of area stays random.
    game.rng().shuffle(candidates);
    MovementManager* movement = game.movement_manager();
    AssetManager* assets = game.assets();
    // Needs game.player() to be set; apply_recall calls this only when the user of the skill is a
    // player.
    std::vector<std::string> traits = game.player()->get_all_traits();
    for (const std::string& id : candidates) {
        Area* area = world->get_live_area(id);
        // An area without a grid is passed over, because the coordinate draw below would have an
        // empty range.
        if (!area || area->grid_size <= 0) continue;
        for (int i = 0; i < RECALL_DISPLACE_TRIES; ++i) {
            int x = static_cast<int>(game.rng().randint(0, area->grid_size - 1));
            int y = static_cast<int>(game.rng().randint(0, area->grid_size - 1));
            bool open = false;
            // The movement manager's own test is used when there is one; otherwise passable
            // terrain is enough. With neither a movement manager nor assets no tile counts as
            // open, and the search ends empty-handed.
            if (movement) {
                open = movement->is_open_tile(*area, x, y, std::string());
            } else if (const std::string* terrain = area->terrain_at(x, y); terrain && assets) {
                open = assets->is_terrain_passable(*terrain, traits);
            }
            if (open) return std::make_pair(id, std::make_pair(x, y));
        }
    }
    // Every area has used up its tries. The caller treats this as an ordinary successful recall.
    return std::nullopt;
}

// A staff that backfires is gone from the pack (or the hand), through the item manager's one release
// path so that an authored staff can still come home.
void destroy_staff(GameServices& game, Player& player, const RecordPtr& staff) {
    std::string id = get_item_id(staff);
    // With no item manager there is no pool to release to, so the staff is just removed from the
    // player by its id.
    if (!game.item_manager()) {
        player.remove_item(id);
        return;
    }
    // The slot is only noted during the walk and emptied afterwards, because unequipping could
    // change the equipment map while it is being iterated. The check for an empty id keeps a staff
    // without an id from matching some worn item that also lacks one.
    std::optional<std::string> held_in;
    for (const auto& [slot, worn] : player.equipment)
        if (worn && !id.empty() && get_item_id(worn) == id) held_in = slot;
    // A held staff is unequipped before the pack is searched, so that the lookup below can find it
    // there.
    if (held_in) game.unequip_item(*held_in);
    // A staff without an id cannot be looked up, so the record itself is released.
    RecordPtr carried = id.empty() ? staff : player.get_inventory_item(id);
    if (carried) game.release_to_pool(carried, nullptr);
}

std::string draw_recall_outcome(GameServices& game) {
    // The weights need not add up to 100, because the roll is made over their actual sum.
    int64_t total = 0;
    for (const RecallWeight& w : RECALL_WEIGHTS) total += w.weight;
    int64_t roll = game.rng().randint(1, total);
    // Walks the table, taking each weight off the roll until the rest fits. With weights 5, 3 and
    // 2 a roll of 7 is past the first, becomes 2, and lands in the second.
    for (const RecallWeight& w : RECALL_WEIGHTS) {
        if (roll <= w.weight) return std::string(w.outcome);
        roll -= w.weight;
    }
    // A fallback so that the function returns something; a roll between 1 and the total is used up
    // inside the loop.
    return std::string(RECALL_WEIGHTS.front().outcome);
}

}  // namespace

// Returns null for an unknown effect name, so the caller must test the result before calling it.
EffectHandler effect_handler(std::string_view effect) {
    const auto& table = handler_table();
    auto it = table.find(effect);
    return it == table.end() ? nullptr : it->second;
}

bool is_same_combatant(const Entity& a, const Entity& b) {
    // Two player entities also count as one combatant when their names match, even if they do not
    // compare equal; mobs have only the plain comparison.
    if (a == b) return true;
    return is_player(a) && is_player(b) && a.player()->name == b.player()->name;
}

AbilityOutcome roll_outcome(const EffectCall& call, std::optional<double> min_land_floor) {
    CombatResolver* resolver = call.game.resolver();
    // Without a resolver the effect lands in full: multiplier 1, no harm to the user and no loss
    // of balance.
    if (!resolver) return {"success", 1.0, 0.0, false};
    double hit_bonus = as_double(get_field(call.user, "hit_bonus"), 0.0);
    // min_land_floor is empty for ordinary effects; apply_control alone passes one.
    return resolver->resolve_ability(call.user, call.target, call.skill.category, 100.0, hit_bonus, min_land_floor);
}

// Applies the cost of a failed landing to the user and returns a clause for the caller's message,
// with its own leading space, or an empty string. Harm to self comes first: an outcome that
// carries a damage fraction never reaches the off-balance branch.
std::string apply_backlash(const AbilityOutcome& outcome, const EffectCall& call) {
    if (outcome.self_damage_frac > 0) {
        int64_t hurt = std::max<int64_t>(
            1, truncate_to_int(static_cast<double>(call.magnitude) * outcome.self_damage_frac));
        int64_t hp = get_hp(call.user);
        // A magnitude of 40 with a fraction of 0.25 costs 10 hit points, and the least is 1.
        // Backlash can bring the user down to 0, unlike a recall's sear, while a user already at 0
        // or below is left alone.
        if (hp > 0) set_hp(call.user, std::max<int64_t>(0, hp - hurt));
        return " and rebounds for " + std::to_string(hurt) + " damage";
    }
    if (outcome.off_balance) set_field(call.user, "off_balance", true);
    return "";
}

// Runs in a fixed order: landing, mitigation, dodge, share of current hit points, ward, then the
// hit-point change. A failed landing or a dodge returns early, so neither leaves a last-hit
// record, breaks control, counts as a strike or feeds lifesteal.
void apply_damage(const EffectCall& call) {
    Skill& skill = call.skill;
    GameServices& game = call.game;
    const Entity& user = call.user;
    const Entity& target = call.target;
    CombatResolver* resolver = game.resolver();
    const std::string& type = skill.damage_type;

    // 1. The landing roll; without a resolver the magnitude lands whole and unmitigated.
    AbilityOutcome outcome = roll_outcome(call);
    // Truncated toward zero, so 45 at a multiplier of 0.5 becomes 22. A weak hit may come to 0
    // here and still carry on, because failure is judged by the multiplier and not by this number.
    int64_t scaled = truncate_to_int(static_cast<double>(call.magnitude) * outcome.mult);
    if (resolver && outcome.mult <= 0) {
        std::string clause = apply_backlash(outcome, call);
        if (call.announce)
            game.add_message(colored_entity_ref(user) + "'s " + skill.name + " " + damage_failure_phrase(outcome.name) +
                             clause + " against " + colored_entity_ref(target) + "!");
        return;
    }
    int64_t amount = 0;
    // Mitigation is skipped for a zero amount, so it cannot turn an empty blow into a damaging
    // one.
    if (scaled > 0) amount = resolver ? resolver->apply_mitigation(static_cast<double>(scaled), target, type) : scaled;

    // 2. Physical blows can be dodged (the roll also practises the target's dodge passives).
    if (resolver && is_physical_type(type) && resolver->roll_dodge(user, target) == DodgeResult::DODGED) {
        if (call.announce)
            game.add_message(colored_entity_ref(target) + " dodges " + colored_entity_ref(user) + "'s " + skill.name + "!");
        return;
    }

    // 3. A share of the target's current hit points, unmitigated; then the ward.
    int64_t old_hp = get_hp(target);
    // At 200 current hit points and a 10 percent share this adds 20. It joins after mitigation but
    // before the ward, so armour does not lessen it and a ward still can.
    if (skill.hp_pct_damage > 0)
        amount += truncate_to_int(static_cast<double>(std::max<int64_t>(0, old_hp)) * skill.hp_pct_damage / 100.0);
    int64_t final_amount = std::max<int64_t>(0, game.absorb_damage(target, amount));
    // A target already at 0 or below keeps its value, which makes dealt 0 instead of negative.
    int64_t new_hp = old_hp > 0 ? std::max<int64_t>(0, old_hp - final_amount) : old_hp;
    set_hp(target, new_hp);
    // The real loss, not the size of the blow: 50 damage against 30 remaining hit points gives 30,
    // and lifesteal draws on that figure.
    int64_t dealt = old_hp - new_hp;

    // 4. Who hit the player last, for the death message.
    if (is_mob(user) && is_player(target))
        set_field(target, "_last_hit", Json{{"by", the_mob(user)}, {"type", type}, {"kind", "spell"}, {"label", skill.name}});

    // 5. A struck target may shake off control; the journal counts the player's strikes; lifesteal.
    bool other = !is_same_combatant(user, target);
    // A blow wholly absorbed by the ward deals 0 and so leaves control in place, and hurting
    // oneself never breaks it.
    if (dealt > 0 && other) game.break_control(target);
    // Counted whether or not any damage came through, unlike the breaking of control above.
    if (is_player(user) && is_mob(target)) game.record_strike(target, type);
    if (other)
        if (SkillManager* manager = game.skill_manager()) manager->apply_lifesteal(user, dealt);

    // Only the message depends on announce; the changes above have all been made by now.
    if (!call.announce) return;
    std::string line;
    if (skill.critical) line += "CRITICAL! ";
    if (outcome.name == OUTCOME_EXCEPTIONAL) line += "EXCEPTIONAL! ";
    line += colored_entity_ref(user) + " uses " + skill.name + " on " + colored_entity_ref(target) + " ";
    // The second argument is how much of the scaled blow was lost on the way. With 40 scaled and
    // 30 final it is 10, and it stays at 0 when the hit-point share lifts the final figure above
    // the scaled one.
    line += mitigation_lead(scaled, std::max<int64_t>(0, scaled - final_amount), is_physical_type(type));
    const char* tag = is_player(user) ? "green" : "red";
    line += std::string("<") + tag + ">" + std::to_string(final_amount) + "</" + tag + "> " + type + " damage";
    if (outcome.name == OUTCOME_GLANCING) line += " (glancing)";
    line += health_suffix(target, old_hp, new_hp);
    line += "!";
    game.add_message(line);
}

// Makes no landing roll, so healing cannot fail or rebound. A negative magnitude counts as 0.
void apply_healing(const EffectCall& call) {
    const Entity& target = call.target;
    int64_t amount = std::max<int64_t>(0, call.magnitude);
    int64_t hp = get_hp(target);
    int64_t max_hp = get_max_hp(target);
    // Healing never takes anything away from a combatant already above its maximum.
    if (hp < max_hp) set_hp(target, hp + std::min(amount, max_hp - hp));
    if (!call.announce) return;
    std::string line = call.skill.critical ? "CRITICAL! " : "";
    line += colored_entity_ref(call.user) + " uses " + call.skill.name;
    if (!is_same_combatant(call.user, target)) line += " on " + colored_entity_ref(target);
    line += " for <green>" + std::to_string(amount) + "</green> healing!";
    call.game.add_message(line);
}

// Makes no landing roll and writes one record to the target's buff list. Types other than the
// three below keep the call's magnitude as their amount.
void apply_buff(const EffectCall& call) {
    Skill& skill = call.skill;
    GameServices& game = call.game;
    int64_t turns = duration_for(call);
    std::string type = skill.effect_type.value_or("");
    double level = static_cast<double>(skill.caster_level(call.user));
    // Armour, large wards and damage reduction grow with the caster's level, not with the roll.
    int64_t amount = call.magnitude;
    // With a minimum of 10, level 5 and 1.5 per level, armour is 17.5, truncated to 17. A ward
    // follows the same sum only when it has a per-level rate, and otherwise keeps the magnitude.
    // Reduction worked out at 70 is cut to 60.
    if (type == "armor") {
        amount = truncate_to_int(skill.min_value + level * skill.armor_per_level);
    } else if (type == "absorb" && skill.absorb_per_level != 0.0) {
        amount = truncate_to_int(skill.min_value + level * skill.absorb_per_level);
    } else if (type == "damage_reduction") {
        amount = truncate_to_int(std::min(MAX_DAMAGE_REDUCTION_BUFF, skill.min_value + level * skill.damage_reduction_per_level));
    }
    AssetManager* assets = game.assets();
    // Marks a buff whose type is one of the known stat ids. It stays false when no assets are
    // loaded.
    bool flat = assets && !type.empty() && assets->stat_ids().count(type) > 0;
    Json record = {{"name", skill.name},
                   {"effect_type", type.empty() ? Json(nullptr) : Json(type)},
                   {"effect_value", amount},
                   {"remaining_ticks", turns},
                   {"grants_traits", skill.grants_traits},
                   {"breaks_dodge_cap", skill.breaks_dodge_cap},
                   {"flat_stat", flat}};
    write_timed_record(call.target, BUFFS_KEY, std::move(record), now_tick(game));
    if (!call.announce) return;

    std::string source = skill.name;
    // A skill delivered by an item is announced under the item's name, but the record above keeps
    // the skill's name.
    if (RecordPtr item = delivery_item(game)) source = item_with_article(*item, item_name(*item, skill.name));
    std::string line = colored_entity_ref(call.user) + " uses " + source;
    if (!is_same_combatant(call.user, call.target)) line += " on " + colored_entity_ref(call.target);
    // A negative amount carries its own sign: "armor -4", never "armor +-4".
    if (amount != 0) line += ", granting " + type + " " + (amount > 0 ? "+" : "") + std::to_string(amount);
    line += " for " + std::to_string(turns) + " turns!";
    game.add_message(line);
}

// Two separate chances to fail: the target's saving throw, then the user's landing roll. A save
// ends the matter first, so a resisted debuff causes no backlash.
void apply_debuff(const EffectCall& call) {
    Skill& skill = call.skill;
    GameServices& game = call.game;
    const Entity& target = call.target;
    // 1. The saving throw: a hardy, watchful target shrugs it off.
    double save = DEBUFF_SAVE_BASE + (contest_stat(game, target, "fitness") + contest_stat(game, target, "sense")) /
                                         DEBUFF_SAVE_DIVISOR;
    // Fitness 20 and Sense 20 give 0.2 + 40 / 200 = 0.4. From a combined 160 the chance reaches 1
    // and the debuff cannot stick.
    if (game.rng().uniform01() < save) {
        game.add_message(The_mob(target) + " resists " + skill.name + "!");
        return;
    }
    // 2. The landing: a failure never takes hold; a glancing one is weaker and shorter.
    int64_t turns = duration_for(call);
    AbilityOutcome outcome = roll_outcome(call);
    if (failed(outcome, game)) {
        std::string clause = apply_backlash(outcome, call);
        game.add_message(The_mob(call.user) + "'s " + skill.name + " fizzles" + clause + " -- it never takes hold.");
        return;
    }
    // The sign is dropped here and put back when the record is written, so a magnitude of 8 or of
    // -8 both store -8.
    double amount = std::abs(static_cast<double>(call.magnitude));
    // At a multiplier of 0.5, an amount of 8 becomes 4.0 and 5 turns become 2. A multiplier above
    // 1 strengthens nothing here.
    if (outcome.mult < 1.0) {
        amount *= outcome.mult;
        turns = std::max<int64_t>(1, truncate_to_int(static_cast<double>(turns) * outcome.mult));
    }
    std::string type = skill.effect_type.value_or("");
    Json record = {{"name", skill.name},
                   {"effect_type", type.empty() ? Json(nullptr) : Json(type)},
                   {"effect_value", -amount},
                   {"remaining_ticks", turns}};
    // The key is added only for blinding skills, so other debuff records do not carry it at all.
    if (skill.blinds) record["blinds"] = true;
    write_timed_record(target, DEBUFFS_KEY, std::move(record), now_tick(game));
    std::string line = colored_entity_ref(call.user) + " uses " + skill.name;
    if (!is_same_combatant(call.user, target)) line += " on " + colored_entity_ref(target);
    line += ", reducing " + type + " by " + one_decimal(amount) + " (" + std::to_string(turns) + "t)!";
    game.add_message(line);
}

// The landing multiplier changes the damage per tick in both directions but never the duration.
// After the affliction is written, the skill may add a second record that lowers a stat.
void apply_dot(const EffectCall& call) {
    Skill& skill = call.skill;
    GameServices& game = call.game;
    const Entity& target = call.target;
    AbilityOutcome outcome = roll_outcome(call);
    if (failed(outcome, game)) {
        std::string clause = apply_backlash(outcome, call);
        game.add_message(The_mob(call.user) + "'s " + skill.name + " " + hold_failure_phrase(outcome.name) + clause +
                         " -- it never takes hold.");
        return;
    }
    // A magnitude of 12 at a multiplier of 1.5 gives 18 per tick; a weak landing still does at
    // least 1.
    int64_t per_tick = std::max<int64_t>(1, truncate_to_int(static_cast<double>(call.magnitude) * outcome.mult));
    int64_t turns = duration_for(call);
    Json record = {{"name", skill.name},
                   {"effect", ACTIVE_DOT},
                   {"damage_type", skill.damage_type},
                   {"per_tick", per_tick},
                   {"remaining_ticks", turns},
                   {"condition", skill.effect_type ? Json(*skill.effect_type) : Json(nullptr)},
                   {"from_player", is_player(call.user)}};
    write_timed_record(target, ACTIVE_EFFECTS_KEY, std::move(record), now_tick(game));
    game.add_message(std::string(skill.critical ? "CRITICAL! " : "") + The_mob(target) + " is afflicted by " +
                     skill.name + " (" + std::to_string(per_tick) + "/t for " + std::to_string(turns) + "t)!");

    // A rider that saps a stat for as long as the affliction (or its own duration).
    const Json& rider = skill.secondary_debuff;
    std::string rider_type = rider.is_object() ? get_str(rider, "effect_type") : "";
    // No rider, or one that names no stat, ends the work here with the affliction already in
    // place.
    if (rider_type.empty()) return;
    int64_t rider_turns = get_int(rider, "duration_ticks", turns);
    // A missing, zero or negative duration falls back to the affliction's own. The cap that
    // follows covers both cases.
    if (rider_turns <= 0) rider_turns = turns;
    rider_turns = std::min(rider_turns, MAX_SKILL_TICKS);
    // Clamped on both sides and later stored as the negative of its absolute value, so an authored
    // 3 or -3 both lower the stat by 3. The landing multiplier does not touch it.
    double value = std::clamp(get_double(rider, "value", 0.0), -MAX_SKILL_MAGNITUDE, MAX_SKILL_MAGNITUDE);
    write_timed_record(target, DEBUFFS_KEY,
                       Json{{"name", skill.name}, {"effect_type", rider_type}, {"effect_value", -std::abs(value)},
                            {"remaining_ticks", rider_turns}},
                       now_tick(game));
    game.add_message(The_mob(target) + "'s " + rider_type + " is sapped by " + skill.name + "!");
}

// Makes no landing roll, since it is meant to help. Even a magnitude of 0 or less restores 1 per
// tick.
void apply_hot(const EffectCall& call) {
    Skill& skill = call.skill;
    int64_t per_tick = std::max<int64_t>(1, call.magnitude);
    int64_t turns = duration_for(call);
    write_timed_record(call.target, ACTIVE_EFFECTS_KEY,
                       Json{{"name", skill.name}, {"effect", ACTIVE_HOT}, {"per_tick", per_tick}, {"remaining_ticks", turns}},
                       now_tick(call.game));
    call.game.add_message(The_mob(call.target) + " is blessed with " + skill.name + " (+" + std::to_string(per_tick) +
                          "/t for " + std::to_string(turns) + "t)!");
}

// Removes matching afflictions and debuffs in one pass over each list, then writes back only the
// lists that changed.
void apply_cure(const EffectCall& call) {
    const Entity& target = call.target;
    std::set<std::string> wanted;
    for (const std::string& c : call.skill.cures) wanted.insert(to_lower(c));
    // A skill that lists no cures is a general one and matches every affliction and debuff.
    bool general = wanted.empty();
    // Case is ignored, and a record matches either by the given field or by its name. A cure for
    // "Poison" thus finds a condition "poison" as well as a debuff of that name.
    auto named = [&](const Json& rec, std::string_view key) {
        return general || wanted.count(to_lower(get_str(rec, key))) > 0 || wanted.count(to_lower(get_str(rec, "name"))) > 0;
    };
    std::vector<std::string> removed;
    // New lists are built from copies, so removing several neighbours never skips one.
    Json effects = get_list(target, ACTIVE_EFFECTS_KEY);
    Json kept_effects = Json::array();
    for (Json& rec : effects) {
        // Only afflictions: heals over time and control conditions are never washed away.
        if (rec.is_object() && get_str(rec, "effect") == ACTIVE_DOT && named(rec, "condition")) {
            std::string name = get_str(rec, "name");
            removed.push_back(name.empty() ? "an affliction" : name);
        } else {
            kept_effects.push_back(std::move(rec));
        }
    }
    Json debuffs = get_list(target, DEBUFFS_KEY);
    Json kept_debuffs = Json::array();
    for (Json& rec : debuffs) {
        if (rec.is_object() && named(rec, "effect_type")) {
            std::string name = get_str(rec, "name");
            removed.push_back(name.empty() ? "a curse" : name);
        } else {
            kept_debuffs.push_back(std::move(rec));
        }
    }
    if (removed.empty()) {
        call.game.add_message(The_mob(target) + " has nothing to cure.");
        return;
    }
    // Comparing sizes works although kept records were moved out: a moved-from element still
    // occupies its place in the old array, so the count drops only when something was removed.
    if (kept_effects.size() != effects.size()) set_list(target, ACTIVE_EFFECTS_KEY, kept_effects);
    if (kept_debuffs.size() != debuffs.size()) set_list(target, DEBUFFS_KEY, kept_debuffs);
    std::string names;
    for (const std::string& n : removed) names += (names.empty() ? "" : ", ") + n;
    call.game.add_message(The_mob(target) + " is cured of " + names + "!");
}

// Strips exactly one buff. An empty buff list is reported before the landing roll, so casting on
// an unenchanted target risks no backlash.
void apply_dispel(const EffectCall& call) {
    GameServices& game = call.game;
    const Entity& target = call.target;
    Json buffs = get_list(target, BUFFS_KEY);
    if (buffs.empty()) {
        game.add_message(The_mob(target) + " has no enchantments to dispel.");
        return;
    }
    AbilityOutcome outcome = roll_outcome(call);
    if (failed(outcome, game)) {
        std::string clause = apply_backlash(outcome, call);
        game.add_message(The_mob(call.user) + "'s " + call.skill.name + " fizzles" + clause + " -- the enchantments hold.");
        return;
    }
    // The longest-lasting enchantment goes; the earliest of equals.
    size_t strongest = 0;
    for (size_t i = 1; i < buffs.size(); ++i)
        if (get_int(buffs[i], "remaining_ticks", 0) > get_int(buffs[strongest], "remaining_ticks", 0)) strongest = i;
    // Read before the erase, after which the same index would point at the next record or past the
    // end.
    std::string name = get_str(buffs[strongest], "name");
    buffs.erase(buffs.begin() + static_cast<std::ptrdiff_t>(strongest));
    set_list(target, BUFFS_KEY, buffs);
    game.add_message(colored_entity_ref(call.user) + "'s " + call.skill.name + " strips " +
                     (name.empty() ? std::string("an enchantment") : name) + " from " + colored_entity_ref(target) + "!");
}

// Passes three gates in order: lingering immunity, a contest of Presence, then the landing roll.
// Only the last can bring backlash, as the first two return before it.
void apply_control(const EffectCall& call) {
    Skill& skill = call.skill;
    GameServices& game = call.game;
    const Entity& target = call.target;
    // A skill that names no control kind stuns.
    std::string kind = skill.control.value_or(std::string(CONTROL_STUN));
    int64_t now = now_tick(game);
    // 1. Recently controlled: it shakes this one off.
    if (now < as_int(get_field(target, "_cc_immune_until"), INT64_MIN)) {
        set_field(target, "_control_failed", true);
        game.add_message(The_mob(target) + " shakes off " + skill.name + "!");
        return;
    }
    // 2. A commanding presence resists a weaker one.
    double base = contest_stat(game, call.user, "presence");
    // The max keeps a weaker target from going under the base: with less Presence than the caster
    // it still resists one time in ten.
    double chance = std::min(CONTROL_RESIST_MAX,
                             CONTROL_RESIST_BASE + std::max(0.0, contest_stat(game, target, "presence") - base) *
                                                       CONTROL_RESIST_PER_POINT);
    if (game.rng().uniform01() < chance) {
        set_field(target, "_control_failed", true);
        game.add_message(The_mob(target) + " resists " + skill.name + "!");
        return;
    }
    // 3. The landing, with its own floor: control lands more often than the gap alone allows.
    int64_t turns = duration_for(call);
    std::optional<double> floor;
    if (CombatResolver* resolver = game.resolver())
        floor = resolver->config_value("ability_gap", "control_min_land_chance", DEFAULT_CONTROL_MIN_LAND);
    AbilityOutcome outcome = roll_outcome(call, floor);
    if (failed(outcome, game)) {
        // The returned clause is dropped, but the call must stay, because it is what hurts or
        // unbalances the user.
        apply_backlash(outcome, call);
        game.add_message(The_mob(target) + " resists " + skill.name + "!");
        return;
    }
    // A multiplier of 0.5 cuts 5 turns to 2, never below 1. This comes before the immunity is set,
    // so a shortened control also gives shorter immunity.
    if (outcome.mult < 1.0) turns = std::max<int64_t>(1, truncate_to_int(static_cast<double>(turns) * outcome.mult));
    write_timed_record(target, ACTIVE_EFFECTS_KEY,
                       Json{{"name", skill.name}, {"effect", ACTIVE_CONTROL}, {"control", kind}, {"remaining_ticks", turns}},
                       now);
    // Counted from the moment of landing and covering the control itself: 4 turns landed at tick
    // 100 give immunity until 108, and at tick 108 a new control may be tried.
    set_field(target, "_cc_immune_until", now + 2 * turns);
    game.add_message(The_mob(target) + " is " + control_verb(kind) + " by " + skill.name + "! (" + std::to_string(turns) +
                     "t)");
}

void apply_movement(const EffectCall& call) {
    Skill& skill = call.skill;
    GameServices& game = call.game;
    // Any direction other than "away" counts as toward, but this flag only picks the wording of
    // the message.
    bool toward = skill.movement_direction != "away";
    if (!game.combat() || !game.in_combat()) {
        // The cost is already paid; at least say why nothing moved.
        if (is_player(call.user))
            game.add_message(skill.name + " finds no foe to move " + (toward ? "against" : "from") + " -- nothing happens.");
        return;
    }
    Entity foe = call.target;
    // A self-targeted movement names no opponent, so it is taken from the fight: the player for a
    // mob, the current fight target for a player.
    if (skill.target_type == TARGET_SELF)
        foe = is_mob(call.user) ? Entity(game.player()) : Entity(game.fight_target());
    if (foe.is_null() || foe == call.user) return;
    // A base of 2 with 0.5 per level at level 5 is 4.5, truncated to 4.
    int64_t distance = truncate_to_int(static_cast<double>(skill.distance) +
                                       skill.distance_per_level * static_cast<double>(get_level(call.user)));
    game.apply_skill_movement(call.user, foe, skill.movement_direction, distance, skill.movement_with_attack);
}

// Outside combat the trip home has no mishap roll. In combat a weighted outcome is drawn: a fizzle
// or backfire leaves the player in the fight, while the others end it once a destination is known.
void apply_recall(const EffectCall& call) {
    GameServices& game = call.game;
    Player* player = call.user.player();
    if (!player) return;
    const ShrineSpot& shrine = player->bound_shrine;
    const std::string arrived = "You recall to the " + std::string(SHRINE_NAME) + ".";
    auto go_home = [&]() {
        // Reports a failed trip itself and leaves the arrival message to the caller, since a
        // harmed arrival is worded differently.
        if (travel(game, shrine.area, shrine.x, shrine.y)) return true;
        game.add_message("Your recall fizzles -- the way to the shrine is lost.");
        return false;
    };
    if (!game.combat() || !game.in_combat()) {
        if (go_home()) game.add_message(arrived);
        return;
    }
    std::string outcome = draw_recall_outcome(game);
    RecordPtr staff = delivery_item(game);
    // A backfire needs a staff to destroy. When the recall comes from another item or from no
    // item, it is softened to a fizzle.
    if (outcome == "backfire" && !(staff && item_type_of(*staff) == "STAFF")) outcome = "fizzle";
    if (outcome == "fizzle") {
        game.add_message("Your recall fizzles!");
        return;
    }
    if (outcome == "backfire") {
        int64_t dmg = sear(game, *player, BACKFIRE_SEAR_LOW, BACKFIRE_SEAR_HIGH);
        destroy_staff(game, *player, staff);
        game.add_message("Your staff erupts in a violent backfire and is destroyed! (" + std::to_string(dmg) + " damage)");
        return;
    }
    if (outcome == "displaced") {
        // The landing is sought while the fight is still on. If none is found, nothing has changed
        // yet and the recall goes on as a normal success.
        if (auto landing = haywire_landing(game)) {
            game.end_combat();
            if (MovementManager* movement = game.movement_manager()) {
                movement->place_player(landing->first, landing->second.first, landing->second.second);
            } else {
                game.world()->load_area(landing->first);
                player->teleport(landing->first, landing->second.first, landing->second.second);
            }
            game.add_message("Your recall goes haywire -- you're flung to a strange place!");
            return;
        }
        outcome = "success";
    }
    // Checks that the shrine's area can be loaded before the fight is given up. When it cannot,
    // go_home is called for its failure message, and the player stays in combat.
    if (!game.world() || !game.world()->preload_area(shrine.area)) {
        go_home();
        return;
    }
    // The fight is closed first, so the move to the shrine happens outside combat.
    game.end_combat();
    go_home();
    if (outcome == "harmed") {
        int64_t dmg = sear(game, *player, HARMED_SEAR_LOW, HARMED_SEAR_HIGH);
        game.add_message("You recall to the " + std::string(SHRINE_NAME) + ", but the passage sears you for " +
                         std::to_string(dmg) + "!");
        return;
    }
    game.add_message(arrived);
}

// Works for players only and looks through the pack, not at worn equipment.
void apply_identify(const EffectCall& call) {
    Player* player = call.user.player();
    if (!player) return;
    int64_t count = 0;
    // A copy: identifying renames held items, never adds or removes them, but the pack is walked safely.
    std::vector<RecordPtr> pack = player->inventory;
    for (const RecordPtr& item : pack) {
        if (!item || !item->is_object()) continue;
        std::string id = get_item_id(item);
        // Items without an id are passed over because identification is recorded by id. Already
        // known or non-magic items are skipped too, so the count covers only new discoveries.
        if (id.empty() || player->is_item_identified(id) || !item_has_trait(*item, "magic")) continue;
        player->identify_item(id);
        ++count;
    }
    if (count == 0) {
        call.game.add_message("Nothing here needs identifying.");
        return;
    }
    call.game.add_message("You identify " + std::to_string(count) + " item" + (count == 1 ? "" : "s") + ".");
}

// Refused during combat for mobs as well, though only a player is told.
void apply_stealth(const EffectCall& call) {
    GameServices& game = call.game;
    if (game.in_combat()) {
        if (is_player(call.user)) game.add_message("You can't slip away mid-fight!");
        return;
    }
    // A player gains the trait through its own method, while a mob's trait list is edited directly
    // below.
    if (Player* player = call.user.player()) {
        player->add_trait(HIDDEN_TRAIT);
        game.add_message("You slip into the shadows, hidden.");
        return;
    }
    EntityList traits = ensure_list(call.user, "traits");
    // An already hidden mob is left as it is, so repeated use does not pile up copies of the
    // trait.
    for (const Json& t : traits.snapshot())
        if (t.is_string() && t.get<std::string>() == HIDDEN_TRAIT) return;
    traits.push_back(Json(std::string(HIDDEN_TRAIT)));
}

void apply_batch_buff(const EffectCall& call) {
    GameServices& game = call.game;
    SkillManager* manager = game.skill_manager();
    if (!manager) return;
    // The buff list is measured on both sides of the call, because its growth is the only sign
    // used here that something was added. Going from 2 to 4 records reports new enchantments; an
    // unchanged count reports them as already standing.
    size_t before = get_list(call.user, BUFFS_KEY).size();
    // The buffs go to the user; the call's target plays no part.
    manager->apply_maintenance_buffs(call.user, game);
    size_t after = get_list(call.user, BUFFS_KEY).size();
    if (!is_player(call.user)) return;
    game.add_message(after > before ? "Your standing enchantments snap into place!"
                                    : "Your enchantments are already standing.");
}

}  // namespace tw
