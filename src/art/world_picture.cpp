/*
 * Draws the whole world as one picture: a grid of areas, a strip of those reached only by portal,
 * and a legend of terrain colours. read_world_picture first gathers plain data from the world and
 * the terrain list, recording problems as warnings instead of stopping. draw_world_picture then
 * needs only that data, a style and an optional font. Positions come from a single layout
 * calculation, which main_cell_rect repeats so callers can find a cell in the finished picture.
 * Without a font the map is still drawn, but with no text.
 */
#include "art/world_picture.hpp"

#include <algorithm>
#include <set>

#include <SDL.h>
#include <SDL_ttf.h>
#include <nlohmann/json.hpp>

#include "data/utilities.hpp"
#include "world/world.hpp"

namespace tw::art {

namespace {

constexpr Rgba BACKGROUND{12, 12, 16, 255};
// Alpha below 255 lets terrain show through the seam lines and the label backdrops.
constexpr Rgba SEAM_LINE{0, 0, 0, 170};
constexpr Rgba LABEL_BACKDROP{0, 0, 0, 150};
constexpr Rgba LABEL_TEXT{255, 255, 255, 255};
constexpr Rgba BAND_TEXT{255, 226, 150, 255};
constexpr Rgba HEADING_TEXT{210, 210, 220, 255};
constexpr int LABEL_PAD = 2;
constexpr int LEGEND_WIDTH_WITH_TEXT = 190;
constexpr int LEGEND_WIDTH_BARE = 40;

// Copies what drawing needs out of the area. A missing upper level falls back to the lower one, so
// min_level has to be read first; such an area is then labelled with a single level.
PictureArea picture_area(const Area& area, int cell_x, int cell_y) {
    PictureArea out;
    out.id = area.id;
    out.name = area.name;
    out.cell_x = cell_x;
    out.cell_y = cell_y;
    out.rows = area.terrain_data;
    if (area.level_range.is_object()) {
        out.has_band = true;
        out.min_level = get_int(area.level_range, "min_level");
        out.max_level = get_int(area.level_range, "max_level", out.min_level);
    }
    return out;
}

// Gives "level 3" when both ends are 3 and "levels 3-5" for a range. An empty string tells
// draw_area to add no second line.
std::string band_text(const PictureArea& a) {
    if (!a.has_band) return "";
    if (a.min_level == a.max_level) return "level " + std::to_string(a.min_level);
    return "levels " + std::to_string(a.min_level) + "-" + std::to_string(a.max_level);
}

// An empty canvas stands for "nothing to draw", which callers test with empty() before placing it.
// The surface from SDL_ttf belongs to this function and is freed once its pixels have been
// converted.
PixelCanvas render_text(TTF_Font* font, const std::string& text, Rgba colour) {
    if (!font || text.empty()) return {};
    SDL_Color c{colour.r, colour.g, colour.b, colour.a};
    SDL_Surface* s = TTF_RenderUTF8_Blended(font, text.c_str(), c);
    PixelCanvas out = PixelCanvas::from_surface(s);
    if (s) SDL_FreeSurface(s);
    return out;
}

// Opaque colours overwrite and translucent ones blend. Unlike the tile brushes, nothing wraps
// here, because the picture has real edges.
void fill_rect(PixelCanvas& canvas, int x, int y, int w, int h, Rgba c) {
    for (int py = y; py < y + h; ++py)
        for (int px = x; px < x + w; ++px) {
            if (c.a == 255)
                canvas.set(px, py, c);
            else
                canvas.blend(px, py, c);
        }
}

// Lines of text centred on `cx` from `top` down, each on a dark backdrop so it reads over any terrain.
void draw_label(PixelCanvas& canvas, TTF_Font* font, const std::vector<std::pair<std::string, Rgba>>& lines, int cx, int top) {
    int y = top;
    for (const auto& [text, colour] : lines) {
        PixelCanvas t = render_text(font, text, colour);
        // Skipped lines take no height, so the next one moves up. Without a font each line is
        // skipped and no backdrop appears.
        if (t.empty()) continue;
        int x = cx - t.width() / 2;
        fill_rect(canvas, x - LABEL_PAD, y, t.width() + 2 * LABEL_PAD, t.height(), LABEL_BACKDROP);
        canvas.draw(t, x, y);
        y += t.height();
    }
}

// min_x and min_y are world cell coordinates, cols, rows and the two strip counts are numbers of
// cells, and the remaining fields are pixels. strip_rows of 0 means there is no portal strip.
struct Layout {
    int min_x = 0, min_y = 0, cols = 1, rows = 1;
    int cell_px = 0;
    int map_x = 0, map_y = 0, map_w = 0, map_h = 0;
    int strip_heading_y = 0, strip_y = 0, strip_cols = 1, strip_rows = 0;
    int legend_x = 0;
    int width = 0, height = 0;
};

// Works out positions from top left to bottom right: map, strip below it, legend to its right.
// `labelled` changes only the room for the strip heading and the legend width, so the map sits in
// the same place with or without text.
Layout layout_for(const WorldPictureInput& in, const WorldPictureStyle& style, bool labelled) {
    Layout l;
    // 32 tiles at 4 pixels each make a cell 128 pixels wide. The lower bounds keep cell_px at 1 or
    // more, which the division for strip_cols relies on.
    l.cell_px = std::max(1, in.area_tiles) * std::max(1, style.tile_px);
    if (!in.main_grid.empty()) {
        // Starting from a real cell instead of 0 keeps a world far from the origin from gaining
        // blank columns. Cells from -1 to 2 give min_x -1 and 4 columns.
        int max_x = in.main_grid.front().cell_x, max_y = in.main_grid.front().cell_y;
        l.min_x = max_x;
        l.min_y = max_y;
        for (const PictureArea& a : in.main_grid) {
            l.min_x = std::min(l.min_x, a.cell_x);
            l.min_y = std::min(l.min_y, a.cell_y);
            max_x = std::max(max_x, a.cell_x);
            max_y = std::max(max_y, a.cell_y);
        }
        l.cols = max_x - l.min_x + 1;
        l.rows = max_y - l.min_y + 1;
    }
    l.map_x = style.margin;
    l.map_y = style.margin;
    l.map_w = l.cols * l.cell_px;
    l.map_h = l.rows * l.cell_px;
    l.strip_cols = std::max(1, l.map_w / l.cell_px);
    // Rounds up so a part-filled row still gets space: 7 areas in 3 columns need (7 + 2) / 3 = 3
    // rows.
    l.strip_rows = in.portal_only.empty() ? 0 : static_cast<int>((in.portal_only.size() + l.strip_cols - 1) / l.strip_cols);
    l.strip_heading_y = l.map_y + l.map_h + style.margin;
    l.strip_y = l.strip_heading_y + (labelled && l.strip_rows ? 20 : 0);
    int bottom = l.strip_rows ? l.strip_y + l.strip_rows * l.cell_px : l.map_y + l.map_h;
    l.legend_x = l.map_x + l.map_w + style.margin;
    // Counts each known colour although the drawn legend lists only those in use, so the height is
    // an upper bound and the legend always fits.
    int legend_rows = static_cast<int>(in.colours.size());
    int legend_bottom = l.map_y + legend_rows * (style.legend_swatch + 4);
    l.width = l.legend_x + (labelled ? LEGEND_WIDTH_WITH_TEXT : LEGEND_WIDTH_BARE) + style.margin;
    l.height = std::max(bottom, legend_bottom) + style.margin;
    return l;
}

// Keeps two cases apart: a tile with no terrain id looks like empty ground, while an id with no
// known colour gets its own marker colour.
Rgba colour_of(const WorldPictureInput& in, const std::string& id) {
    if (id.empty()) return EMPTY_CELL_COLOUR;
    auto it = in.colours.find(id);
    return it == in.colours.end() ? UNKNOWN_TERRAIN_COLOUR : it->second;
}

// Paints in layers: blank cell, tiles, seam, then label, so the text ends up on top. Areas smaller
// than the cell leave the rest blank, and rows or columns beyond area_tiles are cut off so they
// can't spill into a neighbour.
void draw_area(PixelCanvas& canvas, const WorldPictureInput& in, const PictureArea& a, int ox, int oy, int cell_px,
               const WorldPictureStyle& style, TTF_Font* font) {
    fill_rect(canvas, ox, oy, cell_px, cell_px, EMPTY_CELL_COLOUR);
    int tp = std::max(1, style.tile_px);
    for (size_t y = 0; y < a.rows.size() && static_cast<int>(y) < in.area_tiles; ++y)
        for (size_t x = 0; x < a.rows[y].size() && static_cast<int>(x) < in.area_tiles; ++x)
            fill_rect(canvas, ox + static_cast<int>(x) * tp, oy + static_cast<int>(y) * tp, tp, tp, colour_of(in, a.rows[y][x]));
    // The seam: one dark line round the cell, so areas read as tiles of the grid.
    for (int k = 0; k < cell_px; ++k) {
        // Only the top and left edges are drawn; the neighbours to the right and below supply the
        // other two sides.
        canvas.blend(ox + k, oy, SEAM_LINE);
        canvas.blend(ox, oy + k, SEAM_LINE);
    }
    std::vector<std::pair<std::string, Rgba>> lines = {{a.name, LABEL_TEXT}};
    if (std::string band = band_text(a); !band.empty()) lines.push_back({band, BAND_TEXT});
    draw_label(canvas, font, lines, ox + cell_px / 2, oy + cell_px / 2 - 14);
}

}  // namespace

// Collects the terrain names and colours, then the areas of both grids. Warnings are appended to
// the caller's list and none of them ends the reading.
WorldPictureInput read_world_picture(World& world, const Json& terrain_types, std::vector<std::string>& warnings) {
    WorldPictureInput in;
    if (terrain_types.is_array())
        for (const Json& t : terrain_types) {
            std::string id = get_str(t, "id");
            if (id.empty()) continue;
            in.terrain_names[id] = get_str(t, "name", id);
            // A terrain without a usable colour keeps its name but has no entry in `colours`, so
            // its tiles show the unknown colour and it is missing from the legend.
            if (auto c = parse_hex_color(get_str(t, "color")))
                in.colours[id] = *c;
            else
                warnings.push_back("terrain " + id + " has no map colour");
        }
    // Cells share one size, taken from the largest area that loads in either grid. If none loads,
    // area_tiles keeps its default.
    int largest = 0;
    auto read = [&](const std::map<Cell, std::string>& grid, std::vector<PictureArea>& out) {
        for (const auto& [cell, id] : grid) {
            Area* area = world.preload_area(id);
            if (!area) {
                warnings.push_back("area " + id + " does not load; its cell is left empty");
                // The placeholder keeps its cell, so the grid's extent doesn't shrink, and its id
                // serves as the label. With no rows, it is drawn as an empty cell.
                PictureArea empty;
                empty.id = id;
                empty.name = id;
                empty.cell_x = cell.first;
                empty.cell_y = cell.second;
                out.push_back(std::move(empty));
                continue;
            }
            largest = std::max(largest, area->grid_size);
            out.push_back(picture_area(*area, cell.first, cell.second));
        }
    };
    read(world.world_grid(), in.main_grid);
    read(world.limbo_grid(), in.portal_only);
    // Portal-only areas are placed by their index in this list, not by their cell, so sorting by
    // id gives the strip a predictable order.
    std::sort(in.portal_only.begin(), in.portal_only.end(), [](const PictureArea& a, const PictureArea& b) { return a.id < b.id; });
    if (largest > 0) in.area_tiles = largest;
    return in;
}

// The layout must be computed with the same font condition used for drawing, otherwise the space
// for heading and legend wouldn't match the text.
PixelCanvas draw_world_picture(const WorldPictureInput& in, TTF_Font* font, const WorldPictureStyle& style) {
    Layout l = layout_for(in, style, font != nullptr);
    PixelCanvas canvas(l.width, l.height, BACKGROUND);
    // Grid positions that hold no area keep this colour, so holes in the world differ from the
    // margin around the map.
    fill_rect(canvas, l.map_x, l.map_y, l.map_w, l.map_h, EMPTY_CELL_COLOUR);
    for (const PictureArea& a : in.main_grid)
        draw_area(canvas, in, a, l.map_x + (a.cell_x - l.min_x) * l.cell_px, l.map_y + (a.cell_y - l.min_y) * l.cell_px, l.cell_px,
                  style, font);
    if (l.strip_rows) {
        draw_label(canvas, font, {{"Reached only by portal", HEADING_TEXT}}, l.map_x + l.map_w / 2, l.strip_heading_y);
        for (size_t i = 0; i < in.portal_only.size(); ++i) {
            // Fills the strip row by row: with 4 columns, index 5 lands in column 1 of row 1.
            int col = static_cast<int>(i) % l.strip_cols, row = static_cast<int>(i) / l.strip_cols;
            draw_area(canvas, in, in.portal_only[i], l.map_x + col * l.cell_px, l.strip_y + row * l.cell_px, l.cell_px, style, font);
        }
    }
    // The legend: the terrains that occur anywhere in the picture, by id.
    std::set<std::string> used;
    // Gathers ids from both lists, so a terrain found only in a portal area still gets a legend
    // entry.
    for (const auto* list : {&in.main_grid, &in.portal_only})
        for (const PictureArea& a : *list)
            for (const auto& row : a.rows) used.insert(row.begin(), row.end());
    int y = l.map_y;
    for (const auto& [id, colour] : in.colours) {
        // Skipped before y advances, so unused terrains leave no gaps. Ids in use without a colour
        // never come up in this loop.
        if (!used.count(id)) continue;
        fill_rect(canvas, l.legend_x, y, style.legend_swatch, style.legend_swatch, colour);
        auto name = in.terrain_names.find(id);
        PixelCanvas t = render_text(font, name == in.terrain_names.end() ? id : name->second, LABEL_TEXT);
        // Centres the text on its swatch. Text taller than the swatch gives a negative offset: 16
        // against 12 starts 2 pixels higher.
        if (!t.empty()) canvas.draw(t, l.legend_x + style.legend_swatch + 6, y + (style.legend_swatch - t.height()) / 2);
        y += style.legend_swatch + 4;
    }
    return canvas;
}

// Gives the pixel rectangle of a main-grid cell and matches the drawn picture only if input and
// style are the same. Passing false for labels is fine because map positions don't depend on it.
// The cell isn't checked against the grid, so one outside it yields a rectangle off the map.
PixelRect main_cell_rect(const WorldPictureInput& in, int cell_x, int cell_y, const WorldPictureStyle& style) {
    Layout l = layout_for(in, style, false);
    return PixelRect{l.map_x + (cell_x - l.min_x) * l.cell_px, l.map_y + (cell_y - l.min_y) * l.cell_px, l.cell_px, l.cell_px};
}

}  // namespace tw::art
