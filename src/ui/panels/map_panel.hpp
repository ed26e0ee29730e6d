#pragma once
// The map overlay (M): every explored tile in its terrain colour, zoomed with the wheel and dragged
// with the mouse, with stars for the shrines found and for the player. A double click on a seen tile or
// on a shrine's star closes the map and travels there. In a dungeon (an area of the
// portal-only grid) it shows only that dungeon.
//
// The world may hold hundreds of areas, so nothing is scanned per frame: on opening, the explored
// areas are collected once and baked into one picture of one pixel per tile, which each frame copies
// scaled (nearest pixel) for just the tiles in view.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/canvas.hpp"
#include "world/world.hpp"

namespace tw {

class AssetManager;
class GameServices;
class Player;

// The cells the map shows from an area, and whether they are a dungeon (the limbo cluster), else the
// whole world grid.
struct MapCells {
    MapCellMap cells;
    bool dungeon = false;
};
MapCells map_cells(const World& world, const std::string& area_id);

// A rectangle of absolute tiles, both ends included.
struct TileBox {
    int64_t min_x = 0, min_y = 0, max_x = -1, max_y = -1;
    bool empty() const { return max_x < min_x || max_y < min_y; }
    int64_t width() const { return empty() ? 0 : max_x - min_x + 1; }
    int64_t height() const { return empty() ? 0 : max_y - min_y + 1; }
};

// An area the map draws: loaded, with terrain, among the shown cells and with an explored tile; its
// local tile (0, 0) at absolute tile (origin_x, origin_y).
struct MapDrawable {
    const Area* area = nullptr;
    int64_t origin_x = 0, origin_y = 0;
};
std::vector<MapDrawable> map_drawables(const World& world, const MapCellMap& cells);
TileBox drawables_box(const std::vector<MapDrawable>& drawables);

// The baked picture: one ARGB pixel per tile of `box`, explored tiles in their terrain colours (the
// unknown colour for a terrain the table lacks), the rest the map's background.
struct MapPicture {
    TileBox box;
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    size_t explored_tiles = 0;
};
MapPicture bake_map_picture(const std::vector<MapDrawable>& drawables, const AssetManager& assets);

// Zoom in pixels per tile, and the pixel offset of absolute tile (0, 0) from the content's corner.
struct MapView {
    double zoom = 6.0;
    double pan_x = 0.0, pan_y = 0.0;
};
inline constexpr double MAP_DEFAULT_ZOOM = 6.0;
inline constexpr double MAP_MIN_ZOOM = 1.0;
inline constexpr double MAP_MAX_ZOOM = 24.0;
inline constexpr double MAP_ZOOM_STEP = 1.15;
inline constexpr int64_t MAP_PAN_MARGIN_TILES = 60;

// The view centred on a point in tiles.
MapView centre_map_on(double tile_x, double tile_y, int content_w, int content_h, double zoom);
// The zoom times 1.15 per notch (up zooms in), within 1..24, the point under the content's centre fixed.
MapView zoom_map(const MapView& view, int content_w, int content_h, int notches);
// The view centre held within 60 tiles of the box on each axis (centred on the box on an axis where
// that leaves no room).
MapView clamp_map_pan(const MapView& view, int content_w, int content_h, const TileBox& box);
// A five-pointed star: ten points alternating between `radius` and 0.45 of it, the first straight up.
std::vector<SDL_FPoint> star_points(float cx, float cy, float radius);

struct MapLayout {
    SDL_Rect box{};
    SDL_Rect content{};
    SDL_Point title{};
    SDL_Point filters_label{};
    SDL_Rect shrine_check{}, player_check{};  // the 16-pixel boxes
    SDL_Rect shrine_hit{}, player_hit{};      // box, swatch and label
    SDL_Point hint{};
};
// Label widths come from the fonts when drawn; the defaults serve headless callers.
MapLayout map_layout(int screen_width, int screen_height, int filters_w = 60, int shrines_w = 64, int player_w = 104);

struct MapStar {
    float x = 0, y = 0, radius = 0;
    bool player = false;
    // The tile the star stands on.
    std::string area;
    int64_t tile_x = 0, tile_y = 0;
};

// A tile the map points at: where a double click sends the player.
struct MapTarget {
    std::string area;
    int x = 0, y = 0;
    bool operator==(const MapTarget&) const = default;
};
// What a frame of the map shows (the drawing paints exactly this).
struct MapScene {
    MapLayout layout;
    std::string title;
    std::string hint;
    bool nothing_explored = true;
    // The part of the picture in view and where it lands (w == 0 when nothing is in view).
    SDL_Rect src{}, dst{};
    std::vector<MapStar> stars;
};

class MapPanel {
public:
    // The black wash over the game (its alpha); off when the owner paints it into a kept backdrop.
    static constexpr Uint8 WASH_ALPHA = 170;
    bool draw_wash = true;

    explicit MapPanel(GameServices& services);
    ~MapPanel();
    MapPanel(const MapPanel&) = delete;
    MapPanel& operator=(const MapPanel&) = delete;

    void toggle();
    void show();
    void hide();
    void set_screen(int width, int height) { width_ = width, height_ = height; }
    // On the first draw (or scene) after opening: the drawables, their box and the picture, the zoom
    // back at 6 and the view centred on the player (or the box).
    void prepare();
    // While visible: takes every key and mouse event (true).
    bool handle_event(const SDL_Event& event);
    MapScene scene();
    void draw(const Canvas& canvas);

    bool visible = false;
    MapView view;
    bool show_shrines = true;
    bool show_player = true;
    bool dungeon() const { return dungeon_; }
    const MapPicture& picture() const { return picture_; }
    const std::vector<MapDrawable>& drawables() const { return drawables_; }
    // How many times the drawables were collected (once per opening).
    int preparations() const { return preparations_; }
    // Sets the view as a driver asks, held like the wheel and a drag hold it.
    void set_view(const MapView& v);
    // What a double click at a window point travels to: a shrine's star under it, else the explored
    // tile under it; none outside the content or on ground not seen.
    std::optional<MapTarget> target_at(int x, int y);

private:
    void set_filter(bool shrines, bool value);
    MapLayout current_layout() const;

    GameServices& services_;
    int width_ = 0, height_ = 0;
    bool recentre_ = false;
    bool dragging_ = false;
    int drag_x_ = 0, drag_y_ = 0;
    bool dungeon_ = false;
    std::string area_name_;
    MapCellMap cells_;
    std::vector<MapDrawable> drawables_;
    MapPicture picture_;
    int preparations_ = 0;
    // The picture as a texture of the renderer that drew it, made again on each opening.
    SDL_Texture* texture_ = nullptr;
    SDL_Renderer* texture_renderer_ = nullptr;
    bool texture_stale_ = true;
    std::optional<int> label_widths_[3];
};

}  // namespace tw
