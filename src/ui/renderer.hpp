#pragma once
// The world view: the current area and the eight around it on its own grid, centred on the player,
// with terrain, hazard badges, portals, the grave, doors and items, creatures with health bars, and
// the player. Unseen tiles are black, or remembered terrain under hatching in "fog" mode.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <SDL.h>

#include "data/json_types.hpp"
#include "ui/camera.hpp"
#include "world/los.hpp"

namespace tw {

class AssetManager;
class Player;
class TextCache;
class UserPrefs;
class World;
struct Area;

// The colour mod that shows a generated item's material on its icon: its `icon_tint` ("#rrggbb")
// brightened until its strongest channel is full, so the icon takes the material's hue without going
// dark. None for an item without a tint (or a black or malformed one).
std::optional<SDL_Color> item_icon_tint(const Json& item);

// Colours of the world view's effect markers on creatures.
inline constexpr SDL_Color CONTROL_MARKER{150, 200, 255, 255};
inline constexpr SDL_Color DOT_MARKER{120, 220, 90, 255};

class Renderer {
public:
    static constexpr int TILE_SIZE = 64;

    Renderer(SDL_Renderer* sdl, int screen_width, int screen_height, World& world,
             std::optional<std::string> sight_mode_override = std::nullopt);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    void set_viewport(const SDL_Rect& rect) { viewport_ = rect; }
    // The game's clock for this frame (ms): creature steps and the portal spiral move by it, so a paused
    // or driven game animates by the same time everything else runs on.
    void set_frame_time(uint64_t now_ms) { frame_ms_ = now_ms; }
    const SDL_Rect& viewport() const { return viewport_; }
    void resize(int width, int height);

    // Draws the frame's world view. `combat_target` is the creature being fought, if any.
    void render_area(Area* area, Player& player, AssetManager& assets, TextCache* text, const UserPrefs& prefs,
                     const RecordPtr& combat_target = nullptr);
    // Keeps the visible set and explored memory current (every frame; every update when headless).
    void update_fov(Area& area, Player& player, AssetManager& assets, const UserPrefs* prefs);
    // The parts of the viewport where the next `render_area` lays no tile (beyond the edge of the world;
    // all of it without an area): only there does whatever lies under the world view show. Neighbours
    // are brought in as drawing would.
    std::vector<SDL_Rect> ground_gaps(Area* area, const Player& player, const UserPrefs& prefs);
    // A colour laid under each tile whose picture lets what is under it show through, so the world
    // view's own ground need not be painted under every tile first (none: nothing is laid).
    void set_ground(std::optional<SDL_Color> ground) { ground_ = ground; }
    void invalidate_fov() { fov_.invalidate(); }
    // The level-up flourish: a golden ring rising from the player and fading; `progress` runs 0..1.
    void draw_level_flourish(const Player& player, double progress);
    // Whether the last drawn world view showed something that moves with time alone (a portal's
    // spiral, a creature gliding between tiles).
    bool animated() const { return animated_; }
    const FieldOfView& fov() const { return fov_; }

    // The camera for the current frame's viewport and zoom.
    Camera camera(const Player& player, double zoom) const;
    double zoom() const { return zoom_; }
    // The sight budget before blindness (the configuration's base view distance).
    void set_view_distance(int tiles) { view_distance_ = tiles; }

    // The badge of a hazard's damage type for a tile of edge `tile`, its top-right corner at (right, top):
    // a light disc with a dark glyph whose shape, not its colour, tells the danger apart.
    static void draw_hazard_badge(SDL_Renderer* sdl, const std::string& type, int right, int top, int tile);

private:
    void draw_area(Area& area, int dx, int dy, const Camera& cam, Player& player, AssetManager& assets,
                   TextCache* text, const std::string& health_bars, const RecordPtr& combat_target);
    void draw_player(const Camera& cam, Player& player, AssetManager& assets, const std::string& health_bars);
    void draw_door(const Json& door, int x, int y, int size);
    void draw_fog(int x, int y, int size);
    void draw_portal(int cx, int cy, int size);
    void draw_grave(int cx, int cy, int size);
    // The marker on a creature under control ("control") or damage over time ("dot").
    void draw_effect_marker(const std::string& marker, int x, int y, int size);
    void draw_health_bar(int x, int y, int size, double frac, const std::string& mode);
    SDL_Texture* player_texture(AssetManager& assets, int size);
    // How far (in pixels) a creature is still drawn behind the tile it just stepped onto: a one-tile step
    // glides over CREATURE_STEP_MS instead of jumping; longer moves (a crossing, a placement) jump.
    SDL_Point creature_slide(const Json* mob, int x, int y, int tile_px);

    SDL_Renderer* sdl_;
    int screen_width_;
    int screen_height_;
    World& world_;
    std::optional<std::string> sight_override_;
    SDL_Rect viewport_;
    double zoom_ = 0.7;
    int view_distance_ = 12;
    bool gridlines_ = false;
    FieldOfView fov_;
    std::map<int, SDL_Texture*> fog_cache_;
    SDL_Surface* player_image_ = nullptr;
    bool player_image_failed_ = false;
    std::map<int, SDL_Texture*> player_textures_;
    // Creatures' last drawn steps, keyed by record identity (cosmetic only; dropped when it grows large).
    struct Slide {
        int from_x = 0, from_y = 0, to_x = 0, to_y = 0;
        uint64_t start_ms = 0;
    };
    std::unordered_map<const Json*, Slide> slides_;
    uint64_t frame_ms_ = 0;
    bool animated_ = false;
    std::optional<SDL_Color> ground_;
};

}  // namespace tw
