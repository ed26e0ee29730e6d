/*
 * Draws the world view: the player's area, its neighbours on the world grid, and the player on
 * top. render_area reads the preferences, refreshes the field of view and calls draw_area for each
 * area found, so sight is settled before a tile is painted. frame_ms_ drives the creature glides
 * and the turning portals, and animated_ records that the picture is still moving. Textures for
 * the fog and the player are cached by tile size and freed in the destructor. ground_gaps works
 * out, with the same camera, which parts of the viewport no area covers.
 */
#include "ui/renderer.hpp"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <numbers>

#include <SDL_image.h>

#include "actors/player.hpp"
#include "data/assets.hpp"
#include "data/entity_resources.hpp"
#include "data/random_source.hpp"
#include "data/utilities.hpp"
#include "persistence/user_prefs.hpp"
#include "skills/timed_effects_manager.hpp"
#include "ui/draw.hpp"
#include "ui/text_cache.hpp"
#include "ui/ui_style.hpp"
#include "world/doors.hpp"
#include "world/world.hpp"

namespace tw {

namespace {

// A creature's one-tile step glides over this long (ms), a little under the fastest chase's pace.
constexpr uint64_t CREATURE_STEP_MS = 120;
// Above this many entries render_area empties the whole table. That costs only the glides in
// progress, since a creature without an entry is drawn standing on its tile.
constexpr size_t MAX_TRACKED_SLIDES = 4096;


// Used for tiles neither seen nor remembered; it is opaque, so it replaces whatever the frame held
// before.
constexpr Color UNSEEN = rgb(8, 8, 12);
// Offsets in whole areas, not tiles. The player's own area comes first, then the four sides, then
// the corners.
constexpr std::pair<int, int> NEIGHBOUR_ORDER[] = {{0, 0},  {-1, 0}, {1, 0},  {0, -1}, {0, 1},
                                                   {-1, -1}, {-1, 1}, {1, -1}, {1, 1}};

// Takes the material by value because it is lowered in place. An unknown material gets the wood
// colour, so "wood" must stay in the table or at() would throw.
Color door_color(std::string material) {
    for (char& c : material) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    static const std::map<std::string, Color> colours = {
        {"wood", rgb(122, 84, 46)},         {"oak", rgb(110, 78, 48)},         {"ebony", rgb(54, 48, 58)},
        {"ironwood", rgb(92, 72, 52)},      {"bamboo", rgb(180, 168, 104)},    {"wicker", rgb(172, 150, 104)},
        {"hide", rgb(140, 112, 82)},        {"bone", rgb(212, 202, 182)},      {"iron", rgb(92, 98, 108)},
        {"cold_iron", rgb(80, 86, 98)},     {"steel", rgb(142, 152, 166)},     {"bronze", rgb(162, 122, 72)},
        {"copper", rgb(182, 116, 72)},      {"silver", rgb(190, 196, 206)},    {"mithril", rgb(172, 202, 212)},
        {"adamantine", rgb(72, 82, 98)},    {"starmetal", rgb(120, 132, 172)}, {"damascus_steel", rgb(112, 122, 132)},
    };
    auto it = colours.find(material);
    return it == colours.end() ? colours.at("wood") : it->second;
}

// Colours the circle that stands in for a creature without an image. The names must match exactly,
// and other movement kinds are green.
Color movement_color(const std::string& movement) {
    if (movement == "STATIC") return rgb(255, 0, 0);
    if (movement == "EXPLORE") return rgb(0, 0, 255);
    if (movement == "SWIMMER") return rgb(0, 255, 255);
    if (movement == "AQUATIC") return rgb(0, 128, 255);
    if (movement == "SLOW") return rgb(255, 255, 0);
    return rgb(0, 255, 0);
}

// Clamps before narrowing, since a negative value would wrap to a bright one: 46 less 80 becomes
// 0, not 222.
Color darker(Color c, int by) {
    return rgb(static_cast<Uint8>(std::max(0, c.r - by)), static_cast<Uint8>(std::max(0, c.g - by)),
               static_cast<Uint8>(std::max(0, c.b - by)));
}

bool has(const std::vector<std::string>& list, const char* value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

// The cast to unsigned char matters because tolower is undefined for negative char values.
std::vector<std::string> lowered(std::vector<std::string> traits) {
    for (std::string& t : traits)
        for (char& c : t) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return traits;
}

// A stable number from a door's id, so its cracks stay put from frame to frame.
uint32_t id_seed(const std::string& id) {
    // Each byte is mixed in by xor and then multiplication, wrapping at 32 bits, so the order of
    // the characters counts and the same id gives the same number in each run.
    uint32_t h = 2166136261u;
    for (unsigned char c : id) h = (h ^ c) * 16777619u;
    return h;
}

bool overlaps(const SDL_Rect& a, const SDL_Rect& b) { return SDL_HasIntersection(&a, &b) == SDL_TRUE; }

// The negated comparison also rejects NaN. The limits and the default match world_view_camera,
// which maps clicks to tiles, so change them together.
double zoom_from(const UserPrefs& prefs) {
    double zoom = prefs.get_double("zoom", 0.7);
    return !(zoom > 0.05) || zoom > 8 ? 0.7 : zoom;
}

// Whether a copy of the texture at full strength replaces every pixel under it.
bool covers_fully(SDL_Texture* tex) {
    // A failed query counts as not covering, which costs an extra fill under the texture but
    // leaves no old pixels showing.
    Uint32 format = 0;
    Uint8 alpha = 0;
    SDL_BlendMode mode = SDL_BLENDMODE_NONE;
    if (SDL_QueryTexture(tex, &format, nullptr, nullptr, nullptr) != 0 || SDL_GetTextureAlphaMod(tex, &alpha) != 0 ||
        SDL_GetTextureBlendMode(tex, &mode) != 0)
        return false;
    // Without blending the copy overwrites its target, alpha included. With blending it does so
    // only if the texture has no alpha channel and its alpha modulation is full.
    return mode == SDL_BLENDMODE_NONE || (mode == SDL_BLENDMODE_BLEND && alpha == SDL_ALPHA_OPAQUE && !SDL_ISPIXELFORMAT_ALPHA(format));
}

// The viewport less a set of rectangles inside it, as rectangles (one per run of uncovered cells of
// the grid their edges cut the viewport into).
std::vector<SDL_Rect> uncovered(const SDL_Rect& view, const std::vector<SDL_Rect>& laid) {
    // A view of 100 by 100 with a rectangle laid over its left 60 columns is cut at x 0, 60 and
    // 100. The first cell is covered, and the second comes back as {60, 0, 40, 100}.
    std::vector<int> xs{view.x, view.x + view.w}, ys{view.y, view.y + view.h};
    for (const SDL_Rect& r : laid) {
        xs.insert(xs.end(), {r.x, r.x + r.w});
        ys.insert(ys.end(), {r.y, r.y + r.h});
    }
    // Sorting and removing doubles leaves increasing cuts, so no cell between two neighbours has
    // zero width or height.
    for (std::vector<int>* cuts : {&xs, &ys}) {
        std::sort(cuts->begin(), cuts->end());
        cuts->erase(std::unique(cuts->begin(), cuts->end()), cuts->end());
    }
    std::vector<SDL_Rect> gaps;
    for (size_t j = 0; j + 1 < ys.size(); ++j) {
        std::optional<SDL_Rect> run;
        for (size_t i = 0; i + 1 < xs.size(); ++i) {
            // One corner decides for the whole cell, because every edge of a laid rectangle is a
            // cut and none runs through a cell. SDL counts the left and top edges as inside and
            // the right and bottom ones as outside, which fits the top-left corner.
            SDL_Point corner{xs[i], ys[j]};
            bool covered = std::any_of(laid.begin(), laid.end(), [&](const SDL_Rect& r) { return SDL_PointInRect(&corner, &r); });
            // Widens the open run to the end of this cell, so neighbouring gaps in a row become
            // one rectangle. Runs are not joined across rows.
            if (!covered && run) run->w = xs[i + 1] - run->x;
            else if (!covered) run = SDL_Rect{xs[i], ys[j], xs[i + 1] - xs[i], ys[j + 1] - ys[j]};
            if (covered && run) gaps.push_back(*run), run.reset();
        }
        // A run that reaches the right edge has no covered cell after it to close it.
        if (run) gaps.push_back(*run);
    }
    return gaps;
}

// Stands in for a missing image with the first character of the name, or "?" for an unnamed thing.
// The measured size is halved to centre it on the given point.
void draw_letter(TextCache* text, const std::string& name, int cx, int cy, int size) {
    if (!text) return;
    std::string letter = name.empty() ? "?" : std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(name[0]))));
    SDL_Point s = text->measure(letter, size);
    text->draw(letter, cx - s.x / 2, cy - s.y / 2, colors::black, size);
}

}  // namespace

// Reads "#rrggbb" and scales it until its strongest channel is 255. A texture's colour modulation
// can only darken, so an unscaled dark tint would dim the icon as well as colour it. "#804020" is
// 128, 64, 32 and becomes 255, 127, 63.
std::optional<SDL_Color> item_icon_tint(const Json& item) {
    std::string text = get_str(item, "icon_tint");
    if (text.size() != 7 || text[0] != '#') return std::nullopt;
    int channel[3];
    for (int i = 0; i < 3; ++i) {
        int value = 0;
        // Channel i takes the two digits after the "#" at 1 + 2i: green, with i = 1, reads
        // positions 3 and 4.
        for (int k = 1 + 2 * i; k < 3 + 2 * i; ++k) {
            char c = text[static_cast<size_t>(k)];
            int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
            if (digit < 0) return std::nullopt;
            value = value * 16 + digit;
        }
        channel[i] = value;
    }
    int top = std::max({channel[0], channel[1], channel[2]});
    // Black has no hue to scale, and the division below would be by zero.
    if (top == 0) return std::nullopt;
    auto scaled = [top](int v) { return static_cast<Uint8>(std::min(255, v * 255 / top)); };
    return rgb(scaled(channel[0]), scaled(channel[1]), scaled(channel[2]));
}

// The SDL renderer and the world are borrowed: the destructor frees neither. The viewport starts
// as the whole screen.
Renderer::Renderer(SDL_Renderer* sdl, int screen_width, int screen_height, World& world,
                   std::optional<std::string> sight_mode_override)
    : sdl_(sdl), screen_width_(screen_width), screen_height_(screen_height), world_(world),
      sight_override_(std::move(sight_mode_override)), viewport_{0, 0, screen_width, screen_height} {}

// Cached entries may be null, since a texture that could not be made is remembered as such.
Renderer::~Renderer() {
    for (auto& [size, tex] : fog_cache_)
        if (tex) SDL_DestroyTexture(tex);
    for (auto& [size, tex] : player_textures_)
        if (tex) SDL_DestroyTexture(tex);
    if (player_image_) SDL_FreeSurface(player_image_);
}

// Puts the viewport back to the full window, so a smaller one has to be set again after a resize.
void Renderer::resize(int width, int height) {
    screen_width_ = width;
    screen_height_ = height;
    viewport_ = SDL_Rect{0, 0, width, height};
}

Camera Renderer::camera(const Player& player, double zoom) const {
    return Camera::centred_on(static_cast<int>(player.x), static_cast<int>(player.y), viewport_, TILE_SIZE, zoom);
}

// The override given at construction wins over the preference, and without either the mode is
// "fog". An unknown mode is also read as "fog", so the code after this sees one of three values.
void Renderer::update_fov(Area& area, Player& player, AssetManager& assets, const UserPrefs* prefs) {
    std::string mode = sight_override_ ? *sight_override_ : prefs ? prefs->get_string("sight_display", "fog") : "fog";
    if (mode != "fog" && mode != "blackout" && mode != "all") mode = "fog";
    // Blindness enters here, through the sight budget, and not in the drawing code.
    int budget = effective_budget(is_blinded(player.debuffs), view_distance_);
    std::vector<std::string> traits = lowered(player.get_all_traits());
    TerrainSightCost cost = [&assets](const std::string& terrain, const std::vector<std::string>& t) {
        return static_cast<int>(assets.get_terrain_sight_cost(terrain, &t));
    };
    fov_.update(world_, area, static_cast<int>(player.x), static_cast<int>(player.y), budget, traits, mode, cost);
}

// The entry point for a frame. Without an area it writes a notice and returns before touching
// sight or glides.
void Renderer::render_area(Area* area, Player& player, AssetManager& assets, TextCache* text, const UserPrefs& prefs,
                           const RecordPtr& combat_target) {
    // Kept in a member because draw_level_flourish builds its camera from it, so the flourish
    // matches the frame drawn last.
    zoom_ = zoom_from(prefs);
    gridlines_ = prefs.get_bool("show_gridlines", false);
    std::string health_bars = prefs.get_string("health_bars", "all");
    // Cleared for each frame and set again by a portal or a gliding creature that gets drawn.
    animated_ = false;
    if (!area) {
        if (text) {
            SDL_Point s = text->measure("No area loaded!", 36);
            text->draw("No area loaded!", viewport_.x + (viewport_.w - s.x) / 2, viewport_.y + (viewport_.h - s.y) / 2,
                       colors::white, 36);
        }
        return;
    }
    // Has to come before the areas are drawn, as draw_area asks fov_ about each tile, item and
    // creature.
    update_fov(*area, player, assets, &prefs);
    if (slides_.size() > MAX_TRACKED_SLIDES) slides_.clear();
    Camera cam = camera(player, zoom_);
    const auto& grid = world_.grid_for_area(area->id);
    for (auto [dx, dy] : NEIGHBOUR_ORDER) {
        Area* a = area;
        if (dx || dy) {
            // Neighbours are found by world coordinates: dx = 1 is the area whose world_x is one
            // higher. A missing or unloadable neighbour is skipped and its part of the viewport is
            // left unpainted.
            auto it = grid.find({area->world_x + dx, area->world_y + dy});
            if (it == grid.end()) continue;
            a = world_.preload_area(it->second);
            if (!a) continue;
        }
        draw_area(*a, dx, dy, cam, player, assets, text, health_bars, combat_target);
    }
    // Drawn after the areas, so neither a neighbour's ground nor a creature covers the player.
    draw_player(cam, player, assets, health_bars);
}

// Follows the same neighbour walk and camera as render_area, and must be changed along with it or
// the reported gaps would no longer match what is painted. Without an area the whole viewport is a
// gap.
std::vector<SDL_Rect> Renderer::ground_gaps(Area* area, const Player& player, const UserPrefs& prefs) {
    if (!area) return {viewport_};
    Camera cam = camera(player, zoom_from(prefs));
    const auto& grid = world_.grid_for_area(area->id);
    std::vector<SDL_Rect> laid;
    for (auto [dx, dy] : NEIGHBOUR_ORDER) {
        Area* a = area;
        if (dx || dy) {
            auto it = grid.find({area->world_x + dx, area->world_y + dy});
            if (it == grid.end()) continue;
            a = world_.preload_area(it->second);
            if (!a) continue;
        }
        // Drawing visits every tile of the area that falls in the viewport (see draw_area's range).
        int rows = static_cast<int>(a->terrain_data.size());
        // The first row's length stands for the width of the area, as it does in draw_area.
        int cols = rows ? static_cast<int>(a->terrain_data[0].size()) : 0;
        SDL_Point o = cam.tile_origin(0, 0, dx, dy, a->grid_size);
        SDL_Rect extent{o.x, o.y, cols * cam.tile, rows * cam.tile}, inside;
        // Clipped to the viewport because uncovered expects rectangles inside it; an extent wholly
        // outside adds nothing.
        if (SDL_IntersectRect(&extent, &viewport_, &inside)) laid.push_back(inside);
    }
    return uncovered(viewport_, laid);
}

// Paints one area in layers: ground with fog and badges, then portals and the grave, then items
// and doors, then creatures. dx and dy say how many areas it lies from the player's, and sx to ex
// and sy to ey are the tiles of it that can show.
void Renderer::draw_area(Area& area, int dx, int dy, const Camera& cam, Player& player, AssetManager& assets,
                         TextCache* text, const std::string& health_bars, const RecordPtr& combat_target) {
    const int E = cam.tile;
    const int size = area.grid_size;
    int off_x = dx * size * E, off_y = dy * size * E;
    int rows = static_cast<int>(area.terrain_data.size());
    int cols = rows ? static_cast<int>(area.terrain_data[0].size()) : 0;
    // Both ends are worked out before the start is clamped to 0. With 40-pixel tiles, cam_x 100
    // and an area 2000 pixels to the right, sx is -47; a view 800 wide gives ex = -25, so the loop
    // over x does not run.
    int sx = (cam.cam_x - off_x) / E, sy = (cam.cam_y - off_y) / E;  // truncated toward zero
    // The two extra tiles allow for partly visible ones at both edges. With cam_x 100 and a width
    // of 800, tiles 2 to 22 show, and the end of 24 includes them.
    int count_x = viewport_.w / E + 2, count_y = viewport_.h / E + 2;
    int ex = std::min(sx + count_x, cols), ey = std::min(sy + count_y, rows);
    sx = std::max(0, sx);
    sy = std::max(0, sy);
    const std::string& mode = fov_.mode();

    // Side by side, tiles of one flat colour are filled as one run: the same pixels in one call. A run
    // is filled before anything is drawn over a tile of it; tiles never overlap, so the order between
    // a run and the other tiles of the row does not show.
    std::optional<SDL_Rect> run;
    Color run_color = UNSEEN;
    auto flush = [&] {
        if (run) draw::fill_rect(sdl_, *run, run_color);
        run.reset();
    };
    const bool merge = !draw::full_overdraw();
    // Joins a tile to the open run only if it starts where the run ends, on the same row and in
    // exactly the same colour. With full_overdraw on, each tile is filled on its own.
    auto flat = [&](const SDL_Rect& r, Color color) {
        if (!merge) {
            draw::fill_rect(sdl_, r, color);
            return;
        }
        if (run && run->x + run->w == r.x && run->y == r.y && run_color.r == color.r && run_color.g == color.g &&
            run_color.b == color.b && run_color.a == color.a) {
            run->w += r.w;
            return;
        }
        flush();
        run = r;
        run_color = color;
    };
    for (int y = sy; y < ey; ++y) {
        for (int x = sx; x < ex; ++x) {
            SDL_Point o = cam.tile_origin(x, y, dx, dy, size);
            SDL_Rect r{o.x, o.y, E, E};
            bool seen = fov_.is_seen(area, x, y);
            // Memory counts only in "fog" mode; in the other modes an explored tile out of sight
            // is painted like an unknown one.
            bool remembered = !seen && mode == "fog" && area.is_explored(x, y);
            if (!seen && !remembered) {
                flat(r, UNSEEN);
                continue;
            }
            const std::string& terrain = area.terrain_data[static_cast<size_t>(y)][static_cast<size_t>(x)];
            Rgb c = assets.get_terrain_color(terrain);
            // Hazards are not looked up for remembered ground, so a badge appears only on tiles
            // seen now.
            std::optional<TerrainHazard> hazard = remembered ? std::nullopt : assets.get_terrain_hazard(terrain);
            SDL_Texture* tex = assets.get_terrain_texture(terrain, E);
            // Only a tile that is nothing but its colour may join a run. A texture, fog, a badge
            // or a grid line has to be painted on top and sends it down the path below.
            if (!tex && !remembered && !hazard && !gridlines_) {
                flat(r, rgb(c.r, c.g, c.b));
                continue;
            }
            flush();
            if (tex) {
                // Gives a texture with see-through pixels the ground colour to show, instead of
                // whatever the target held before.
                if (ground_ && !covers_fully(tex)) draw::fill_rect(sdl_, r, *ground_);
                draw::copy(sdl_, tex, nullptr, &r);
            } else draw::fill_rect(sdl_, r, rgb(c.r, c.g, c.b));
            if (remembered) {
                // Remembered ground: terrain under the hatching, nothing more.
                draw_fog(r.x, r.y, E);
                continue;
            }
            if (hazard) draw_hazard_badge(sdl_, hazard->damage_type, r.x + E - 2, r.y + 2, E);
            if (gridlines_) draw::frame_rect(sdl_, r, rgb(c.r * 4 / 5, c.g * 4 / 5, c.b * 4 / 5), 1);
        }
        // Paints the run left open at the end of the row. Without this the last tiles of a row
        // could be lost or painted later over other things.
        flush();
    }

    // Portals, only where seen now.
    for (const Json& t : area.transitions) {
        // Missing coordinates become -1, which the range test drops because sx and sy are at least
        // 0 by now.
        int px = static_cast<int>(get_int(t, "source_x", -1)), py = static_cast<int>(get_int(t, "source_y", -1));
        if (px < sx || px >= ex || py < sy || py >= ey || !fov_.is_seen(area, px, py)) continue;
        // A transition whose destination yields no area id gets no portal.
        if (!World::area_id_from_dest_file(get_str(t, "dest_file"))) continue;
        SDL_Point o = cam.tile_origin(px, py, dx, dy, size);
        draw_portal(o.x + E / 2, o.y + E / 2, E);
    }
    // The player's grave.
    if (player.grave.is_object() && get_str(player.grave, "area") == area.id) {
        // As with portals, a missing coordinate becomes -1 and fails the range test.
        int gx = static_cast<int>(get_int(player.grave, "x", -1)), gy = static_cast<int>(get_int(player.grave, "y", -1));
        if (gx >= sx && gx < ex && gy >= sy && gy < ey && fov_.is_seen(area, gx, gy)) {
            SDL_Point o = cam.tile_origin(gx, gy, dx, dy, size);
            draw_grave(o.x + E / 2, o.y + E / 2, E);
        }
    }

    std::vector<std::string> traits = player.get_all_traits();
    bool detect_invisible = has(traits, "detect_invisible"), detect_hidden = has(traits, "detect_hidden");
    // Items on the ground (snapshot: drawing never changes the list, but keep to the house rule).
    std::vector<RecordPtr> items = area.items;
    for (const RecordPtr& rec : items) {
        const Json& it = *rec;
        // An item inside a container is in the list but does not lie on the ground.
        if (is_truthy(it, "container_id")) continue;
        const Json* jx = find_key(it, "grid_x");
        const Json* jy = find_key(it, "grid_y");
        if (!jx || !jy || !jx->is_number() || !jy->is_number()) continue;
        int ix = static_cast<int>(as_int(*jx)), iy = static_cast<int>(as_int(*jy));
        if (ix < sx - 1 || ix > ex || iy < sy - 1 || iy > ey) continue;
        bool seen = fov_.is_seen(area, ix, iy);
        bool door = is_door(it);
        bool remembered = !seen && mode == "fog" && area.is_explored(ix, iy);
        // Doors stay visible on remembered ground; other items disappear as soon as their tile is
        // out of sight.
        if (!(seen || (door && remembered))) continue;
        const Json* it_traits = find_key(it, "traits");
        if (it_traits && it_traits->is_array()) {
            bool invisible = false, hidden = false;
            for (const Json& t : *it_traits) {
                if (t == "invisible") invisible = true;
                if (t == "hidden") hidden = true;
            }
            // Each form of concealment needs its own detection, so an item both invisible and
            // hidden shows only to a player with both traits.
            if ((invisible && !detect_invisible) || (hidden && !detect_hidden)) continue;
        }
        SDL_Point o = cam.tile_origin(ix, iy, dx, dy, size);
        if (door) {
            draw_door(it, o.x, o.y, E);
            // The door was painted over the tile's hatching, so the hatching is laid over it once
            // more.
            if (!seen) draw_fog(o.x, o.y, E);
            continue;
        }
        int half = E / 2;
        // A box of half a tile in the middle: a 40-pixel tile gives a 20-pixel box starting 10 in
        // from its corner.
        SDL_Rect box{o.x + (E - half) / 2, o.y + (E - half) / 2, half, half};
        if (!overlaps(box, viewport_)) continue;
        if (SDL_Texture* tex = assets.get_item_texture_for(it, half)) {
            // Textures are shared between items: the tint is set for this copy only.
            std::optional<Color> tint = item_icon_tint(it);
            if (tint) SDL_SetTextureColorMod(tex, tint->r, tint->g, tint->b);
            draw::copy(sdl_, tex, nullptr, &box);
            if (tint) SDL_SetTextureColorMod(tex, 255, 255, 255);
        } else {
            Rgb c = AssetManager::get_item_color(it);
            draw::fill_rect(sdl_, box, rgb(c.r, c.g, c.b));
            draw::frame_rect(sdl_, box, colors::black, 1);
            draw_letter(text, get_str(it, "name"), box.x + half / 2, box.y + half / 2, std::max(10, half / 2));
        }
    }

    // Creatures: never remembered, only seen and perceptible.
    std::vector<RecordPtr> mobs = area.mobs;
    for (const RecordPtr& rec : mobs) {
        const Json& m = *rec;
        const Json* jx = find_key(m, "grid_x");
        const Json* jy = find_key(m, "grid_y");
        if (!jx || !jy || !jx->is_number() || !jy->is_number()) continue;
        int mx = static_cast<int>(as_int(*jx)), my = static_cast<int>(as_int(*jy));
        // The margin of one tile keeps a creature that has just stepped over the edge but whose
        // glide still shows inside. The overlap test below drops those that do not show.
        if (mx < sx - 1 || mx > ex || my < sy - 1 || my > ey) continue;
        // Sight is judged on the tile the creature stands on, not on the point its glide has
        // reached.
        if (!fov_.is_seen(area, mx, my) || !mob_racially_visible(player, rec, assets)) continue;
        SDL_Point o = cam.tile_origin(mx, my, dx, dy, size);
        // Reached only for creatures that can be seen, so steps taken out of sight are not
        // recorded. One that comes back several tiles away appears there without a glide.
        SDL_Point glide = creature_slide(rec.get(), mx, my, E);
        o.x += glide.x;
        o.y += glide.y;
        SDL_Rect tile{o.x, o.y, E, E};
        if (!overlaps(tile, viewport_)) continue;
        auto [invisible, hidden] = mob_concealment(rec, assets);
        std::optional<Color> frame;
        // The frame tells a player with the right trait that the creature is concealed. Magenta
        // for invisible takes precedence when both apply.
        if (invisible && detect_invisible) frame = rgb(255, 0, 255);
        else if (hidden && detect_hidden) frame = rgb(0, 255, 255);
        if (SDL_Texture* tex = assets.get_mob_texture(get_str(m, "id"), E)) {
            draw::copy(sdl_, tex, nullptr, &tile);
            if (frame) draw::frame_rect(sdl_, tile, *frame, 2);
        } else {
            float cx = o.x + E / 2.0f, cy = o.y + E / 2.0f;
            draw::fill_circle(sdl_, cx, cy, E / 2.0f, movement_color(get_str(m, "movement")));
            draw::circle(sdl_, cx, cy, E / 2.0f, 1, frame.value_or(colors::white));
            draw_letter(text, get_str(m, "name"), static_cast<int>(cx), static_cast<int>(cy), std::max(14, E / 3));
        }
        // Compares the record pointers, so of two creatures with the same id only the one being
        // fought is framed.
        if (combat_target && combat_target == rec) draw::frame_rect(sdl_, tile, rgb(255, 215, 0), std::max(2, E / 20));
        if (std::optional<std::string> marker = effect_marker(m)) draw_effect_marker(*marker, o.x, o.y, E);
        int64_t max_hp = get_int(m, "max_hp", 0);
        // Without an hp value the bar is full, and max_hp of 0 or less draws none, which also
        // avoids dividing by zero.
        if (max_hp > 0) draw_health_bar(o.x, o.y, E, static_cast<double>(get_int(m, "hp", max_hp)) / max_hp, health_bars);
    }
}

void Renderer::draw_effect_marker(const std::string& marker, int x, int y, int size) {
    // A shape in the tile's top-left corner, so it reads on any creature image and without colour:
    // a diamond for a creature held by control, a droplet for one under damage over time.
    float r = static_cast<float>(std::max(4, size / 7));
    // The 2 pixels keep the shape off the tile's edge: a 70-pixel tile gives a radius of 10 and a
    // centre 12 in from the corner.
    float cx = static_cast<float>(x) + r + 2.0f, cy = static_cast<float>(y) + r + 2.0f;
    if (marker == "control") {
        std::vector<SDL_FPoint> diamond{{cx, cy - r}, {cx + r, cy}, {cx, cy + r}, {cx - r, cy}};
        draw::fill_polygon(sdl_, diamond, CONTROL_MARKER);
        draw::line(sdl_, static_cast<int>(cx), static_cast<int>(cy - r), static_cast<int>(cx + r), static_cast<int>(cy), colors::black);
        draw::line(sdl_, static_cast<int>(cx - r), static_cast<int>(cy), static_cast<int>(cx), static_cast<int>(cy + r), colors::black);
        return;
    }
    // The point reaches down into the round body, so the two fills join into one droplet. Any
    // marker other than "control" ends up here.
    draw::fill_triangle(sdl_, {cx, cy - r}, {cx - r * 0.7f, cy + r * 0.2f}, {cx + r * 0.7f, cy + r * 0.2f}, DOT_MARKER);
    draw::fill_circle(sdl_, cx, cy + r * 0.3f, r * 0.7f, DOT_MARKER);
    draw::circle(sdl_, cx, cy + r * 0.3f, r * 0.7f, 1, colors::black);
}

// Returns how far to draw the creature from its new tile, back towards the old one, shrinking to
// zero over the step. With 40-pixel tiles, 30 ms after a step from x 5 to 6, three quarters remain
// and the offset is -30. A creature met for the first time has no offset.
SDL_Point Renderer::creature_slide(const Json* mob, int x, int y, int tile_px) {
    auto [it, fresh] = slides_.try_emplace(mob, Slide{x, y, x, y, 0});
    Slide& s = it->second;
    if (fresh) return {0, 0};
    if (s.to_x != x || s.to_y != y) {
        // Diagonal steps count as one step. A longer jump sets both ends to the new tile, so the
        // creature appears there at once instead of sweeping across the map.
        bool one_step = std::abs(s.to_x - x) <= 1 && std::abs(s.to_y - y) <= 1;
        // A step taken during a glide starts from the tile the last one was heading for, not from
        // the point it had reached.
        s = one_step ? Slide{s.to_x, s.to_y, x, y, frame_ms_} : Slide{x, y, x, y, 0};
    }
    if ((s.from_x == s.to_x && s.from_y == s.to_y) || frame_ms_ >= s.start_ms + CREATURE_STEP_MS) return {0, 0};
    animated_ = true;
    // The difference is unsigned, so frame_ms_ must not run backwards between frames.
    double left = 1.0 - static_cast<double>(frame_ms_ - s.start_ms) / static_cast<double>(CREATURE_STEP_MS);
    return {static_cast<int>((s.from_x - s.to_x) * tile_px * left), static_cast<int>((s.from_y - s.to_y) * tile_px * left)};
}

// Loads the image on first use and keeps one scaled texture for each tile size, so a change of
// zoom scales from the original and not from a scaled copy.
SDL_Texture* Renderer::player_texture(AssetManager& assets, int size) {
    auto it = player_textures_.find(size);
    if (it != player_textures_.end()) return it->second;
    if (!player_image_ && !player_image_failed_) {
        auto path = assets.images_dir / "player_icon.png";
        // With an error code, exists reports a file system error as a missing file instead of
        // throwing.
        std::error_code ec;
        if (std::filesystem::exists(path, ec)) {
            player_image_ = IMG_Load(path.string().c_str());
            if (!player_image_) std::cout << "Error loading player icon: " << IMG_GetError() << std::endl;
        }
        // Reported once: a missing or broken image is not retried every frame.
        player_image_failed_ = !player_image_;
    }
    SDL_Texture* tex = nullptr;
    if (player_image_) {
        SDL_Surface* scaled = AssetManager::scale_to_tile(player_image_, size);
        if (scaled) {
            tex = AssetManager::make_texture(sdl_, scaled);
            SDL_FreeSurface(scaled);
        }
    }
    // A null result is stored too, so a failed size is not tried again and draw_player keeps using
    // its square.
    player_textures_[size] = tex;
    return tex;
}

// A ring that rises, widens and fades as progress goes from 0 to 1; values outside that range draw
// nothing. Halfway, on a 40-pixel tile, it has risen 20, its radius is 22 and its alpha is 127.
void Renderer::draw_level_flourish(const Player& player, double progress) {
    if (progress < 0.0 || progress >= 1.0) return;
    Camera cam = camera(player, zoom_);
    SDL_Point o = cam.tile_origin(static_cast<int>(player.x), static_cast<int>(player.y));
    float cx = static_cast<float>(o.x) + cam.tile / 2.0f;
    float cy = static_cast<float>(o.y) + cam.tile / 2.0f - static_cast<float>(progress) * cam.tile;
    float radius = cam.tile * (0.35f + 0.4f * static_cast<float>(progress));
    SDL_Color gold = colors::gold;
    gold.a = static_cast<Uint8>(255.0 * (1.0 - progress));
    SDL_SetRenderDrawBlendMode(sdl_, SDL_BLENDMODE_BLEND);
    draw::circle(sdl_, cx, cy, radius, 3.0f, gold);
}

void Renderer::draw_player(const Camera& cam, Player& player, AssetManager& assets, const std::string& health_bars) {
    const int E = cam.tile;
    SDL_Point o = cam.tile_origin(static_cast<int>(player.x), static_cast<int>(player.y));
    SDL_Rect r{o.x, o.y, E, E};
    if (SDL_Texture* tex = player_texture(assets, E)) {
        std::vector<std::string> traits = player.get_all_traits();
        // Set on each draw because the texture is cached, and a faded alpha would otherwise stay
        // after the trait has ended. 178 of 255 is about 70 percent.
        SDL_SetTextureAlphaMod(tex, has(traits, "hidden") || has(traits, "invisible") ? 178 : 255);
        draw::copy(sdl_, tex, nullptr, &r);
    } else {
        draw::fill_rect(sdl_, r, rgb(255, 0, 0));
        draw::frame_rect(sdl_, r, colors::white, 2);
    }
    // Guards the division; a player without maximum health gets no bar.
    if (player.max_hp > 0)
        draw_health_bar(o.x, o.y, E, static_cast<double>(player.current_hp) / player.max_hp, health_bars);
}

// The fraction is clamped first, so health above the maximum counts as full and is hidden in
// "damaged" mode. A mode other than "off" and "damaged" shows the bar at any health.
void Renderer::draw_health_bar(int x, int y, int size, double frac, const std::string& mode) {
    frac = std::clamp(frac, 0.0, 1.0);
    if (mode == "off" || (mode == "damaged" && frac >= 1.0)) return;
    draw_hp_bar(sdl_, x, y, size, frac);
}

// Hatches a remembered tile from a texture drawn once for each size. If the texture cannot be
// made, the null is cached and the wash and lines are drawn directly each time.
void Renderer::draw_fog(int x, int y, int size) {
    auto it = fog_cache_.find(size);
    if (it == fog_cache_.end()) {
        SDL_Texture* tex = SDL_CreateTexture(sdl_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, size, size);
        if (tex) {
            // The current target is saved and put back, since the frame itself may be going to a
            // texture.
            SDL_Texture* old = SDL_GetRenderTarget(sdl_);
            SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
            SDL_SetRenderTarget(sdl_, tex);
            SDL_SetRenderDrawColor(sdl_, 8, 8, 14, 110);
            // Blending is off so that the colours and their alpha are written into the new texture
            // as they are.
            SDL_SetRenderDrawBlendMode(sdl_, SDL_BLENDMODE_NONE);
            SDL_RenderClear(sdl_);
            // A line replaces the wash under it here, so its alpha must hold both layers: 95 + 110
            // * 160 / 255 = 164, the same cover as a line of 95 over a wash of 110.
            SDL_SetRenderDrawColor(sdl_, 0, 0, 0, 95 + 110 * (255 - 95) / 255);
            int step = std::max(4, size / 6);
            // Starting a full size to the left lets the slanted lines reach the lower left half of
            // the tile as well.
            for (int d = -size; d < 2 * size; d += step) SDL_RenderDrawLine(sdl_, d, 0, d + size, size);
            SDL_SetRenderDrawBlendMode(sdl_, SDL_BLENDMODE_BLEND);
            SDL_SetRenderTarget(sdl_, old);
        }
        it = fog_cache_.emplace(size, tex).first;
    }
    SDL_Rect r{x, y, size, size};
    if (it->second) {
        SDL_RenderCopy(sdl_, it->second, nullptr, &r);
    } else {
        draw::fill_rect(sdl_, r, rgb(8, 8, 14, 110));
        int step = std::max(4, size / 6);
        for (int d = -size; d < 2 * size; d += step) draw::line(sdl_, x + d, y, x + d + size, y + size, rgb(0, 0, 0, 95));
    }
}

void Renderer::draw_portal(int cx, int cy, int E) {
    animated_ = true;  // the spiral turns with time
    double t = static_cast<double>(frame_ms_) / 600.0;
    std::vector<SDL_FPoint> pts;
    for (int i = 0; i <= 36; ++i) {
        double f = i / 36.0;
        double a = f * 2.5 * 2 * std::numbers::pi + t;
        double rad = 0.4 * E * f;
        pts.push_back(SDL_FPoint{static_cast<float>(cx + rad * std::cos(a)), static_cast<float>(cy + rad * std::sin(a))});
    }
    // Rounded down but at least 2, so the spiral stays visible when zoomed far out.
    float w = static_cast<float>(std::max(2, static_cast<int>(0.04 * E)));
    for (size_t i = 1; i < pts.size(); ++i)
        draw::thick_line(sdl_, pts[i - 1].x, pts[i - 1].y, pts[i].x, pts[i].y, w, rgb(130, 205, 255));
    draw::fill_circle(sdl_, static_cast<float>(cx), static_cast<float>(cy),
                      static_cast<float>(std::max(2, static_cast<int>(0.07 * E))), rgb(205, 235, 255));
}

// Sizes follow the tile but have a lower bound, so the cross stays readable on small ones. A
// 50-pixel tile gives a stone 21 wide and 26 high on a mound 29.4 wide.
void Renderer::draw_grave(int cx, int cy, int E) {
    float w = std::max(8.0f, 0.42f * E), h = std::max(10.0f, 0.52f * E);
    float base_w = 1.4f * w;
    // Earth mound.
    std::vector<SDL_FPoint> mound;
    // The mound is a flat ellipse centred on the foot of the stone. It is filled first, so the
    // stone hides its middle and seems to stand in it.
    for (int i = 0; i < 24; ++i) {
        double a = 2 * std::numbers::pi * i / 24;
        mound.push_back({static_cast<float>(cx + base_w / 2 * std::cos(a)), static_cast<float>(cy + h / 2 + h * 0.12 * std::sin(a))});
    }
    draw::fill_polygon(sdl_, mound, rgb(74, 60, 44));
    // Rounded stone.
    float left = cx - w / 2, top = cy - h / 2;
    // The body begins at the centre of the round top, half a width down, so circle and rectangle
    // join without a step.
    SDL_Rect body{static_cast<int>(left), static_cast<int>(top + w / 2), static_cast<int>(w), static_cast<int>(h - w / 2)};
    draw::fill_circle(sdl_, cx, top + w / 2, w / 2, rgb(92, 92, 102));
    draw::fill_rect(sdl_, body, rgb(92, 92, 102));
    // The same shape again, 2 pixels smaller and lighter, leaves the first one showing as a rim.
    draw::fill_circle(sdl_, cx, top + w / 2, w / 2 - 2, rgb(158, 158, 168));
    draw::fill_rect(sdl_, SDL_Rect{body.x + 2, body.y, body.w - 4, body.h - 2}, rgb(158, 158, 168));
    // Cross.
    draw::thick_line(sdl_, cx, top + h * 0.2f, cx, top + h * 0.75f, 2, rgb(92, 92, 102));
    draw::thick_line(sdl_, cx - w * 0.25f, top + h * 0.38f, cx + w * 0.25f, top + h * 0.38f, 2, rgb(92, 92, 102));
}

void Renderer::draw_door(const Json& door, int x, int y, int T) {
    Color base = door_color(get_str(door, "material", "wood"));
    Color dark = darker(base, 45);
    // A door that does not block is drawn as two posts at the tile's sides and nothing more. On a
    // 42-pixel tile each is 6 wide.
    if (!is_blocking(door)) {
        int w = std::max(2, T / 7);
        draw::fill_rect(sdl_, SDL_Rect{x, y, w, T}, dark);
        draw::fill_rect(sdl_, SDL_Rect{x + T - w, y, w, T}, dark);
        return;
    }
    int inset = std::max(1, T / 10);
    SDL_Rect slab{x + inset, y + inset, T - 2 * inset, T - 2 * inset};
    draw::fill_rect(sdl_, slab, base);
    draw::frame_rect(sdl_, slab, dark, std::max(1, T / 16));
    draw::line(sdl_, slab.x + slab.w / 2, slab.y, slab.x + slab.w / 2, slab.y + slab.h - 1, dark);
    // A door without a current value counts as undamaged and gets no cracks.
    int64_t max_hp = get_int(door, "max_hp", 0), cur = get_int(door, "current_hp", max_hp);
    if (max_hp > 0 && cur < max_hp) {
        double frac = static_cast<double>(cur) / max_hp;
        // More than two thirds of the health left gives 1 crack, more than one third 2, and less
        // 4; exactly two thirds already gives 2.
        int cracks = frac > 2.0 / 3 ? 1 : frac > 1.0 / 3 ? 2 : 4;
        // A private sequence seeded by the door's id: the cracks never move between frames.
        RandomSource crack_rng(id_seed(get_str(door, "id")));
        Color crack = darker(base, 80);
        for (int i = 0; i < cracks; ++i) {
            // Each crack takes four numbers in a fixed order from the same seed. As damage grows,
            // the earlier cracks therefore keep their places and new ones are added. Each runs
            // from the upper half of the slab to the lower.
            float x0 = slab.x + static_cast<float>(crack_rng.uniform01()) * slab.w;
            float y0 = slab.y + static_cast<float>(crack_rng.uniform01()) * slab.h / 2;
            float x1 = slab.x + static_cast<float>(crack_rng.uniform01()) * slab.w;
            float y1 = slab.y + slab.h / 2 + static_cast<float>(crack_rng.uniform01()) * slab.h / 2;
            draw::thick_line(sdl_, x0, y0, x1, y1, 1.5f, crack);
        }
    }
    // The lock or handle sits three quarters across and halfway down. On a 40-pixel tile the slab
    // is inset by 4 and 32 wide, so this is 28 from the tile's left edge.
    int hx = slab.x + slab.w * 3 / 4, hy = slab.y + slab.h / 2;
    if (get_bool(door, "is_locked", false)) {
        int s = std::max(3, T / 7);
        SDL_Rect lock{hx - s / 2, hy - s / 2, s, s};
        draw::fill_rect(sdl_, lock, rgb(214, 184, 64));
        draw::frame_rect(sdl_, lock, dark, 1);
    } else {
        draw::fill_circle(sdl_, static_cast<float>(hx), static_cast<float>(hy), static_cast<float>(std::max(1, T / 14)), dark);
    }
}

// right and top give the badge's upper right corner, and it grows leftwards and down from there.
// Its size is 5/16 of the tile and at least 10, so a 40-pixel tile gets 12.
void Renderer::draw_hazard_badge(SDL_Renderer* sdl, const std::string& type, int right, int top, int T) {
    int G = std::max(10, T * 5 / 16);
    float cx = right - G / 2.0f, cy = top + G / 2.0f, r = G / 2.0f;
    draw::fill_circle(sdl, cx, cy, r, rgb(235, 235, 235, 230));
    draw::circle(sdl, cx, cy, r, 1, rgb(30, 30, 30));
    Color ink = rgb(35, 35, 35);
    // A tenth of the badge, so the glyphs below scale with it.
    float u = G / 10.0f;
    // The flame and the droplet share a recipe (a point over a round body), so they are proportioned
    // to differ in outline: the flame is a tall tongue leaning aside over a low, flat ember; the
    // droplet a short upright point over a full round body.
    if (type == "fire") {
        draw::fill_triangle(sdl, {cx + 1.8f * u, cy - 4.2f * u}, {cx - 1.3f * u, cy + 1.4f * u}, {cx + 1.3f * u, cy + 1.4f * u}, ink);
        draw::fill_ellipse(sdl, cx, cy + 2.6f * u, 2.2f * u, 1.0f * u, ink);
    } else if (type == "cold") {
        // Three strokes through the centre, 60 degrees apart, make a star with six points.
        for (int i = 0; i < 3; ++i) {
            double a = i * std::numbers::pi / 3;
            float ddx = static_cast<float>(3.2 * u * std::cos(a)), ddy = static_cast<float>(3.2 * u * std::sin(a));
            draw::thick_line(sdl, cx - ddx, cy - ddy, cx + ddx, cy + ddy, std::max(1.0f, u * 0.8f), ink);
        }
    } else if (type == "lightning") {
        // An open line through six points; the last is not joined back to the first, which leaves
        // a zigzag instead of a closed outline.
        std::vector<SDL_FPoint> bolt = {{cx + 1 * u, cy - 3.5f * u}, {cx - 2 * u, cy + 0.5f * u}, {cx + 0.2f * u, cy + 0.5f * u},
                                        {cx - 1 * u, cy + 3.5f * u}, {cx + 2 * u, cy - 0.8f * u}, {cx - 0.2f * u, cy - 0.8f * u}};
        for (size_t i = 1; i < bolt.size(); ++i)
            draw::thick_line(sdl, bolt[i - 1].x, bolt[i - 1].y, bolt[i].x, bolt[i].y, std::max(1.0f, u * 0.9f), ink);
    } else if (type == "poison" || type == "acid" || type == "nature") {
        draw::fill_triangle(sdl, {cx, cy - 2.6f * u}, {cx - 2.0f * u, cy}, {cx + 2.0f * u, cy}, ink);
        draw::fill_circle(sdl, cx, cy + 1.4f * u, 2.8f * u, ink);
    } else {
        // Other damage types get an exclamation mark, a bar above a dot, so an unfamiliar hazard
        // is still marked.
        draw::fill_rect(sdl, SDL_Rect{static_cast<int>(cx - u * 0.7f), static_cast<int>(cy - 3.3f * u),
                                       std::max(2, static_cast<int>(1.4f * u)), static_cast<int>(4.3f * u)}, ink);
        draw::fill_circle(sdl, cx, cy + 2.5f * u, std::max(1.0f, 0.9f * u), ink);
    }
}

}  // namespace tw
