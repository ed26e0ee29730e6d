/*
 * Opens, closes, feeds and draws the five modal overlays, and keeps a picture of the still game
 * behind them. Events and drawing first go through `follow_screen`, so the panels have the current
 * window size before they react. `toggle` closes everything before it opens one overlay, and the
 * game menu's answers are turned into effects by `perform_menu_action`. The kept picture is tied
 * to a key string built from what is open, the window size and the preferences' revision; when the
 * key no longer matches, the caller has to draw the game again and call `keep_backdrop`.
 */
#include "ui/overlays.hpp"

#include <vector>

#include "persistence/user_prefs.hpp"
#include "data/key_bindings.hpp"
#include "ui/draw.hpp"

#include "services/game_services.hpp"
#include "ui/panels/game_menu.hpp"
#include "ui/panels/help_panel.hpp"
#include "ui/panels/journal_panel.hpp"
#include "ui/panels/map_panel.hpp"
#include "ui/panels/settings_panel.hpp"
#include "ui/text_cache.hpp"
#include "ui/ui.hpp"

namespace tw {

Overlays::Overlays(GameServices& services, UserPrefs& prefs)
    : services_(services),
      help_(std::make_unique<HelpPanel>(&prefs)),
      settings_(std::make_unique<SettingsPanel>(prefs)),
      menu_(std::make_unique<GameMenu>()),
      map_(std::make_unique<MapPanel>(services)),
      journal_(std::make_unique<JournalPanel>(&services)) {
    // The wash goes into the kept backdrop once, not over it every frame.
    help_->draw_wash = settings_->draw_wash = menu_->draw_wash = map_->draw_wash = false;
    help_->keys = services_.key_bindings();
}

// The texture is the one raw resource owned here. SDL frees a renderer's textures together with
// the renderer, so this object has to be destroyed first.
Overlays::~Overlays() {
    if (backdrop_) SDL_DestroyTexture(backdrop_);
}

// One digit per overlay in the order below, then size and revision: help alone at 1280x720 with
// revision 3 gives "10000:1280x720:3". An empty key means nothing is open and no picture applies.
std::string Overlays::backdrop_key() const {
    if (!any_open()) return {};
    std::string key;
    for (bool open : {help_->visible, settings_->visible, menu_->visible, map_->visible, journal_->visible})
        key += open ? '1' : '0';
    key += ":" + std::to_string(services_.screen_width()) + "x" + std::to_string(services_.screen_height());
    if (UserPrefs* prefs = services_.prefs()) key += ":" + std::to_string(prefs->revision());
    return key;
}

bool Overlays::draw_backdrop(const Canvas& canvas) {
    std::string key = backdrop_key();
    // A texture can only be drawn by the renderer that made it, so a changed renderer rules the
    // picture out even when the key still matches.
    if (key.empty() || key != backdrop_for_ || !backdrop_ || backdrop_renderer_ != canvas.renderer) return false;
    draw::copy(canvas.renderer, backdrop_, nullptr, nullptr);
    return true;
}

void Overlays::keep_backdrop(const Canvas& canvas) {
    std::string key = backdrop_key();
    // Forgotten first, so that each early return below leaves no key behind and `draw_backdrop`
    // refuses the old picture; the game is then simply drawn in full again.
    backdrop_for_.clear();
    if (key.empty() || !canvas.renderer) return;
    SDL_Renderer* r = canvas.renderer;
    int w = services_.screen_width(), h = services_.screen_height();
    // The wash of the topmost open overlay (the journal has none).
    Uint8 alpha = help_->visible       ? HelpPanel::WASH_ALPHA
                  : settings_->visible ? SettingsPanel::WASH_ALPHA
                  : menu_->visible     ? GameMenu::WASH_ALPHA
                  : map_->visible      ? MapPanel::WASH_ALPHA
                                       : 0;
    // Painted on the live target before the pixels are read, so this frame shows the wash even if
    // keeping the picture fails, and the kept copy already contains it.
    if (alpha) draw::fill_rect(r, SDL_Rect{0, 0, w, h}, rgb(0, 0, 0, alpha));
    int out_w = 0, out_h = 0;
    // An output smaller than the window's size cannot supply w by h pixels. The test for positive
    // sizes must also come before the buffer is sized, as a negative would turn into a huge
    // `size_t`.
    if (SDL_GetRendererOutputSize(r, &out_w, &out_h) != 0 || out_w < w || out_h < h || w <= 0 || h <= 0) return;
    std::vector<uint32_t> pixels(static_cast<size_t>(w) * h);
    SDL_Rect all{0, 0, w, h};
    if (SDL_RenderReadPixels(r, &all, SDL_PIXELFORMAT_ARGB8888, pixels.data(), w * 4) != 0) return;
    // The texture is reused while renderer and size stay the same; opening another overlay only
    // uploads new pixels into it.
    if (!backdrop_ || backdrop_renderer_ != r || [&] {
            int tw = 0, th = 0;
            SDL_QueryTexture(backdrop_, nullptr, nullptr, &tw, &th);
            return tw != w || th != h;
        }()) {
        if (backdrop_) SDL_DestroyTexture(backdrop_);
        backdrop_ = SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, w, h);
        backdrop_renderer_ = r;
        if (!backdrop_) return;
        // The copy has to replace what is on the target, whatever alpha values the pixels were
        // read back with.
        SDL_SetTextureBlendMode(backdrop_, SDL_BLENDMODE_NONE);
    }
    if (SDL_UpdateTexture(backdrop_, nullptr, pixels.data(), w * 4) != 0) return;
    // Set last, once the upload has succeeded: a matching key is what tells `draw_backdrop` that
    // the picture is usable.
    backdrop_for_ = key;
    ++backdrops_kept_;
}

bool Overlays::any_open() const {
    return help_->visible || settings_->visible || menu_->visible || map_->visible || journal_->visible;
}

void Overlays::close_all() {
    help_->hide();
    settings_->hide();
    menu_->hide();
    map_->hide();
    journal_->hide();
}

void Overlays::follow_screen() {
    int w = services_.screen_width(), h = services_.screen_height();
    help_->set_screen(w, h);
    map_->set_screen(w, h);
    UI* ui = services_.ui();
    journal_->set_screen(ui ? ui->get_expanded_menu_rect() : SDL_Rect{}, w, h);
    // A resize while the page or the menu is open lays it out again.
    if (settings_->visible) settings_->show(w, h);
    if (menu_->visible) menu_->show(w, h);
    // Laying out the help and the journal needs measured text, so without a text cache this step
    // is left out.
    if (TextCache* text = services_.text()) {
        if (help_->visible) help_->ensure_layout(measure_with(*text));
        if (journal_->visible) journal_->ensure_layout(measure_with(*text));
    }
}

void Overlays::toggle(const std::string& which) {
    follow_screen();
    // Read before `close_all`, which clears the very flag being asked about. A name not listed
    // falls through to the settings flag, but opens nothing further down.
    bool open = which == "help"      ? help_->visible
                : which == "map"     ? map_->visible
                : which == "journal" ? journal_->visible
                : which == "menu"    ? menu_->visible
                                     : settings_->visible;
    close_all();
    // It was open, so closing everything was the whole toggle.
    if (open) return;
    if (which == "help") help_->show();
    else if (which == "map") map_->show();
    else if (which == "journal") journal_->show();
    else if (which == "menu") menu_->show(services_.screen_width(), services_.screen_height());
    else if (which == "settings") settings_->show(services_.screen_width(), services_.screen_height());
    // Run again because the first call skipped the layout of an overlay that was still hidden; now
    // the new one is laid out before its first event or frame.
    follow_screen();
}

void Overlays::open_menu() {
    // The check matters: `toggle` on an open menu would close it.
    if (!menu_->visible) toggle("menu");
}

bool Overlays::handle_event(const SDL_Event& event) {
    follow_screen();
    // Repeats are left out so that a held key does not flip its overlay open and shut. These keys
    // come before the open overlay's own handling, which lets M switch straight from the help to
    // the map.
    if (event.type == SDL_KEYDOWN && !event.key.repeat) {
        const KeyBindings* keys = services_.key_bindings();
        std::optional<std::string> action = keys ? keys->action_for(event.key.keysym.sym) : KeyBindings().action_for(event.key.keysym.sym);
        if (action && (*action == "help" || *action == "map" || *action == "journal")) {
            toggle(*action);
            return true;
        }
    }
    if (help_->visible) return help_->handle_event(event);
    if (settings_->visible) return settings_->handle_event(event);
    if (menu_->visible) {
        std::optional<std::string> answer = menu_->handle_event(event);
        // No answer means the menu did not take the event. Any answer counts as taken, whatever
        // `perform_menu_action` returns for it.
        if (!answer) return false;
        perform_menu_action(*answer);
        return true;
    }
    if (map_->visible) return map_->handle_event(event);
    if (journal_->visible) {
        bool taken = journal_->handle_event(event);
        // A new page is laid out at once, so its tabs and scroll answer the next event.
        follow_screen();
        return taken;
    }
    return false;
}

bool Overlays::perform_menu_action(const std::string& action) {
    int w = services_.screen_width(), h = services_.screen_height();
    // Answers that only report a taken click or key: known names, hence true, but with nothing to
    // carry out.
    if (action == "consumed" || action == "panel_click" || action == "outside_click") return true;
    if (action == "continue") {
        menu_->hide();
    } else if (action == "help") {
        menu_->hide();
        help_->set_screen(w, h);
        help_->show();
    } else if (action == "settings") {
        menu_->hide();
        settings_->show(w, h);
    } else if (action == "save") {
        menu_->hide();
        // An unset hook is an empty `std::function`, and calling one throws, so each hook is
        // tested before use.
        if (save_hooks.open_save_prompt) save_hooks.open_save_prompt();
        else services_.add_message("Saving is not available in this build.");
    } else if (action == "record") {
        menu_->hide();
        services_.perform_action("record");
    } else if (action == "save_quit_menu" || action == "save_quit_desktop") {
        menu_->hide();
        if (save_hooks.manual_save) save_hooks.manual_save();
        // Both quits stop the loop through `set_running(false)`; only this one also asks for the
        // main menu afterwards.
        if (action == "save_quit_menu") services_.set_exit_to_menu(true);
        services_.set_running(false);
    } else if (action == "exit") {
        menu_->hide();
        // The quit autosave runs when the loop ends, as for any other way of closing.
        services_.set_running(false);
    } else {
        return false;
    }
    return true;
}

// Later panels paint over earlier ones, so the help ends up on top. `keep_backdrop` picks its wash
// by the same precedence, help first, and the two orders should change together.
void Overlays::draw(const Canvas& canvas) {
    if (!any_open()) return;
    follow_screen();
    map_->draw(canvas);
    journal_->draw(canvas);
    menu_->draw(canvas);
    settings_->draw(canvas);
    help_->draw(canvas);
}

}  // namespace tw
