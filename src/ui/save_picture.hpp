#pragma once
// The picture kept beside a save: the world view drawn alone (no panels, menus or prompts) into an
// off-screen target at the view's size, cropped to the picture's shape from the middle, scaled smoothly
// to SAVE_PICTURE_W x SAVE_PICTURE_H and encoded as PNG in memory. Drawn only when a save is made, so
// no frame pays for a copy of the view.
#include <functional>
#include <optional>
#include <string>

#include <SDL_rect.h>

struct SDL_Renderer;
struct SDL_Surface;

namespace tw {

inline constexpr int SAVE_PICTURE_W = 320;
inline constexpr int SAVE_PICTURE_H = 200;

// Draws with `draw_world` (given the rectangle to fill, at the origin of the target) into a target of
// `view_w` x `view_h`, then makes the picture; none when the renderer cannot draw off-screen. The
// renderer's target, viewport and clip are as before afterwards.
std::optional<std::string> draw_save_picture(SDL_Renderer* renderer, int view_w, int view_h,
                                             const std::function<void(const SDL_Rect&)>& draw_world);
// A surface as PNG bytes; none when encoding fails.
std::optional<std::string> encode_png(SDL_Surface* surface);

}  // namespace tw
