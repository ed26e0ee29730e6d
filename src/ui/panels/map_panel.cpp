/*
 * Turns the explored areas into one picture with a pixel per tile and shows it zoomed and panned,
 * with stars on top. The free functions work out cells, picture, view and layout from their
 * arguments; the panel's methods chain them and keep the results. show() merely raises recentre_,
 * and the next event, scene() or draw() runs prepare(), which centres the view using the screen
 * size known by then, so set_screen() has to come first. After that scene() decides what is in
 * view, draw() paints it, and target_at() reads the same scene so that a click agrees with the
 * picture.
 */
#include "ui/panels/map_panel.hpp"

#include <algorithm>
#include <cmath>
#include <deque>
#include <iostream>
#include <set>
#include <unordered_map>

#include "actors/player.hpp"
#include "data/assets.hpp"
#include "persistence/user_prefs.hpp"
#include "services/game_services.hpp"
#include "ui/draw.hpp"
#include "ui/text_cache.hpp"
#include "ui/ui_style.hpp"
#include "world/travel.hpp"

namespace tw {

namespace {

constexpr Color BACKGROUND = colors::overlay_fill;
constexpr Color GOLD = colors::overlay_title;
constexpr Color GREY = colors::overlay_hint;
constexpr Color UNKNOWN_TERRAIN = rgb(60, 60, 70);
constexpr Color SHRINE_FILL = rgb(255, 205, 60);
constexpr Color SHRINE_EDGE = rgb(60, 45, 0);
constexpr Color PLAYER_FILL = rgb(255, 60, 60);
constexpr Color PLAYER_EDGE = rgb(90, 0, 0);
constexpr int MAX_W = 900;
constexpr int MAX_H = 760;
constexpr int MARGIN = 18;
// Has to clear the filter row in map_layout: that row starts 48 below the box's top and its hit
// boxes are 20 tall, so it ends at 68, above the content at 78.
constexpr int HEADER = 78;
constexpr int FOOTER = 26;
constexpr int CHECK = 16;
constexpr int SWATCH = 14;
constexpr int FILTER_SIZE = 18;
constexpr const char* NOTHING = "Nothing explored yet -- go take a look around!";
constexpr const char* HINT = "Wheel: zoom   Drag: pan   M / Esc: close";
constexpr const char* DUNGEON_HINT = "   -   showing only this dungeon";
// The order matters: draw() stores each label's width at the same index in label_widths_, and
// current_layout() hands them on as filters, shrines and player.
constexpr const char* FILTER_LABELS[3] = {"Filters:", "Shrines", "You are here"};

// Packs a colour for the ARGB8888 texture that draw() makes. Alpha is forced to 255 whatever c
// holds, so rgb(60, 60, 70) becomes 0xFF3C3C46.
uint32_t argb(Color c) { return 0xFF000000u | (uint32_t{c.r} << 16) | (uint32_t{c.g} << 8) | uint32_t{c.b}; }

// The floor of a pixel position, held inside int range.
int pixel_floor(double v) { return static_cast<int>(std::clamp(std::floor(v), -1e9, 1e9)); }

void draw_star(SDL_Renderer* r, const MapStar& s) {
    Color fill = s.player ? PLAYER_FILL : SHRINE_FILL, edge = s.player ? PLAYER_EDGE : SHRINE_EDGE;
    // The edge is the same star a little larger, under the fill.
    draw::fill_polygon(r, star_points(s.x, s.y, s.radius + 1.5f), edge);
    draw::fill_polygon(r, star_points(s.x, s.y, s.radius), fill);
}

}  // namespace

// An empty limbo cluster is what tells a world area from a dungeon, so the cluster is asked for
// first and the world grid is the fallback.
MapCells map_cells(const World& world, const std::string& area_id) {
    MapCells m;
    m.cells = connected_limbo_cluster(world, area_id);
    m.dungeon = !m.cells.empty();
    if (!m.dungeon) m.cells = world.world_grid();
    return m;
}

// An origin is the cell times the area's own grid_size: cell (2, -1) with a size of 32 starts at
// tile (64, -32). Neighbours meet without gaps or overlap as long as they share one size.
std::vector<MapDrawable> map_drawables(const World& world, const MapCellMap& cells) {
    std::vector<MapDrawable> out;
    for (const auto& [cell, id] : cells) {
        const Area* area = world.get_live_area(id);
        if (!area || area->terrain_data.empty()) continue;
        // Looks through every tile of an unexplored area, which is affordable because prepare()
        // runs this once per opening and not per frame.
        if (std::find(area->explored.begin(), area->explored.end(), true) == area->explored.end()) continue;
        out.push_back(MapDrawable{area, cell.first * area->grid_size, cell.second * area->grid_size});
    }
    return out;
}

// Both ends are inclusive: areas of 32 tiles at origins 0 and 64 give 0 to 95, a width of 96. With
// no drawables the default box comes back, and its max of -1 reads as empty.
TileBox drawables_box(const std::vector<MapDrawable>& drawables) {
    TileBox box;
    bool first = true;
    for (const MapDrawable& d : drawables) {
        int64_t g = d.area->grid_size;
        // The first area replaces the default box instead of merging with it; otherwise tile 0
        // would be part of every box, however far away the areas lie.
        if (first) box = TileBox{d.origin_x, d.origin_y, d.origin_x + g - 1, d.origin_y + g - 1};
        box.min_x = std::min(box.min_x, d.origin_x);
        box.min_y = std::min(box.min_y, d.origin_y);
        box.max_x = std::max(box.max_x, d.origin_x + g - 1);
        box.max_y = std::max(box.max_y, d.origin_y + g - 1);
        first = false;
    }
    return box;
}

MapPicture bake_map_picture(const std::vector<MapDrawable>& drawables, const AssetManager& assets) {
    MapPicture p;
    p.box = drawables_box(drawables);
    // A world too wide for one picture would be a broken world file; it draws nothing rather than
    // ask for gigabytes.
    constexpr int64_t MAX_SIDE = 16384;
    // The box is already set here, but width and explored_tiles stay 0, so scene() reports nothing
    // explored and no texture is made.
    if (p.box.empty() || p.box.width() > MAX_SIDE || p.box.height() > MAX_SIDE) return p;
    p.width = static_cast<int>(p.box.width());
    p.height = static_cast<int>(p.box.height());
    p.pixels.assign(static_cast<size_t>(p.width) * p.height, argb(BACKGROUND));
    // Remembers the packed colour for each terrain name, so the asset table is searched once per
    // terrain and not once per tile.
    std::unordered_map<std::string, uint32_t> colours;
    auto colour_of = [&](const std::string& terrain) {
        auto it = colours.find(terrain);
        if (it != colours.end()) return it->second;
        auto known = assets.terrain_colors.find(terrain);
        uint32_t c = known == assets.terrain_colors.end() ? argb(UNKNOWN_TERRAIN)
                                                          : argb(rgb(known->second.r, known->second.g, known->second.b));
        colours.emplace(terrain, c);
        return c;
    };
    for (const MapDrawable& d : drawables) {
        const Area& a = *d.area;
        int g = a.grid_size;
        // The loop below indexes explored up to g * g - 1, so an area with a shorter list is left
        // out as a whole.
        if (a.explored.size() < static_cast<size_t>(g) * g) continue;
        for (int y = 0; y < g; ++y)
            for (int x = 0; x < g; ++x) {
                if (!a.explored[static_cast<size_t>(y) * g + x]) continue;
                const std::string* t = a.terrain_at(x, y);
                // Absolute tiles can be negative, so the box's minimum is taken off to get an
                // index from 0: with origin -32, x 5 and min_x -32 the pixel column is 5.
                size_t px = static_cast<size_t>(d.origin_x + x - p.box.min_x);
                size_t py = static_cast<size_t>(d.origin_y + y - p.box.min_y);
                // An explored tile with missing or empty terrain still gets the unknown colour and
                // still counts as explored, which sets it apart from the background.
                p.pixels[py * p.width + px] = t && !t->empty() ? colour_of(*t) : argb(UNKNOWN_TERRAIN);
                ++p.explored_tiles;
            }
    }
    return p;
}

// Solves pan + tile * zoom = content / 2 for the pan. For tile 100.5, a content 800 wide and zoom
// 6, pan_x is 400 - 603 = -203.
MapView centre_map_on(double tile_x, double tile_y, int content_w, int content_h, double zoom) {
    return MapView{zoom, content_w / 2.0 - tile_x * zoom, content_h / 2.0 - tile_y * zoom};
}

// Finds the tile under the centre with the old zoom, then centres on it with the new one. From pan
// -203 at zoom 6 in a width of 800 that is tile 100.5; one notch up gives zoom 6.9 and pan
// -293.45. The zoom passed in must not be 0.
MapView zoom_map(const MapView& view, int content_w, int content_h, int notches) {
    double cx = (content_w / 2.0 - view.pan_x) / view.zoom;
    double cy = (content_h / 2.0 - view.pan_y) / view.zoom;
    double zoom = std::clamp(view.zoom * std::pow(MAP_ZOOM_STEP, notches), MAP_MIN_ZOOM, MAP_MAX_ZOOM);
    return centre_map_on(cx, cy, content_w, content_h, zoom);
}

// Limits the tile under the content's centre, not the pan itself, so the limit means the same at
// every zoom. For a box from 0 to 95 the centre stays within -60 to 156; a centre of 200 is pulled
// to 156, which at zoom 6 and width 800 is a pan of -536.
MapView clamp_map_pan(const MapView& view, int content_w, int content_h, const TileBox& box) {
    if (box.empty()) return view;
    auto axis = [&](double pan, int size, int64_t lo_tile, int64_t hi_tile) {
        double centre = (size / 2.0 - pan) / view.zoom;
        double lo = static_cast<double>(lo_tile - MAP_PAN_MARGIN_TILES);
        // The box's last tile is inclusive, so its far edge lies one tile further on.
        double hi = static_cast<double>(hi_tile + 1 + MAP_PAN_MARGIN_TILES);
        centre = lo <= hi ? std::clamp(centre, lo, hi) : (lo_tile + hi_tile + 1) / 2.0;
        return size / 2.0 - centre * view.zoom;
    };
    MapView v = view;
    v.pan_x = axis(view.pan_x, content_w, box.min_x, box.max_x);
    v.pan_y = axis(view.pan_y, content_h, box.min_y, box.max_y);
    return v;
}

std::vector<SDL_FPoint> star_points(float cx, float cy, float radius) {
    std::vector<SDL_FPoint> pts;
    for (int i = 0; i < 10; ++i) {
        // Screen y grows downwards, so -pi/2 points up, and each step turns 36 degrees. With
        // radius 10 the first point is 10 above the centre and the second is 4.5 away, about 2.6
        // right and 3.6 up.
        double a = -M_PI / 2 + i * M_PI / 5;
        double r = i % 2 == 0 ? radius : radius * 0.45;
        pts.push_back(SDL_FPoint{static_cast<float>(cx + r * std::cos(a)), static_cast<float>(cy + r * std::sin(a))});
    }
    return pts;
}

// The box keeps 20 pixels free on each side until it reaches its largest size. A 1280 x 720 screen
// gives a 900 x 680 box at (190, 20) and an 864 x 558 content at (208, 98). Sizes stop at 0 on
// tiny screens.
MapLayout map_layout(int screen_width, int screen_height, int filters_w, int shrines_w, int player_w) {
    MapLayout l;
    int w = std::max(0, std::min(MAX_W, screen_width - 40)), h = std::max(0, std::min(MAX_H, screen_height - 40));
    l.box = SDL_Rect{(screen_width - w) / 2, (screen_height - h) / 2, w, h};
    l.title = SDL_Point{l.box.x + MARGIN, l.box.y + 12};
    int row_y = l.box.y + 48;
    l.filters_label = SDL_Point{l.box.x + MARGIN, row_y};
    int x = l.box.x + MARGIN + filters_w + 14;
    // Places one checkbox with its swatch and label, then moves the shared x past it, so the order
    // of the calls is the order on screen. With the box at 190 and the default widths the shrine
    // entry runs from 282 to 388 and the player entry starts at 410.
    auto entry = [&](SDL_Rect& check, SDL_Rect& hit, int label_w) {
        check = SDL_Rect{x, row_y + 2, CHECK, CHECK};
        int end = x + CHECK + 6 + SWATCH + 6 + label_w;
        hit = SDL_Rect{x, row_y, end - x, CHECK + 4};
        x = end + 22;
    };
    entry(l.shrine_check, l.shrine_hit, shrines_w);
    entry(l.player_check, l.player_hit, player_w);
    l.content = SDL_Rect{l.box.x + MARGIN, l.box.y + HEADER, std::max(0, w - 2 * MARGIN),
                         std::max(0, h - HEADER - FOOTER - MARGIN)};
    l.hint = SDL_Point{l.box.x + MARGIN, l.box.y + h - FOOTER - 4};
    return l;
}

// Without a preferences store both filters keep the defaults set in the class. The keys must match
// those written by set_filter().
MapPanel::MapPanel(GameServices& services) : services_(services) {
    if (UserPrefs* prefs = services_.prefs()) {
        show_shrines = prefs->get_bool("map_show_shrines", true);
        show_player = prefs->get_bool("map_show_player", true);
    }
}

// An SDL texture belongs to its renderer, so the panel has to be destroyed before the renderer
// that last drew it.
MapPanel::~MapPanel() {
    if (texture_) SDL_DestroyTexture(texture_);
}

void MapPanel::toggle() {
    if (visible) hide();
    else show();
}

// Collecting is put off until the map is next used. Calling this on an open map also collects and
// centres again, and a drag left over from before is dropped.
void MapPanel::show() {
    visible = true;
    recentre_ = true;
    dragging_ = false;
}

void MapPanel::hide() {
    visible = false;
    dragging_ = false;
}

// The real label widths exist only after a draw with text; until then the default widths decide
// where the filters can be clicked.
MapLayout MapPanel::current_layout() const {
    if (label_widths_[0] && label_widths_[1] && label_widths_[2])
        return map_layout(width_, height_, *label_widths_[0], *label_widths_[1], *label_widths_[2]);
    return map_layout(width_, height_);
}

void MapPanel::prepare() {
    // Cleared before anything can return, so when the world, player or assets are absent the work
    // is not repeated every frame but waits for the next show().
    recentre_ = false;
    ++preparations_;
    World* world = services_.world();
    Player* player = services_.player();
    AssetManager* assets = services_.assets();
    drawables_.clear();
    picture_ = MapPicture{};
    // Makes draw() replace the texture, which still holds the picture of the previous opening.
    texture_stale_ = true;
    if (!world || !player || !assets) return;
    std::string here = world->current_area_id().empty() ? player->area_id : world->current_area_id();
    MapCells shown = map_cells(*world, here);
    cells_ = std::move(shown.cells);
    dungeon_ = shown.dungeon;
    const Area* current = world->get_live_area(here);
    area_name_ = current && !current->name.empty() ? current->name : "Dungeon";
    // These hold plain pointers into the world's live areas, and target_at() follows them later,
    // so the areas must stay loaded until the next prepare().
    drawables_ = map_drawables(*world, cells_);
    picture_ = bake_map_picture(drawables_, *assets);
    MapLayout l = current_layout();
    // On the player's tile when its area is shown and loaded, else the middle of what was explored.
    std::optional<Cell> cell = world->grid_position_of(here);
    // A grid position alone is not enough: the cells shown must hold this very area there, or the
    // view would centre on a tile of some other area.
    bool player_shown = current && cell && cells_.count(*cell) && cells_.at(*cell) == here;
    if (player_shown) {
        // The half tile aims at the tile's middle: cell 3 with grid size 32 and player x 4 gives
        // 100.5.
        double px = static_cast<double>(cell->first * current->grid_size + player->x) + 0.5;
        double py = static_cast<double>(cell->second * current->grid_size + player->y) + 0.5;
        view = centre_map_on(px, py, l.content.w, l.content.h, MAP_DEFAULT_ZOOM);
    } else {
        const TileBox& b = picture_.box;
        view = centre_map_on((b.min_x + b.max_x + 1) / 2.0, (b.min_y + b.max_y + 1) / 2.0, l.content.w, l.content.h,
                             MAP_DEFAULT_ZOOM);
    }
}

// The zoom is made finite and in range first, because clamp_map_pan() divides by it and std::clamp
// would let a NaN through. A view set while recentre_ is pending is lost once prepare() centres
// the map.
void MapPanel::set_view(const MapView& v) {
    MapLayout l = current_layout();
    view = v;
    view.zoom = std::clamp(std::isfinite(view.zoom) ? view.zoom : MAP_DEFAULT_ZOOM, MAP_MIN_ZOOM, MAP_MAX_ZOOM);
    view = clamp_map_pan(view, l.content.w, l.content.h, picture_.box);
}

// The filter changes at once, with or without a preferences store; the store only carries the
// choice to later panels.
void MapPanel::set_filter(bool shrines, bool value) {
    (shrines ? show_shrines : show_player) = value;
    if (UserPrefs* prefs = services_.prefs()) prefs->set_pref(shrines ? "map_show_shrines" : "map_show_player", value);
}

bool MapPanel::handle_event(const SDL_Event& event) {
    if (!visible) return false;
    // The click areas and the view used below must belong to this opening, even when an event
    // arrives before the first draw.
    if (recentre_) prepare();
    MapLayout l = current_layout();
    switch (event.type) {
        case SDL_KEYDOWN:
            // Escape is the one key acted on here; the others are reported as taken and do
            // nothing.
            if (event.key.keysym.sym == SDLK_ESCAPE) hide();
            return true;
        case SDL_MOUSEWHEEL: {
            // SDL reverses the sign for a flipped wheel, so it is turned back to keep up as
            // zooming in. A purely sideways scroll leaves 0 and is ignored.
            int notches = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y : event.wheel.y;
            if (notches != 0) set_view(zoom_map(view, l.content.w, l.content.h, notches));
            return true;
        }
        case SDL_MOUSEBUTTONDOWN: {
            if (event.button.button != SDL_BUTTON_LEFT) return true;
            int x = event.button.x, y = event.button.y;
            if (contains(l.shrine_hit, x, y)) set_filter(true, !show_shrines);
            else if (contains(l.player_hit, x, y)) set_filter(false, !show_player);
            else if (contains(l.content, x, y) && event.button.clicks >= 2) {
                // The first press of the pair began a drag; the second travels.
                dragging_ = false;
                // The target is looked up while the map is still open and holds its own copy of
                // the area id, so hiding before the travel starts does not affect it. On unseen
                // ground there is no target and the map stays open.
                if (std::optional<MapTarget> to = target_at(x, y)) {
                    Travel* travel = services_.travel();
                    hide();
                    if (travel) travel->start(to->area, to->x, to->y);
                }
            } else if (contains(l.content, x, y)) {
                dragging_ = true;
                drag_x_ = x;
                drag_y_ = y;
            } else if (!contains(l.box, x, y)) {
                // Only a press outside the whole box closes the map; one on the box's own border
                // or title does nothing.
                hide();
            }
            return true;
        }
        case SDL_MOUSEMOTION:
            if (dragging_) {
                MapView v = view;
                // The pan is in pixels, so the map follows the pointer one to one. The last
                // position moves on even when set_view() holds the map at its limit, so dragging
                // back takes effect immediately.
                v.pan_x += event.motion.x - drag_x_;
                v.pan_y += event.motion.y - drag_y_;
                drag_x_ = event.motion.x;
                drag_y_ = event.motion.y;
                set_view(v);
            }
            return true;
        case SDL_MOUSEBUTTONUP:
            if (event.button.button == SDL_BUTTON_LEFT) dragging_ = false;
            return true;
        case SDL_KEYUP: case SDL_TEXTINPUT:
            return true;
        // Window and other events are left to the caller even while the map is open.
        default:
            return false;
    }
}

MapScene MapPanel::scene() {
    if (recentre_) prepare();
    MapScene s;
    s.layout = current_layout();
    s.title = dungeon_ ? "Dungeon Map - " + area_name_ : "World Map";
    s.hint = std::string(HINT) + (dungeon_ ? DUNGEON_HINT : "");
    s.nothing_explored = picture_.explored_tiles == 0;
    // Leaves src, dst and stars empty, which draw() and target_at() both check through
    // nothing_explored.
    if (s.nothing_explored) return s;
    const SDL_Rect& c = s.layout.content;
    // prepare() does not limit its view, and the screen may have been resized since the last
    // set_view(), so the pan is held again before use.
    view = clamp_map_pan(view, c.w, c.h, picture_.box);
    // The window position of absolute tile (0, 0); tiles, stars and clicks are all measured from
    // it.
    double ox = c.x + view.pan_x, oy = c.y + view.pan_y, z = view.zoom;
    // The tiles of the picture in view, and where their edges land (floor of origin + a x zoom).
    const TileBox& b = picture_.box;
    // Whole tiles are taken, including those cut by the edge. With pan -203, zoom 6 and width 800
    // the columns are 33 to 167, if the box reaches that far.
    int64_t x0 = std::max<int64_t>(b.min_x, static_cast<int64_t>(std::floor((c.x - ox) / z)));
    int64_t y0 = std::max<int64_t>(b.min_y, static_cast<int64_t>(std::floor((c.y - oy) / z)));
    int64_t x1 = std::min<int64_t>(b.max_x, static_cast<int64_t>(std::floor((c.x + c.w - ox) / z)));
    int64_t y1 = std::min<int64_t>(b.max_y, static_cast<int64_t>(std::floor((c.y + c.h - oy) / z)));
    if (x0 <= x1 && y0 <= y1 && picture_.width > 0) {
        s.src = SDL_Rect{static_cast<int>(x0 - b.min_x), static_cast<int>(y0 - b.min_y), static_cast<int>(x1 - x0 + 1),
                         static_cast<int>(y1 - y0 + 1)};
        // Both ends are floored from the origin instead of adding up rounded tile sizes, so no
        // error builds up across the map. In the same example, with the content at 208, the target
        // runs from 203 to 1013, and draw() clips what sticks out.
        int left = pixel_floor(ox + x0 * z), top = pixel_floor(oy + y0 * z);
        int right = std::max(left + s.src.w, pixel_floor(ox + (x1 + 1) * z));
        int bottom = std::max(top + s.src.h, pixel_floor(oy + (y1 + 1) * z));
        s.dst = SDL_Rect{left, top, right - left, bottom - top};
    }
    World* world = services_.world();
    Player* player = services_.player();
    // The radius widens the content on each side, so a star whose centre has just left the view is
    // still drawn in part.
    auto within = [&](float x, float y, float r) {
        return x >= c.x - r && x <= c.x + c.w + r && y >= c.y - r && y <= c.y + c.h + r;
    };
    // Gives the window position of a tile's middle, or nothing when its area is not loaded, has no
    // grid position or is not among the cells shown. That keeps shrines from elsewhere off a
    // dungeon's map.
    auto abs_of = [&](const std::string& area_id, int64_t tx, int64_t ty) -> std::optional<SDL_FPoint> {
        if (!world) return std::nullopt;
        const Area* a = world->get_live_area(area_id);
        std::optional<Cell> cell = world->grid_position_of(area_id);
        if (!a || !cell || !cells_.count(*cell) || cells_.at(*cell) != area_id) return std::nullopt;
        double ax = static_cast<double>(cell->first * a->grid_size + tx) + 0.5;
        double ay = static_cast<double>(cell->second * a->grid_size + ty) + 0.5;
        return SDL_FPoint{static_cast<float>(ox + ax * z), static_cast<float>(oy + ay * z)};
    };
    if (show_shrines && player) {
        // Stars grow with the zoom but never shrink below a readable size: 9 at zoom 6, where 0.85
        // tiles would be 5.1 pixels, and 20.4 at zoom 24.
        float r = static_cast<float>(std::max(9.0, 0.85 * z));
        for (const DiscoveredShrine& shrine : player->discovered_shrines)
            if (auto p = abs_of(shrine.area, shrine.x, shrine.y); p && within(p->x, p->y, r))
                s.stars.push_back(MapStar{p->x, p->y, r, false, shrine.area, shrine.x, shrine.y});
    }
    // Added last because draw() paints the stars in order, which puts the player on top of a
    // shrine.
    if (show_player && player && world) {
        float r = static_cast<float>(std::max(11.0, 1.05 * z));
        std::string here = world->current_area_id().empty() ? player->area_id : world->current_area_id();
        if (auto p = abs_of(here, player->x, player->y); p && within(p->x, p->y, r))
            s.stars.push_back(MapStar{p->x, p->y, r, true, here, player->x, player->y});
    }
    return s;
}

std::optional<MapTarget> MapPanel::target_at(int x, int y) {
    // Called first for its effects too: it prepares a fresh opening and limits the view that the
    // conversion below reads.
    MapScene s = scene();
    const SDL_Rect& c = s.layout.content;
    if (s.nothing_explored || !contains(c, x, y)) return std::nullopt;
    for (const MapStar& star : s.stars) {
        float dx = static_cast<float>(x) - star.x, dy = static_cast<float>(y) - star.y;
        // The test is a circle around the star, so the gaps between its points count as well. The
        // player's star is passed over, and the click reaches what lies under it.
        if (!star.player && dx * dx + dy * dy <= star.radius * star.radius)
            return MapTarget{star.area, static_cast<int>(star.tile_x), static_cast<int>(star.tile_y)};
    }
    // Undoes the mapping in scene(): x 608 with the content at 208, pan -203 and zoom 6 gives
    // 100.5, so tile 100. The floor matters left of tile 0, where a plain cast would turn -0.5
    // into 0 instead of -1.
    int64_t ax = static_cast<int64_t>(std::floor((x - c.x - view.pan_x) / view.zoom));
    int64_t ay = static_cast<int64_t>(std::floor((y - c.y - view.pan_y) / view.zoom));
    for (const MapDrawable& d : drawables_) {
        int64_t lx = ax - d.origin_x, ly = ay - d.origin_y;
        if (d.area->in_bounds(lx, ly) && d.area->is_explored(static_cast<int>(lx), static_cast<int>(ly)))
            return MapTarget{d.area->id, static_cast<int>(lx), static_cast<int>(ly)};
    }
    return std::nullopt;
}

void MapPanel::draw(const Canvas& canvas) {
    if (!visible || !canvas.renderer) return;
    SDL_Renderer* r = canvas.renderer;
    if (canvas.text)
        for (int i = 0; i < 3; ++i) label_widths_[i] = canvas.text->measure(FILTER_LABELS[i], FILTER_SIZE).x;
    MapScene s = scene();
    const MapLayout& l = s.layout;
    if (draw_wash) draw::fill_rect(r, SDL_Rect{0, 0, width_, height_}, rgb(0, 0, 0, WASH_ALPHA));
    draw::fill_rect(r, l.box, BACKGROUND);
    draw::frame_rect(r, l.box, GOLD, 2);
    // The checkboxes with their star swatches.
    for (int i = 0; i < 2; ++i) {
        const SDL_Rect& check = i == 0 ? l.shrine_check : l.player_check;
        draw_checkbox(r, check, i == 0 ? show_shrines : show_player);
        float sx = check.x + CHECK + 6 + SWATCH / 2.0f, sy = check.y + CHECK / 2.0f;
        MapStar swatch;
        swatch.x = sx, swatch.y = sy, swatch.radius = SWATCH / 2.0f - 1, swatch.player = i == 1;
        draw_star(r, swatch);
    }
    if (canvas.text) {
        TextCache& t = *canvas.text;
        t.draw(s.title, l.title.x, l.title.y, GOLD, 30, true);
        t.draw(FILTER_LABELS[0], l.filters_label.x, l.filters_label.y, GREY, FILTER_SIZE);
        t.draw(FILTER_LABELS[1], l.shrine_check.x + CHECK + 6 + SWATCH + 6, l.filters_label.y, colors::text_normal, FILTER_SIZE);
        t.draw(FILTER_LABELS[2], l.player_check.x + CHECK + 6 + SWATCH + 6, l.filters_label.y, colors::text_normal, FILTER_SIZE);
        t.draw(s.hint, l.hint.x, l.hint.y, GREY, FILTER_SIZE - 2);
        if (s.nothing_explored)
            t.draw_centered(NOTHING, l.content.x + l.content.w / 2, l.content.y + l.content.h / 2 - 10, GREY, 22);
    }
    if (s.nothing_explored) return;
    // The picture is uploaded again only after a prepare() or when another renderer draws; other
    // frames reuse the texture.
    if (texture_renderer_ != r || texture_stale_) {
        if (texture_) SDL_DestroyTexture(texture_);
        texture_ = nullptr;
        texture_renderer_ = r;
        // Cleared before the texture is made, so a failure is reported once and not tried again on
        // each frame.
        texture_stale_ = false;
        if (picture_.width > 0) {
            texture_ = SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, picture_.width, picture_.height);
            if (texture_) {
                // The row length is in bytes, four for each ARGB pixel.
                SDL_UpdateTexture(texture_, nullptr, picture_.pixels.data(), picture_.width * 4);
                // Opaque (the background is baked in) and sharp: one tile is one block of pixels.
                SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_NONE);
                SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
            } else {
                std::cout << "The map picture (" << picture_.width << " x " << picture_.height
                          << ") could not be made: " << SDL_GetError() << std::endl;
            }
        }
    }
    // The picture's edge tiles and the stars may reach past the content, so both are cut to it.
    // The clip is removed afterwards, or it would also cut whatever is drawn next.
    SDL_RenderSetClipRect(r, &l.content);
    if (texture_ && s.dst.w > 0) draw::copy(r, texture_, &s.src, &s.dst);
    for (const MapStar& star : s.stars) draw_star(r, star);
    SDL_RenderSetClipRect(r, nullptr);
}

}  // namespace tw
