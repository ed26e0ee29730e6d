/*
 * Turns a skill into lines of text once, when it is shown, and paints those lines in a box whose
 * place is worked out afresh on each draw. The rectangle left by the last draw is what the close
 * box and the press tests use, so drawing has to come before hit testing. Closing only drops the
 * active flag and the skill; the old lines and rectangle stay until they are replaced.
 */
#include "ui/panels/skill_details_panel.hpp"

#include <algorithm>

#include "services/game_services.hpp"
#include "skills/skill.hpp"
#include "skills/skill_readout.hpp"
#include "ui/draw.hpp"
#include "ui/text_cache.hpp"
#include "ui/ui_style.hpp"

namespace tw {

namespace {

constexpr int MIN_WIDTH = 260;
constexpr int MAX_WIDTH = 520;
constexpr int SIDE_ROOM = 40;
constexpr int TOP_PAD = 20;
constexpr int BOTTOM_PAD = 25;
constexpr int WINDOW_ROOM = 100;
constexpr int TEXT_TOP = 12;
constexpr int TEXT_LEFT = 15;
constexpr int CLOSE_SIZE = 20;
const Color CLOSE_RED = rgb(180, 40, 40);

}  // namespace

SDL_Rect skill_details_rect(const std::vector<std::string>& lines, const SDL_Rect& world_view, int window_height,
                            const std::function<int(std::string_view text, int size)>& text_width,
                            const std::function<int(int size)>& line_height) {
    // The fixed 45 pixels are shared out by where the text starts: 12 above the first line, the
    // other 33 below the last.
    int widest = 0, height = TOP_PAD + BOTTOM_PAD;
    for (size_t i = 0; i < lines.size(); ++i) {
        int size = i == 0 ? DETAILS_TITLE_SIZE : DETAILS_LINE_SIZE;
        widest = std::max(widest, text_width(lines[i], size));
        height += line_height(size);
    }
    // A widest line of 300 gives 340, one of 100 is raised to 260, and one of 600 would need 640
    // but is held to 520.
    int w = std::min(std::max(MIN_WIDTH, widest + SIDE_ROOM), MAX_WIDTH);
    int h = std::min(height, std::max(1, window_height - WINDOW_ROOM));
    return SDL_Rect{world_view.x + (world_view.w - w) / 2, world_view.y + std::max(0, (world_view.h - h) / 2), w, h};
}

void SkillDetailsPanel::show(const SkillPtr& shown) {
    // A null skill leaves the panel as it was, open or closed.
    if (!shown) return;
    skill = shown;
    lines = format_skill_lines(*shown, services_, true);
    active = true;
}

void SkillDetailsPanel::hide() {
    active = false;
    skill = nullptr;
}

SDL_Rect SkillDetailsPanel::close_box() const { return SDL_Rect{rect.x + rect.w - CLOSE_SIZE - 6, rect.y + 6, CLOSE_SIZE, CLOSE_SIZE}; }

bool SkillDetailsPanel::handle_event(const SDL_Event& event) {
    if (!active) return false;
    if (event.type == SDL_KEYDOWN) {
        hide();
        return true;
    }
    if (event.type == SDL_MOUSEBUTTONDOWN) {
        int x = event.button.x, y = event.button.y;
        // The press that closes the box is still taken, so it does not also act on what lies
        // beneath.
        if (contains(close_box(), x, y) || !contains(rect, x, y)) hide();
        return true;
    }
    // Releases and wheel turns are swallowed too, while pointer motion passes through.
    return event.type == SDL_MOUSEBUTTONUP || event.type == SDL_MOUSEWHEEL;
}

void SkillDetailsPanel::draw(const Canvas& canvas, const SDL_Rect& world_view, int window_height) {
    if (!active || !canvas.renderer || !canvas.text) return;
    TextCache* text = canvas.text;
    rect = skill_details_rect(
        lines, world_view, window_height, [text](std::string_view s, int size) { return text->measure(s, size).x; },
        [text](int size) { return text->line_height(size); });
    SDL_Renderer* r = canvas.renderer;
    draw::fill_rect(r, rect, colors::panel_bg);
    draw::frame_rect(r, rect, colors::panel_border, 3);
    SDL_Rect close = close_box();
    draw::fill_rect(r, close, CLOSE_RED);
    text->draw_centered("X", close.x + close.w / 2, close.y + 1, colors::white, 16, true);
    SDL_Rect old_clip;
    SDL_RenderGetClipRect(r, &old_clip);
    // The enabled flag is kept beside the rectangle because SDL reports an empty rectangle when
    // clipping is off; null then turns clipping off again.
    bool had_clip = SDL_RenderIsClipEnabled(r);
    // Lines wider than the capped box, or below its capped height, are cut at its edge.
    SDL_RenderSetClipRect(r, &rect);
    int y = rect.y + TEXT_TOP;
    for (size_t i = 0; i < lines.size(); ++i) {
        int size = i == 0 ? DETAILS_TITLE_SIZE : DETAILS_LINE_SIZE;
        text->draw(lines[i], rect.x + TEXT_LEFT, y, i == 0 ? colors::text_highlight : colors::text_normal, size, i == 0);
        y += text->line_height(size);
    }
    SDL_RenderSetClipRect(r, had_clip ? &old_clip : nullptr);
}

}  // namespace tw
