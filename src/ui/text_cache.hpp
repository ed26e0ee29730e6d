#pragma once
// One cache of rendered strings for everything that draws text: each (size, style, colour, text) is
// rendered once, in its colour, and the least recently used entries are dropped past a budget. The
// colour is rendered in rather than tinted in at each copy because a tinted copy costs the software
// renderer about ten times a plain one; the game's palette is small, so few strings exist in more
// than one colour. (The edges of the letters may differ by a level or two of a channel from a tinted
// copy: the two blits round differently.)
// Measurements are cached too, so layouts that measure every frame (fitted labels, wrapped lines,
// centred text) ask the font shaper once per string.
#include <cstdint>
#include <list>
#include <optional>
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
    // Strings whose size is remembered, and how many times the font shaper was asked to measure one.
    size_t measured() const { return measured_.size(); }
    uint64_t shaper_measures() const { return shaper_measures_; }
    void clear();

private:
    struct Entry {
        std::string key;
        SDL_Texture* texture = nullptr;
        int w = 0;
        int h = 0;
    };
    Entry* lookup(std::string_view text, int size, bool bold, SDL_Color color);
    // The cache key of a string at a size and style (and in a colour, for a rendering), built in a
    // reused buffer.
    const std::string& key_for(std::string_view text, int size, bool bold, std::optional<SDL_Color> ink);

    SDL_Renderer* renderer_;
    FontCache& fonts_;
    size_t max_entries_;
    std::list<Entry> entries_;  // most recently used first
    std::unordered_map<std::string, std::list<Entry>::iterator> index_;
    // Sizes by the same key; forgotten all at once when it outgrows its budget (a few times the
    // rendered strings'), which in play only a flood of distinct strings does.
    std::unordered_map<std::string, SDL_Point> measured_;
    uint64_t shaper_measures_ = 0;
    std::string key_;
};

}  // namespace tw
