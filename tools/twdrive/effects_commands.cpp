// Driver commands for lasting effects: the buffs, debuffs and active effects (damage and healing over
// time, control) on the player or on the creature at a tile, each with its rounds left and what it does;
// and two testing aids for trying effects: a skill the player has mastered (its casts never lose
// concentration), and a fight marked as running with the creature on a tile.
#include <algorithm>
#include <string>

#include "actors/player.hpp"
#include "combat/combat_manager.hpp"
#include "skills/skill_manager.hpp"
#include "data/utilities.hpp"
#include "driver.hpp"
#include "skills/timed_effects_manager.hpp"
#include "world/world.hpp"

namespace twdrive {

namespace {

// The creature standing on a tile relative to the current area, or the player on its own tile.
std::optional<tw::Entity> entity_at(Driver& d, int x, int y) {
    tw::Game& g = d.game();
    tw::World& world = g.world();
    auto tile = world.resolve_local_tile(world.current_area(), x, y);
    if (!tile) return std::nullopt;
    for (const tw::RecordPtr& mob : tile->area->mobs)
        if (mob && tw::get_int(*mob, "grid_x", -1) == tile->x && tw::get_int(*mob, "grid_y", -1) == tile->y)
            return tw::Entity(mob);
    tw::Player& p = g.player();
    if (tile->area == world.current_area() && tile->x == p.x && tile->y == p.y) return tw::Entity(&p);
    return std::nullopt;
}

Answer effects(Driver& d, const Args& args) {
    tw::Entity who(&d.game().player());
    if (!args.empty()) {
        int x = static_cast<int>(int_arg(args, 0, "x")), y = static_cast<int>(int_arg(args, 1, "y"));
        std::optional<tw::Entity> found = entity_at(d, x, y);
        if (!found) return error("No creature at that location.");
        who = *found;
    }
    Answer a;
    a["ok"] = true;
    a["target"] = tw::is_player(who) ? std::string("you") : tw::the_mob(who);
    a["hp"] = {{"current", tw::get_hp(who)}, {"max", tw::get_max_hp(who)}};
    for (const char* key : {"buffs", "debuffs", "active_effects"}) a[key] = Answer::array();
    for (const tw::EffectView& e : tw::describe_effects(who))
        a[e.list].push_back({{"name", e.name}, {"kind", e.kind}, {"rounds_left", e.remaining_ticks}, {"does", e.summary}});
    if (tw::is_mob(who)) {
        a["immune_until"] = tw::get_field(who, "_cc_immune_until");
        a["marker"] = tw::effect_marker(*who.record()) ? Answer(*tw::effect_marker(*who.record())) : Answer(nullptr);
    }
    return a;
}

// Full proficiency: the concentration roll is skipped for a master, so a try always reaches the effect.
Answer master(Driver& d, const Args& args) {
    if (args.empty()) return error("missing argument <id>");
    tw::SkillManager* m = d.game().skill_manager();
    if (!m) return error("the game has no skill manager");
    tw::SkillPtr skill = m->get_skill(args[0]);
    if (!skill) return error("no such skill: " + args[0]);
    d.game().player().skill_proficiency[args[0]] = 100.0;
    Answer a;
    a["ok"] = true;
    a["id"] = args[0];
    a["name"] = skill->name;
    a["proficiency"] = m->get_proficiency(tw::Entity(&d.game().player()), args[0]);
    return a;
}

// Marks a fight with the creature on the tile as running (it becomes the primary target), the way the
// fight records one, without a swing.
Answer fight(Driver& d, const Args& args) {
    int x = static_cast<int>(int_arg(args, 0, "x")), y = static_cast<int>(int_arg(args, 1, "y"));
    std::optional<tw::Entity> found = entity_at(d, x, y);
    if (!found || !tw::is_mob(*found)) return error("No creature at that location.");
    tw::CombatManager* combat = d.game().combat_manager();
    if (!combat) return error("the game has no fight");
    tw::RecordPtr mob = found->record_ptr();
    combat->in_combat = true;
    combat->attacker = &d.game().player();
    if (std::find(combat->combatants.begin(), combat->combatants.end(), mob) == combat->combatants.end())
        combat->combatants.push_back(mob);
    combat->target = mob;
    (*mob)["in_combat"] = true;
    Answer a;
    a["ok"] = true;
    a["target"] = tw::the_mob(*found);
    a["foes"] = combat->combatants.size();
    return a;
}

// Sets a creature's hit points; a foe of the running fight brought to 0 falls through the fight's own
// end-of-action check, so its defeat, experience, drops and journal entries are the real ones.
Answer wound(Driver& d, const Args& args) {
    int x = static_cast<int>(int_arg(args, 0, "x")), y = static_cast<int>(int_arg(args, 1, "y"));
    int64_t hp = int_arg(args, 2, "hp");
    std::optional<tw::Entity> found = entity_at(d, x, y);
    if (!found || !tw::is_mob(*found)) return error("No creature at that location.");
    tw::RecordPtr mob = found->record_ptr();
    int64_t max_hp = tw::get_int(*mob, "max_hp", hp);
    (*mob)["hp"] = std::min(hp, max_hp);
    uint64_t serial = d.game().message_serial();
    bool ended = false;
    if (tw::CombatManager* combat = d.game().combat_manager(); combat && combat->in_combat) ended = combat->check_combat_end();
    Answer a;
    a["ok"] = true;
    a["hp"] = std::min(hp, max_hp);
    a["max_hp"] = max_hp;
    a["fight_over"] = ended;
    a["messages"] = messages_since(d.game(), serial);
    return a;
}

}  // namespace

void add_effects_commands(Driver& driver) {
    driver.add("wound", "wound <x> <y> <hp>", wound);
    driver.add("effects", "effects [x y]", effects);
    driver.add("master", "master <id>", master);
    driver.add("mark_fight", "mark_fight <x> <y>", fight);
}

}  // namespace twdrive
