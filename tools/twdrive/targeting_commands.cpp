// Driver commands for the skill bar and the aim mode: the fifteen slots and each one's state, putting
// a skill or a carried item in a slot, aiming a skill (the next `click` is its target), where the
// pointer rests (for screenshots of the aim), and the skill menu.
#include <string>

#include "actors/player.hpp"
#include "driver.hpp"
#include "services/game_services.hpp"
#include "skills/skill.hpp"
#include "skills/skill_manager.hpp"
#include "skills/skill_targeting.hpp"
#include "ui/camera.hpp"
#include "ui/range_indicator.hpp"
#include "ui/skill_bar.hpp"
#include "ui/ui.hpp"

namespace twdrive {

namespace {

// Turns a missing UI or a missing bar into one exception, so callers can use the reference without
// a null check of their own.
tw::SkillBar& bar_of(Driver& d) {
    tw::SkillBar* bar = d.game().ui() ? d.game().ui()->skill_bar() : nullptr;
    if (!bar) throw std::invalid_argument("the game has no skill bar");
    return *bar;
}

// Takes the bar's index, which counts from 0, and reports the slot number that bind accepts: index
// 0 becomes slot 1. An empty slot ends after slot, hotkey and kind. A skill adds cooldown, blocked
// and auto_use, while another kind adds a quantity, so a script has to look at kind before it
// reads the rest.
Answer slot_json(const tw::SlotView& v, int slot) {
    Answer s;
    s["slot"] = slot + 1;
    s["hotkey"] = v.hotkey.empty() ? Answer(nullptr) : Answer(v.hotkey);
    s["kind"] = v.kind;
    if (v.kind == "empty") return s;
    s["id"] = v.id;
    s["name"] = v.name;
    if (v.kind == "skill") {
        s["cooldown"] = v.cooldown;
        s["blocked"] = v.blocked ? Answer(*v.blocked) : Answer(nullptr);
        s["auto_use"] = v.auto_use;
    } else {
        s["quantity"] = v.quantity;
    }
    return s;
}

Answer skillbar_answer(Driver& d) {
    tw::SkillBar& bar = bar_of(d);
    Answer a;
    a["ok"] = true;
    Answer slots = Answer::array();
    for (int i = 0; i < tw::SkillBar::MAX_SKILLS; ++i) slots.push_back(slot_json(bar.slot_view(i), i));
    a["slots"] = slots;
    // The slot views carry acted, but slot_json leaves it out; it is given once for the whole bar,
    // from the first slot's view.
    a["acted"] = bar.slot_view(0).acted;
    a["manual"] = bar.manual_mode;
    return a;
}

// A game without skill targeting answers like one with no aim running: active is false and prompt
// is null, with ok still true.
Answer aim_state(Driver& d) {
    tw::SkillTargeting* t = d.game().skill_targeting();
    Answer a;
    a["ok"] = true;
    a["active"] = t && t->active;
    a["prompt"] = t && t->active ? Answer(t->prompt_text()) : Answer(nullptr);
    return a;
}

// Rests the pointer on the centre of a tile relative to the current area.
void point_at(Driver& d, int tx, int ty) {
    std::optional<tw::Camera> cam = tw::world_view_camera(d.game().services());
    if (!cam) throw std::invalid_argument("no world view to point at");
    SDL_Point o = cam->tile_origin(tx, ty);
    // Half a tile is added on both axes: with 32-pixel tiles and an origin of (64, 96) the pointer
    // rests at (80, 112).
    d.game().set_virtual_pointer(SDL_Point{o.x + cam->tile / 2, o.y + cam->tile / 2});
}

// The id is tried in a fixed order: "-" clears the slot, then a skill the player has, then a
// carried item. An id that matches both a skill and an item therefore binds the skill. When
// nothing matches, the bar stays as it was, and the error tells a skill the player does not know
// from an id that is neither skill nor carried item.
Answer bind(Driver& d, const Args& args) {
    int64_t slot = int_arg(args, 0, "slot");
    if (slot < 1 || slot > tw::SkillBar::MAX_SKILLS) return error("<slot> must be 1..15");
    if (args.size() < 2) throw std::invalid_argument("missing argument <skill id|item id|->");
    tw::SkillBar& bar = bar_of(d);
    tw::Game& g = d.game();
    uint64_t serial = g.message_serial();
    const std::string& id = args[1];
    // The range check has passed by now, so the narrowing loses nothing: slots 1 to 15 become
    // indexes 0 to 14.
    int index = static_cast<int>(slot - 1);
    bool done = false;
    if (id == "-") {
        bar.clear_slot(index);
        done = true;
    } else if (tw::SkillPtr skill = g.skill_manager()->entity_skill_instance(tw::Entity(&g.player()), id)) {
        done = bar.assign(index, tw::DragData{"skill", skill, {}, nullptr, "twdrive"});
    } else if (tw::RecordPtr item = g.player().get_inventory_item(id)) {
        done = bar.assign(index, tw::DragData{"item", nullptr, id, item, "twdrive"});
    } else {
        tw::SkillPtr unknown = g.skill_manager()->get_skill(id);
        return error(unknown ? "you do not know " + unknown->name + " (" + id + ")"
                             : "no skill or carried item '" + id + "'");
    }
    Answer a = skillbar_answer(d);
    // Has to follow skillbar_answer, which sets ok to true. A refused assignment then reports
    // false together with the bar as it stands.
    a["ok"] = done;
    a["messages"] = messages_since(g, serial);
    return a;
}

Answer aim(Driver& d, const Args& args) {
    if (args.empty()) throw std::invalid_argument("missing argument <skill id>");
    tw::Game& g = d.game();
    tw::SkillPtr skill = g.skill_manager()->entity_skill_instance(tw::Entity(&g.player()), args[0]);
    if (!skill) return error("you do not know a skill '" + args[0] + "'");
    if (skill->is_passive()) return error(skill->name + " is passive: there is nothing to aim");
    // Done before the aim starts, so a missing world view throws while the aim mode is still
    // untouched. Without both coordinates the pointer stays where it was.
    if (args.size() >= 3) point_at(d, static_cast<int>(int_arg(args, 1, "x")), static_cast<int>(int_arg(args, 2, "y")));
    uint64_t serial = g.message_serial();
    g.skill_targeting()->activate(skill);
    // Read after activate, so active tells whether the aim mode is on now; ok is true either way.
    Answer a = aim_state(d);
    a["range"] = skill->range;
    a["shape"] = skill->aoe_shape;
    a["messages"] = messages_since(g, serial);
    return a;
}

Answer skillmenu(Driver& d, const Args& args) {
    tw::UI* ui = d.game().ui();
    tw::SkillMenu* menu = ui ? ui->skill_menu() : nullptr;
    if (!menu) return error("the game has no skill menu");
    std::string what = args.empty() ? "show" : args[0];
    // The UI offers a toggle, so it is called just when the state differs from the one asked for.
    // "open" on an open menu fails the first two tests and passes the word check in the third, and
    // nothing happens; a plain toggle would have closed it.
    if (what == "open" && !menu->visible) ui->toggle_skill_menu();
    else if (what == "close" && menu->visible) ui->toggle_skill_menu();
    else if (what != "show" && what != "open" && what != "close") throw std::invalid_argument("open, close or show");
    Answer a;
    a["ok"] = true;
    a["visible"] = menu->visible;
    if (!menu->visible) return a;
    Answer tiles = Answer::array();
    for (const tw::MenuTile& t : menu->layout().tiles) {
        tiles.push_back({{"id", t.skill->skill_id},
                         {"name", t.skill->name},
                         {"level", t.skill->required_level},
                         {"usable", menu->usable(*t.skill)},
                         {"recommended", menu->recommended.count(t.skill->skill_id) > 0},
                         {"x", t.rect.x},
                         {"y", t.rect.y}});
    }
    a["tiles"] = tiles;
    return a;
}

}  // namespace

void add_targeting_commands(Driver& driver) {
    driver.add("skillbar", "skillbar [fill]", [](Driver& d, const Args& args) {
        if (!args.empty() && args[0] != "fill") throw std::invalid_argument("the only option is fill");
        if (!args.empty()) {
            // As a new character's bar starts: emptied, then the recommended loadout.
            tw::SkillBar& bar = bar_of(d);
            bar.assigned_skills.clear();
            bar.manual_mode = false;
            bar.fill_from_recommendation();
        }
        return skillbar_answer(d);
    });
    driver.add("bind", "bind <slot 1-15> <skill id|item id|->", bind);
    driver.add("aim", "aim <skill id> [pointer x y]", aim);
    driver.add("aiming", "aiming", [](Driver& d, const Args&) { return aim_state(d); });
    driver.add("pointer", "pointer <x> <y>", [](Driver& d, const Args& args) {
        point_at(d, static_cast<int>(int_arg(args, 0, "x")), static_cast<int>(int_arg(args, 1, "y")));
        // Runs one update with the clock as it stands after the pointer has moved; aim moves the
        // pointer without this step.
        d.game().update(d.clock());
        Answer a;
        a["ok"] = true;
        return a;
    });
    driver.add("skillmenu", "skillmenu [open|close|show]", skillmenu);
}

}  // namespace twdrive
