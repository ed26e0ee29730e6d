#pragma once
// Turns an icon's SVG into pixels through SDL_image's SVG loader (from memory, no files).
#include <string>

#include "art/icon_set.hpp"
#include "art/pixel_canvas.hpp"

namespace tw::art {

// The icon as a white silhouette with anti-aliased alpha, `size` pixels square; an empty
// canvas with `error` set when SDL_image cannot read the SVG.
PixelCanvas rasterise_icon(const IconShape& shape, int size, std::string* error = nullptr);

}  // namespace tw::art
