#pragma once
// The level-up banner: a short-lived notice centred in the world view ("Level 4!" and the skills the
// level brought), so a level reached in the middle of a fight is not lost among the log's lines. What
// it shows, where and for how long is worked out as a pure value; drawing only paints it.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <SDL.h>

namespace tw {

struct Canvas;

// How long the banner stays, in milliseconds of the game clock.
inline constexpr int64_t LEVEL_BANNER_MS = 2500;

struct LevelBanner {
    std::string title;   // "Level 4!"
    std::string detail;  // "New skill: Ember Bolt" (empty when the level brought none)
    SDL_Rect box{};      // centred across the view, a third of the way down
};

// The banner at `now_ms` for a level-up at `level_up_ms` (-1: none yet) reaching `level` with the
// `learned` skills, laid out in `view`; none once it has run its time (or before it, on a clock that
// went back). `text_width` measures a line at a font size.
template <typename Measure>
std::optional<LevelBanner> level_banner(int64_t now_ms, int64_t level_up_ms, int64_t level,
                                        const std::vector<std::string>& learned, const SDL_Rect& view,
                                        Measure text_width);

// The banner's words alone (title, detail).
std::pair<std::string, std::string> level_banner_words(int64_t level, const std::vector<std::string>& learned);

// The layout's numbers, in pixels.
inline constexpr int LEVEL_BANNER_TITLE_SIZE = 32;
inline constexpr int LEVEL_BANNER_DETAIL_SIZE = 20;
inline constexpr int LEVEL_BANNER_PAD = 14;

template <typename Measure>
std::optional<LevelBanner> level_banner(int64_t now_ms, int64_t level_up_ms, int64_t level,
                                        const std::vector<std::string>& learned, const SDL_Rect& view,
                                        Measure text_width) {
    if (level_up_ms < 0 || now_ms < level_up_ms || now_ms - level_up_ms >= LEVEL_BANNER_MS) return std::nullopt;
    LevelBanner b;
    std::tie(b.title, b.detail) = level_banner_words(level, learned);
    int width = text_width(b.title, LEVEL_BANNER_TITLE_SIZE);
    if (!b.detail.empty()) width = std::max(width, static_cast<int>(text_width(b.detail, LEVEL_BANNER_DETAIL_SIZE)));
    int height = LEVEL_BANNER_TITLE_SIZE + 8 + (b.detail.empty() ? 0 : LEVEL_BANNER_DETAIL_SIZE + 8);
    width = std::min(width + 2 * LEVEL_BANNER_PAD, view.w);
    height += 2 * LEVEL_BANNER_PAD;
    b.box = SDL_Rect{view.x + (view.w - width) / 2, view.y + view.h / 3 - height / 2, width, height};
    return b;
}

void draw_level_banner(const Canvas& canvas, const LevelBanner& banner);

}  // namespace tw
