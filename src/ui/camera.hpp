#pragma once
// The world view's camera, shared by the renderer and by every click on the map: the player's tile
// has its top-left corner at the centre of the viewport, and tiles are `tile_size * zoom` pixels.
#include <SDL.h>

#include "data/utilities.hpp"

namespace tw {

struct Camera {
    SDL_Rect viewport{};
    int tile = 44;   // effective tile edge in pixels
    int cam_x = 0;   // world pixel at the viewport's left edge
    int cam_y = 0;

    // A camera centred on the player's tile (local to the current area).
    static Camera centred_on(int player_x, int player_y, const SDL_Rect& viewport, int tile_size, double zoom) {
        Camera c;
        c.viewport = viewport;
        c.tile = std::max(1, static_cast<int>(tile_size * zoom));
        c.cam_x = player_x * c.tile - static_cast<int>(floor_div(viewport.w, 2));
        c.cam_y = player_y * c.tile - static_cast<int>(floor_div(viewport.h, 2));
        return c;
    }
    // Top-left screen corner of tile (x, y) of the area drawn at grid offset (dx, dy) from the current one.
    SDL_Point tile_origin(int x, int y, int dx = 0, int dy = 0, int grid_size = 40) const {
        return SDL_Point{x * tile - cam_x + viewport.x + dx * grid_size * tile,
                         y * tile - cam_y + viewport.y + dy * grid_size * tile};
    }
    // The tile under a screen point, relative to the current area (may lie outside it: a neighbour).
    SDL_Point screen_to_tile(int sx, int sy) const {
        return SDL_Point{static_cast<int>(floor_div(sx - viewport.x + cam_x, tile)),
                         static_cast<int>(floor_div(sy - viewport.y + cam_y, tile))};
    }
};

}  // namespace tw
