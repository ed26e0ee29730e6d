#pragma once
// The small drawing module: rectangles, thick lines, circles, polygons and texture copies on an
// SDL_Renderer. Filled shapes go through SDL_RenderGeometry so they are one call each.
//
// Opaque drawing skips blending. A shape in a fully opaque colour, or a copy at full alpha of a texture
// without an alpha channel (the asset manager makes its fully opaque pictures so), replaces the pixels
// under it: blending gives the very same pixels at many times the cost (a software renderer blends
// pixel by pixel). Everything drawn here takes that shortcut; a translucent colour, a faded copy, or a
// renderer or texture set to another mode than plain blending (adding, modulating) is drawn as asked.
// `set_blending_forced` turns the shortcut off everywhere, so a test can check that a frame looks the
// same either way.
#include <vector>

#include <SDL.h>

namespace tw::draw {

void set_color(SDL_Renderer* r, SDL_Color c);
void fill_rect(SDL_Renderer* r, const SDL_Rect& rect, SDL_Color c);
// An outline `width` pixels thick drawn inside the rectangle.
void frame_rect(SDL_Renderer* r, const SDL_Rect& rect, SDL_Color c, int width = 1);
void line(SDL_Renderer* r, int x1, int y1, int x2, int y2, SDL_Color c);
// A line `width` pixels thick (a quad), with square ends.
void thick_line(SDL_Renderer* r, float x1, float y1, float x2, float y2, float width, SDL_Color c);
void fill_circle(SDL_Renderer* r, float cx, float cy, float radius, SDL_Color c);
// A rectangle with its corners rounded to `radius` (held to half the shorter side).
void fill_rounded_rect(SDL_Renderer* r, const SDL_Rect& rect, int radius, SDL_Color c);
void fill_ellipse(SDL_Renderer* r, float cx, float cy, float radius_x, float radius_y, SDL_Color c);
void circle(SDL_Renderer* r, float cx, float cy, float radius, float width, SDL_Color c);
// A convex or star-shaped polygon filled as a fan from its first point.
void fill_polygon(SDL_Renderer* r, const std::vector<SDL_FPoint>& points, SDL_Color c);
void fill_triangle(SDL_Renderer* r, SDL_FPoint a, SDL_FPoint b, SDL_FPoint c, SDL_Color color);

// SDL_RenderCopy, without blending for a texture that has no alpha channel, drawn at full alpha.
int copy(SDL_Renderer* r, SDL_Texture* texture, const SDL_Rect* src, const SDL_Rect* dst);

// Opaque rectangles on a software renderer. SDL's own fill writes each row with streaming stores,
// which on rows of a few hundred bytes (a tile, a button, a side panel) cost about ten times what a
// cached store does and leave the pixels out of the cache for what is drawn over them next; a
// one-pixel texture of the colour stretched over the rectangle writes through the cache instead, at
// the same pixels. The owner of a renderer attaches it after making it and detaches it before
// destroying it (the textures belong to the renderer); other renderers, and accelerated ones, which
// this does not concern, fill the usual way.
void attach_solid_fills(SDL_Renderer* r);
void detach_solid_fills(SDL_Renderer* r);

// Blending everywhere, as if nothing were opaque (for the tests that compare the two).
void set_blending_forced(bool forced);
bool blending_forced();

// Every layer of a frame painted in full, back to front (panel grounds under the tiles and windows that
// hide them, the world view under an opaque window, each flat tile on its own, every fill a stretched
// pixel), as frames were drawn before; for the tests and the figures that compare the two.
void set_full_overdraw(bool full);
bool full_overdraw();

}  // namespace tw::draw
