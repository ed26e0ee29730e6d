/*
 * Puts the level-up notice into words and paints it: `level_banner` in the header calls
 * `level_banner_words` to measure and place the box, and `draw_level_banner` later paints that
 * finished value.
 */
#include "ui/level_banner.hpp"

#include "data/utilities.hpp"
#include "ui/canvas.hpp"
#include "ui/draw.hpp"
#include "ui/text_cache.hpp"
#include "ui/ui_style.hpp"

namespace tw {

std::pair<std::string, std::string> level_banner_words(int64_t level, const std::vector<std::string>& learned) {
    std::string title = "Level " + std::to_string(level) + "!";
    if (learned.empty()) return {title, ""};
    std::vector<std::string> names;
    for (const std::string& n : learned) names.push_back(cap_first(n));
    return {title, (learned.size() == 1 ? "New skill: " : "New skills: ") + join_with_and(names)};
}

void draw_level_banner(const Canvas& canvas, const LevelBanner& banner) {
    SDL_Renderer* r = canvas.renderer;
    if (!r) return;
    canvas.note_animation();  // it goes away with time alone
    draw::fill_rect(r, banner.box, SDL_Color{0, 0, 0, 190});
    draw::frame_rect(r, banner.box, colors::gold, 2);
    TextCache* text = canvas.text;
    if (!text) return;
    int cx = banner.box.x + banner.box.w / 2;
    // The offsets mirror the height `level_banner` reserves: 14 padding, 32 title, 8 gap, 20
    // detail, 8 more and 14 padding make 96. Change a size here alone and the text no longer
    // matches its box.
    int y = banner.box.y + LEVEL_BANNER_PAD;
    text->draw_centered(banner.title, cx, y, colors::overlay_title, LEVEL_BANNER_TITLE_SIZE, true);
    if (!banner.detail.empty())
        text->draw_centered(banner.detail, cx, y + LEVEL_BANNER_TITLE_SIZE + 8, colors::text_highlight,
                            LEVEL_BANNER_DETAIL_SIZE);
}

}  // namespace tw
