#include "ui/draw.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tw::draw {

namespace {

SDL_Vertex vertex(float x, float y, SDL_Color c) { return SDL_Vertex{SDL_FPoint{x, y}, c, SDL_FPoint{0, 0}}; }

int segments_for(float radius) { return std::clamp(static_cast<int>(radius * 1.5f), 12, 96); }

}  // namespace

void set_color(SDL_Renderer* r, SDL_Color c) { SDL_SetRenderDrawColor(r, c.r, c.g, c.b, c.a); }

void fill_rect(SDL_Renderer* r, const SDL_Rect& rect, SDL_Color c) {
    set_color(r, c);
    SDL_RenderFillRect(r, &rect);
}

void frame_rect(SDL_Renderer* r, const SDL_Rect& rect, SDL_Color c, int width) {
    set_color(r, c);
    for (int i = 0; i < width; ++i) {
        SDL_Rect inner{rect.x + i, rect.y + i, rect.w - 2 * i, rect.h - 2 * i};
        if (inner.w <= 0 || inner.h <= 0) break;
        SDL_RenderDrawRect(r, &inner);
    }
}

void line(SDL_Renderer* r, int x1, int y1, int x2, int y2, SDL_Color c) {
    set_color(r, c);
    SDL_RenderDrawLine(r, x1, y1, x2, y2);
}

void thick_line(SDL_Renderer* r, float x1, float y1, float x2, float y2, float width, SDL_Color c) {
    float dx = x2 - x1, dy = y2 - y1;
    float len = std::sqrt(dx * dx + dy * dy);
    if (len < 1e-4f) return;
    float nx = -dy / len * width / 2, ny = dx / len * width / 2;
    SDL_Vertex v[4] = {vertex(x1 + nx, y1 + ny, c), vertex(x2 + nx, y2 + ny, c), vertex(x2 - nx, y2 - ny, c),
                       vertex(x1 - nx, y1 - ny, c)};
    const int idx[6] = {0, 1, 2, 0, 2, 3};
    SDL_RenderGeometry(r, nullptr, v, 4, idx, 6);
}

void fill_circle(SDL_Renderer* r, float cx, float cy, float radius, SDL_Color c) { fill_ellipse(r, cx, cy, radius, radius, c); }

void fill_ellipse(SDL_Renderer* r, float cx, float cy, float radius_x, float radius_y, SDL_Color c) {
    int n = segments_for(std::max(radius_x, radius_y));
    std::vector<SDL_Vertex> v;
    std::vector<int> idx;
    v.reserve(n + 1);
    idx.reserve(n * 3);
    v.push_back(vertex(cx, cy, c));
    for (int i = 0; i < n; ++i) {
        float a = 2.0f * std::numbers::pi_v<float> * i / n;
        v.push_back(vertex(cx + radius_x * std::cos(a), cy + radius_y * std::sin(a), c));
    }
    for (int i = 0; i < n; ++i) {
        idx.push_back(0);
        idx.push_back(1 + i);
        idx.push_back(1 + (i + 1) % n);
    }
    SDL_RenderGeometry(r, nullptr, v.data(), static_cast<int>(v.size()), idx.data(), static_cast<int>(idx.size()));
}

void circle(SDL_Renderer* r, float cx, float cy, float radius, float width, SDL_Color c) {
    int n = segments_for(radius);
    float inner = std::max(0.0f, radius - width);
    std::vector<SDL_Vertex> v;
    std::vector<int> idx;
    for (int i = 0; i < n; ++i) {
        float a = 2.0f * std::numbers::pi_v<float> * i / n;
        v.push_back(vertex(cx + radius * std::cos(a), cy + radius * std::sin(a), c));
        v.push_back(vertex(cx + inner * std::cos(a), cy + inner * std::sin(a), c));
    }
    for (int i = 0; i < n; ++i) {
        int o0 = 2 * i, i0 = 2 * i + 1, o1 = 2 * ((i + 1) % n), i1 = o1 + 1;
        idx.insert(idx.end(), {o0, o1, i0, i0, o1, i1});
    }
    SDL_RenderGeometry(r, nullptr, v.data(), static_cast<int>(v.size()), idx.data(), static_cast<int>(idx.size()));
}

void fill_polygon(SDL_Renderer* r, const std::vector<SDL_FPoint>& points, SDL_Color c) {
    if (points.size() < 3) return;
    std::vector<SDL_Vertex> v;
    std::vector<int> idx;
    for (const SDL_FPoint& p : points) v.push_back(vertex(p.x, p.y, c));
    for (size_t i = 1; i + 1 < points.size(); ++i) {
        idx.push_back(0);
        idx.push_back(static_cast<int>(i));
        idx.push_back(static_cast<int>(i + 1));
    }
    SDL_RenderGeometry(r, nullptr, v.data(), static_cast<int>(v.size()), idx.data(), static_cast<int>(idx.size()));
}

void fill_triangle(SDL_Renderer* r, SDL_FPoint a, SDL_FPoint b, SDL_FPoint c, SDL_Color color) {
    fill_polygon(r, {a, b, c}, color);
}

}  // namespace tw::draw
