/*
 * Asks a yes/no question in a modal box and runs a stored callback if the answer is yes. show()
 * arms the prompt with a question and an action; handle_event() turns keys and left clicks into
 * answer(), which closes the prompt before running the action. Drawing and clicking share layout_:
 * draw() writes it and handle_event() tests clicks against it, so a click is judged by the
 * rectangles of the latest draw() call.
 */
#include "ui/dialogs/transition_prompt.hpp"

#include "data/utilities.hpp"
#include "ui/draw.hpp"
#include "ui/text_cache.hpp"
#include "ui/text_layout.hpp"
#include "ui/ui_style.hpp"

namespace tw {

namespace {

constexpr SDL_Color WASH{0, 0, 0, 200};
constexpr SDL_Color BOX_FILL{32, 34, 44, 255};
constexpr SDL_Color BOX_FRAME{180, 180, 200, 255};
constexpr SDL_Color YES_FILL{60, 110, 65, 255};
constexpr SDL_Color NO_FILL{95, 72, 72, 255};
constexpr SDL_Color TEXT{235, 235, 240, 255};
constexpr int TEXT_MARGIN = 24;       // each side of the question, and above it
constexpr int BUTTONS_FROM_BOTTOM = 54;
constexpr const char* DEFAULT_QUESTION = "Do you want to take this transition?";

}  // namespace

// Centres the box in the view, or in the whole screen when either side of the view is zero or
// less. The width left over by the two buttons is split into three equal gaps: left, between and
// right.
TransitionPromptLayout TransitionPrompt::layout(const SDL_Rect& view, int screen_width, int screen_height) {
    SDL_Rect area = (view.w > 0 && view.h > 0) ? view : SDL_Rect{0, 0, screen_width, screen_height};
    TransitionPromptLayout l;
    l.box = SDL_Rect{area.x + (area.w - BOX_WIDTH) / 2, area.y + (area.h - BOX_HEIGHT) / 2, BOX_WIDTH, BOX_HEIGHT};
    int gap = (BOX_WIDTH - 2 * BUTTON_WIDTH) / 3;
    int by = l.box.y + BOX_HEIGHT - BUTTONS_FROM_BOTTOM;
    l.yes = SDL_Rect{l.box.x + gap, by, BUTTON_WIDTH, BUTTON_HEIGHT};
    l.no = SDL_Rect{l.box.x + 2 * gap + BUTTON_WIDTH, by, BUTTON_WIDTH, BUTTON_HEIGHT};
    return l;
}

// Replaces whatever was pending: an earlier unanswered action is dropped without being called.
// Text that trims to nothing gets the default question.
void TransitionPrompt::show(const std::string& text, std::function<void()> on_yes, Purpose why) {
    purpose = why;
    std::string q = trim(text);
    question = q.empty() ? DEFAULT_QUESTION : q;
    on_yes_ = std::move(on_yes);
    active = true;
}

void TransitionPrompt::answer(bool yes) {
    if (!active) return;
    active = false;
    // Taken out first: the crossing may open another prompt (a portal landing next to another).
    std::function<void()> action = std::move(on_yes_);
    // A moved-from std::function has an unspecified value, so it is emptied explicitly. This must
    // come before the call, or it would erase the action of a prompt opened by it.
    on_yes_ = nullptr;
    if (yes && action) action();
}

bool TransitionPrompt::handle_event(const SDL_Event& event) {
    if (!active) return false;
    if (event.type == SDL_KEYDOWN) {
        SDL_Keycode k = event.key.keysym.sym;
        if (k == SDLK_y || k == SDLK_RETURN || k == SDLK_KP_ENTER) answer(true);
        else if (k == SDLK_n || k == SDLK_ESCAPE) answer(false);
    } else if (event.type == SDL_MOUSEBUTTONDOWN && event.button.button == SDL_BUTTON_LEFT) {
        if (contains(layout_.yes, event.button.x, event.button.y)) answer(true);
        else if (contains(layout_.no, event.button.x, event.button.y)) answer(false);
    }
    // Holds for every event type, and for the event that just closed the prompt.
    return true;  // modal: nothing underneath reacts
}

std::vector<std::string> TransitionPrompt::question_lines(TextCache& text) const {
    std::vector<std::string> lines = wrap_message(question, BOX_WIDTH - 2 * TEXT_MARGIN,
                                                  [&](std::string_view s) { return text.measure(s, QUESTION_SIZE).x; });
    // Lines beyond the limit are cut with no mark, so that long text stays clear of the buttons.
    if (lines.size() > MAX_QUESTION_LINES) lines.resize(MAX_QUESTION_LINES);
    return lines;
}

void TransitionPrompt::draw(const Canvas& canvas, const SDL_Rect& world_view, int screen_width, int screen_height) {
    // Runs even while closed, so the rectangles are already set when a prompt opens between draws.
    layout_ = layout(world_view, screen_width, screen_height);
    if (!active || !canvas.renderer) return;
    SDL_Renderer* r = canvas.renderer;
    draw::fill_rect(r, SDL_Rect{0, 0, screen_width, screen_height}, WASH);
    draw::fill_rect(r, layout_.box, BOX_FILL);
    draw::frame_rect(r, layout_.box, BOX_FRAME, 2);
    draw::fill_rect(r, layout_.yes, YES_FILL);
    draw::fill_rect(r, layout_.no, NO_FILL);
    draw::frame_rect(r, layout_.yes, BOX_FRAME, 1);
    draw::frame_rect(r, layout_.no, BOX_FRAME, 1);
    if (!canvas.text) return;
    int y = layout_.box.y + TEXT_MARGIN;
    int cx = layout_.box.x + layout_.box.w / 2;
    for (const std::string& line : question_lines(*canvas.text)) {
        SDL_Point size = canvas.text->draw_centered(line, cx, y, TEXT, QUESTION_SIZE);
        y += size.y + 2;
    }
    auto label = [&](const SDL_Rect& b, const char* text) {
        SDL_Point size = canvas.text->measure(text, font_sizes::normal);
        canvas.text->draw(text, b.x + (b.w - size.x) / 2, b.y + (b.h - size.y) / 2, TEXT, font_sizes::normal);
    };
    label(layout_.yes, "Yes  (Y / Enter)");
    label(layout_.no, "No  (N / Esc)");
}

}  // namespace tw
