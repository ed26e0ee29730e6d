/*
 * Draws a row of effect icons over a scrolling message log and answers what the pointer is over.
 * Icon positions are recomputed from the panel rectangle and the effect count whenever they are
 * needed, so drawing and hover testing share one layout and no icon state is kept between frames.
 * The effects and the pointer position must be set before the draw calls; the tooltip is a
 * separate pass so that it can go over other panels.
 */
#include "ui/panels/status_panel.hpp"

#include <cctype>
#include <string>

#include "ui/draw.hpp"
#include "ui/text_cache.hpp"

namespace tw {

namespace {

constexpr int LOG_INSET = 10;

// A 400 x 200 panel at the origin gives a log at (10, 24), 380 x 166, leaving 10 pixels below it.
SDL_Rect log_rect(const SDL_Rect& r) {
    return SDL_Rect{r.x + LOG_INSET, r.y + EFFECT_STRIP_HEIGHT, r.w - 2 * LOG_INSET, r.h - EFFECT_STRIP_HEIGHT - LOG_INSET};
}

}  // namespace

std::vector<EffectIcon> effect_icon_layout(const SDL_Rect& panel, size_t count) {
    std::vector<EffectIcon> icons;
    const int step = EFFECT_ICON_SIZE + EFFECT_ICON_COUNT_WIDTH + EFFECT_ICON_GAP;
    const int right = panel.x + panel.w - LOG_INSET;
    for (size_t i = 0; i < count; ++i) {
        int x = panel.x + LOG_INSET + static_cast<int>(i) * step;
        // An icon needs room for its count too. In a 400-wide panel at x 0, the limit is 390 and
        // the step 42, so the ninth icon (346 to 384) fits and a tenth does not.
        if (x + EFFECT_ICON_SIZE + EFFECT_ICON_COUNT_WIDTH > right) break;
        SDL_Rect icon{x, panel.y + EFFECT_STRIP_TOP, EFFECT_ICON_SIZE, EFFECT_ICON_SIZE};
        icons.push_back({icon, SDL_Point{x + EFFECT_ICON_SIZE + 3, icon.y + 2}, i});
    }
    return icons;
}

std::optional<size_t> effect_icon_at(const std::vector<EffectIcon>& icons, int x, int y) {
    for (const EffectIcon& icon : icons) {
        // The count beside the icon belongs to it too.
        SDL_Rect hot{icon.icon.x, icon.icon.y, EFFECT_ICON_SIZE + EFFECT_ICON_COUNT_WIDTH, EFFECT_ICON_SIZE};
        if (contains(hot, x, y)) return icon.effect;
    }
    return std::nullopt;
}

bool effect_is_good(const EffectView& effect) { return effect.kind == "buff" || effect.kind == "heal_over_time"; }

std::vector<TooltipLine> effect_tooltip(const EffectView& effect) {
    std::string rounds = std::to_string(effect.remaining_ticks) + (effect.remaining_ticks == 1 ? " round" : " rounds") + " left";
    return {{effect.name, colors::text_heading},
            {effect.summary, status_color(effect_is_good(effect) ? StatusKind::good : StatusKind::bad)},
            {rounds, colors::text_normal}};
}

StatusPanel::StatusPanel(SDL_Rect r) : rect(r), log(log_rect(r), font_sizes::normal, 2, 0) {
    log.max_width = log.rect.w - 5;
}

bool StatusPanel::handle_event(const SDL_Event& event, uint64_t now_ms) {
    // A press outside is left for others, while wheel, motion and release events reach the log
    // wherever the pointer is.
    if (event.type == SDL_MOUSEBUTTONDOWN && !contains(rect, event.button.x, event.button.y)) return false;
    return log.handle_event(event, now_ms);
}

void StatusPanel::draw(const Canvas& canvas, uint64_t now_ms) {
    log.draw(canvas, now_ms);
    if (!canvas.renderer) return;
    for (const EffectIcon& icon : effect_icon_layout(rect, effects_.size())) {
        const EffectView& e = effects_[icon.effect];
        Color tint = status_color(effect_is_good(e) ? StatusKind::good : StatusKind::bad);
        draw::fill_rect(canvas.renderer, icon.icon, colors::slot_bg);
        draw::frame_rect(canvas.renderer, icon.icon, tint, 2);
        if (!canvas.text) continue;
        // The cast to unsigned char matters because toupper is undefined for negative char values.
        std::string letter = e.name.empty() ? "?" : std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(e.name[0]))));
        canvas.text->draw_centered(letter, icon.icon.x + EFFECT_ICON_SIZE / 2, icon.icon.y + 1, tint, font_sizes::tiny, true);
        canvas.text->draw(std::to_string(e.remaining_ticks), icon.count_at.x, icon.count_at.y, colors::text_normal,
                          font_sizes::tiny);
    }
}

void StatusPanel::draw_tooltip_overlay(const Canvas& canvas, int screen_width, int screen_height) {
    std::optional<size_t> hovered = effect_icon_at(effect_icon_layout(rect, effects_.size()), mouse_.x, mouse_.y);
    if (!hovered || *hovered >= effects_.size()) return;
    draw_tooltip(canvas, effect_tooltip(effects_[*hovered]), mouse_, screen_width, screen_height);
}

}  // namespace tw
