/*
 * Draws text from a cache of rendered strings and answers how large a string would be from a
 * second cache of sizes. Drawing goes through lookup, which finds or renders an entry and moves it
 * to the front of a list whose back is dropped first; an index maps keys to list positions.
 * Centring measures before it draws, so it uses both caches. Both take their keys from one shared
 * buffer, so a key reference holds only until the next key is built.
 */
#include "ui/text_cache.hpp"

#include <cstdio>

#include <SDL_ttf.h>

namespace tw {

TextCache::TextCache(SDL_Renderer* renderer, FontCache& fonts, size_t max_entries)
    : renderer_(renderer), fonts_(fonts), max_entries_(max_entries) {}

TextCache::~TextCache() { clear(); }

void TextCache::clear() {
    // The textures are raw pointers, so they are released here before the list forgets them. This
    // must happen while the renderer still exists.
    for (Entry& e : entries_)
        if (e.texture) SDL_DestroyTexture(e.texture);
    entries_.clear();
    index_.clear();
    measured_.clear();
}

const std::string& TextCache::key_for(std::string_view text, int size, bool bold, std::optional<SDL_Color> ink) {
    key_.clear();
    key_.append(std::to_string(size));
    key_.append(bold ? "b" : "r");
    if (ink) {
        char rgb[8];
        std::snprintf(rgb, sizeof rgb, "%02x%02x%02x", ink->r, ink->g, ink->b);
        key_.append(rgb);
    }
    // The bar ends the prefix, so a text that begins with six hex digits can't be mistaken for a
    // colour. Bold "Hi" at 16 in pure red gives "16bff0000|Hi"; in white, or when measured, it
    // gives "16b|Hi".
    key_.push_back('|');
    key_.append(text);
    return key_;
}

TextCache::Entry* TextCache::lookup(std::string_view text, int size, bool bold, SDL_Color color) {
    if (text.empty()) return nullptr;
    // White text needs no tint, so the white rendering is the one without a colour in its key.
    bool white = color.r == 255 && color.g == 255 && color.b == 255;
    std::optional<SDL_Color> ink;
    // Alpha is left out of both key and rendering, so a string that fades reuses one texture at
    // every step.
    if (!white) ink = SDL_Color{color.r, color.g, color.b, 255};
    const std::string& key = key_for(text, size, bold, ink);
    auto it = index_.find(key);
    if (it != index_.end()) {
        // Splicing moves the node without invalidating its iterator, so the index needs no update.
        entries_.splice(entries_.begin(), entries_, it->second);
        return &entries_.front();
    }
    Entry e;
    e.key = key;
    TTF_Font* font = fonts_.get(size, bold);
    if (font) {
        std::string s(text);
        SDL_Surface* surf = TTF_RenderUTF8_Blended(font, s.c_str(), ink.value_or(SDL_Color{255, 255, 255, 255}));
        if (surf) {
            e.w = surf->w;
            e.h = surf->h;
            if (renderer_) e.texture = SDL_CreateTextureFromSurface(renderer_, surf);
            SDL_FreeSurface(surf);
        }
    }
    // A failed rendering is stored too, with no texture and size zero, and is not tried again
    // until it is evicted or cleared.
    entries_.push_front(std::move(e));
    index_[entries_.front().key] = entries_.begin();
    while (entries_.size() > max_entries_) {
        Entry& last = entries_.back();
        if (last.texture) SDL_DestroyTexture(last.texture);
        index_.erase(last.key);
        entries_.pop_back();
    }
    return &entries_.front();
}

SDL_Point TextCache::draw(std::string_view text, int x, int y, SDL_Color color, int size, bool bold) {
    Entry* e = lookup(text, size, bold, color);
    if (!e) return {0, 0};
    if (e->texture && renderer_) {
        // Rendered in its colour: only a translucent colour still tints (fades) the copy.
        SDL_SetTextureAlphaMod(e->texture, color.a);
        SDL_Rect dst{x, y, e->w, e->h};
        SDL_RenderCopy(renderer_, e->texture, nullptr, &dst);
    }
    return {e->w, e->h};
}

SDL_Point TextCache::draw_centered(std::string_view text, int center_x, int y, SDL_Color color, int size,
                                   bool bold) {
    SDL_Point s = measure(text, size, bold);
    return draw(text, center_x - s.x / 2, y, color, size, bold);
}

SDL_Point TextCache::measure(std::string_view text, int size, bool bold) {
    if (text.empty()) return {0, 0};
    const std::string& key = key_for(text, size, bold, std::nullopt);
    if (auto it = measured_.find(key); it != measured_.end()) return it->second;
    TTF_Font* font = fonts_.get(size, bold);
    // Unlike a rendering, a missing font is not remembered here, so the next call asks for it
    // again.
    if (!font) return {0, 0};
    std::string s(text);
    int w = 0, h = 0;
    TTF_SizeUTF8(font, s.c_str(), &w, &h);
    ++shaper_measures_;
    if (measured_.size() >= 4 * max_entries_) measured_.clear();
    measured_.emplace(key, SDL_Point{w, h});
    return {w, h};
}

int TextCache::line_height(int size, bool bold) {
    TTF_Font* font = fonts_.get(size, bold);
    return font ? TTF_FontHeight(font) : size;
}

TextMetrics TextCache::metrics() {
    TextMetrics m;
    // Both functions capture this cache and measure the regular style, so they must not outlive
    // it.
    m.width = [this](std::string_view text, int size) { return measure(text, size).x; };
    m.line_height = [this](int size) { return line_height(size); };
    return m;
}

}  // namespace tw
