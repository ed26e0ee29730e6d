/*
 * Turns a shape into a square SVG document, lets SDL_image decode it from memory and copies the
 * surface to a canvas, passing on the library's message when a step fails.
 */
#include "art/icon_raster.hpp"

#include <SDL.h>
#include <SDL_image.h>

namespace tw::art {

PixelCanvas rasterise_icon(const IconShape& shape, int size, std::string* error) {
    const std::string svg = icon_svg(shape, size, "#ffffff");
    SDL_RWops* rw = SDL_RWFromConstMem(svg.data(), static_cast<int>(svg.size()));
    if (!rw) {
        if (error) *error = SDL_GetError();
        return {};
    }
    SDL_Surface* surface = IMG_LoadSizedSVG_RW(rw, size, size);
    // The stream points into `svg`, which must outlive it. Closing before the null test covers
    // both outcomes.
    SDL_RWclose(rw);
    if (!surface) {
        if (error) *error = IMG_GetError();
        return {};
    }
    PixelCanvas out = PixelCanvas::from_surface(surface);
    SDL_FreeSurface(surface);
    // The loader sizes by the longer side; centre a non-square result on the square canvas.
    if (out.width() != size || out.height() != size) {
        PixelCanvas square(size, size);
        square.draw(out, (size - out.width()) / 2, (size - out.height()) / 2);
        out = std::move(square);
    }
    return out;
}

}  // namespace tw::art
