/*
 * Reads the built PNGs back from disk and arranges them on one tall picture for checking by eye.
 * The icons are sorted by name prefix into creatures, items and the rest, then shown on terrain at
 * several sizes, ending with a small mock map. Sheet collects the pictures row by row and draws
 * them in render, once the total height is known. Pictures that cannot be read are reported and
 * left out, and a flat grey square replaces missing ground, so a sheet is still returned.
 */
#include "art/contact_sheet.hpp"

#include <algorithm>
#include <map>

#include <SDL.h>
#include <SDL_image.h>

namespace tw::art {

namespace fs = std::filesystem;

namespace {

constexpr Rgba SHEET_BACKGROUND{24, 22, 28, 255};
constexpr Rgba SECTION_RULE{70, 64, 80, 255};

// The surface is owned here and freed once the canvas has been made. Callers take an empty canvas
// to mean the file could not be read.
PixelCanvas load_png(const fs::path& path) {
    SDL_Surface* s = IMG_Load(path.string().c_str());
    PixelCanvas out = PixelCanvas::from_surface(s);
    if (s) SDL_FreeSurface(s);
    return out;
}

// The game's rule for a square image: enlarge pixel art without smoothing, reduce with it.
PixelCanvas fit(const PixelCanvas& img, int size) {
    // A 32-pixel image shown at 64 is enlarged with hard pixels, and a 64-pixel one shown at 44 is
    // smoothed. One side over the limit is enough to choose smoothing.
    if (img.width() <= size && img.height() <= size) return img.resized_nearest(size, size);
    return img.resized_smooth(size, size);
}

// Scales the tile once and repeats it edge to edge: 64 pixels and a count of 3 give a 192 by 192
// block.
PixelCanvas tiled(const PixelCanvas& tile, int tile_px, int count) {
    const PixelCanvas t = fit(tile, tile_px);
    PixelCanvas out(tile_px * count, tile_px * count);
    for (int j = 0; j < count; ++j)
        for (int i = 0; i < count; ++i) out.draw(t, i * tile_px, j * tile_px);
    return out;
}

// Packs pictures left to right in rows. x_ and y_ mark the next free spot and row_h_ the tallest
// picture in the open row, which sets how far newline moves down.
class Sheet {
public:
    explicit Sheet(int width) : width_(width) {}
    // Places a picture in the current row, starting a new row when it does not fit.
    void place(const PixelCanvas& img, int gap = 8) {
        // With a width of 1320 the right limit is 1308. Strips 304 wide with a gap of 14 start at
        // 12, 330, 648 and 966, and a fifth at 1284 would overrun, so it wraps. A picture wider
        // than the row is still placed, on a new row.
        if (x_ + img.width() > width_ - margin_) newline(gap);
        items_.push_back({img, x_, y_});
        x_ += img.width() + gap;
        row_h_ = std::max(row_h_, img.height());
    }
    void newline(int gap = 8) {
        x_ = margin_;
        y_ += row_h_ + gap;
        row_h_ = 0;
    }
    void section() {
        // Closing the open row first puts the rule below its tallest picture.
        newline(12);
        rules_.push_back(y_);
        y_ += 12;
    }
    PixelCanvas render() const {
        // The last row has not been added to y_ yet, so its height is added here; otherwise that
        // row would be cut off.
        PixelCanvas out(width_, y_ + row_h_ + margin_, SHEET_BACKGROUND);
        for (int r : rules_)
            for (int x = margin_; x < width_ - margin_; ++x) out.set(x, r, SECTION_RULE);
        for (const auto& it : items_) out.draw(it.img, it.x, it.y);
        return out;
    }

private:
    struct Item {
        PixelCanvas img;
        int x, y;
    };
    int width_;
    int margin_ = 12;
    int x_ = 12, y_ = 12, row_h_ = 0;
    std::vector<int> rules_;
    std::vector<Item> items_;
};

}  // namespace

PixelCanvas make_contact_sheet(const fs::path& root, const ArtManifest& manifest, std::vector<std::string>& errors) {
    std::map<std::string, PixelCanvas> terrain;
    for (const TerrainEntry& t : manifest.terrain) {
        PixelCanvas img = load_png(root / t.output);
        if (img.empty()) errors.push_back("contact sheet: cannot read " + (root / t.output).string());
        else terrain[t.name] = std::move(img);
    }
    std::vector<std::pair<std::string, PixelCanvas>> mobs, items, others;
    for (const IconEntry& e : manifest.icons) {
        PixelCanvas img = load_png(root / e.output);
        if (img.empty()) {
            errors.push_back("contact sheet: cannot read " + (root / e.output).string());
            continue;
        }
        // rfind with position 0 tests the start of the name only, so this is a prefix check.
        if (e.name.rfind("mobs/", 0) == 0) mobs.emplace_back(e.name, std::move(img));
        else if (e.name.rfind("items/", 0) == 0) items.emplace_back(e.name, std::move(img));
        else others.emplace_back(e.name, std::move(img));
    }
    // Returns a canvas by value, so a caller can draw on it without changing the stored tile.
    auto ground = [&](const std::string& name, int px) {
        auto it = terrain.find(name);
        return it == terrain.end() ? PixelCanvas(px, px, {90, 90, 90, 255}) : fit(it->second, px);
    };

    Sheet sheet(1320);
    // Terrain, each three by three at twice its size so any seam is plain to see.
    for (const TerrainEntry& t : manifest.terrain) {
        // The count check comes first because operator[] would add an empty canvas for a tile that
        // failed to load.
        if (terrain.count(t.name)) sheet.place(tiled(terrain[t.name], manifest.tile_size * 2, 3), 12);
    }

    // Creatures at full tile (64) over four terrains, then at the opening zoom (44).
    sheet.section();
    // The first four are drawn at 64 pixels and the fifth, snow, at 44.
    const std::vector<std::string> mob_grounds = {"grass", "forest", "sand", "dungeon_floor", "snow"};
    for (const auto& [name, img] : mobs) {
        PixelCanvas strip(64 * 4 + 44 + 4, 64);
        for (int i = 0; i < 4; ++i) {
            strip.draw(ground(mob_grounds[static_cast<size_t>(i)], 64), i * 64, 0);
            strip.draw(fit(img, 64), i * 64, 0);
        }
        // The small tile starts 4 pixels after the four large ones, and 10 down centres 44 in 64.
        strip.draw(ground(mob_grounds[4], 44), 64 * 4 + 4, 10);
        strip.draw(fit(img, 44), 64 * 4 + 4, 10);
        sheet.place(strip, 14);
    }

    // Items as they lie on the ground: half a tile at zoom 1 (32) on three floors, then large.
    sheet.section();
    const std::vector<std::string> item_grounds = {"grass", "wood_floor", "cave_floor"};
    for (const auto& [name, img] : items) {
        PixelCanvas strip(64 * 4, 64);
        for (int i = 0; i < 3; ++i) {
            strip.draw(ground(item_grounds[static_cast<size_t>(i)], 64), i * 64, 0);
            // An offset of 16 on both axes centres the 32-pixel item on its 64-pixel floor.
            strip.draw(fit(img, 32), i * 64 + 16, 16);
        }
        strip.draw(PixelCanvas(64, 64, {52, 48, 58, 255}), 3 * 64, 0);
        strip.draw(fit(img, 64), 3 * 64, 0);
        sheet.place(strip, 14);
    }

    // The player and the window icon.
    sheet.section();
    for (const auto& [name, img] : others) {
        // Pictures wider than 64 keep their own size on a plain plate with an 8-pixel border.
        // Smaller ones are shown on four grounds instead.
        if (img.width() > 64) {
            PixelCanvas plate(img.width() + 16, img.height() + 16, {96, 96, 104, 255});
            plate.draw(img, 8, 8);
            sheet.place(plate, 14);
            continue;
        }
        for (const char* g : {"grass", "cobblestone", "cave_floor", "shallow_water"}) {
            PixelCanvas tile = ground(g, 64);
            tile.draw(fit(img, 64), 0, 0);
            sheet.place(tile, 4);
        }
    }

    // A mock world view at the opening zoom (44-pixel tiles): a road through a field past a
    // wood, a river with a bridge, and a walled town corner, with a few creatures and items.
    sheet.section();
    const char* scene[] = {
        "FFFFFPPGGGWWWWW",  //
        "FFFFGGGGGGWCCCC",  //
        "FFTGGHHGGGWCCCC",  //
        "FGGGGGDDDDDCCCC",  //
        "GGMGGGDGGGWCCCC",  //
        "GGGGGGDGGGWWWWW",  //
        "SSSSSSBSSSSSSSS",  //
        "QQQQQQBQQQQQQQQ",  //
        "SSSSSSDSSSSRRGG",  //
    };
    const std::map<char, std::string> key = {
        {'F', "forest"}, {'P', "pine_forest"}, {'G', "grass"},       {'W', "town_wall"},    {'C', "cobblestone"},
        {'T', "thicket"}, {'H', "hills"},      {'D', "dirt_road"},   {'M', "meadow"},       {'S', "shallow_water"},
        {'B', "bridge"},  {'Q', "deep_water"}, {'R', "rubble"}};
    const int e = 44;
    // These must match the scene text, nine strings of 15 letters, since the loop indexes it
    // without a bounds check. At 44 pixels a tile the view is 660 by 396.
    const int cols = 15, rows = 9;
    PixelCanvas view(cols * e, rows * e);
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < cols; ++x) {
            auto k = key.find(scene[y][x]);
            // A letter missing from key is drawn as grass.
            view.draw(ground(k == key.end() ? "grass" : k->second, e), x * e, y * e);
        }
    }
    // Takes tile positions, not pixels. A name that is not among the loaded creatures draws
    // nothing and reports nothing.
    auto put_mob = [&](const std::string& name, int x, int y) {
        for (const auto& [n, img] : mobs) {
            if (n == "mobs/" + name) view.draw(fit(img, e), x * e, y * e);
        }
    };
    auto put_item = [&](const std::string& name, int x, int y) {
        for (const auto& [n, img] : items) {
            // Half a tile is 22 pixels and the offset 11, which centres the item: tile 5,3 puts it
            // at 231,143.
            if (n == "items/" + name) view.draw(fit(img, e / 2), x * e + e / 4, y * e + e / 4);
        }
    };
    // Positions are column and row counted from zero in scene, so the eel at 10,7 lies in deep
    // water. Changing the map means checking these too.
    put_mob("wolf", 2, 1);
    put_mob("goblin", 4, 4);
    put_mob("guard", 11, 3);
    put_mob("merchant", 13, 2);
    put_mob("eel", 10, 7);
    put_mob("bandit", 8, 1);
    put_item("sword", 5, 3);
    put_item("potion_red", 8, 4);
    put_item("coins", 12, 4);
    for (const auto& [n, img] : others) {
        if (n == "player_icon") view.draw(fit(img, e), 7 * e, 3 * e);
    }
    sheet.place(view);
    return sheet.render();
}

}  // namespace tw::art
