// Driver commands for the inventory window and the item menus: the grid's model (blocks, stacks and
// positions), drags between the pack, the worn slots and the skill bar as the mouse makes them, the
// context menu's options (and choosing one), the details window's lines with their tones, the hover
// tooltip after a wait on the virtual clock, and a testing aid that fills the pack with a spread of
// generated items.
#include <cstdio>

#include "actors/player.hpp"
#include "data/assets.hpp"
#include "data/random_source.hpp"
#include "data/utilities.hpp"
#include "driver.hpp"
#include "items/item_generator.hpp"
#include "ui/drag_manager.hpp"
#include "ui/item_readout.hpp"
#include "ui/panels/character_sheet.hpp"
#include "ui/panels/equipment_panel.hpp"
#include "ui/panels/item_details_panel.hpp"
#include "ui/skill_bar.hpp"
#include "ui/ui.hpp"
#include "ui/widgets/context_menu.hpp"
#include "ui/widgets/inventory_grid.hpp"

namespace twdrive {

namespace {

// Throws instead of returning null, so callers can use the interface and its inventory grid
// without checking. The driver's execute turns the exception into an error answer with the
// command's usage.
tw::UI& ui_of(Driver& d) {
    tw::UI* ui = d.game().ui();
    if (!ui || !ui->inventory_grid()) throw std::invalid_argument("this game has no interface");
    return *ui;
}

Answer rect_answer(const SDL_Rect& r) { return Answer{{"x", r.x}, {"y", r.y}, {"w", r.w}, {"h", r.h}}; }

Answer lines_answer(const tw::ReadoutLines& lines) {
    Answer out = Answer::array();
    for (const tw::ReadoutLine& l : lines) out.push_back({{"text", l.text}, {"tone", std::string(tw::line_tone_name(l.tone))}});
    return out;
}

Answer grid_answer(Driver& d) {
    tw::UI& ui = ui_of(d);
    tw::InventoryGrid& grid = *ui.inventory_grid();
    // Refreshed before the grid's fields are read, so the cells, the scroll range and the content
    // height in one answer describe the same state of the pack, even when the window is closed.
    tw::GridLayout lay = grid.refresh();
    Answer a;
    a["ok"] = true;
    a["visible"] = grid.visible;
    a["filter"] = grid.filter;
    a["filters"] = grid.filter_names;
    a["rect"] = rect_answer(grid.rect());
    a["content"] = rect_answer(grid.content_area());
    a["columns"] = lay.columns;
    a["content_height"] = lay.content_height;
    a["scroll"] = grid.scroll_offset;
    a["max_scroll"] = grid.max_scroll;
    Answer headings = Answer::array();
    for (const tw::GridHeading& h : lay.headings)
        headings.push_back({{"text", h.text}, {"group", h.group}, {"x", h.rect.x}, {"y", h.rect.y}});
    a["headings"] = headings;
    Answer cells = Answer::array();
    tw::Player& p = d.game().player();
    tw::AssetManager& assets = d.game().assets();
    for (const tw::GridCell& c : lay.cells) {
        // The display data is looked up for this player, so the name is the one the player would
        // be shown. An item without such data is listed under its id.
        std::optional<tw::Json> shown = assets.get_item_display_data(c.item_id, &p);
        cells.push_back({{"id", c.item_id}, {"name", shown ? tw::get_str(*shown, "name") : c.item_id}, {"count", c.count},
                         {"pack_index", c.pack_index}, {"x", c.rect.x}, {"y", c.rect.y}});
    }
    a["cells"] = cells;
    // Counts the grid's own cell list, while "cells" above lists those of the layout just
    // returned; the two are reported side by side so they can be compared.
    a["shown_cells"] = grid.cells.size();
    return a;
}

// A point on screen for a drag end: a pack entry (its id, or "pack:N"), a worn slot ("slot:ID" or a
// slot id), a skill-bar slot ("bar:N", 1..15), "inventory" (anywhere on the open window), "map".
struct Place {
    // Map is the default kind, so resolve_place leaves it unset for "map" and fills in only the
    // point.
    enum class Kind { pack, slot, bar, inventory, map } kind = Kind::map;
    std::string id;
    // A zero-based position in the pack or on the skill bar; -1 for the other kinds.
    int index = -1;
    // Screen point to grab or drop at. For pack entries it stays (0,0), and drag_answer works out
    // a point of its own when one is the target.
    SDL_Point at{0, 0};
};

// Tries the forms in a fixed order: bar, inventory, map, worn slot, then pack entry. A bare word
// that names both a slot and an item therefore means the slot. Resolving can change the interface,
// since "inventory" opens the window and "map" hides it. A word that fits nothing throws.
Place resolve_place(Driver& d, const std::string& word) {
    tw::UI& ui = ui_of(d);
    tw::Player& p = d.game().player();
    Place place;
    auto centre = [](const SDL_Rect& r) { return SDL_Point{r.x + r.w / 2, r.y + r.h / 2}; };
    if (word.rfind("bar:", 0) == 0) {
        int n = std::stoi(word.substr(4));
        if (n < 1 || n > tw::SkillBar::MAX_SKILLS || !ui.skill_bar()) throw std::invalid_argument("bar slots are 1..15");
        place.kind = Place::Kind::bar;
        // Typed slots count from 1 and stored ones from 0: "bar:3" gives index 2 and the centre of
        // buttons[2].
        place.index = n - 1;
        place.at = centre(ui.skill_bar()->buttons[static_cast<size_t>(n - 1)].rect);
        return place;
    }
    if (word == "inventory") {
        if (!ui.inventory_visible()) ui.toggle_inventory();
        place.kind = Place::Kind::inventory;
        SDL_Rect r = ui.inventory_grid()->rect();
        // A point inside the lower right corner of the window: for a window at (100,100) sized 400
        // by 300 it is (460,350).
        place.at = SDL_Point{r.x + r.w - 40, r.y + r.h - 50};
        return place;
    }
    if (word == "map") {
        SDL_Rect view = ui.get_panel("world_view")->rect;
        place.at = SDL_Point{view.x + 15, view.y + 15};
        // An open inventory window could cover the map, so it is hidden to let the drop reach the
        // map beneath.
        if (ui.inventory_visible()) ui.inventory_grid()->hide();
        return place;
    }
    // The prefix is optional. A "slot:" word that names no worn slot falls through to the pack
    // lookup, finds nothing there and ends in the exception below.
    std::string slot = word.rfind("slot:", 0) == 0 ? word.substr(5) : word;
    for (const tw::EquipmentSlot& s : ui.equipment_slots())
        if (s.slot_id == slot) {
            place.kind = Place::Kind::slot;
            place.id = slot;
            place.at = centre(s.rect);
            return place;
        }
    // Stays -1 when nothing matches, which the range check rejects together with positions past
    // the end. The search by id does not stop at the first hit, so with the same id at positions 1
    // and 4 the entry at 4 is used.
    int index = -1;
    if (word.rfind("pack:", 0) == 0) index = std::stoi(word.substr(5));
    else
        for (size_t i = 0; i < p.inventory.size(); ++i)
            if (tw::get_item_id(p.inventory[i]) == word) index = static_cast<int>(i);
    if (index < 0 || index >= static_cast<int>(p.inventory.size()))
        throw std::invalid_argument("'" + word + "' is no pack entry, worn slot, bar:N, inventory or map");
    place.kind = Place::Kind::pack;
    place.index = index;
    place.id = tw::get_item_id(p.inventory[static_cast<size_t>(index)]);
    return place;
}

// Plays a mouse drag in order: resolve the source, start the drag there, resolve the target,
// collect the slots marked as accepting the item, move, then drop or hold. The answer shows the
// worn slots and the pack afterwards, so one command is enough to see what changed.
Answer drag_answer(Driver& d, const Args& args) {
    if (args.size() < 2) throw std::invalid_argument("usage: drag <from> <to> [hold]");
    tw::UI& ui = ui_of(d);
    tw::Game& g = d.game();
    // Taken before the drag starts, so the answer holds every message it caused and none from
    // before, as far as the log still keeps them.
    uint64_t serial = g.message_serial();
    Place from = resolve_place(d, args[0]);
    tw::DragManager& drag = *ui.drag_manager();
    if (from.kind == Place::Kind::pack) {
        drag.start_item_drag(from.id, "inventory", from.index, "", from.at);
    } else if (from.kind == Place::Kind::slot) {
        // A worn slot can be empty, which leaves held unset. The item is read from the interface's
        // slot list, the same list that resolve_place took the grab point from.
        std::optional<std::string> held;
        for (const tw::EquipmentSlot& s : ui.equipment_slots())
            if (s.slot_id == from.id) held = s.item_id;
        if (!held) return error("the " + from.id + " slot holds nothing");
        drag.start_item_drag(*held, "equipment", -1, from.id, from.at);
    } else if (from.kind == Place::Kind::bar) {
        auto it = ui.skill_bar()->assigned_skills.find(from.index);
        if (it == ui.skill_bar()->assigned_skills.end() || it->second.empty()) return error("that bar slot is empty");
        const tw::BarEntry& e = it->second;
        // A bar entry is either an item or a skill, and the drag carries the fields for both; the
        // first field says which of them applies.
        drag.start_record_drag(tw::DragData{e.item ? "item" : "skill", e.skill, e.item_id, e.item_data, "skill_bar"}, from.at);
    } else {
        return error("a drag starts at a pack entry, a worn slot or a bar slot");
    }
    // Resolved only once the drag is in flight, so a window that the target opens or hides does
    // not disturb how the source was found.
    Place to = resolve_place(d, args[1]);
    // Where the drop lands decides; a pack entry as the target means the open inventory.
    SDL_Point at = to.at;
    // The entry named as target only selects the window: the drop goes to its lower right area,
    // not onto that entry's cell, so this is no way to ask for a position in the pack.
    if (to.kind == Place::Kind::pack) {
        if (!ui.inventory_visible()) ui.toggle_inventory();
        SDL_Rect r = ui.inventory_grid()->rect();
        at = SDL_Point{r.x + r.w - 40, r.y + r.h - 50};
    }
    // The marks a player would see while holding the item over the body.
    Answer marks = Answer::array();
    for (const tw::EquipmentSlot& s : ui.equipment_slots())
        if (s.is_valid_drop_target) marks.push_back(s.slot_id);
    drag.move(at);
    bool hold = args.size() > 2 && args[2] == "hold";
    // Held, the drag stays in flight over the target (for a picture of the marks and the drag image),
    // the pointer near a worn slot's corner so the image leaves the slot's frame in view.
    if (hold && to.kind == Place::Kind::slot) {
        // Places the pointer 12 pixels beyond the slot's lower right corner: a slot at (10,20)
        // sized 50 by 50 gives (72,82).
        for (const tw::EquipmentSlot& s : ui.equipment_slots())
            if (s.slot_id == to.id) at = SDL_Point{s.rect.x + s.rect.w + 12, s.rect.y + s.rect.h + 12};
        drag.move(at);
    }
    // Without a real mouse the game needs to be told where the pointer rests, or a frame drawn
    // later would not have it at the held spot.
    if (hold) g.set_virtual_pointer(at);
    // With hold no drop is attempted, so "done" is false and the worn slots and pack are reported
    // with the item still being dragged.
    bool done = hold ? false : drag.handle_drop(at);
    Answer a;
    a["ok"] = true;
    a["done"] = done;
    a["held"] = hold;
    a["drop_targets"] = marks;
    a["messages"] = messages_since(g, serial);
    Answer worn = Answer::object();
    for (const auto& [slot, item] : g.player().equipment)
        worn[slot] = !item ? Answer(nullptr) : tw::is_two_handed_lock(item) ? Answer("(two-handed)") : Answer(tw::get_item_id(item));
    a["worn"] = worn;
    a["pack"] = g.player().get_inventory_ids();
    return a;
}

// Opens the context menu for a bar slot, a worn slot or a pack item and lists its options; with
// "choose" it also picks one. Without "choose" the menu is left as it was shown, and "open"
// reports whether it is still active.
Answer menu_answer(Driver& d, const Args& args) {
    if (args.empty()) throw std::invalid_argument("usage: menu <item id|slot:ID|bar:N> [x y] [choose <option...>]");
    tw::UI& ui = ui_of(d);
    tw::ContextMenu& menu = *ui.context_menu();
    tw::Game& g = d.game();
    uint64_t serial = g.message_serial();
    // Index at which "choose" is expected: 1 without coordinates, 3 with them. So "menu sword
    // choose Drop" reads the option from index 2, and "menu sword 10 20 choose Drop" from index 4.
    size_t next = 1;
    int x = g.screen_width / 2, y = g.screen_height / 2;
    if (args.size() >= 3 && args[1] != "choose") {
        x = static_cast<int>(int_arg(args, 1, "x"));
        y = static_cast<int>(int_arg(args, 2, "y"));
        next = 3;
    }
    const std::string& target = args[0];
    if (target.rfind("bar:", 0) == 0) {
        int n = std::stoi(target.substr(4));
        auto it = ui.skill_bar() ? ui.skill_bar()->assigned_skills.find(n - 1) : std::map<int, tw::BarEntry>::iterator();
        // The skill bar is tested first because without one the iterator is only a placeholder
        // that must not be compared or followed.
        if (!ui.skill_bar() || it == ui.skill_bar()->assigned_skills.end() || it->second.empty()) return error("that bar slot is empty");
        menu.show_for_skill(it->second, x, y, true, n - 1);
    } else if (target.rfind("slot:", 0) == 0) {
        std::string slot = target.substr(5);
        std::optional<std::string> held = g.player().get_equipped_item_id(slot);
        if (!held) return error("the " + slot + " slot holds nothing");
        menu.show_for_equipment(slot, *held, x, y);
    } else {
        if (!g.player().has_item(target)) return error("the pack holds no '" + target + "'");
        menu.show_for_item(target, x, y);
    }
    Answer a;
    a["ok"] = true;
    // Options and rectangle are copied before a choice is made, so the answer shows the menu as it
    // was offered even if choosing closes or changes it.
    a["options"] = menu.options;
    a["rect"] = rect_answer(menu.rect);
    if (next < args.size() && args[next] == "choose") {
        std::string option;
        for (size_t i = next + 1; i < args.size(); ++i) option += (option.size() ? " " : "") + args[i];
        // Only an option the menu lists, spelled exactly the same, is carried out. Anything else
        // dismisses the menu, so that a refused choice does not leave it open for the next
        // command.
        bool offered = std::find(menu.options.begin(), menu.options.end(), option) != menu.options.end();
        if (!offered) {
            menu.dismiss();
            return error("the menu offers no '" + option + "'");
        }
        menu.choose(option);
        a["chose"] = option;
        a["details_open"] = ui.item_details() && ui.item_details()->active;
        a["inventory_visible"] = ui.inventory_visible();
    }
    // Read after the choice, so it tells whether the menu survived it.
    a["open"] = menu.active;
    a["messages"] = messages_since(g, serial);
    return a;
}

// Works out the details from the item's data without needing the window; "open" also shows it on
// screen. An id without data is refused before the interface is touched.
Answer details_answer(Driver& d, const Args& args) {
    if (args.empty()) throw std::invalid_argument("missing argument <item id>");
    tw::Game& g = d.game();
    std::optional<tw::DetailsModel> m = tw::details_model(g.services(), args[0]);
    if (!m) return error("Cannot find data for item " + args[0]);
    tw::UI& ui = ui_of(d);
    if (args.size() > 1 && args[1] == "open") ui.show_item_details(args[0]);
    SDL_Rect view = ui.get_panel("world_view")->rect;
    // Laid out against the world view panel and the screen size, so the lines and the rectangle
    // follow the current window size.
    tw::DetailsLayout lay = tw::layout_details(*m, ui.metrics(), &view, g.screen_width, g.screen_height);
    Answer a;
    a["ok"] = true;
    a["title"] = m->title;
    a["identified"] = m->identified;
    a["lines"] = lines_answer(lay.lines);
    Answer bonuses = Answer::array();
    for (const auto& [k, v] : m->bonuses) bonuses.push_back(k + ": " + v);
    a["bonuses"] = bonuses;
    a["columns"] = m->columns;
    a["rows_per_column"] = m->rows_per_column;
    a["rect"] = rect_answer(lay.rect);
    a["open"] = ui.item_details() && ui.item_details()->active;
    return a;
}

// Simulates a pointer resting on one point: a first hover pass starts the wait at the current
// clock, the clock runs on, and a second pass at the same point lets the tooltip appear if the
// wait was long enough.
Answer tooltip_answer(Driver& d, const Args& args) {
    int x = static_cast<int>(int_arg(args, 0, "x")), y = static_cast<int>(int_arg(args, 1, "y"));
    int64_t ms = int_arg(args, 2, "ms");
    if (ms < 0 || ms > 600000) return error("<ms> must be 0..600000");
    tw::UI& ui = ui_of(d);
    // Set before time passes, so that the game updates made by advance see the pointer at this
    // point too.
    d.game().set_virtual_pointer(SDL_Point{x, y});
    ui.update(x, y);
    ui.update_item_hover(static_cast<uint64_t>(d.clock()));
    d.advance(ms);
    ui.update(x, y);
    ui.update_item_hover(static_cast<uint64_t>(d.clock()));
    Answer a;
    a["ok"] = true;
    std::optional<tw::ReadoutLines> lines = ui.item_tooltip();
    // Absence is reported separately from the lines, so a point without a tooltip answers false
    // and an empty list instead of an error.
    a["shown"] = lines.has_value();
    a["lines"] = lines ? lines_answer(*lines) : Answer::array();
    return a;
}

// Fills the pack with `n` generated items of mixed kinds at the player's level (or the one given) (a testing aid for the
// grid's look and speed): the same seed gives the same pack.
Answer stock_answer(Driver& d, const Args& args) {
    int64_t n = int_arg(args, 0, "n");
    int64_t seed = args.size() > 1 ? int_arg(args, 1, "seed") : 1;
    if (n < 0 || n > 500) return error("<n> must be 0..500");
    tw::ItemGenerator* generator = d.game().item_generator();
    if (!generator) return error("this game has no item generator");
    tw::RandomSource rng(static_cast<uint32_t>(seed));
    // Kinds are taken in rotation, with consumables filling two of the six places: item 9 uses 9 %
    // 6 = 3, a consumable.
    static const char* const KINDS[] = {"weapon", "armor", "jewelry", "consumable", "consumable", "treasure"};
    tw::Player& p = d.game().player();
    // Without an argument the player's level is used, raised to at least 1. The range check below
    // applies to either source.
    int64_t level = args.size() > 2 ? int_arg(args, 2, "level") : std::max<int64_t>(1, p.level);
    if (level < 1 || level > 100) return error("[level] must be 1..100");
    int made = 0;
    for (int64_t i = 0; i < n; ++i) {
        tw::Json item = generator->generate_item(level, rng, KINDS[i % 6]);
        // If the wanted kind yields nothing, a second try leaves the kind open; if that fails too
        // the item is skipped, so "added" can be lower than the number asked for.
        if (item.is_null()) item = generator->generate_item(level, rng, "");
        if (item.is_null()) continue;
        char id[32];
        // Ids follow from seed and position: seed 2 and i = 7 give 200007, written as
        // rnd_000000030d47. Since i stays below 500 and seeds are 100000 apart, different small
        // seeds do not share ids.
        std::snprintf(id, sizeof id, "rnd_%012llx", static_cast<unsigned long long>(seed * 100000 + i));
        item["id"] = id;
        // Registered under its new id before it enters the pack, so lookups by id can find it. The
        // pack receives a separate copy of the record.
        d.game().assets().register_item(item);
        p.add_item(std::make_shared<tw::Json>(item));
        ++made;
    }
    Answer a;
    a["ok"] = true;
    a["added"] = made;
    a["pack"] = p.inventory.size();
    return a;
}

// Calculates the character sheet from the player and the left panel's rectangle instead of reading
// it off a drawn frame, so the answer is current without rendering first.
Answer sheet_answer(Driver& d) {
    tw::UI& ui = ui_of(d);
    tw::Game& g = d.game();
    SDL_Rect left = ui.get_panel("left_panel")->rect;
    tw::SheetLayout lay = tw::character_sheet(g.player(), g.assets(), g.services().resolver(), left, ui.metrics());
    Answer rows = Answer::array();
    for (const tw::SheetRow& r : lay.rows)
        rows.push_back({{"text", r.text}, {"x", r.rect.x}, {"y", r.rect.y}, {"w", r.rect.w}, {"tooltip", r.tooltip}});
    Answer a;
    a["ok"] = true;
    a["rows"] = rows;
    a["bottom"] = lay.bottom;
    a["panel"] = rect_answer(left);
    return a;
}

// Describes the right panel from top to bottom: the worn slots, then the status rows laid out
// beneath them, then the buttons. The race command answers with this too, to show the slots after
// the body has changed.
Answer slots_answer(Driver& d) {
    tw::UI& ui = ui_of(d);
    tw::Game& g = d.game();
    SDL_Rect right = ui.get_panel("right_panel")->rect;
    Answer slots = Answer::array();
    // Starts 50 pixels below the panel's top, which holds if there are no slots, and grows to the
    // lowest slot edge: with slots ending at 180 and 320 in a panel at y 0, the status layout is
    // given 320.
    int bottom = right.y + 50;
    for (const tw::EquipmentSlot& s : ui.equipment_slots()) {
        slots.push_back({{"slot", s.slot_id}, {"name", s.slot_name}, {"accepts", s.tooltip}, {"rect", rect_answer(s.rect)},
                         {"item", s.item_id ? Answer(*s.item_id) : Answer(nullptr)}, {"drop_target", s.is_valid_drop_target}});
        bottom = std::max(bottom, s.rect.y + s.rect.h);
    }
    tw::EquipmentPanelLayout lay =
        tw::equipment_panel_layout(right, bottom, tw::status_sections(g.player(), g.assets()), ui.metrics());
    Answer status = Answer::array();
    for (const auto& r : lay.rows) status.push_back({{"text", r.text}, {"heading", r.heading}, {"y", r.rect.y}, {"tooltip", r.tooltip}});
    Answer a;
    a["ok"] = true;
    a["race"] = g.player().race;
    a["slots"] = slots;
    a["divider_y"] = lay.divider_y;
    a["status"] = status;
    Answer buttons = Answer::array();
    for (const tw::Button& b : ui.equipment_buttons()) buttons.push_back({{"text", b.text}, {"rect", rect_answer(b.rect)}});
    a["buttons"] = buttons;
    a["panel"] = rect_answer(right);
    return a;
}

}  // namespace

void add_inventory_commands(Driver& driver) {
    driver.add("sheet", "sheet", [](Driver& d, const Args&) { return sheet_answer(d); });
    driver.add("slots", "slots", [](Driver& d, const Args&) { return slots_answer(d); });
    driver.add("race", "race <id>", [](Driver& d, const Args& args) {
        if (args.empty()) throw std::invalid_argument("missing argument <id>");
        // Checked before the player is touched, so an unknown id leaves the race unchanged.
        if (!d.game().assets().get_race(args[0])) return error("no race '" + args[0] + "'");
        // A testing aid: the body changes under the character (creature races included), gear stays.
        d.game().player().race = args[0];
        return slots_answer(d);
    });
    driver.add("inventory", "inventory [open|close|filter <name>|scroll <px>]", [](Driver& d, const Args& args) {
        tw::UI& ui = ui_of(d);
        tw::InventoryGrid& grid = *ui.inventory_grid();
        if (!args.empty()) {
            // Opening goes through a toggle, so it is done only when the grid is hidden. On an
            // already open one, "open" matches no branch and is let through by the last test,
            // which makes it harmless to repeat.
            if (args[0] == "open" && !grid.visible) ui.toggle_inventory();
            else if (args[0] == "close") grid.hide();
            else if (args[0] == "filter" && args.size() > 1) grid.set_filter(args[1]);
            else if (args[0] == "scroll" && args.size() > 1) {
                // The refresh brings max_scroll up to date before the clamp uses it: with a
                // maximum of 120, a request for 500 gives 120 and one for -5 gives 0.
                grid.refresh();
                grid.scroll_offset = std::clamp(static_cast<int>(int_arg(args, 1, "px")), 0, grid.max_scroll);
            } else if (args[0] != "open") return error("usage: inventory [open|close|filter <name>|scroll <px>]");
        }
        return grid_answer(d);
    });
    driver.add("drag", "drag <from> <to> [hold]", drag_answer);
    driver.add("menu", "menu <item id|slot:ID|bar:N> [x y] [choose <option>]", menu_answer);
    driver.add("details", "details <item id> [open]", details_answer);
    driver.add("tooltip", "tooltip <x> <y> <ms>", tooltip_answer);
    driver.add("stock", "stock <n> [seed] [level]", stock_answer);
    driver.add("know", "know <item id>", [](Driver& d, const Args& args) {
        if (args.empty()) throw std::invalid_argument("missing argument <item id>");
        Answer a;
        a["ok"] = true;
        // Reports what identify_item returned, so the answer comes from the identifying call
        // itself and not from a separate check beforehand.
        a["newly"] = d.game().player().identify_item(args[0]);
        return a;
    });
}

}  // namespace twdrive
