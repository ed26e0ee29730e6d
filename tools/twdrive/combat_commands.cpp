// Driver commands for fights: starting or redirecting one at a creature, the state of the fight, the
// range and reach to a tile, and the surroundings of a fight: experience awards, the grave, the
// regeneration in force, and a testing aid that sets the player's hit points.
#include <algorithm>
#include <memory>
#include <string>

#include "actors/player.hpp"
#include "combat/combat_manager.hpp"
#include "combat/regen_manager.hpp"
#include "data/assets.hpp"
#include "data/utilities.hpp"
#include "driver.hpp"
#include "services/game_services.hpp"
#include "world/world.hpp"

namespace twdrive {

namespace {

// Turns a missing combat manager into an exception, so callers use the returned reference without
// a null check of their own.
tw::CombatManager& combat(Driver& d) {
    tw::CombatManager* c = d.game().combat_manager();
    if (!c) throw std::invalid_argument("the game has no combat manager");
    return *c;
}

// One creature as a JSON row, shared by the foes, the allies and the target of the fight answer. A
// null pointer or a record that is not an object gives JSON null instead of a row. Fields absent
// from the record fall back to defaults: the name to "creature", the level to 1.
Answer foe_row(const tw::RecordPtr& mob) {
    Answer row;
    if (!mob || !mob->is_object()) return Answer(nullptr);
    const tw::Json& m = *mob;
    row["id"] = tw::get_str(m, "id");
    row["name"] = tw::get_str(m, "name", "creature");
    row["hp"] = tw::get_int(m, "hp");
    row["max_hp"] = tw::get_int(m, "max_hp");
    row["level"] = tw::get_int(m, "level", 1);
    row["area"] = tw::get_str(m, "area_id");
    row["x"] = tw::get_int(m, "grid_x");
    row["y"] = tw::get_int(m, "grid_y");
    return row;
}



}  // namespace

// The fight as the `fight` command and the Attack command answer it.
Answer fight_answer(Driver& d) {
    tw::CombatManager& c = combat(d);
    tw::Player& p = d.game().player();
    Answer a;
    a["ok"] = true;
    a["in_combat"] = c.in_combat;
    // Started as an explicit array, so a fight without combatants answers with an empty list.
    Answer foes = Answer::array();
    for (const tw::RecordPtr& mob : c.combatants) foes.push_back(foe_row(mob));
    a["foes"] = foes;
    // With no target this is null, because foe_row answers null for an empty pointer.
    a["target"] = foe_row(c.target);
    Answer allies = Answer::array();
    for (const tw::RecordPtr& mob : c.allies) allies.push_back(foe_row(mob));
    a["allies"] = allies;
    // Reported only while a fight is on; out of combat the answer is null, whatever value the
    // manager still holds.
    a["first_striker"] = c.in_combat ? Answer(c.first_striker) : Answer(nullptr);
    a["last_round"] = c.last_round_played();
    // The tick comes from the game services, while last_round comes from the combat manager.
    a["round"] = d.game().services().get_current_tick();
    a["hp"] = p.current_hp;
    a["max_hp"] = p.max_hp;
    a["level"] = p.level;
    a["experience"] = p.experience;
    return a;
}

// Each handler captures nothing and fetches the game through the driver when it runs, so no
// reference outlives a game that new_character has rebuilt.
void add_combat_commands(Driver& driver) {
    driver.add("fight", "fight", [](Driver& d, const Args&) { return fight_answer(d); });
    driver.add("range", "range <x> <y>", [](Driver& d, const Args& args) {
        int x = static_cast<int>(int_arg(args, 0, "x")), y = static_cast<int>(int_arg(args, 1, "y"));
        tw::Game& g = d.game();
        tw::World& world = g.world();
        // The coordinates are relative to the player's current area but may resolve to another
        // one, so the answer reports the resolved area and tile, not the arguments.
        auto t = world.resolve_local_tile(world.current_area(), x, y);
        if (!t || !t->area) return error("no area lies at that tile");
        // A marker standing on the tile, measured like any creature.
        auto marker = std::make_shared<tw::Json>(tw::Json{{"area_id", t->area->id}, {"grid_x", t->x}, {"grid_y", t->y}});
        tw::CombatManager& c = combat(d);
        tw::Entity hero(&g.player());
        int64_t range = c.calculate_range(hero, tw::Entity(marker));
        // Asked without naming a hand; in_reach is judged by this figure alone, and the two
        // per-hand ranges below are only reported.
        int64_t reach = c.get_equipped_weapon_range(hero);
        Answer a;
        a["ok"] = true;
        a["area"] = t->area->id;
        a["x"] = t->x;
        a["y"] = t->y;
        a["range"] = range;
        a["weapon_range"] = reach;
        a["mainhand_range"] = c.get_equipped_weapon_range(hero, "mainhand");
        a["offhand_range"] = c.get_equipped_weapon_range(hero, "offhand");
        // The limit is inclusive: with a reach of 2, a range of 2 is in reach and 3 is not.
        a["in_reach"] = range <= reach;
        return a;
    });
    driver.add("xp", "xp <n>", [](Driver& d, const Args& args) {
        int64_t amount = int_arg(args, 0, "n");
        if (amount < 0) return error("<n> must not be negative");
        tw::Game& g = d.game();
        // Taken before the award, so messages_since also picks up lines added while the experience
        // is being given.
        uint64_t serial = g.message_serial();
        int64_t given = g.services().award_xp(amount);
        // The message and the answer use the amount award_xp returns, which need not equal the
        // request; an award of zero adds no line here.
        if (given > 0) g.add_message("<green>You</green> gain " + std::to_string(given) + " experience!");
        Answer a;
        a["ok"] = true;
        a["awarded"] = given;
        a["level"] = g.player().level;
        a["experience"] = g.player().experience;
        // Read after the award, so a player who has just reached level 4 sees the threshold for
        // level 5.
        a["next_level_at"] = g.assets().xp_for_level(g.player().level + 1);
        a["messages"] = messages_since(g, serial);
        return a;
    });
    driver.add("grave", "grave", [](Driver& d, const Args&) {
        Answer a;
        a["ok"] = true;
        // The grave is kept on the player, the last death on the combat manager.
        a["grave"] = d.game().player().grave;
        a["last_death"] = combat(d).last_death;
        return a;
    });
    driver.add("regen", "regen", [](Driver& d, const Args&) {
        tw::Game& g = d.game();
        tw::RegenManager* regen = g.regen_manager();
        if (!regen) return error("the game has no regeneration");
        tw::RegenRates r = regen->rates();
        tw::CombatManager& c = combat(d);
        tw::Entity hero(&g.player());
        Answer a;
        a["ok"] = true;
        a["in_combat"] = c.in_combat;
        // The rate in force follows the combat flag: with combat_hp 1 and ooc_hp 4, a fight gives
        // 1 and peace gives 4. The full set follows under "rates", so both can be compared.
        a["hp_rate"] = c.in_combat ? r.combat_hp : r.ooc_hp;
        a["mp_rate"] = c.in_combat ? r.combat_mp : r.ooc_mp;
        a["rates"] = {{"combat_hp", r.combat_hp}, {"combat_mp", r.combat_mp}, {"ooc_hp", r.ooc_hp},
                      {"ooc_mp", r.ooc_mp}, {"trait_combat_hp", r.trait_combat_hp}, {"trait_ooc_mult", r.trait_ooc_mult}};
        // A carry field not yet present on the player reads as 0.
        a["hp_carry"] = tw::as_double(tw::get_field(hero, "_regen_hp_carry", 0.0));
        a["mp_carry"] = tw::as_double(tw::get_field(hero, "_regen_mp_carry", 0.0));
        a["hp"] = g.player().current_hp;
        a["mp"] = g.player().current_mp;
        // The target's keys are left out altogether when there is no target, unlike the null that
        // the fight answer gives.
        if (c.target && c.target->is_object()) {
            a["target_hp_carry"] = tw::get_double(*c.target, "_regen_hp_carry");
            a["target_hp"] = tw::get_int(*c.target, "hp");
        }
        return a;
    });
    driver.add("hurt", "hurt <n>", [](Driver& d, const Args& args) {
        int64_t hp = int_arg(args, 0, "n");
        tw::Player& p = d.game().player();
        // Sets the hit points outright instead of subtracting, capped at the maximum: with max_hp
        // 50, "hurt 12" leaves 12 and "hurt 80" leaves 50. The field is written directly, without
        // going through the combat manager.
        p.current_hp = std::min(hp, p.max_hp);
        Answer a;
        a["ok"] = true;
        a["hp"] = p.current_hp;
        a["max_hp"] = p.max_hp;
        return a;
    });
}

}  // namespace twdrive
