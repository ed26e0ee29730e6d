// Driver commands for the overlays over the game: the preferences, the game menu's actions, the map
// (what a frame of it draws) and the journal's pages (their lines), and the controls table.
#include <stdexcept>

#include "driver.hpp"

#include "data/key_bindings.hpp"
#include "persistence/user_prefs.hpp"
#include "ui/overlays.hpp"
#include "ui/panels/game_menu.hpp"
#include "ui/panels/help_panel.hpp"
#include "ui/panels/journal_panel.hpp"
#include "ui/panels/map_panel.hpp"
#include "ui/panels/settings_panel.hpp"
#include "ui/text_cache.hpp"

namespace twdrive {

namespace {

// Throws where other lookups return an error answer, so that callers can use the reference without
// a check of their own.
tw::Overlays& overlays(Driver& d) {
    tw::Overlays* o = d.game().overlays();
    if (!o) throw std::invalid_argument("the game has no overlays");
    return *o;
}

// Four plain numbers in braces become a JSON array in the order x, y, width, height: {10, 20, 300,
// 200} gives [10,20,300,200].
Answer rect(const SDL_Rect& r) { return Answer{r.x, r.y, r.w, r.h}; }

// Which overlay is open.
Answer open_overlays(tw::Overlays& o) {
    // The order is fixed by these tests, not by which overlay was opened first; the array is empty
    // when none is visible.
    Answer a = Answer::array();
    if (o.help().visible) a.push_back("help");
    if (o.settings().visible) a.push_back("settings");
    if (o.menu().visible) a.push_back("menu");
    if (o.map().visible) a.push_back("map");
    if (o.journal().visible) a.push_back("journal");
    return a;
}

// Accepts an argument only if stod consumed all of it: "1.5x" stops after 3 of 4 characters and is
// refused. The finite test is needed because stod also reads "inf" and "nan". Text with no number
// at all makes stod throw by itself.
double number_arg(const Args& args, size_t index, const char* name) {
    if (index >= args.size()) throw std::invalid_argument(std::string("missing argument <") + name + ">");
    size_t used = 0;
    double v = std::stod(args[index], &used);
    if (used != args[index].size() || !std::isfinite(v)) throw std::invalid_argument(std::string("bad ") + name);
    return v;
}

Answer prefs_command(Driver& d, const Args&) {
    tw::UserPrefs& prefs = d.game().prefs();
    Answer a;
    a["ok"] = true;
    a["prefs"] = prefs.load();
    a["file"] = prefs.file().string();
    a["write_failed"] = prefs.write_failed();
    Answer rows = Answer::array();
    // A settings page built for this call alone, over the game's own preferences, gives the texts
    // as the panel words them. They are paired with setting_rows() by index, so both must keep the
    // same order and length.
    tw::SettingsPanel page(prefs);
    std::vector<std::string> shown = page.value_texts();
    for (size_t i = 0; i < tw::setting_rows().size(); ++i)
        rows.push_back(Answer{{"key", tw::setting_rows()[i].key}, {"label", tw::setting_rows()[i].label}, {"shows", shown[i]}});
    a["settings"] = rows;
    return a;
}

Answer menu_action_command(Driver& d, const Args& args) {
    if (args.empty()) throw std::invalid_argument("missing argument <name>");
    tw::Overlays& o = overlays(d);
    uint64_t serial = d.game().message_serial();
    // The serial is taken before the menu opens, so the answer's messages cover both the opening
    // and the action. The name is tested only by perform_menu_action, which means an unknown one
    // has already opened the menu.
    o.open_menu();
    if (!o.perform_menu_action(args[0])) {
        std::string names;
        for (const tw::GameMenuEntry& e : tw::GAME_MENU_ENTRIES) names += std::string(names.empty() ? "" : ", ") + e.action;
        return error("unknown menu action; one of: " + names);
    }
    Answer a;
    a["ok"] = true;
    a["open"] = open_overlays(o);
    a["running"] = d.game().running;
    a["exit_to_menu"] = d.game().exit_to_menu;
    a["messages"] = messages_since(d.game(), serial);
    return a;
}

// Takes an optional zoom, then an optional pan, and applies each through set_view before it
// describes the result. In "map 2 pan 10 5" the zoom moves next from 0 to 1, where "pan" is
// expected; in "map pan 10 5" next stays 0 and the zoom is left alone.
Answer map_command(Driver& d, const Args& args) {
    tw::Overlays& o = overlays(d);
    tw::MapPanel& map = o.map();
    if (!map.visible) o.toggle("map");
    map.scene();  // the opening's preparation
    size_t next = 0;
    if (next < args.size() && args[next] != "pan") {
        tw::MapView v = map.view;
        double zoom = number_arg(args, next++, "zoom");
        const tw::MapLayout l = map.scene().layout;
        // Turns the middle of the content box back into map coordinates under the old view, so the
        // new zoom can be centred on the same point. With a width of 400, a pan of 50 and a zoom
        // of 2, cx is (200 - 50) / 2 = 75. The old zoom must not be zero.
        double cx = (l.content.w / 2.0 - v.pan_x) / v.zoom, cy = (l.content.h / 2.0 - v.pan_y) / v.zoom;
        map.set_view(tw::centre_map_on(cx, cy, l.content.w, l.content.h, zoom));
    }
    if (next < args.size()) {
        if (args[next] != "pan") throw std::invalid_argument("expected: map [zoom] [pan x y]");
        tw::MapView v = map.view;
        // These values replace the pan that centring on a new zoom has just set. A bad x or y
        // throws before this view is stored, but a zoom from the same line is already in place.
        v.pan_x = number_arg(args, next + 1, "x");
        v.pan_y = number_arg(args, next + 2, "y");
        map.set_view(v);
    }
    // Fetched again because the view may have changed since the layout was read above; the source
    // and target rectangles reported below belong to the final view.
    tw::MapScene s = map.scene();
    Answer a;
    a["ok"] = true;
    a["title"] = s.title;
    a["hint"] = s.hint;
    a["nothing_explored"] = s.nothing_explored;
    // Zoom and pan are read back from the panel instead of echoing the arguments, so the answer
    // shows the view set_view left.
    a["zoom"] = map.view.zoom;
    a["pan"] = {map.view.pan_x, map.view.pan_y};
    a["box"] = rect(s.layout.box);
    a["content"] = rect(s.layout.content);
    Answer areas = Answer::array();
    for (const tw::MapDrawable& dr : map.drawables()) areas.push_back(dr.area->id);
    a["areas"] = areas;
    const tw::MapPicture& p = map.picture();
    a["explored_tiles"] = p.explored_tiles;
    // "tiles" holds two corners, min then max, unlike the rectangles elsewhere in this answer,
    // which hold a position and a size.
    a["picture"] = {{"tiles", {p.box.min_x, p.box.min_y, p.box.max_x, p.box.max_y}}, {"width", p.width}, {"height", p.height}};
    a["cells_in_view"] = rect(s.src);
    a["drawn_at"] = rect(s.dst);
    Answer stars = Answer::array();
    for (const tw::MapStar& st : s.stars)
        stars.push_back(Answer{{"kind", st.player ? "player" : "shrine"}, {"x", st.x}, {"y", st.y}, {"radius", st.radius}});
    a["stars"] = stars;
    a["filters"] = {{"shrines", map.show_shrines}, {"player", map.show_player}};
    return a;
}

Answer journal_page_command(Driver& d, const Args& args) {
    if (args.empty()) throw std::invalid_argument("missing argument <story|creatures|quests>");
    tw::Overlays& o = overlays(d);
    std::vector<std::string> pages = tw::JournalPanel::pages();
    auto it = std::find(pages.begin(), pages.end(), args[0]);
    // An unknown page is refused before the journal is opened or turned, so the panel stays as it
    // was.
    if (it == pages.end()) return error("unknown page; one of: story, creatures, quests");
    if (!o.journal().visible) o.toggle("journal");
    o.journal().set_page(static_cast<size_t>(it - pages.begin()));
    Answer rows = Answer::array();
    for (const tw::JournalRow& r : tw::journal_rows(args[0], o.journal().facts())) {
        const char* kind = r.kind == tw::JournalRowKind::heading     ? "heading"
                           : r.kind == tw::JournalRowKind::paragraph ? "paragraph"
                           : r.kind == tw::JournalRowKind::dim       ? "dim"
                                                                     : "spacer";
        rows.push_back(Answer{{"kind", kind}, {"text", r.text}});
    }
    Answer a;
    a["ok"] = true;
    a["page"] = args[0];
    a["rows"] = rows;
    // The rows above come straight from the journal's facts, but wrapped lines need a font to
    // measure with. Without a text cache the answer has no "lines", "height" or "layouts". The
    // layout has to be ensured before the block is read.
    if (tw::TextCache* text = d.game().text()) {
        o.journal().ensure_layout(tw::measure_with(*text));
        Answer lines = Answer::array();
        for (const tw::TextLine& l : o.journal().block().lines) lines.push_back(l.text);
        a["lines"] = lines;
        a["height"] = o.journal().block().height;
        a["layouts"] = o.journal().layouts();
    }
    return a;
}

}  // namespace

void add_overlay_commands(Driver& driver) {
    driver.add("prefs", "prefs", prefs_command);
    driver.add("menu_action", "menu_action <continue|help|settings|save|save_quit_menu|save_quit_desktop|exit>",
               menu_action_command);
    driver.add("map", "map [zoom] [pan x y]", map_command);
    driver.add("journal_page", "journal_page <story|creatures|quests>", journal_page_command);
    driver.add("overlay", "overlay [help|settings|menu|map|journal]", [](Driver& d, const Args& args) {
        tw::Overlays& o = overlays(d);
        // A name toggles that overlay, so repeating the command does not keep it open; without a
        // name the command only reports.
        if (!args.empty()) o.toggle(args[0]);
        Answer a;
        a["ok"] = true;
        a["open"] = open_overlays(o);
        a["paused"] = d.game().tick_manager().is_paused();
        return a;
    });
    driver.add("controls", "controls", [](Driver& d, const Args&) {
        Answer a;
        a["ok"] = true;
        Answer rows = Answer::array();
        // The rows with the keys as they stand; the markdown is the README's, with the default keys.
        const tw::KeyBindings* keys = d.game().key_bindings();
        // Without key bindings the table is built with no argument, so this command still answers
        // where `keys` returns an error.
        for (const tw::ControlEntry& e : keys ? tw::controls_table(*keys) : tw::controls_table()) rows.push_back(Answer{{"input", e.input}, {"action", e.action}});
        a["controls"] = rows;
        a["markdown"] = tw::controls_markdown();
        return a;
    });
}

}  // namespace twdrive
