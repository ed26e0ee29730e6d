#pragma once
// The bottom panel: a strip of status icons for the player's buffs, debuffs and lasting effects (each
// with its rounds left; hovering one names it and says what it does), and the message log below it.
// The icons' layout and hover are pure functions; what an effect does is told by the timed effects.
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "skills/timed_effects_manager.hpp"
#include "ui/widgets/scrollable_text_area.hpp"
#include "ui/widgets/tooltip.hpp"

namespace tw {

// The icon strip across the top of the panel: icon size, gaps and the room each icon's count takes.
inline constexpr int EFFECT_ICON_SIZE = 18;
inline constexpr int EFFECT_ICON_COUNT_WIDTH = 20;
inline constexpr int EFFECT_ICON_GAP = 4;
inline constexpr int EFFECT_STRIP_TOP = 3;
inline constexpr int EFFECT_STRIP_HEIGHT = EFFECT_ICON_SIZE + 2 * EFFECT_STRIP_TOP;

// One icon: the square, where its rounds-left count goes, and the effect it shows.
struct EffectIcon {
    SDL_Rect icon;
    SDL_Point count_at;
    size_t effect = 0;  // index into the effect list
};
// The icons for `count` effects, left to right along the top of the panel; effects that do not fit the
// panel's width are left out.
std::vector<EffectIcon> effect_icon_layout(const SDL_Rect& panel, size_t count);
// The index of the effect whose icon is under the point, or nothing.
std::optional<size_t> effect_icon_at(const std::vector<EffectIcon>& icons, int x, int y);
// The hover lines of one effect: its name, what it does, and the rounds left.
std::vector<TooltipLine> effect_tooltip(const EffectView& effect);
// Whether an effect is good for the one who carries it (buffs and heals) or bad.
bool effect_is_good(const EffectView& effect);

class StatusPanel {
public:
    // The log sits below the icon strip, inset 10 pixels on the other sides; size-20 font; wraps at its
    // width - 5.
    explicit StatusPanel(SDL_Rect rect);

    void sync(const std::deque<std::string>& messages, uint64_t serial, const TextMetrics& metrics) {
        log.sync(messages, serial, metrics);
    }
    // The player's effects this frame, and where the pointer is (for the hover).
    void set_effects(std::vector<EffectView> effects) { effects_ = std::move(effects); }
    void update(int mouse_x, int mouse_y) { mouse_ = SDL_Point{mouse_x, mouse_y}; }
    bool handle_event(const SDL_Event& event, uint64_t now_ms);
    void draw(const Canvas& canvas, uint64_t now_ms);
    // The hovered effect's tooltip, drawn last so it sits over everything else.
    void draw_tooltip_overlay(const Canvas& canvas, int screen_width, int screen_height);

    const std::vector<EffectView>& effects() const { return effects_; }

    SDL_Rect rect;
    ScrollableTextArea log;

private:
    std::vector<EffectView> effects_;
    SDL_Point mouse_{-1, -1};
};

}  // namespace tw
