#pragma once
// The reach overlay shared by the aim mode and the Attack command: a line from the player to the mouse
// coloured by whether the tile under it is within reach, and a faint circle of the reach around the
// player. It also answers the camera of the world view, which every click on the map and every
// overlay drawn over it share. It does not decide what a click does (the aim mode and the commands do).
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "skills/skill_types.hpp"
#include "ui/camera.hpp"
#include "ui/canvas.hpp"
#include "ui/ui_style.hpp"

namespace tw {

class GameServices;

// The world view's camera as the renderer draws it (the player's tile centred, the zoom preference);
// none without an interface or a world view.
std::optional<Camera> world_view_camera(GameServices& services);

// What the tile under the mouse means for the reach: "green" within the optimal range (valid, full
// effect), "yellow" within the extended range (not valid, half), "red" beyond.
struct RangeInfo {
    int64_t distance = 0;
    std::string state;
    Color color{};
    bool valid = false;
    double effectiveness = 0.0;
};

// The band of a distance for the given ranges (pure).
RangeInfo classify_range(int64_t distance, int64_t optimal_range, int64_t extended_range);

class RangeIndicator {
public:
    explicit RangeIndicator(GameServices& services) : services_(services) {}

    bool active = false;
    std::string action_type;  // "attack" or "skill"
    int64_t max_range = 1;
    int64_t optimal_range = 1;
    int64_t extended_range = 1;
    SkillPtr skill;

    void activate(const std::string& action_type, int64_t max_range = 1,
                  std::optional<int64_t> optimal_range = std::nullopt, const SkillPtr& skill = nullptr);
    void deactivate();

    // (optimal, maximum): the longest weapon reach twice for "attack", the skill's range twice for
    // "skill", else (1, 1).
    std::pair<int64_t, int64_t> get_action_ranges(const std::string& action_type, const SkillPtr& skill = nullptr);
    // For a screen point: the Chebyshev distance from the player to the tile under it and its band;
    // none while inactive.
    std::optional<RangeInfo> get_range_info(int screen_x, int screen_y);

    // The line and the reach circle, only while active and with the mouse over the world view.
    void draw(const Canvas& canvas, int mouse_x, int mouse_y);

private:
    GameServices& services_;
};

}  // namespace tw
