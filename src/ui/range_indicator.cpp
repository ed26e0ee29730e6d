/*
 * Measures how far the tile under the mouse is from the player and draws that as a coloured line
 * with a reach circle. activate stores the ranges, get_range_info turns a screen point into a tile
 * and a band, and draw paints the result while the indicator is active. Both go through
 * world_view_camera, so the line and the measured tile rest on the same view.
 */
#include "ui/range_indicator.hpp"

#include <algorithm>
#include <cstdlib>

#include "actors/player.hpp"
#include "combat/ranges.hpp"
#include "persistence/user_prefs.hpp"
#include "shell/constants.hpp"
#include "services/game_services.hpp"
#include "skills/skill.hpp"
#include "ui/draw.hpp"
#include "ui/ui.hpp"

namespace tw {

namespace {

constexpr double DEFAULT_ZOOM = 0.7;
constexpr float LINE_WIDTH = 3.0f;
constexpr float CIRCLE_WIDTH = 2.0f;
constexpr Uint8 CIRCLE_ALPHA = 30;

}  // namespace

std::optional<Camera> world_view_camera(GameServices& services) {
    UI* ui = services.ui();
    Player* p = services.player();
    Panel* view = ui ? ui->get_panel("world_view") : nullptr;
    if (!view || !p) return std::nullopt;
    double zoom = DEFAULT_ZOOM;
    if (UserPrefs* prefs = services.prefs()) zoom = prefs->get_double("zoom", DEFAULT_ZOOM);
    // Written as a negated comparison so that a NaN zoom also falls back to the default. The
    // renderer applies the same limits, and the two must agree or clicks would land on other tiles
    // than those drawn.
    if (!(zoom > 0.05) || zoom > 8) zoom = DEFAULT_ZOOM;
    return Camera::centred_on(static_cast<int>(p->x), static_cast<int>(p->y), view->rect, TILE_SIZE, zoom);
}

// Both limits are inclusive: with ranges 3 and 5, distance 3 is green, 4 and 5 are yellow and 6 is
// red. Outside green, valid keeps its default of false.
RangeInfo classify_range(int64_t distance, int64_t optimal_range, int64_t extended_range) {
    RangeInfo info;
    info.distance = distance;
    if (distance <= optimal_range) {
        info.state = "green";
        info.color = status_color(StatusKind::good);
        info.valid = true;
        info.effectiveness = 1.0;
    } else if (distance <= extended_range) {
        info.state = "yellow";
        info.color = status_color(StatusKind::warn);
        info.effectiveness = 0.5;
    } else {
        info.state = "red";
        info.color = status_color(StatusKind::bad);
    }
    return info;
}

// Without an optimal range both limits equal max, so the yellow band disappears. With optimal 3
// and max 5, distances 4 and 5 are yellow.
void RangeIndicator::activate(const std::string& type, int64_t max, std::optional<int64_t> optimal,
                              const SkillPtr& for_skill) {
    active = true;
    action_type = type;
    max_range = max;
    optimal_range = optimal.value_or(max);
    extended_range = max;
    skill = for_skill;
}

// Drops the skill as well, so the indicator no longer holds on to it.
void RangeIndicator::deactivate() {
    active = false;
    skill = nullptr;
}

std::pair<int64_t, int64_t> RangeIndicator::get_action_ranges(const std::string& type, const SkillPtr& for_skill) {
    if (type == "attack") {
        int64_t reach = get_equipped_weapon_range(services_.combat_ground(), Entity(services_.player()));
        return {reach, reach};
    }
    if (type == "skill" && for_skill) return {for_skill->range, for_skill->range};
    return {1, 1};
}

std::optional<RangeInfo> RangeIndicator::get_range_info(int screen_x, int screen_y) {
    if (!active) return std::nullopt;
    std::optional<Camera> cam = world_view_camera(services_);
    Player* p = services_.player();
    if (!cam || !p) return std::nullopt;
    SDL_Point tile = cam->screen_to_tile(screen_x, screen_y);
    // The larger of the two axis distances counts, so a diagonal step costs 1: 3 across and 2 down
    // is distance 3.
    int64_t distance = std::max(std::llabs(tile.x - p->x), std::llabs(tile.y - p->y));
    return classify_range(distance, optimal_range, extended_range);
}

void RangeIndicator::draw(const Canvas& canvas, int mouse_x, int mouse_y) {
    if (!active || !canvas.renderer || optimal_range <= 0) return;
    std::optional<Camera> cam = world_view_camera(services_);
    Player* p = services_.player();
    if (!cam || !p || !contains(cam->viewport, mouse_x, mouse_y)) return;
    std::optional<RangeInfo> info = get_range_info(mouse_x, mouse_y);
    if (!info) return;
    SDL_Point origin = cam->tile_origin(static_cast<int>(p->x), static_cast<int>(p->y));
    float cx = static_cast<float>(origin.x) + cam->tile / 2.0f, cy = static_cast<float>(origin.y) + cam->tile / 2.0f;
    SDL_Rect old_clip;
    SDL_RenderGetClipRect(canvas.renderer, &old_clip);
    // Remembered because restoring an empty rectangle is not the same as having no clip.
    bool had_clip = SDL_RenderIsClipEnabled(canvas.renderer);
    SDL_RenderSetClipRect(canvas.renderer, &cam->viewport);
    SDL_SetRenderDrawBlendMode(canvas.renderer, SDL_BLENDMODE_BLEND);
    if (action_type == "attack" || action_type == "skill") {
        Color ring = status_color(StatusKind::good);
        ring.a = CIRCLE_ALPHA;
        // The radius is in pixels from the centre of the player's tile: range 4 with 40-pixel
        // tiles gives 160.
        draw::circle(canvas.renderer, cx, cy, static_cast<float>(optimal_range * cam->tile), CIRCLE_WIDTH, ring);
    }
    draw::thick_line(canvas.renderer, cx, cy, static_cast<float>(mouse_x), static_cast<float>(mouse_y), LINE_WIDTH,
                     info->color);
    SDL_RenderSetClipRect(canvas.renderer, had_clip ? &old_clip : nullptr);
}

}  // namespace tw
