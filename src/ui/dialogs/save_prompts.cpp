/*
 * Runs three modal screens: naming a save, choosing what follows a hardcore death, and telling a
 * normal character's death. Each is opened by show, which sets active; while that holds,
 * handle_event takes every event and draw paints over the whole window. The two prompts compute
 * their rectangles in a static layout function that both drawing and clicking use, so the window
 * size passed to the two must agree. A choice clears active first and then runs the callback given
 * to show. The death screen has no callback and simply closes.
 */
#include "ui/dialogs/save_prompts.hpp"

#include <SDL.h>

#include <nlohmann/json.hpp>

#include "data/utilities.hpp"
#include "ui/draw.hpp"
#include "ui/text_cache.hpp"

namespace tw {

namespace {

const SDL_Color WHITE{235, 235, 235, 255};
const SDL_Color GREY{150, 150, 150, 255};

SDL_Rect centred(int w, int h, int screen_w, int screen_h) { return SDL_Rect{(screen_w - w) / 2, (screen_h - h) / 2, w, h}; }

// SDL_PointInRect leaves out the right and bottom edges, so two buttons that touch never both
// claim a click.
bool inside(const SDL_Rect& r, int x, int y) {
    SDL_Point p{x, y};
    return SDL_PointInRect(&p, &r);
}

void button(const Canvas& c, const SDL_Rect& r, SDL_Color fill, const std::string& label) {
    draw::fill_rect(c.renderer, r, fill);
    draw::frame_rect(c.renderer, r, SDL_Color{220, 220, 220, 255});
    if (c.text) {
        SDL_Point size = c.text->measure(label, 20);
        c.text->draw(label, r.x + (r.w - size.x) / 2, r.y + (r.h - size.y) / 2, WHITE, 20);
    }
}

// Gives a field as display text: a string comes without quotes, a number such as 7 becomes "7",
// and a missing or null field becomes "".
std::string text_or(const Json& rec, const char* key) {
    const Json* v = find_key(rec, key);
    if (!v || v->is_null()) return {};
    return v->is_string() ? v->get<std::string>() : v->dump();
}

}  // namespace

// For "né" the last byte is a continuation byte, so the index steps back one to the lead byte and
// both go, leaving "n".
void pop_utf8_char(std::string& text) {
    if (text.empty()) return;
    size_t i = text.size() - 1;
    // Continuation bytes are 10xxxxxx: step back to the lead byte.
    while (i > 0 && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) --i;
    text.erase(i);
}

// Each character has exactly one byte that is not a continuation byte, so counting those counts
// characters: "né" is three bytes but gives 2.
size_t utf8_length(const std::string& text) {
    size_t n = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

// ---- the save-label prompt

SaveNamePrompt::Layout SaveNamePrompt::layout(int w, int h) {
    // In a 1280 by 720 window the box starts at (360, 265), the buttons at y 393, with Save at x
    // 428 and Cancel at x 652, 24 pixels apart around the middle.
    Layout l;
    l.box = centred(BOX_W, BOX_H, w, h);
    l.field = SDL_Rect{l.box.x + 30, l.box.y + 64, BOX_W - 60, 40};
    int y = l.box.y + BOX_H - BUTTON_H - 18;
    l.save = SDL_Rect{l.box.x + BOX_W / 2 - BUTTON_W - 12, y, BUTTON_W, BUTTON_H};
    l.cancel = SDL_Rect{l.box.x + BOX_W / 2 + 12, y, BUTTON_W, BUTTON_H};
    return l;
}

void SaveNamePrompt::show(std::function<void(const std::string&)> on_confirm) {
    on_confirm_ = std::move(on_confirm);
    text.clear();
    active = true;
    // SDL sends typed characters only while text input is on, so this pairs with the stop in
    // close.
    SDL_StartTextInput();
}

void SaveNamePrompt::close() {
    active = false;
    SDL_StopTextInput();
}

// The prompt is closed before the callback runs, so the caller's code finds it inactive with text
// input stopped. An empty label is passed on as it is.
void SaveNamePrompt::confirm() {
    std::string label = trim(text);
    close();
    if (on_confirm_) on_confirm_(label);
}

bool SaveNamePrompt::handle_event(const SDL_Event& e, int w, int h) {
    if (!active) return false;
    if (e.type == SDL_TEXTINPUT) {
        // One event may carry several characters; each is taken while there is room.
        std::string in = e.text.text;
        // The lead byte tells the length: 0xC3 starts two bytes, 0xE2 three, 0xF0 four. Whole
        // characters are moved, so the limit can never split one.
        for (size_t i = 0; i < in.size();) {
            size_t len = 1;
            unsigned char c = static_cast<unsigned char>(in[i]);
            if (c >= 0xF0) len = 4;
            else if (c >= 0xE0) len = 3;
            else if (c >= 0xC0) len = 2;
            std::string ch = in.substr(i, len);
            i += len;
            // Control characters are dropped here; Enter, Escape and Backspace are handled as key
            // presses below.
            if (static_cast<unsigned char>(ch[0]) < 0x20 || ch[0] == 0x7F) continue;
            if (utf8_length(text) < MAX_CHARS) text += ch;
        }
    } else if (e.type == SDL_KEYDOWN) {
        switch (e.key.keysym.sym) {
            case SDLK_RETURN: case SDLK_KP_ENTER: confirm(); break;
            case SDLK_ESCAPE: close(); break;
            case SDLK_BACKSPACE: pop_utf8_char(text); break;
            default: break;
        }
    } else if (e.type == SDL_MOUSEBUTTONDOWN && e.button.button == SDL_BUTTON_LEFT) {
        Layout l = layout(w, h);
        if (inside(l.save, e.button.x, e.button.y)) confirm();
        else if (inside(l.cancel, e.button.x, e.button.y)) close();
    }
    return true;
}

void SaveNamePrompt::draw(const Canvas& c, int w, int h, uint64_t now_ms) {
    if (!active || !c.renderer) return;
    draw::fill_rect(c.renderer, SDL_Rect{0, 0, w, h}, SDL_Color{0, 0, 0, 200});
    Layout l = layout(w, h);
    draw::fill_rect(c.renderer, l.box, SDL_Color{28, 26, 34, 255});
    draw::frame_rect(c.renderer, l.box, SDL_Color{190, 165, 90, 255}, 2);
    if (c.text) c.text->draw_centered("Name this save", l.box.x + BOX_W / 2, l.box.y + 18, SDL_Color{255, 240, 160, 255}, 26, true);
    draw::fill_rect(c.renderer, l.field, SDL_Color{12, 12, 16, 255});
    draw::frame_rect(c.renderer, l.field, SDL_Color{120, 120, 130, 255});
    if (c.text) {
        int tx = l.field.x + 10, ty = l.field.y + 9;
        // Stays zero while the hint is shown, so the caret stands at the start of the field and
        // not after the hint.
        SDL_Point size{0, 0};
        if (text.empty()) c.text->draw("e.g. before the boss", tx, ty, GREY, 20);
        else size = c.text->draw(text, tx, ty, WHITE, 20);
        // The caret blinks every 500 ms.
        c.note_animation();
        // At 1200 ms the quotient is 2 and the caret shows; at 1700 ms it is 3 and the caret is
        // hidden. The note above keeps frames coming so that the change is seen.
        if ((now_ms / 500) % 2 == 0) draw::fill_rect(c.renderer, SDL_Rect{tx + size.x + 2, ty, 2, 22}, WHITE);
    }
    button(c, l.save, SDL_Color{60, 110, 65, 255}, "Save  (Enter)");
    button(c, l.cancel, SDL_Color{90, 70, 70, 255}, "Cancel  (Esc)");
}

// ---- the hardcore death prompt

HardcoreDeathPrompt::Layout HardcoreDeathPrompt::layout(int w, int h) {
    Layout l;
    l.box = centred(BOX_W, BOX_H, w, h);
    int y = l.box.y + BOX_H - BUTTON_H - 20;
    // The box width is used up exactly: 30 + 230 + 20 + 230 + 30 = 540. A wider button would
    // narrow the gap of 20 between the two.
    l.carry_on = SDL_Rect{l.box.x + 30, y, BUTTON_W, BUTTON_H};
    l.accept = SDL_Rect{l.box.x + BOX_W - 30 - BUTTON_W, y, BUTTON_W, BUTTON_H};
    return l;
}

// Anything but an object, and any empty or missing field, falls back to "Your hero" and "?", so
// fallen_line always has both parts.
void HardcoreDeathPrompt::show(const Json& summary, std::function<void(bool)> on_choice) {
    name_ = summary.is_object() ? text_or(summary, "name") : "";
    if (name_.empty()) name_ = "Your hero";
    level_ = summary.is_object() ? text_or(summary, "level") : "";
    if (level_.empty()) level_ = "?";
    on_choice_ = std::move(on_choice);
    active = true;
}

std::string HardcoreDeathPrompt::fallen_line() const { return name_ + " has fallen at level " + level_ + "."; }

// Does not check active, so a direct call runs the callback even when the prompt is closed.
void HardcoreDeathPrompt::choose(bool carry_on) {
    active = false;
    if (on_choice_) on_choice_(carry_on);
}

bool HardcoreDeathPrompt::handle_event(const SDL_Event& e, int w, int h) {
    if (!active) return false;
    if (e.type == SDL_MOUSEBUTTONDOWN && e.button.button == SDL_BUTTON_LEFT) {
        Layout l = layout(w, h);
        if (inside(l.carry_on, e.button.x, e.button.y)) choose(true);
        else if (inside(l.accept, e.button.x, e.button.y)) choose(false);
    }
    return true;
}

void HardcoreDeathPrompt::draw(const Canvas& c, int w, int h) {
    if (!active || !c.renderer) return;
    draw::fill_rect(c.renderer, SDL_Rect{0, 0, w, h}, SDL_Color{0, 0, 0, 205});
    Layout l = layout(w, h);
    draw::fill_rect(c.renderer, l.box, SDL_Color{30, 22, 22, 255});
    draw::frame_rect(c.renderer, l.box, SDL_Color{200, 90, 90, 255}, 2);
    if (c.text) {
        int cx = l.box.x + BOX_W / 2;
        c.text->draw_centered("HARDCORE DEATH", cx, l.box.y + 20, SDL_Color{225, 90, 90, 255}, 32, true);
        c.text->draw_centered(fallen_line(), cx, l.box.y + 74, WHITE, 24);
        c.text->draw_centered("Recorded to the Hall of the Fallen.", cx, l.box.y + 110, GREY, 18);
    }
    button(c, l.carry_on, SDL_Color{60, 110, 65, 255}, "Continue in Normal");
    button(c, l.accept, SDL_Color{120, 55, 55, 255}, "Accept the loss");
}

// ---- the death screen

void DeathScreen::show(const Json& death) {
    const Json death_ = death.is_object() ? death : Json::object();
    std::vector<std::string> out;
    std::string name = text_or(death_, "name");
    out.push_back((name.empty() ? std::string("Your hero") : name) + " fell at level " + text_or(death_, "level") + ".");
    std::string killer = text_or(death_, "killer"), cause = text_or(death_, "cause");
    // A killer and a cause give two lines, "Slain by ..." and "with ..."; a cause alone gives
    // "Felled by ..."; with neither, nothing is added.
    if (!killer.empty()) {
        out.push_back("Slain by " + killer);
        if (!cause.empty()) out.push_back("with " + cause);
    } else if (!cause.empty()) {
        out.push_back("Felled by " + cause);
    }
    if (get_int(death_, "xp_lost") > 0) out.push_back("Lost " + std::to_string(get_int(death_, "xp_lost")) + " experience.");
    std::string grave = text_or(death_, "grave_area");
    // The grave is mentioned only when it has both a place and experience to reclaim.
    if (!grave.empty() && get_int(death_, "grave_xp") > 0)
        out.push_back("Your grave lies in " + grave + " -- return to reclaim " + std::to_string(get_int(death_, "grave_xp")) + " XP.");
    out.push_back("You wake at the Shrine of Orveth, weakened but alive.");
    lines_ = std::move(out);
    active = true;
}

bool DeathScreen::handle_event(const SDL_Event& e) {
    if (!active) return false;
    // No hit test is made: the Continue button is only a sign, since a press anywhere closes the
    // screen.
    if (e.type == SDL_KEYDOWN || e.type == SDL_MOUSEBUTTONDOWN) active = false;
    return true;
}

void DeathScreen::draw(const Canvas& c, int w, int h, SDL_Point mouse) {
    if (!active || !c.renderer) return;
    draw::fill_rect(c.renderer, SDL_Rect{0, 0, w, h}, SDL_Color{0, 0, 0, 215});
    if (!c.text) return;
    int cx = w / 2, y = h / 2 - 150;
    y += c.text->draw_centered("YOU HAVE DIED", cx, y, SDL_Color{190, 40, 40, 255}, 72, true).y + 12;
    const std::vector<std::string>& rows = lines_;
    for (size_t i = 0; i < rows.size(); ++i) {
        int size = i == 0 ? 30 : rows[i].rfind("with ", 0) == 0 ? 22 : 26;
        if (rows[i].rfind("Lost ", 0) == 0 || rows[i].rfind("Your grave", 0) == 0 || rows[i].rfind("You wake", 0) == 0) size = 20;
        // Each line moves y down by its drawn height plus 6, so the button's place depends on how
        // many lines there are.
        y += c.text->draw_centered(rows[i], cx, y, WHITE, size).y + 6;
    }
    SDL_Rect b{cx - BUTTON_W / 2, y + 18, BUTTON_W, BUTTON_H};
    bool hover = inside(b, mouse.x, mouse.y);
    button(c, b, hover ? SDL_Color{110, 60, 60, 255} : SDL_Color{80, 40, 40, 255}, "Continue");
    c.text->draw_centered("(press any key)", cx, b.y + BUTTON_H + 8, GREY, 14);
}

}  // namespace tw
