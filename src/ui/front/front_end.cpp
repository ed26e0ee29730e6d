/*
 * Runs the screens shown before play: a title menu, character creation, load lists, the Hall and
 * settings. Each turn of the loop draws the current screen, which records rectangles with action
 * strings, then hands queued events to a handler that turns a left click on such a rectangle into
 * its action. Drawing therefore has to come before input, since hit tests, scroll limits and the
 * notes thumb use what the last frame measured. Handlers answer with an optional bool: empty stays
 * here, true goes on to play, false leaves. Clock, event source, store and updater come in through
 * an environment struct.
 */
#include "ui/front/front_end.hpp"

#include "persistence/save_coordinator.hpp"

#include <algorithm>
#include <deque>
#include <cmath>
#include <iostream>

#include <nlohmann/json.hpp>

#include "actors/character_creation.hpp"
#include "data/utilities.hpp"
#include "shell/constants.hpp"
#include "shell/display.hpp"
#include "services/game_services.hpp"
#include "shell/paths.hpp"
#include "ui/draw.hpp"
#include "ui/front/front_style.hpp"
#include "ui/front/front_updater.hpp"
#include "ui/overlays.hpp"
#include "ui/panels/help_panel.hpp"
#include "ui/panels/settings_panel.hpp"
#include "ui/text_cache.hpp"
#include "ui/text_layout.hpp"
#include "ui/widgets/text_block.hpp"

namespace tw {

using namespace front;

namespace {

// Integer division makes this 16, so the loop aims at slightly more than 60 frames a second.
constexpr int FRAME_MS = 1000 / 60;
constexpr const char* SUBTITLE = "a tile-by-tile walk into the wild beyond the town walls";
// Serves both as the grey hint in an empty name field and as the name the character gets when
// nothing was typed.
constexpr const char* NAMELESS = "Nameless";
// These ids are looked up in the preview's stats, caps, descriptions and bonuses, and their
// capitalised form is the label on screen. The drawing loop in draw_chargen counts to 7 by hand,
// so a change in length here must be matched there.
constexpr const char* STAT_IDS[] = {"brawn", "agility", "fitness", "smarts", "sense", "presence", "fortune"};

std::string cap(const std::string& s) { return cap_first(s); }

}  // namespace

// Binds the event, clock and wait hooks to SDL. The updater and the store are not set here;
// run_front_end fills them in afterwards.
FrontEndEnv window_front_end_env() {
    FrontEndEnv env;
    // An empty optional means the SDL queue is drained, which ends the event loop of the current
    // frame.
    env.poll_event = []() -> std::optional<SDL_Event> {
        SDL_Event e;
        if (SDL_PollEvent(&e)) return e;
        return std::nullopt;
    };
    env.clock_ms = [] { return static_cast<uint64_t>(SDL_GetTicks64()); };
    env.wait_ms = [](uint32_t ms) { SDL_Delay(ms); };
    return env;
}

// The environment is moved into env_, so the body must read env_ and not the parameter. Assets,
// preferences and store are each optional: without them the lists stay empty, the settings panel
// is not made, and the menu flags are not set here.
FrontEnd::FrontEnd(GameServices& game, FrontEndEnv env) : game_(game), env_(std::move(env)) {
    notes_ = read_release_notes(paths::get_bundle_dir() / "playtest_notes.md");
    if (AssetManager* assets = game_.assets()) {
        races_ = player_races(*assets);
        classes_ = player_classes(*assets);
    }
    if (UserPrefs* prefs = game_.prefs()) settings_ = std::make_unique<SettingsPanel>(*prefs);
    if (env_.store) {
        has_characters_ = !env_.store->characters().empty();
        // The Hall as it stands now: a return to the title later shows the new records.
        hall_ = env_.store->hall();
        has_hall_ = !hall_.empty();
    }
    setup_warning_ = setup_warning();
}

// The thumbnails are owned here. SDL frees a renderer's textures along with the renderer, so this
// object has to be destroyed before the renderer is.
FrontEnd::~FrontEnd() {
    for (auto& [path, texture] : thumbs_)
        if (texture) SDL_DestroyTexture(texture);
}

const char* FrontEnd::screen_name(Screen s) {
    switch (s) {
        case Screen::title: return "title";
        case Screen::newgame: return "newgame";
        case Screen::chargen: return "chargen";
        case Screen::load: return "load";
        case Screen::bucket: return "bucket";
        case Screen::hall: return "hall";
        case Screen::settings: return "settings";
    }
    return "title";
}

std::vector<std::string> FrontEnd::menu() const { return title_menu_entries(has_characters_, has_hall_); }

// Held at 1 or more, so layout arithmetic never starts from a zero or negative window size.
int FrontEnd::width() const { return std::max(1, game_.screen_width()); }
int FrontEnd::height() const { return std::max(1, game_.screen_height()); }

// Rebuilds the preview only when the race and class pair changes, because draw_chargen asks for it
// each frame. The key joins both ids with a slash. With either list empty the key is empty and the
// preview becomes an empty object, which the drawing code reads through lookups that allow for
// absent keys.
const Json& FrontEnd::preview() {
    std::string key = races_.empty() || classes_.empty() ? "" : races_[race_index_].first + "/" + classes_[class_index_].first;
    // The null test makes the very first call build a preview even if the key equals the initial
    // one. An empty object is not null, so the empty case is not rebuilt each frame.
    if (key != preview_for_ || preview_.is_null()) {
        preview_for_ = key;
        preview_ = key.empty() || !game_.assets()
                       ? Json::object()
                       : character_preview(*game_.assets(), game_.skill_manager(), races_[race_index_].first,
                                           classes_[class_index_].first);
        // A different class brings a different skill list, so the old scroll offset would not fit
        // it.
        skills_scroll_ = 0;
    }
    return preview_;
}

// True while an update is being downloaded or installed, or is ready. handle_event then drops left
// clicks on the recorded rectangles, so a game cannot be started by mouse in the middle of an
// update. An error phase does not block, which leaves the retry banner clickable.
bool FrontEnd::clicks_blocked() {
    if (!env_.updater) return false;
    std::string phase = env_.updater->status().phase;
    return phase == "download" || phase == "install" || phase == "ready";
}

void FrontEnd::type(const std::string& text) {
    if (screen_ == Screen::chargen) name_.type(text);
}

// Creates the character and answers true to start play. An empty result keeps the player on the
// creation screen, either because there are no races or classes to index or because
// create_character refused.
std::optional<bool> FrontEnd::begin() {
    if (races_.empty() || classes_.empty()) return std::nullopt;
    std::string name = name_.text().empty() ? NAMELESS : name_.text();
    if (!create_character(game_, races_[race_index_].first, classes_[class_index_].first, name)) return std::nullopt;
    // Done before the save below, so the skill bar has been refilled by the time the new character
    // is first saved.
    game_.refill_skill_bar();
    // The save policy's first manual save of the new character, with the hardcore choice.
    if (SaveCoordinator* saves = game_.save_coordinator()) saves->start_new_character(name, hardcore_);
    if (Overlays* overlays = game_.overlays()) overlays->help().show_on_startup();
    return true;
}

// Picks the character with the latest updated_at, then lets choose_continue_save pick among that
// character's saves. With no store or no characters it does nothing; with characters but no usable
// save it puts the reason on the title screen.
std::optional<bool> FrontEnd::continue_newest() {
    load_problem_.clear();
    if (!env_.store) return std::nullopt;
    std::vector<FrontEndCharacter> chars = env_.store->characters();
    if (chars.empty()) return std::nullopt;
    // The empty check above is what makes this dereference valid, since max_element returns the
    // end iterator for an empty list. The reference points into the local list, which lives until
    // the function returns.
    const FrontEndCharacter& newest = *std::max_element(chars.begin(), chars.end(), [](const auto& a, const auto& b) {
        return a.updated_at < b.updated_at;
    });
    std::optional<SaveChoice> save = choose_continue_save(env_.store->saves(newest.slug));
    if (!save) {
        load_problem_ = "No save of " + newest.name + " can be loaded.";
        return std::nullopt;
    }
    return load_and_play(save->path);
}

// The store answers with a problem text on failure and with nothing on success, so a filled
// optional here is the error path.
std::optional<bool> FrontEnd::load_and_play(const std::string& path) {
    load_problem_.clear();
    if (!env_.store) return std::nullopt;
    // A save that does not load leaves the player where they are, with the reason on the screen: the
    // store's own message when it wrote one to the log, else what the store answered.
    const std::deque<std::string>& log = game_.messages();
    // Length and last line are both noted before loading. Length alone would miss a new message in
    // a log that drops an old line for each one added, where 200 lines stay 200; the last line
    // then shows the difference.
    size_t before = log.size();
    std::string last = log.empty() ? "" : log.back();
    if (std::optional<std::string> problem = env_.store->load(path)) {
        bool wrote = log.size() != before || (!log.empty() && log.back() != last);
        load_problem_ = wrote && !log.empty() ? log.back() : *problem;
        return std::nullopt;
    }
    if (Overlays* overlays = game_.overlays()) overlays->help().show_on_startup();
    return true;
}

// Reads the character list and pictures from the store again on each visit, so the cards match the
// disk after a deletion. It clears load_problem_, and a caller that wants to keep a message has to
// save it first.
void FrontEnd::open_load() {
    load_problem_.clear();
    cards_ = env_.store ? env_.store->characters() : std::vector<FrontEndCharacter>{};
    has_characters_ = !cards_.empty();
    card_pictures_.clear();
    // With no store the card list is empty, so this loop body does not run and the pointer is not
    // touched.
    for (const FrontEndCharacter& c : cards_) card_pictures_[c.slug] = env_.store->character_picture(c.slug);
    load_scroll_ = 0;
    screen_ = Screen::load;
}

// Lists the saves of one character. The slug is remembered so the same list can be opened again
// after a single save is deleted.
void FrontEnd::open_bucket(const std::string& slug) {
    load_problem_.clear();
    bucket_slug_ = slug;
    bucket_saves_ = env_.store ? env_.store->saves(slug) : std::vector<SaveChoice>{};
    screen_ = Screen::bucket;
}

// Carries out one action string, either a fixed word, a menu label from the title screen, or a
// prefix followed by an id or path such as "open:" plus a slug. Unknown actions fall through and
// change nothing. The answer follows the same rule as the event handler: empty stays, true plays,
// false quits.
std::optional<bool> FrontEnd::click(const std::string& action) {
    // While the delete confirmation asks, its two buttons are all there is.
    if (pending_delete_ && action != "confirm_delete" && action != "cancel_delete") return std::nullopt;
    if (action == "New Game") {
        message_.clear();
        screen_ = Screen::newgame;
    } else if (action == "Continue") {
        return continue_newest();
    } else if (action == "Load Game") {
        open_load();
    } else if (action == "Hall of Legends") {
        hall_scroll_ = 0;
        screen_ = Screen::hall;
    } else if (action == "Settings") {
        // Without preferences there is no panel, and the click leaves the title screen up.
        if (settings_) {
            settings_->show(width(), height());
            screen_ = Screen::settings;
        }
    } else if (action == "Quit") {
        return false;
    } else if (action == "school") {
        message_ = "The School is not yet open!";
    } else if (action == "skip") {
        message_.clear();
        screen_ = Screen::chargen;
    } else if (action == "back") {
        // From a character's saves, back goes up one level to the character list, which is read
        // again; from other screens it goes to the title.
        if (screen_ == Screen::bucket) open_load();
        else screen_ = Screen::title;
        load_problem_.clear();
    } else if (action.rfind("open:", 0) == 0) {
        // The number in each substr is the length of its prefix: 5 for "open:" and "load:", 7 for
        // "delete:", 12 for "delete_save:". The id is then looked up in the listed cards, and a
        // fallen character cannot be opened.
        std::string slug = action.substr(5);
        for (const FrontEndCharacter& c : cards_)
            if (c.slug == slug && !c.fallen) open_bucket(slug);
    } else if (action.rfind("delete:", 0) == 0) {
        std::string slug = action.substr(7);
        // Only marks the character. Setting pending_delete_ makes render draw the confirmation and
        // makes click refuse other actions until it is answered.
        for (const FrontEndCharacter& c : cards_)
            if (c.slug == slug) pending_delete_ = c;
    } else if (action == "confirm_delete") {
        if (pending_delete_ && env_.store) {
            if (!env_.store->delete_character(pending_delete_->slug)) load_problem_ = "Could not delete " + pending_delete_->name + ".";
            pending_delete_.reset();
            // open_load clears load_problem_, so a failed deletion's message is carried across the
            // call and put back.
            std::string problem = load_problem_;
            open_load();
            load_problem_ = problem;
        }
        pending_delete_.reset();
    } else if (action == "cancel_delete") {
        pending_delete_.reset();
    } else if (action.rfind("load:", 0) == 0) {
        // The path must be in the list on screen and marked valid; otherwise the click does
        // nothing.
        std::string path = action.substr(5);
        for (const SaveChoice& save : bucket_saves_)
            if (save.path == path && save.valid) return load_and_play(path);
    } else if (action.rfind("delete_save:", 0) == 0) {
        // One save goes at once, without asking (the whole hero always asks).
        std::string path = action.substr(12);
        for (const SaveChoice& save : bucket_saves_)
            if (save.path == path && env_.store) {
                if (!env_.store->delete_save(path)) load_problem_ = "Could not delete that save.";
                std::string problem = load_problem_;
                // open_bucket replaces bucket_saves_, the list being looped over, so the break
                // below must follow before the loop takes another step. The message is carried
                // across for the same reason as with a whole character.
                open_bucket(bucket_slug_);
                load_problem_ = problem;
                break;
            }
    } else if (action.rfind("race:", 0) == 0 || action.rfind("class:", 0) == 0) {
        // Both prefixes share one branch, and their first letter tells them apart. An id not found
        // leaves the index alone. The preview is not touched here, because preview() notices the
        // changed pair on the next frame.
        bool race = action[0] == 'r';
        std::string id = action.substr(action.find(':') + 1);
        const auto& list = race ? races_ : classes_;
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i].first == id) (race ? race_index_ : class_index_) = i;
    } else if (action == "hardcore") {
        hardcore_ = !hardcore_;
    } else if (action == "begin") {
        return begin();
    } else if (action == "update") {
        if (env_.updater) env_.updater->start();
    }
    return std::nullopt;
}

// Takes one event through a fixed order: quitting and window changes first, then pointer tracking,
// then the settings panel, and after that wheel, notes drag, keys and clicks. The order decides
// who gets an event, so a new case placed above the settings check would also act while settings
// are open.
std::optional<bool> FrontEnd::handle_event(const SDL_Event& event) {
    if (event.type == SDL_QUIT) return false;
    if (event.type == SDL_WINDOWEVENT) {
        if (event.window.event == SDL_WINDOWEVENT_CLOSE) return false;
        if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || event.window.event == SDL_WINDOWEVENT_RESIZED) {
            // The layout follows the window; the game behind is not painted.
            game_.set_screen_size(std::max(event.window.data1, MIN_WIDTH), std::max(event.window.data2, MIN_HEIGHT));
            // The panel is shown again so that it lays itself out for the new window size.
            if (screen_ == Screen::settings && settings_) settings_->show(width(), height());
        }
        return std::nullopt;
    }
    if (event.type == SDL_MOUSEMOTION) {
        // Remembered for the hover cards, which are matched against the pointer at drawing time.
        pointer_ = SDL_Point{event.motion.x, event.motion.y};
        if (notes_drag_) {
            // The notes follow the thumb: its travel spans the whole overflow.
            int inner_h = notes_rect_.h - 48;
            int travel = std::max(1, inner_h - notes_thumb_.h);
            int moved = event.motion.y - notes_drag_->first;
            // Moves the scroll by the thumb's movement scaled from travel to overflow. With 300
            // visible pixels, 900 of notes and a thumb of 100, travel is 200 and overflow 600, so
            // dragging 50 pixels scrolls 150. The offset is taken from where the drag began, so
            // rounding does not build up from one motion to the next.
            notes_scroll_ = clamp_scroll(notes_drag_->second + moved * (notes_height_ - inner_h) / travel, notes_height_, inner_h);
        }
    }
    // Released before the settings check, so a drag ends wherever the button comes up.
    if (event.type == SDL_MOUSEBUTTONUP && event.button.button == SDL_BUTTON_LEFT) notes_drag_.reset();
    if (event.type == SDL_MOUSEBUTTONDOWN) pointer_ = SDL_Point{event.button.x, event.button.y};
    // While settings are open the panel gets the event and nothing below sees it. The panel closes
    // itself by clearing its visible flag, and that brings back the title.
    if (screen_ == Screen::settings && settings_) {
        settings_->handle_event(event);
        if (!settings_->visible) screen_ = Screen::title;
        return std::nullopt;
    }
    if (event.type == SDL_MOUSEWHEEL) {
        // SDL reports a flipped wheel with the sign reversed, so it is turned back here. A
        // positive count then scrolls towards the top on each screen.
        int notches = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y : event.wheel.y;
        SDL_Point at{event.wheel.mouseX, event.wheel.mouseY};
        // The height left for the Hall's rows is the window less 60 and 116, so a window 720 high
        // shows 544 pixels of them. The floor of 1 covers very small windows.
        if (screen_ == Screen::hall)
            hall_scroll_ = clamp_scroll(hall_scroll_ - notches * 48, hall_height_, std::max(1, height() - 60 - 116));
        else if (screen_ == Screen::load)
            load_scroll_ = std::clamp(load_scroll_ - notches * 48, 0, load_card_grid(width(), height(), cards_.size(), 0).max_scroll());
        else if (screen_ == Screen::title && SDL_PointInRect(&at, &notes_rect_))
            notes_scroll_ = clamp_scroll(notes_scroll_ - notches * 40, notes_height_, notes_rect_.h);
        else if (screen_ == Screen::chargen && SDL_PointInRect(&at, &skills_rect_) && skills_height_ > skills_rect_.h)
            skills_scroll_ = clamp_scroll(skills_scroll_ - notches * 40, skills_height_, skills_rect_.h);
        return std::nullopt;
    }
    // The thumb has height 0 when the notes fit, which keeps this from starting a drag. It is
    // tested before the clickables, so a press on the thumb is not also taken as a click on what
    // lies behind it.
    if (event.type == SDL_MOUSEBUTTONDOWN && event.button.button == SDL_BUTTON_LEFT && screen_ == Screen::title &&
        notes_thumb_.h > 0 && contains(notes_thumb_, event.button.x, event.button.y)) {
        // Keeps the pointer's y and the scroll offset at the moment of the press, the two values
        // the motion code measures from.
        notes_drag_ = std::make_pair(event.button.y, notes_scroll_);
        return std::nullopt;
    }
    if (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_ESCAPE && pending_delete_) {
        pending_delete_.reset();
        return std::nullopt;
    }
    // Typed characters come as text events, which respect keyboard layout and composition. Key
    // events below are used just for backspace and enter.
    if (event.type == SDL_TEXTINPUT && screen_ == Screen::chargen) {
        name_.type(event.text.text);
        return std::nullopt;
    }
    if (event.type == SDL_KEYDOWN && screen_ == Screen::chargen) {
        SDL_Keycode k = event.key.keysym.sym;
        if (k == SDLK_BACKSPACE) name_.backspace();
        else if (k == SDLK_RETURN || k == SDLK_KP_ENTER) return begin();
        return std::nullopt;
    }
    if (event.type == SDL_MOUSEBUTTONDOWN && event.button.button == SDL_BUTTON_LEFT) {
        if (clicks_blocked()) return std::nullopt;
        // The first rectangle that holds the point wins, so where two overlap the one added
        // earlier in the frame takes the click.
        for (const Clickable& c : clickables_)
            if (contains(c.rect, event.button.x, event.button.y)) {
                std::string action = c.action;  // the list is made again by the next frame
                return click(action);
            }
    }
    return std::nullopt;
}

// Draws one frame and rebuilds the click and hover lists from nothing. They are cleared before the
// renderer check, so with no renderer or text cache there is nothing left to click or hover.
void FrontEnd::render() {
    clickables_.clear();
    hovers_.clear();
    Display* display = game_.display();
    SDL_Renderer* r = display ? display->renderer() : nullptr;
    TextCache* text = game_.text();
    if (!r || !text) return;
    Canvas c{r, text, nullptr};
    draw::fill_rect(r, SDL_Rect{0, 0, width(), height()}, BG);
    switch (screen_) {
        case Screen::title: draw_title(c); break;
        case Screen::newgame: draw_newgame(c); break;
        case Screen::chargen: draw_chargen(c); break;
        case Screen::settings:
            // The title is the backdrop for the settings panel. Its click areas are thrown away
            // again so the menu behind does not stay live.
            draw_title(c);
            clickables_.clear();
            if (settings_) settings_->draw(c);
            break;
        case Screen::load: draw_load(c); break;
        case Screen::bucket: draw_bucket(c); break;
        case Screen::hall: draw_hall(c); break;
    }
    // Over everything, and the only thing that can be clicked while it asks.
    if (pending_delete_) draw_delete_confirm(c);
    display->present();
}

// Draws the menu, the update banner and the notes panel. It also measures the notes as it goes,
// and the scroll and drag code in handle_event uses those measurements until the next title frame.
void FrontEnd::draw_title(const Canvas& c) {
    TextCache& t = *c.text;
    int w = width(), h = height();
    int title_y = h / 4;
    if (!setup_warning_.empty()) {
        int wy = 18;
        // Each wrapped line moves the next one down by its own drawn height.
        for (const std::string& line : wrap_message(setup_warning_, w - 48, [&](std::string_view s) { return t.measure(s, 20, true).x; }))
            wy += centred(t, line, w / 2, wy, RED, 20, true).h;
    }
    // In a window too narrow for the notes panel beside a centred menu, the title and the menu centre
    // in the room right of the panel instead of running under it.
    int cx = w / 2 - 260 < 24 + 340 + 16 ? (24 + 340 + w) / 2 : w / 2;
    centred(t, "TARNWICK", cx, title_y, HIGHLIGHT, 64, true);
    // The subtitle gets the window less margins, or what is right of the panel. At width 1000 the
    // centre moves from 500 to 682 and the room is 612; from width 1280 on, the window's own
    // centre is used. The text then shrinks a point at a time, stopping at 14 even if it is still
    // too wide.
    int room = cx == w / 2 ? w - 48 : w - (24 + 340) - 24;
    int sub_size = 24;
    while (sub_size > 14 && t.measure(SUBTITLE, sub_size).x > room) --sub_size;
    centred(t, SUBTITLE, cx, title_y + t.line_height(64, true) + 4, DIM, sub_size);
    if (env_.updater) {
        UpdateStatus s = env_.updater->status();
        std::string banner;
        // The running phase is tested before availability, so progress or an error replaces the
        // offer of a new version.
        if (s.phase == "download") banner = "Downloading update\u2026 " + std::to_string(s.percent) + "%";
        else if (s.phase == "install" || s.phase == "ready") banner = "Installing & restarting\u2026";
        else if (s.phase == "error") banner = "Update failed \u2014 click to retry (or download in a browser)";
        else if (s.available)
            banner = "New version v" + s.latest + " available \u2014 click to " + (s.self_update ? "update" : "download");
        if (!banner.empty()) {
            SDL_Rect b = centred(t, banner, w / 2, 12, HIGHLIGHT, 20, true);
            // The address is written out when the player may have to fetch the update by hand:
            // after a failure, or when this copy cannot update itself.
            bool offer_address = s.phase == "error" || (s.available && !s.self_update && s.phase.empty());
            if (offer_address && !s.download_url.empty()) centred(t, s.download_url, w / 2, b.y + b.h + 2, DIM, 14);
            // No click area while an update is under way, so it cannot be started a second time
            // from here.
            if (s.phase != "download" && s.phase != "install" && s.phase != "ready") add_click(grown(b, 20, 10), "update");
        }
    }
    int y = h / 2;
    for (const std::string& entry : menu()) {
        SDL_Rect r = centred(t, entry, cx, y, TEXT, 40);
        // The label is also the action string, so click must compare against exactly the text that
        // the menu returns.
        add_click(grown(r, 40, 16), entry);
        y += 54;
    }
    if (!load_problem_.empty()) centred(t, load_problem_, cx, y + 6, RED, 20);
    // What's New, at the left, scrolling.
    int top = title_y + 76;
    // The panel reaches to 28 pixels above the window's bottom edge, but is at least 40 high.
    notes_rect_ = SDL_Rect{24, top, 340, std::max(40, h - 28 - top)};
    draw::fill_rect(c.renderer, notes_rect_, PANEL);
    t.draw("What's New", notes_rect_.x + 12, notes_rect_.y + 8, HIGHLIGHT, 22, true);
    SDL_Rect inner{notes_rect_.x + 12, notes_rect_.y + 40, notes_rect_.w - 30, notes_rect_.h - 48};
    // Lines scrolled partly out of the panel are cut at its edge. The clip must be lifted after
    // the loop, or everything drawn later would be cut as well.
    SDL_RenderSetClipRect(c.renderer, &inner);
    int ny = inner.y - notes_scroll_;
    for (const ReleaseNote& note : notes_) {
        if (!note.version.empty()) {
            ny += 4;
            t.draw(note.version, inner.x, ny, HIGHLIGHT, 18, true);
            ny += 22;
        }
        for (const std::string& line : note.notes)
            for (const std::string& part : wrap_message(line, 310, [&](std::string_view s) { return t.measure(s, 14).x; })) {
                t.draw(part, inner.x, ny, TEXT, 14);
                ny += 17;
            }
    }
    SDL_RenderSetClipRect(c.renderer, nullptr);
    // Adding the scroll offset back gives the full height of the notes, the same at any scroll
    // position.
    notes_height_ = ny + notes_scroll_ - inner.y;
    if (notes_height_ > inner.h) {
        // The thumb takes the same share of the track as the visible part does of the notes, but
        // at least 28 pixels. With 300 visible of 900 it is 100 high, and at scroll 300 of 600 it
        // sits 100 pixels down.
        int thumb_h = std::max(28, inner.h * inner.h / std::max(1, notes_height_));
        int travel = inner.h - thumb_h;
        int ty = inner.y + (notes_height_ > inner.h ? travel * notes_scroll_ / (notes_height_ - inner.h) : 0);
        notes_thumb_ = SDL_Rect{notes_rect_.x + notes_rect_.w - 8, ty, 6, thumb_h};
        draw::fill_rect(c.renderer, notes_thumb_, HIGHLIGHT);
    } else {
        // An empty rectangle tells handle_event that there is nothing to drag.
        notes_thumb_ = SDL_Rect{};
    }
}

// Offers two cards side by side, centred as a pair with a gap between them. The unlit card is
// clickable too: its action sets message_, which appears under the cards until New Game or the
// other card clears it.
void FrontEnd::draw_newgame(const Canvas& c) {
    TextCache& t = *c.text;
    int w = width(), h = height();
    centred(t, "Begin Your Adventure", w / 2, h / 6, TEXT, 48, true);
    centred(t, "How do you want to start?", w / 2, h / 6 + 64, DIM, 24);
    int cw = 340, ch = 210, gap = 48;
    int x0 = (w - 2 * cw - gap) / 2, y0 = h / 2 - ch / 2;
    struct Card {
        const char* title;
        std::vector<const char*> lines;
        bool lit;
        const char* action;
    } cards[2] = {{"Adventurer's School", {"Learn the ropes in a", "guided tutorial world.", "", "(coming soon)"}, false, "school"},
                  {"Skip to Level 3", {"Jump straight in as a", "seasoned graduate \u2014", "ready to adventure."}, true, "skip"}};
    for (int i = 0; i < 2; ++i) {
        SDL_Rect r{x0 + i * (cw + gap), y0, cw, ch};
        // A rounded card: the border colour, then the fill two pixels inside it.
        draw::fill_rounded_rect(c.renderer, r, 14, cards[i].lit ? HIGHLIGHT : DIM);
        draw::fill_rounded_rect(c.renderer, SDL_Rect{r.x + 2, r.y + 2, r.w - 4, r.h - 4}, 12, cards[i].lit ? rgb(44, 44, 60) : PANEL);
        centred(t, cards[i].title, r.x + cw / 2, r.y + 24, cards[i].lit ? HIGHLIGHT : DIM, 28, true);
        int ly = r.y + 80;
        for (const char* line : cards[i].lines) {
            centred(t, line, r.x + cw / 2, ly, cards[i].lit ? TEXT : DIM, 20);
            ly += 26;
        }
        add_click(r, cards[i].action);
    }
    if (!message_.empty()) centred(t, message_, w / 2, y0 + ch + 28, ORANGE, 24, true);
    SDL_Rect back = centred(t, "back", 60, h - 40, DIM, 22);
    add_click(grown(back, 20, 10), "back");
}

// Lays out the creation screen from the top down, with y running through the info panel so that
// each block starts where the last one ended. Most entries also leave a hover rectangle, and the
// hover card is drawn last so it lies over the rest.
void FrontEnd::draw_chargen(const Canvas& c) {
    TextCache& t = *c.text;
    SDL_Renderer* r = c.renderer;
    int w = width(), h = height();
    t.draw("Create your character", 24, 10, HIGHLIGHT, 30, true);
    // The two selector columns.
    for (int col = 0; col < 2; ++col) {
        const auto& list = col == 0 ? races_ : classes_;
        size_t chosen = col == 0 ? race_index_ : class_index_;
        int cx = col == 0 ? 75 : 197;
        centred(t, col == 0 ? "RACE" : "CLASS", cx, 54, DIM, 18, true);
        for (size_t i = 0; i < list.size(); ++i) {
            bool on = i == chosen;
            SDL_Rect e = centred(t, list[i].second, cx, 80 + static_cast<int>(i) * 26, on ? HIGHLIGHT : TEXT, on ? 22 : 19, on);
            // The click area has a fixed width of 116 around the column centre, so short names are
            // as easy to hit as long ones and the two columns do not overlap.
            add_click(SDL_Rect{cx - 58, e.y - 2, 116, 26}, std::string(col == 0 ? "race:" : "class:") + list[i].first);
        }
    }
    // The info panel.
    const Json& p = preview();
    SDL_Rect panel{276, 46, std::max(200, w - 296), std::max(200, h - 168)};
    draw::fill_rect(r, panel, PANEL);
    int x = panel.x + 14, y = panel.y + 10, right = panel.x + panel.w - 14;
    SDL_Point head = t.draw(get_str(p, "race_name") + " " + get_str(p, "class_name"), x, y, HIGHLIGHT, 26, true);
    t.draw("  \u00b7  " + get_str(p, "role"), x + head.x, y + 6, DIM, 20);
    y += head.y + 6;
    std::string pools = "HP " + std::to_string(get_int(p, "hp"));
    if (get_bool(p, "uses_mana")) pools += "   MP " + std::to_string(get_int(p, "mp"));
    pools += "   Crit " + std::to_string(static_cast<int>(get_double(p, "crit"))) + "%";
    y += t.draw(pools, x, y, GREEN, 20).y + 4;
    y += t.draw("Stats  \u2014  value now (max with gear).  Hover a stat for what it does:", x, y, DIM, 16).y + 4;
    const Json* stats = find_key(p, "stats");
    const Json* caps = find_key(p, "stat_caps");
    int col_w = (right - x) / 4;
    int stat_size = 18;
    while (stat_size > 13 && t.measure("Presence 30 (30)", stat_size).x + 8 > col_w) --stat_size;
    for (int i = 0; i < 7; ++i) {
        std::string id = STAT_IDS[i];
        std::string line = cap(id) + " " + std::to_string(stats ? get_int(*stats, id) : 0);
        if (caps && find_key(*caps, id)) line += " (" + std::to_string(get_int(*caps, id)) + ")";
        // Four stats to a row: index 5 lands in the second column of the second row. The step of
        // 52 after the loop covers both rows of 24 and a small gap.
        SDL_Point drawn = t.draw(line, x + (i % 4) * col_w, y + (i / 4) * 24, TEXT, stat_size);
        HoverCard card{SDL_Rect{x + (i % 4) * col_w, y + (i / 4) * 24, drawn.x, drawn.y}, line, {}, "", 320};
        if (const Json* d = find_key(p, "stat_desc")) card.lines.push_back(get_str(*d, id));
        const Json* bonuses = find_key(p, "stat_bonuses");
        const Json* mine = bonuses ? find_key(*bonuses, id) : nullptr;
        if (mine && mine->is_array() && !mine->empty()) {
            for (const Json& b : *mine)
                if (b.is_string()) card.lines.push_back(b.get<std::string>());
        } else {
            card.lines.push_back("No combat bonuses yet.");
        }
        hovers_.push_back(std::move(card));
    }
    y += 52;
    auto wrapped = [&](const std::string& label, const std::string& body, int max_lines, Color color) {
        std::vector<std::string> lines = wrap_message(label + body, right - x, [&](std::string_view s) { return t.measure(s, 16).x; });
        // Text beyond max_lines is dropped, which bounds how far a long description can push down
        // the blocks below it.
        if (static_cast<int>(lines.size()) > max_lines) lines.resize(static_cast<size_t>(max_lines));
        for (const std::string& l : lines) y += t.draw(l, x, y, color, 16).y;
        y += 4;
    };
    std::string resists;
    if (const Json* res = find_key(p, "resists"); res && res->is_object())
        for (auto& [type, v] : res->items())
            if (v.is_number()) resists += (resists.empty() ? "" : ", ") + type + " +" + std::to_string(v.get<int64_t>()) + "%";
    wrapped("Resists: ", resists.empty() ? "none innate (gear can add some)" : resists, 2, TEXT);
    wrapped("Playstyle: ", get_str(p, "class_desc"), 2, TEXT);
    wrapped("Race: ", get_str(p, "race_desc"), 2, TEXT);
    // Traits, then again the restrictions among them (ids beginning "no_"), each name its own hover card.
    struct Trait {
        std::string name, text;
    };
    std::vector<Trait> traits, restrictions;
    // Each trait is an array of id, name and text. An entry without a string id is skipped, a
    // missing name falls back to the id, and a missing text to a stock sentence.
    if (const Json* d = find_key(p, "traits_detail"); d && d->is_array())
        for (const Json& tr : *d) {
            if (!tr.is_array() || tr.empty() || !tr[0].is_string()) continue;
            std::string id = tr[0].get<std::string>();
            std::string nm = tr.size() > 1 && tr[1].is_string() ? tr[1].get<std::string>() : id;
            std::string text = tr.size() > 2 && tr[2].is_string() ? tr[2].get<std::string>() : "";
            Trait trait{nm, text.empty() ? "No description yet." : text};
            traits.push_back(trait);
            if (id.rfind("no_", 0) == 0) restrictions.push_back(trait);
        }
    // Writes the names one after another and wraps between them, moving y itself. The hover area
    // is measured without the comma, so the separator does not belong to either trait.
    auto trait_line = [&](const std::string& label, const std::vector<Trait>& list) {
        int tx = x + t.draw(label, x, y, TEXT, 16).x;
        int line_h = t.line_height(16);
        if (list.empty()) t.draw("none", tx, y, TEXT, 16);
        for (size_t i = 0; i < list.size(); ++i) {
            std::string shown = list[i].name + (i + 1 < list.size() ? ", " : "");
            int tw = t.measure(shown, 16).x;
            // The second test keeps a name wider than the panel from wrapping when it already
            // stands at the left edge, which would leave a blank line.
            if (tx + tw > right && tx > x) tx = x, y += line_h;
            t.draw(shown, tx, y, TEXT, 16);
            hovers_.push_back(HoverCard{SDL_Rect{tx, y, t.measure(list[i].name, 16).x, line_h}, list[i].name, {list[i].text}, "", 320});
            tx += tw;
        }
        y += line_h + 4;
    };
    trait_line("Traits  (hover for details):  ", traits);
    if (!restrictions.empty()) trait_line("Restrictions  (hover for details):  ", restrictions);
    y += t.draw("Starting kit  (hover for details):", x, y, DIM, 16).y + 2;
    if (const Json* kit = find_key(p, "kit"); kit && kit->is_array()) {
        int i = 0;
        for (const Json& k : *kit) {
            std::string nm = k.is_array() && !k.empty() && k[0].is_string() ? k[0].get<std::string>() : "?";
            SDL_Point drawn = t.draw("\u2022 " + cap(nm), x + (i % 2) * ((right - x) / 2), y + (i / 2) * 20, TEXT, 16);
            std::string note = k.is_array() && k.size() > 1 && k[1].is_string() ? k[1].get<std::string>() : "";
            hovers_.push_back(HoverCard{SDL_Rect{x + (i % 2) * ((right - x) / 2), y + (i / 2) * 20, drawn.x, drawn.y}, cap(nm),
                                        {note.empty() ? "\u2014" : note}, "", 320});
            ++i;
        }
        // Rounds up to whole rows of two: three items take two rows, so y moves 46.
        y += ((i + 1) / 2) * 20 + 6;
    }
    y += t.draw("Skills / spells by level  (hover for details):", x, y, DIM, 16).y + 2;
    skills_rect_ = SDL_Rect{x, y, right - x, std::max(20, panel.y + panel.h - 8 - y)};
    if (const Json* skills = find_key(p, "skills"); skills && skills->is_array()) {
        // Rounds up to fill three columns from the top down. Ten skills give 4 to a column, placed
        // as 4, 4 and 2, and a scroll height of 76.
        int per_col = std::max(1, static_cast<int>((skills->size() + 2) / 3));
        skills_height_ = per_col * 19;
        SDL_RenderSetClipRect(r, &skills_rect_);
        int i = 0;
        for (const Json& s : *skills) {
            std::string nm = get_str(s, "name");
            // Shortened to fit its column; the hover card below carries the full name.
            if (nm.size() > 17) nm = nm.substr(0, 17);
            SDL_Rect at{x + (i / per_col) * ((right - x) / 3), y + (i % per_col) * 19 - skills_scroll_, (right - x) / 3, 19};
            t.draw("L" + std::to_string(get_int(s, "level")) + " " + nm, at.x, at.y, TEXT, 15);
            SDL_Rect seen;
            // A row scrolled out of view gets no hover card, and one that is half visible reacts
            // only on the part that shows.
            if (SDL_IntersectRect(&at, &skills_rect_, &seen))
                hovers_.push_back(HoverCard{seen, "L" + std::to_string(get_int(s, "level")) + "  " + get_str(s, "name"),
                                            {get_str(s, "desc")}, get_str(s, "info"), 330});
            ++i;
        }
        SDL_RenderSetClipRect(r, nullptr);
    }
    // The name field, the hardcore toggle and Begin.
    int fy = h - 112;
    t.draw("Name:", 276, fy + 5, TEXT, 20);
    SDL_Rect box{340, fy, 280, 32};
    draw::fill_rect(r, box, rgb(12, 12, 16));
    draw::frame_rect(r, box, DIM, 1);
    // On for half a second and off for the next, taken straight from the clock. Without a clock
    // hook no caret is drawn.
    bool caret = env_.clock_ms && (env_.clock_ms() / 500) % 2 == 0;
    if (name_.text().empty()) t.draw(NAMELESS, box.x + 8, box.y + 5, DIM, 20);
    SDL_Point typed = t.draw(name_.text(), box.x + 8, box.y + 5, TEXT, 20);
    if (caret) draw::fill_rect(r, SDL_Rect{box.x + 9 + typed.x, box.y + 6, 2, 20}, TEXT);
    SDL_Point hc = t.draw(hardcore_ ? "Hardcore: ON" : "Hardcore: off", box.x + box.w + 24, fy + 5,
                          hardcore_ ? RED : DIM, 20, hardcore_);
    add_click(SDL_Rect{box.x + box.w + 16, fy, hc.x + 16, 32}, "hardcore");
    SDL_Rect b = centred(t, "[ Begin ]", w / 2 + 138, h - 58, HIGHLIGHT, 32, true);
    add_click(grown(b, 20, 10), "begin");
    SDL_Rect back = centred(t, "back", 60, h - 40, DIM, 22);
    add_click(grown(back, 20, 10), "back");
    draw_hover_card(c);
}

// Gives the title of a card under the pointer, or an empty string. It reads the list made by the
// last render, so it follows that frame's layout.
std::string FrontEnd::hovered_card() const {
    for (const HoverCard& card : hovers_)
        if (contains(card.rect, pointer_.x, pointer_.y)) return card.title;
    return "";
}

// Wraps the text first, because the box height depends on the number of lines: three lines give 98
// pixels. The info text comes after the body in green.
void FrontEnd::draw_hover_card(const Canvas& c) {
    const HoverCard* card = nullptr;
    for (const HoverCard& h : hovers_)
        if (contains(h.rect, pointer_.x, pointer_.y)) card = &h;
    if (!card || !c.text) return;
    TextCache& t = *c.text;
    auto measure = [&](std::string_view s) { return t.measure(s, 15).x; };
    std::vector<std::string> body;
    for (const std::string& line : card->lines)
        for (std::string& part : wrap_message(line, card->width - 20, measure)) body.push_back(std::move(part));
    std::vector<std::string> info = card->info.empty() ? std::vector<std::string>{} : wrap_message(card->info, card->width - 20, measure);
    int hgt = 14 + 22 + static_cast<int>(body.size() + info.size()) * 18 + 8;
    // 16 pixels right of and below the pointer, held 8 pixels inside the window.
    int x = std::clamp(pointer_.x + 16, 8, std::max(8, width() - card->width - 8));
    int y = std::clamp(pointer_.y + 16, 8, std::max(8, height() - hgt - 8));
    SDL_Rect box{x, y, card->width, hgt};
    draw::fill_rect(c.renderer, box, rgb(28, 28, 38));
    draw::frame_rect(c.renderer, box, HIGHLIGHT, 1);
    int ly = y + 8;
    t.draw(card->title, x + 10, ly, HIGHLIGHT, 17, true);
    ly += 24;
    for (const std::string& l : body) t.draw(l, x + 10, ly, TEXT, 15), ly += 18;
    for (const std::string& l : info) t.draw(l, x + 10, ly, GREEN, 15), ly += 18;
}

// Loops until an event decides or the updater is ready, and returns true to play or false to
// leave.
bool FrontEnd::run() {
    // SDL sends text events only while text input is on, and the name field depends on them. The
    // check skips this when the video subsystem is not running.
    if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_StartTextInput();
    bool first = true;
    for (;;) {
        // Checked at the top of each frame, because the phase can change without any input from
        // the player.
        if (env_.updater && env_.updater->status().phase == "ready") return false;
        uint64_t start = env_.clock_ms ? env_.clock_ms() : 0;
        render();
        if (first) {
            first = false;
            std::cout << "First title frame drawn at " << SDL_GetTicks64() << " ms" << std::endl;
        }
        // Empties the whole queue before the next frame. A decision returns at once and leaves
        // later events unread.
        while (env_.poll_event) {
            std::optional<SDL_Event> e = env_.poll_event();
            if (!e) break;
            if (std::optional<bool> decided = handle_event(*e)) return *decided;
        }
        // Waits out just the rest of the frame: 5 ms of work leaves 11 of the 16. Without a clock
        // hook the time spent counts as 0, so the full 16 are waited.
        uint64_t spent = env_.clock_ms ? env_.clock_ms() - start : 0;
        if (env_.wait_ms && spent < FRAME_MS) env_.wait_ms(static_cast<uint32_t>(FRAME_MS - spent));
    }
}

// Wires the real window, updater and store together and runs the front end to its decision.
bool run_front_end(GameServices& game) {
    FrontEndEnv env = window_front_end_env();
    // The update banner: leftovers cleaned and the check started as the title screen opens.
    static GameUpdater updater;
    env.updater = &updater;
    // The environment holds a plain pointer to the store. It is declared before the front end and
    // so destroyed after it, which keeps that pointer good for the front end's whole life.
    std::unique_ptr<FrontEndStore> store;
    if (SaveCoordinator* saves = game.save_coordinator()) {
        store = coordinator_store(*saves);
        env.store = store.get();
    }
    FrontEnd front(game, std::move(env));
    return front.run();
}

}  // namespace tw
