#pragma once
// Fonts by size and style. The default font is found through fontconfig; when the system has Arial,
// unnamed requests use it at slightly smaller sizes so text fits the same boxes. DejaVu Sans is the
// guaranteed fallback. Every string drawn in the game goes through fonts from this cache.
#include <filesystem>
#include <map>
#include <string>
#include <tuple>

typedef struct _TTF_Font TTF_Font;

namespace tw {

// The size an unnamed request is served at when Arial stands in for the default font.
int arial_adjusted_size(int size);

// Where the default font lives on this system, and whether it is the Arial fallback.
struct DefaultFont {
    std::filesystem::path file;
    bool arial = false;
};
DefaultFont find_default_font();

class FontCache {
public:
    FontCache();
    ~FontCache();
    FontCache(const FontCache&) = delete;
    FontCache& operator=(const FontCache&) = delete;

    // The default font at `size` (before adjustment); nullptr when no font can be opened.
    TTF_Font* get(int size = 16, bool bold = false);
    const DefaultFont& default_font() const { return default_; }

private:
    DefaultFont default_;
    std::filesystem::path bold_file_;
    std::map<std::tuple<int, bool>, TTF_Font*> fonts_;
};

}  // namespace tw
