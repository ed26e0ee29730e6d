/*
 * Chooses the interface's regular and bold font files and hands out opened fonts by size and
 * weight. Arial is preferred, then the system's sans-serif match, then a fixed DejaVu path. The
 * choice is made once, when a `FontCache` is built, and it also decides whether requested sizes
 * are scaled down. `get` opens a font on first use and keeps it, so the cache owns what it returns
 * and callers must not close it.
 */
#include "ui/fonts.hpp"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <iostream>

#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>

namespace tw {

namespace {

const char* const DEJAVU_SANS = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* const DEJAVU_SANS_BOLD = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

std::string lower(std::string s) {
    // Taking `unsigned char` matters: `tolower` is undefined for negative values, which a plain
    // `char` above 127 can be.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// File of the best match for a fontconfig pattern such as "sans-serif:bold"; empty when none.
std::filesystem::path match_file(const char* pattern_text) {
    std::filesystem::path result;
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(pattern_text));
    if (!pattern) return result;
    // Fontconfig expects both substitutions before a match; they add the configured aliases and
    // fill in the defaults.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult res;
    FcPattern* match = FcFontMatch(nullptr, pattern, &res);
    if (match) {
        FcChar8* file = nullptr;
        // The string belongs to the matched pattern, so it is copied into the path before that
        // pattern is destroyed.
        if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file)
            result = reinterpret_cast<const char*>(file);
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    return result;
}

// The file of a regular Arial when the system has a font of that family (any case); empty otherwise.
// Only fonts of that family are listed (fontconfig compares family names without regard to case),
// not every font on the system.
std::filesystem::path find_arial() {
    std::filesystem::path found;
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>("Arial"));
    FcObjectSet* os = FcObjectSetBuild(FC_FAMILY, FC_FILE, FC_STYLE, nullptr);
    FcFontSet* set = FcFontList(nullptr, pattern, os);
    if (set) {
        for (int i = 0; i < set->nfont && found.empty(); ++i) {
            FcChar8* family = nullptr;
            // A font can list several family names, for instance one per language, so each is
            // tried until the index runs out.
            for (int n = 0; FcPatternGetString(set->fonts[i], FC_FAMILY, n, &family) == FcResultMatch; ++n) {
                if (lower(reinterpret_cast<const char*>(family)) == "arial") {
                    FcChar8* file = nullptr;
                    if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) == FcResultMatch)
                        found = reinterpret_cast<const char*>(file);
                    break;
                }
            }
        }
        FcFontSetDestroy(set);
    }
    FcObjectSetDestroy(os);
    FcPatternDestroy(pattern);
    return found;
}

bool usable(const std::filesystem::path& p) {
    std::error_code ec;
    // The error code overload makes an unreadable path count as unusable instead of throwing.
    if (p.empty() || !std::filesystem::is_regular_file(p, ec)) return false;
    std::string ext = lower(p.extension().string());
    return ext == ".ttf" || ext == ".otf" || ext == ".ttc";
}

// fontconfig keeps its configuration and font lists until it is finalised; once it is up, it is
// finalised when the program ends, so a leak checker finds nothing left of it.
bool start_fontconfig() {
    if (!FcInit()) return false;
    // A static initialiser runs once, so repeated calls register the exit handler a single time,
    // and only after a successful start.
    static const bool finalised_at_exit = std::atexit([] { FcFini(); }) == 0;
    (void)finalised_at_exit;
    return true;
}

}  // namespace

// Only the listed sizes shrink, so 28 opens at 24 while 30 stays 30.
int arial_adjusted_size(int size) {
    switch (size) {
        case 12: return 10;
        case 16: return 13;
        case 20: return 17;
        case 24: return 21;
        case 28: return 24;
        case 32: return 28;
        default: return size;
    }
}

DefaultFont find_default_font() {
    DefaultFont f;
    if (start_fontconfig()) {
        std::filesystem::path arial = find_arial();
        if (usable(arial)) {
            f.file = arial;
            f.arial = true;
            std::cout << "Using font: Arial" << std::endl;
            return f;
        }
        f.file = match_file("sans-serif");
    }
    // Also covers a failed start or no match, since an empty path is not usable.
    if (!usable(f.file)) f.file = DEJAVU_SANS;
    return f;
}

FontCache::FontCache() : default_(find_default_font()) {
    // `default_` is already set here, so the bold file is sought in the same family as the regular
    // one.
    std::filesystem::path bold = match_file((default_.arial ? "Arial:bold" : "sans-serif:bold"));
    bold_file_ = usable(bold) ? bold : std::filesystem::path(DEJAVU_SANS_BOLD);
}

FontCache::~FontCache() {
    // Once SDL_ttf has shut down its fonts must not be closed any more, so they are left alone.
    if (!TTF_WasInit()) return;
    for (auto& [key, font] : fonts_)
        if (font) TTF_CloseFont(font);
}

TTF_Font* FontCache::get(int size, bool bold) {
    if (size <= 0) size = 16;
    if (!TTF_WasInit() && TTF_Init() != 0) return nullptr;
    // The key holds the requested size, not the adjusted one: under Arial, 24 and 21 both open at
    // 21 but are kept as two fonts.
    auto key = std::make_tuple(size, bold);
    auto it = fonts_.find(key);
    if (it != fonts_.end()) return it->second;
    int actual = default_.arial ? arial_adjusted_size(size) : size;
    const std::filesystem::path& file = bold ? bold_file_ : default_.file;
    TTF_Font* font = TTF_OpenFont(file.string().c_str(), actual);
    // When the bold file will not open, the regular one is used with SDL_ttf's synthetic bold.
    if (!font && bold) {
        font = TTF_OpenFont(default_.file.string().c_str(), actual);
        if (font) TTF_SetFontStyle(font, TTF_STYLE_BOLD);
    }
    if (!font) font = TTF_OpenFont(DEJAVU_SANS, actual);
    if (!font) std::cerr << "Could not open a font at size " << size << ": " << TTF_GetError() << std::endl;
    // A null is stored too, so a failed size is reported once and not tried again.
    fonts_[key] = font;
    return font;
}

}  // namespace tw
