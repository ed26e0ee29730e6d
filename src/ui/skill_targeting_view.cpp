// The aim mode's screen side: the click on the world view turned into a tile, and the drawing of the
// mode (the prompt, the cells the skill would hit, the crosshair). The rules of aiming stay in
// src/skills/skill_targeting.cpp; this is the same class, drawn beside the rest of the drawing code.
#include "skills/skill_targeting.hpp"

#include <SDL.h>

#include "actors/player.hpp"
#include "combat/ranges.hpp"
#include "services/game_services.hpp"
#include "ui/camera.hpp"
#include "ui/draw.hpp"
#include "ui/range_indicator.hpp"
#include "ui/text_cache.hpp"

namespace tw {

namespace {

constexpr int PROMPT_SIZE = 24;
constexpr int PROMPT_MIN_SIZE = 12;
constexpr int PROMPT_TOP = 10;             // below the world view's top
constexpr int PROMPT_PAD_X = 20;           // the box's extra width and height around the text
constexpr int PROMPT_PAD_Y = 10;
constexpr Uint8 PROMPT_ALPHA = 128;
constexpr int CROSSHAIR_LENGTH = 20;
constexpr float CROSSHAIR_WIDTH = 2.0f;
const Color FOOTPRINT_FILL = rgb(255, 140, 0, 70);
const Color FOOTPRINT_EDGE = rgb(255, 190, 0);
const Color CROSSHAIR = rgb(255, 255, 0);

}  // namespace

bool SkillTargeting::handle_click(int screen_x, int screen_y) {
    if (!active || !pending) return false;
    std::optional<Camera> cam = world_view_camera(services_);
    if (!cam) {
        deactivate();
        return false;
    }
    SDL_Point tile = cam->screen_to_tile(screen_x, screen_y);
    return handle_tile(tile.x, tile.y);
}

std::vector<TileXY> SkillTargeting::footprint_at(int mouse_x, int mouse_y) {
    std::optional<Camera> cam = world_view_camera(services_);
    Player* player = services_.player();
    if (!active || !pending || !cam || !player || !contains(cam->viewport, mouse_x, mouse_y)) return {};
    SDL_Point mouse = cam->screen_to_tile(mouse_x, mouse_y);
    return footprint_cells(pending->aoe_shape, pending->aoe_size, {player->x, player->y}, {mouse.x, mouse.y});
}

void SkillTargeting::draw(const Canvas& canvas, int mouse_x, int mouse_y) {
    if (!active || !pending || !canvas.renderer) return;
    std::optional<Camera> cam = world_view_camera(services_);
    if (!cam) return;
    SDL_Renderer* r = canvas.renderer;
    SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
    if (canvas.text) {
        std::string text = prompt_text();
        // The prompt shrinks until it fits the world view, so a narrow window never cuts it off.
        int font_size = PROMPT_SIZE;
        SDL_Point size = canvas.text->measure(text, font_size);
        while (font_size > PROMPT_MIN_SIZE && size.x + PROMPT_PAD_X > cam->viewport.w) {
            font_size -= 2;
            size = canvas.text->measure(text, font_size);
        }
        int cx = cam->viewport.x + cam->viewport.w / 2;
        int top = cam->viewport.y + PROMPT_TOP;
        SDL_Rect box{cx - size.x / 2 - PROMPT_PAD_X / 2, top - PROMPT_PAD_Y / 2, size.x + PROMPT_PAD_X, size.y + PROMPT_PAD_Y};
        draw::fill_rect(r, box, rgb(0, 0, 0, PROMPT_ALPHA));
        canvas.text->draw_centered(text, cx, top, colors::white, font_size);
    }
    if (!contains(cam->viewport, mouse_x, mouse_y)) return;
    SDL_Rect old_clip;
    SDL_RenderGetClipRect(r, &old_clip);
    bool had_clip = SDL_RenderIsClipEnabled(r);
    SDL_RenderSetClipRect(r, &cam->viewport);
    for (const TileXY& cell : footprint_at(mouse_x, mouse_y)) {
        SDL_Point o = cam->tile_origin(static_cast<int>(cell.first), static_cast<int>(cell.second));
        SDL_Rect rect{o.x, o.y, cam->tile, cam->tile};
        draw::fill_rect(r, rect, FOOTPRINT_FILL);
        draw::frame_rect(r, rect, FOOTPRINT_EDGE, 1);
    }
    float mx = static_cast<float>(mouse_x), my = static_cast<float>(mouse_y), half = CROSSHAIR_LENGTH / 2.0f;
    draw::thick_line(r, mx, my - half, mx, my + half, CROSSHAIR_WIDTH, CROSSHAIR);
    draw::thick_line(r, mx - half, my, mx + half, my, CROSSHAIR_WIDTH, CROSSHAIR);
    SDL_RenderSetClipRect(r, had_clip ? &old_clip : nullptr);
}

}  // namespace tw
