#pragma once
// The small drawing module: rectangles, thick lines, circles and polygons on an SDL_Renderer.
// Filled shapes go through SDL_RenderGeometry so they are one call each.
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
void fill_ellipse(SDL_Renderer* r, float cx, float cy, float radius_x, float radius_y, SDL_Color c);
void circle(SDL_Renderer* r, float cx, float cy, float radius, float width, SDL_Color c);
// A convex or star-shaped polygon filled as a fan from its first point.
void fill_polygon(SDL_Renderer* r, const std::vector<SDL_FPoint>& points, SDL_Color c);
void fill_triangle(SDL_Renderer* r, SDL_FPoint a, SDL_FPoint b, SDL_FPoint c, SDL_Color color);

}  // namespace tw::draw
