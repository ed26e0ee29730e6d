#pragma once
// One cache of rendered strings for everything that draws text: each (size, style, text) is rendered
// once in white and tinted when drawn; the least recently used entries are dropped past a budget.
#include <cstdint>
#include <list>
#include <string>
#include <string_view>
#include <unordered_map>

#include <SDL.h>

#include "ui/fonts.hpp"
#include "ui/text_layout.hpp"

namespace tw {

class TextCache {
public:
    TextCache(SDL_Renderer* renderer, FontCache& fonts, size_t max_entries = 2048);
    ~TextCache();
    TextCache(const TextCache&) = delete;
    TextCache& operator=(const TextCache&) = delete;

    // Draws `text` with its top-left at (x, y); returns the drawn size ({0, 0} for empty text).
    SDL_Point draw(std::string_view text, int x, int y, SDL_Color color, int size = 16, bool bold = false);
    // Draws `text` centred horizontally on `center_x`.
    SDL_Point draw_centered(std::string_view text, int center_x, int y, SDL_Color color, int size = 16,
                            bool bold = false);
    // Pixel size of `text` without drawing it.
    SDL_Point measure(std::string_view text, int size = 16, bool bold = false);

    // Height of one line of text at `size` (the font's height).
    int line_height(int size = 16, bool bold = false);
    // Measuring functions for the pure layouts.
    TextMetrics metrics();

    FontCache& fonts() { return fonts_; }
    size_t size() const { return entries_.size(); }
    void clear();

private:
    struct Entry {
        std::string key;
        SDL_Texture* texture = nullptr;
        int w = 0;
        int h = 0;
    };
    Entry* lookup(std::string_view text, int size, bool bold);

    SDL_Renderer* renderer_;
    FontCache& fonts_;
    size_t max_entries_;
    std::list<Entry> entries_;  // most recently used first
    std::unordered_map<std::string, std::list<Entry>::iterator> index_;
};

}  // namespace tw
