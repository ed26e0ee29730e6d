// Driver commands for skills: the player's kit with proficiency, cooldowns and what stops each skill,
// using a skill on the player or on a creature or tile, and two testing aids: learning a skill as a
// trainer would teach it, and becoming a fresh level-3 character of any race and class (a stand-in
// until character creation exists).
#include <algorithm>
#include <string>

#include "actors/player.hpp"
#include "combat/ranges.hpp"
#include "data/assets.hpp"
#include "data/utilities.hpp"
#include "driver.hpp"
#include "services/game_services.hpp"
#include "skills/skill.hpp"
#include "skills/skill_manager.hpp"
#include "skills/skill_targeting.hpp"
#include "world/world.hpp"

namespace twdrive {

namespace {

// The level a new character starts at.

tw::SkillManager& skill_manager(Driver& d) {
    // The lookup gives a pointer that may be null. Handlers here go through this helper, so a
    // missing manager ends the command with an exception and the rest of the handler can use the
    // reference without testing it.
    tw::SkillManager* m = d.game().skill_manager();
    if (!m) throw std::invalid_argument("the game has no skill manager");
    return *m;
}

// Returns a reference into args, not a copy, so the result is valid only as long as args is. The
// name appears only in the exception text, as in "missing argument <id>".
const std::string& arg(const Args& args, size_t index, const char* name) {
    if (index >= args.size()) throw std::invalid_argument(std::string("missing argument <") + name + ">");
    return args[index];
}

// Builds the two nested objects "hp" and "mp". skills_answer starts its answer from them, while
// use_skill merges them in after the use so that they show what it cost.
Answer pools(tw::Player& p) {
    return {{"hp", {{"current", p.current_hp}, {"max", p.max_hp}}}, {"mp", {{"current", p.current_mp}, {"max", p.max_mp}}}};
}

// Level and proficiency are asked of the manager for this hero, while the cooldown is read from
// the skill object itself. The caller therefore has to pass the hero's own instance, not the
// shared definition that get_skill returns.
Answer skill_row(tw::SkillManager& m, const tw::Entity& hero, const tw::Skill& s) {
    Answer row;
    row["id"] = s.skill_id;
    row["name"] = s.name;
    row["type"] = s.skill_type;
    row["target"] = s.target_type;
    row["level"] = m.learn_level(hero, s);
    row["proficiency"] = m.get_proficiency(hero, s.skill_id);
    row["cooldown"] = s.ticks_remaining;
    // Passive skills get the fixed reason "passive" and refusal is not called for them. For the
    // others an empty refusal means nothing stops the skill, so "usable" is true exactly when
    // "reason" is null. No target is considered here: a usable skill can still be out of range in
    // use_skill.
    std::optional<std::string> reason = s.is_passive() ? std::optional<std::string>("passive") : s.refusal(hero);
    row["usable"] = !reason.has_value();
    row["reason"] = reason ? Answer(*reason) : Answer(nullptr);
    return row;
}

// Lists the instances the manager holds for the player, in the manager's order. A player with no
// skills gets an empty array, not a missing key.
Answer skills_answer(Driver& d) {
    tw::Game& g = d.game();
    tw::SkillManager& m = skill_manager(d);
    tw::Player& p = g.player();
    tw::Entity hero(&p);
    Answer a = pools(p);
    a["ok"] = true;
    a["race"] = p.race;
    a["class"] = p.char_class;
    a["level"] = p.level;
    Answer list = Answer::array();
    for (const tw::SkillPtr& s : m.entity_skill_instances(hero)) list.push_back(skill_row(m, hero, *s));
    a["skills"] = list;
    return a;
}

// What a use of a skill at a tile aims at: the creature standing there, the player on its own tile, or
// for an area skill the bare ground; nothing (with the reason) otherwise.
struct Aim {
    // A non-empty refusal means target and name are unset, so callers must test refusal before
    // they use either.
    tw::Entity target;
    std::string name;
    std::string refusal;
};

// Tests run in a fixed order: creature, then player, then bare ground. A creature on the tile is
// therefore chosen even for an area skill that could also be placed on the ground.
Aim aim_at(Driver& d, const tw::Skill& skill, int x, int y) {
    tw::Game& g = d.game();
    tw::World& world = g.world();
    tw::Player& p = g.player();
    // x and y are relative to the current area, but the tile found may belong to a neighbour. From
    // here on only tile->area, tile->x and tile->y are compared, because creatures store
    // coordinates of their own area.
    auto tile = world.resolve_local_tile(world.current_area(), x, y);
    if (!tile) return {{}, "", "No target at that location."};
    for (const tw::RecordPtr& mob : tile->area->mobs) {
        // A record without coordinates reads as -1 and so matches no tile numbered from 0.
        if (tw::get_int(*mob, "grid_x", -1) == tile->x && tw::get_int(*mob, "grid_y", -1) == tile->y)
            return {tw::Entity(mob), tw::the_mob(tw::Entity(mob)), ""};
    }
    // The area is compared as well as the coordinates: tile 3,4 of a neighbour is not the player's
    // tile, even when the player stands on 3,4 of the current area.
    if (tile->area == world.current_area() && tile->x == p.x && tile->y == p.y) return {tw::Entity(&p), "yourself", ""};
    // Both halves must hold: a burst or chain shape, and a damage or damage-over-time effect. A
    // burst with some other effect is refused on empty ground.
    bool placed = (skill.aoe_shape == tw::AOE_BURST || skill.aoe_shape == tw::AOE_CHAIN) &&
                  (skill.effect == tw::EFFECT_DAMAGE || skill.effect == tw::EFFECT_DOT);
    if (!placed) return {{}, "", "No target at that location."};
    // Bare ground has no entity of its own, so a temporary record stands in for one, with the same
    // grid_x and grid_y keys that are read from creatures above.
    auto spot = std::make_shared<tw::Json>(tw::Json{
        {"name", "that spot"}, {"grid_x", tile->x}, {"grid_y", tile->y}, {"area_id", tile->area->id}});
    return {tw::Entity(spot), "that spot", ""};
}

Answer use_skill(Driver& d, const Args& args) {
    tw::Game& g = d.game();
    tw::SkillManager& m = skill_manager(d);
    tw::Player& p = g.player();
    tw::Entity hero(&p);
    const std::string& id = arg(args, 0, "id");
    tw::SkillPtr skill = m.entity_skill_instance(hero, id);
    if (!skill) {
        tw::SkillPtr known = m.get_skill(id);
        return error(known ? "you do not know " + known->name + " (" + id + ")" : "no such skill: " + id);
    }
    if (skill->is_passive()) return error(skill->name + " is passive: it works by itself");

    Aim aim{hero, "yourself", ""};
    if (args.size() >= 2) {
        int x = static_cast<int>(int_arg(args, 1, "x")), y = static_cast<int>(int_arg(args, 2, "y"));
        aim = aim_at(d, *skill, x, y);
    }
    Answer a;
    a["skill"] = {{"id", skill->skill_id}, {"name", skill->name}};
    if (!aim.refusal.empty()) {
        a = error(aim.refusal);
        a["used"] = false;
        return a;
    }
    a["target"] = aim.name;
    if (skill->target_type != tw::TARGET_SELF && !(aim.target == hero)) {
        int64_t distance = tw::calculate_range(g.services().combat_ground(), hero, aim.target);
        if (distance > skill->range) {
            Answer refused = error("Target out of range (range " + std::to_string(distance) + ", need " +
                                   std::to_string(skill->range) + ").");
            refused["used"] = false;
            return refused;
        }
    }
    std::optional<std::string> refusal = skill->refusal(hero);
    uint64_t serial = g.message_serial();
    // The use goes the way of the aim and the click (a fight opened or joined, the skill cast through
    // the fight, a creature it kills defeated there), so a script sees what a player gets.
    uint64_t uses_before = skill->use_count;
    tw::SkillTargeting* targeting = g.skill_targeting();
    if (!targeting) return error("no skill targeting in this game");
    if (tw::SkillTargeting::is_caster_centred(*skill)) {
        targeting->cast_caster_centred(skill);
    } else {
        int64_t x = p.x, y = p.y;
        if (args.size() >= 2) x = int_arg(args, 1, "x"), y = int_arg(args, 2, "y");
        targeting->activate(skill);
        targeting->handle_tile(x, y);
    }
    bool used = skill->use_count != uses_before;
    a["ok"] = used;
    a["used"] = used;
    if (!used) {
        Answer said = messages_since(g, serial);
        a["error"] = refusal ? *refusal : !said.empty() ? said.back().get<std::string>() : std::string("not usable");
    }
    a["fizzled"] = used && skill->last_use_fizzled;
    a["cooldown"] = skill->ticks_remaining;
    a["proficiency"] = m.get_proficiency(hero, skill->skill_id);
    a.update(pools(p));
    if (tw::is_mob(aim.target)) a["target_hp"] = tw::get_hp(aim.target);
    a["messages"] = messages_since(g, serial);
    return a;
}

// Teaches the skill without testing race, class or level here; the only condition is that the id
// exists.
Answer learn(Driver& d, const Args& args) {
    tw::Game& g = d.game();
    tw::SkillManager& m = skill_manager(d);
    tw::Player& p = g.player();
    const std::string& id = arg(args, 0, "id");
    tw::SkillPtr skill = m.get_skill(id);
    if (!skill) return error("no such skill: " + id);
    // Asked before the list changes, since afterwards the answer would no longer tell whether the
    // skill was new.
    bool knew = m.knows_skill(tw::Entity(&p), id);
    // Keeps ids unique in learned_skills, so repeating the command does not add a second entry.
    if (std::find(p.learned_skills.begin(), p.learned_skills.end(), id) == p.learned_skills.end())
        p.learned_skills.push_back(id);
    // Traits and proficiency are brought up to date after the list has changed, and the
    // proficiency in the answer is read after that. Both steps run even if the id was already
    // listed.
    p.refresh_traits(g.assets());
    m.sync_proficiency(p);
    Answer a;
    a["ok"] = true;
    a["id"] = id;
    a["name"] = skill->name;
    a["already_known"] = knew;
    a["proficiency"] = m.get_proficiency(tw::Entity(&p), id);
    return a;
}

}  // namespace

void add_skill_commands(Driver& driver) {
    driver.add("skills", "skills", [](Driver& d, const Args&) { return skills_answer(d); });
    driver.add("use_skill", "use_skill <id> [x y]", use_skill);
    driver.add("learn", "learn <id>", learn);
}

}  // namespace twdrive
