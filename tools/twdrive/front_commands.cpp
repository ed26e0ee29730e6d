// Driver commands for the title screen and the new-character front end, run on the driver's game
// (its saves are the driver's saves folder): what the current screen shows and can be clicked, a
// click on an entry, typing.
#include <memory>
#include <stdexcept>

#include "driver.hpp"
#include "persistence/save_coordinator.hpp"
#include "ui/front/front_end.hpp"

namespace twdrive {

namespace {

// The front end of the driver's current game, made on first use and dropped once it decides.
struct FrontState {
    // Identifies the game the front end was built for; front compares it with the driver's current
    // game and is the place that sets it.
    const tw::Game* game = nullptr;
    std::unique_ptr<tw::FrontEndStore> store;
    std::unique_ptr<tw::FrontEnd> front;
};
FrontState& state() {
    static FrontState s;
    return s;
}

// Returns the existing front end while it belongs to the current game, otherwise builds one. A
// front end dropped by describe after a decision is also rebuilt here, so the next title command
// starts afresh.
tw::FrontEnd& front(Driver& d) {
    FrontState& s = state();
    if (!s.front || s.game != &d.game()) {
        tw::FrontEndEnv env;
        // Time comes from the driver's virtual clock, so the front end moves on only when commands
        // advance it, not with real time.
        env.clock_ms = [&d] { return static_cast<uint64_t>(d.clock()); };
        // The front end goes before the store because it was given a plain pointer to it. The
        // store is owned by the state and must outlive the front end; without a save coordinator
        // the pointer stays null.
        s.front.reset();
        s.store.reset();
        if (tw::SaveCoordinator* saves = d.game().save_coordinator()) s.store = tw::coordinator_store(*saves);
        env.store = s.store.get();
        s.front = std::make_unique<tw::FrontEnd>(d.game().services(), env);
        s.game = &d.game();
    }
    return *s.front;
}

// Builds the answer shared by the title commands. A decision ends the front end, so the answer
// then holds only "play" or "quit"; otherwise the current screen is rendered and described, with
// extra fields according to which screen it is.
Answer describe(Driver& d, const std::optional<bool>& decided) {
    Answer a;
    a["ok"] = true;
    if (decided) {
        a["decided"] = *decided ? "play" : "quit";
        state().front.reset();
        return a;
    }
    tw::FrontEnd& f = front(d);
    // Drawn before anything is read, so the entries and fields below are taken after the latest
    // click, typing or pointer move has been rendered.
    f.render();
    a["screen"] = tw::FrontEnd::screen_name(f.screen());
    Answer entries = Answer::array();
    for (const tw::FrontEnd::Clickable& c : f.clickables()) entries.push_back(c.action);
    a["entries"] = entries;
    if (f.screen() == tw::FrontEnd::Screen::title) {
        a["menu"] = f.menu();
        Answer notes = Answer::array();
        for (const tw::ReleaseNote& n : f.release_notes()) notes.push_back(Answer{{"version", n.version}, {"notes", n.notes}});
        a["release_notes"] = notes;
        if (!f.setup_warning().empty()) a["setup_warning"] = f.setup_warning();
    }
    // Reported whatever the screen, as is a pending delete further down; the other extra fields
    // depend on the screen being shown.
    if (!f.load_problem().empty()) a["load_problem"] = f.load_problem();
    if (f.screen() == tw::FrontEnd::Screen::load) {
        Answer cards = Answer::array();
        for (const tw::FrontEndCharacter& c : f.cards()) {
            tw::CardText t = tw::card_text(c);
            cards.push_back(Answer{{"slug", c.slug}, {"name", t.name}, {"lines", t.lines}, {"time", t.time}, {"badge", t.badge}, {"fallen", c.fallen}});
        }
        a["cards"] = cards;
    }
    if (f.screen() == tw::FrontEnd::Screen::bucket) {
        a["heading"] = tw::bucket_heading(f.bucket_saves(), f.bucket_slug());
        Answer cols = Answer::array();
        for (const tw::BucketColumn& col : tw::bucket_columns(f.bucket_saves())) {
            Answer rows = Answer::array();
            for (const tw::BucketRow& r : col.rows)
                rows.push_back(Answer{{"title", r.title}, {"sub", r.sub}, {"time", r.time}, {"valid", r.save.valid}, {"path", r.save.path},
                                      {"picture", r.save.picture}});
            cols.push_back(Answer{{"heading", col.heading}, {"rows", rows}});
        }
        a["columns"] = cols;
    }
    if (f.screen() == tw::FrontEnd::Screen::hall) {
        Answer rows = Answer::array();
        for (const tw::HallRow& r : tw::hall_rows(f.hall())) {
            Answer row{{"left", r.left}, {"right", r.right}};
            // Only rows of the death kind carry a place and a fate, so a reader must not expect
            // these two keys on the others.
            if (r.kind == tw::HallRow::Kind::death) {
                row["where"] = r.where;
                row["fate"] = r.fate;
            }
            rows.push_back(row);
        }
        a["rows"] = rows;
    }
    if (f.pending_delete()) a["confirm_delete"] = tw::delete_confirm_lines(f.pending_delete()->name);
    if (f.screen() == tw::FrontEnd::Screen::newgame) a["message"] = f.message();
    if (f.screen() == tw::FrontEnd::Screen::chargen) {
        // An empty list answers null instead of being indexed; otherwise the first part of the
        // selected pair is given.
        a["race"] = f.races().empty() ? Answer(nullptr) : Answer(f.races()[f.race_index()].first);
        a["class"] = f.classes().empty() ? Answer(nullptr) : Answer(f.classes()[f.class_index()].first);
        a["name"] = f.name().text();
        a["hardcore"] = f.hardcore();
        a["preview"] = f.preview();
    }
    return a;
}

}  // namespace

void add_front_commands(Driver& driver) {
    driver.add("title", "title", [](Driver& d, const Args&) { return describe(d, std::nullopt); });
    driver.add("title_click", "title_click <entry>", [](Driver& d, const Args& args) {
        if (args.empty()) throw std::invalid_argument("missing argument <entry>");
        std::string entry;
        // The line was split at whitespace, so an entry of several words is joined again with
        // single spaces before it is compared.
        for (const std::string& w : args) entry += (entry.empty() ? "" : " ") + w;
        tw::FrontEnd& f = front(d);
        f.render();
        bool known = false;
        // The click is made only if the rendered screen offers exactly this action. A misspelt
        // entry thus gives an error and leaves the screen as it was.
        for (const tw::FrontEnd::Clickable& c : f.clickables()) known = known || c.action == entry;
        if (!known) return error("nothing to click called '" + entry + "' on this screen (see title's entries)");
        return describe(d, f.click(entry));
    });
    // Rests the pointer at (x, y): the creation screen's hover card for what lies there, and the card
    // hovered on the load and saves screens.
    driver.add("title_hover", "title_hover <x> <y>", [](Driver& d, const Args& args) {
        tw::FrontEnd& f = front(d);
        f.set_pointer(SDL_Point{static_cast<int>(int_arg(args, 0, "x")), static_cast<int>(int_arg(args, 1, "y"))});
        // The hovered card is read after describe has rendered with the new pointer position, so
        // it belongs to this hover and not to an earlier one.
        Answer a = describe(d, std::nullopt);
        a["hover_card"] = f.hovered_card();
        return a;
    });
    // What the window does when a game loop ends with a return to the title: the save on quit, then a
    // fresh game from the same root seed, showing its title screen.
    driver.add("to_title", "to_title", [](Driver& d, const Args&) {
        // The order matters: the save needs the old game, and the front end and the store made
        // from its save coordinator must go before rebuild_game destroys it. Resetting them also
        // forces a rebuild in front, where comparing addresses would not notice a new game placed
        // at the old one's address.
        if (tw::SaveCoordinator* saves = d.game().save_coordinator()) saves->save_on_quit();
        state().front.reset();
        state().store.reset();
        d.rebuild_game();
        return describe(d, std::nullopt);
    });
    driver.add("title_type", "title_type <text...>", [](Driver& d, const Args& args) {
        std::string text;
        // Words are joined with single spaces, so a run of spaces in the command line reaches the
        // text field as one.
        for (const std::string& w : args) text += (text.empty() ? "" : " ") + w;
        tw::FrontEnd& f = front(d);
        // Typed text cannot express a deletion, so this exact word is sent as a key press instead.
        // Mixed with other text it is typed literally.
        if (text == "<backspace>") {
            SDL_Event e{};
            e.type = SDL_KEYDOWN;
            e.key.keysym.sym = SDLK_BACKSPACE;
            f.handle_event(e);
        } else {
            f.type(text);
        }
        return describe(d, std::nullopt);
    });
}

}  // namespace twdrive
