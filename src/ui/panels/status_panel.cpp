#include "ui/panels/status_panel.hpp"

namespace tw {

namespace {
SDL_Rect inset(const SDL_Rect& r, int by) { return SDL_Rect{r.x + by, r.y + by, r.w - 2 * by, r.h - 2 * by}; }
}  // namespace

StatusPanel::StatusPanel(SDL_Rect r) : rect(r), log(inset(r, 10), font_sizes::normal, 2, 0) {
    log.max_width = log.rect.w - 5;
}

bool StatusPanel::handle_event(const SDL_Event& event, uint64_t now_ms) {
    if (event.type == SDL_MOUSEBUTTONDOWN && !contains(rect, event.button.x, event.button.y)) return false;
    return log.handle_event(event, now_ms);
}

}  // namespace tw
