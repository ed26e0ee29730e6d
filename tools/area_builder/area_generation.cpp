/*
 * Builds a square tile area from a JSON recipe and returns the area record together with its
 * errors and warnings. One Builder runs its steps in a fixed order over a shared grid and two
 * masks: protected tiles keep their terrain, blocked tiles stop routes. Along the way the steps
 * gather entrances, required tiles and links, which lay_roads joins by cheapest paths before
 * mend_pockets joins or fills ground still cut off. Creatures and items come after that, because
 * their tiles must be reachable, and validate checks the finished grid. The free functions at the
 * end measure reachability, draw previews and write the area as text.
 */
#include "area_generation.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <numbers>
#include <optional>
#include <queue>
#include <sstream>

#include "data/random_source.hpp"
#include "data/utilities.hpp"

namespace tw::areagen {

namespace {

// Marks a tile that routes may not enter. At 268435456 it is large enough to lose against real
// paths, yet a distance below it plus a step cost below it still fits in an int.
constexpr int INF_COST = 1 << 28;
// Four-way steps: roads and reachability both use them, so a diagonal squeeze never counts as a way through.
constexpr std::array<std::array<int, 2>, 4> STEPS = {{{1, 0}, {0, 1}, {-1, 0}, {0, -1}}};
constexpr int DEFAULT_SIZE = 40;
constexpr int DEFAULT_EXIT_WIDTH = 3;
constexpr int DEFAULT_TURN_COST = 2;
constexpr int DEFAULT_PLACE_RADIUS = 3;
// How far choose_tile may grow its search beyond the asked radius. With the default radius 3 it
// tries squares reaching 3, 5, 7 and so on up to 15 tiles out.
constexpr int PLACE_WIDEN_LIMIT = 12;
// Pockets of at least this many tiles are joined to the main ground; smaller ones are filled. By
// default a pocket of 7 tiles is filled and one of 8 is joined.
constexpr int DEFAULT_CARVE_MIN = 8;
// Upper bound on the rounds of mend_pockets. A round ends at the first pocket it joins or fills
// completely, so this also limits how many pockets can be dealt with that way.
constexpr int POCKET_PASSES = 24;

const char* const AQUATIC_TERRAINS[] = {"006", "017"};
const char* const SHRINE_TERRAIN = "001";

std::string tile_text(Tile t) { return "(" + std::to_string(t.x) + ", " + std::to_string(t.y) + ")"; }

// Splits a comma-separated list into a set of lower-case entries with outer spaces trimmed. "
// Swimming, Boat" gives {"boat", "swimming"}; blank entries and duplicates vanish.
std::set<std::string> split_traits(const std::string& text) {
    std::set<std::string> out;
    std::string cur;
    // The added comma flushes the last entry, which would otherwise stay in `cur` and be lost.
    for (char c : text + ",") {
        if (c == ',') {
            size_t a = cur.find_first_not_of(' '), b = cur.find_last_not_of(' ');
            if (a != std::string::npos) out.insert(cur.substr(a, b - a + 1));
            cur.clear();
        } else {
            // The cast to unsigned char comes first because std::tolower is undefined for negative
            // values, which a plain char may hold.
            cur += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
    }
    return out;
}

// A rectangle [x0, x1] x [y0, y1], both ends included; read from a list of four numbers.
struct Rect {
    // The defaults describe an empty rectangle: with x1 and y1 at -1, contains() is false for
    // every tile and loops from x0 to x1 do not run.
    int x0 = 0, y0 = 0, x1 = -1, y1 = -1;
    bool contains(int x, int y) const { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }
};

// Gives nothing when the key is missing or is not a list of exactly four entries, so callers can
// tell "no rectangle" from one at the origin. Corners are taken as written and not sorted: a
// rectangle with x1 below x0 contains no tile.
std::optional<Rect> read_rect(const Json& rec, std::string_view key) {
    const Json* v = find_key(rec, key);
    if (!v || !v->is_array() || v->size() != 4) return std::nullopt;
    return Rect{static_cast<int>(as_int((*v)[0])), static_cast<int>(as_int((*v)[1])), static_cast<int>(as_int((*v)[2])),
                static_cast<int>(as_int((*v)[3]))};
}

std::optional<Tile> read_tile(const Json& rec, std::string_view key) {
    const Json* v = find_key(rec, key);
    if (!v || !v->is_array() || v->size() != 2) return std::nullopt;
    return Tile{static_cast<int>(as_int((*v)[0])), static_cast<int>(as_int((*v)[1]))};
}

// Entries that are not strings are skipped. A missing key and an empty list both give an empty
// result, which the `only_on` filters take as "no restriction".
std::vector<std::string> read_ids(const Json& rec, std::string_view key) {
    std::vector<std::string> out;
    const Json* v = find_key(rec, key);
    if (v && v->is_array())
        for (const Json& e : *v)
            if (e.is_string()) out.push_back(e.get<std::string>());
    return out;
}

// Record `over` laid on a copy of `base`: objects merge key by key, anything else is replaced.
Json merged(const Json& base, const Json& over) {
    // The recursion ends here: unless both sides are objects, `over` wins whole. Lists are
    // therefore replaced and not joined, so a creature that gives its own inventory loses the
    // template's.
    if (!base.is_object() || !over.is_object()) return over;
    Json out = base;
    for (auto it = over.begin(); it != over.end(); ++it) {
        if (out.contains(it.key()) && out[it.key()].is_object() && it.value().is_object())
            out[it.key()] = merged(out[it.key()], it.value());
        else
            out[it.key()] = it.value();
    }
    return out;
}

// Every "{n}" inside the record's texts becomes the copy's number, so numbered creatures can
// name their own numbered gear.
void number_texts(Json& rec, const std::string& n) {
    if (rec.is_string()) {
        std::string t = rec.get<std::string>();
        // The search resumes behind the inserted number, so inserted text is not scanned again.
        // With n = "3", "sword-{n}" becomes "sword-3".
        for (size_t at = t.find("{n}"); at != std::string::npos; at = t.find("{n}", at + n.size())) t.replace(at, 3, n);
        rec = t;
    } else if (rec.is_structured()) {
        // Descends into the values of lists and objects; the keys of an object stay as they are.
        for (auto& v : rec) number_texts(v, n);
    }
}

class Builder {
public:
    // Only references are kept, so recipe, rules and templates must outlive the Builder.
    // build_area meets this by building and running it within one expression.
    Builder(const Json& recipe, const TerrainRules& rules, const Json& templates)
        : recipe_(recipe), rules_(rules), templates_(templates) {}

    AreaBuild run();

private:
    // Steps of the build, in the order they run.
    void shape_blobs();
    void shape_patches();
    void shape_lakes();
    void shape_rivers();
    void shape_cave();
    void shape_maze();
    void shape_rooms();
    void shape_clearings();
    void shape_scatter();
    void shape_veins();
    void build_town_walls();
    void build_buildings();
    void build_shrine();
    void paint_tiles();
    void open_exits();
    void open_portals();
    void lay_roads();
    void mend_pockets();
    void place_records();
    void validate();

    // Gives each caller its own random stream, made from the recipe's seed and a running step
    // number, so extra draws inside one feature do not disturb the next. An added feature or a
    // changed call order does shift the later streams. The unsigned arithmetic wraps by
    // definition; seed 1 at step 1 gives 2654435761 + 40503 + 17 = 2654476281.
    RandomSource next_rng() {
        uint32_t s = seed_ * 2654435761u + static_cast<uint32_t>(++step_) * 40503u + 17u;
        return RandomSource(s);
    }
    // Row-major position, shared by the masks and by route(). It checks no bounds, so callers test
    // grid().inside() first: on a 40-wide grid (43, 1) would give the index of (3, 2).
    size_t idx(Tile t) const { return static_cast<size_t>(t.y) * static_cast<size_t>(size_) + static_cast<size_t>(t.x); }
    bool is_protected(Tile t) const { return protected_[idx(t)] != 0; }
    // Repaints a tile unless a wall, building, shrine, gate or portal holds it.
    void paint(int x, int y, const std::string& id) {
        if (grid().inside(x, y) && !is_protected({x, y})) grid().set(x, y, id);
    }
    // Only ever adds marks. With block_routes false a block set earlier stays, so code that opens
    // a tile must clear blocked_ itself.
    void hold(Tile t, bool block_routes) {
        protected_[idx(t)] = 1;
        if (block_routes) blocked_[idx(t)] = 1;
    }
    TileGrid& grid() { return out_.grid; }
    const TileGrid& grid() const { return out_.grid; }
    std::vector<char> blob_mask(const Json& spec, RandomSource& rng) const;
    int step_cost(Tile t, const std::map<std::string, int>& costs, bool carving) const;
    std::vector<Tile> route(Tile from, const std::vector<char>& goal, const std::map<std::string, int>& costs,
                            int turn_cost, bool carving) const;
    void paint_route(const std::vector<Tile>& path, const std::string& road, const std::string& bridge, int width);
    void add_door_item(const Json& spec, Tile at);
    bool mob_tile_ok(const Json& mob, Tile t, const std::vector<std::string>& terrains) const;
    bool item_tile_ok(Tile t) const;
    std::optional<Tile> choose_tile(const Json& place, const std::function<bool(Tile)>& ok, RandomSource& rng,
                                    std::optional<Tile> fallback_near) const;
    std::vector<Json> expand(const Json& entries, const char* kind, RandomSource& rng);

    const Json& recipe_;
    const TerrainRules& rules_;
    const Json& templates_;
    // The result under construction. Later steps read its entrances, required tiles and shrine
    // tiles back, so it is working state as much as output.
    AreaBuild out_;
    uint32_t seed_ = 0;
    size_t step_ = 0;
    int size_ = DEFAULT_SIZE;
    std::string road_ = "002";
    // One flag per tile: when set, paint(), the road brush and pocket filling leave its terrain
    // alone. Gates, exits, partitions, the shrine and single painted tiles write to the grid
    // directly and so bypass it.
    std::vector<char> protected_;
    // One flag per tile: when set, routes cannot step on it. Town and building walls carry both
    // flags; building floors, the shrine and portals are protected only; gates and doors are set
    // as walls first and then unblocked.
    std::vector<char> blocked_;
    // Terrains that count as existing road in step_cost. lay_roads fills this before its first
    // route, and mend_pockets relies on it later.
    std::set<std::string> road_ids_;
    // Points joined to the road network after the entrances, each with its own path terrain.
    std::vector<std::pair<Tile, std::string>> links_;
    // Portal and door tiles are kept apart so that creatures and items are not placed where they
    // would stand in the way.
    std::set<Tile> transition_tiles_;
    std::set<Tile> door_tiles_;
    // Ground that can be walked to from the first entrance, worked out once the terrain is final.
    // While it is empty, the placement checks skip the reachability test.
    std::set<Tile> main_region_;
    Json transitions_ = Json::array();
    // Door records collect here while buildings go up, because the item list is only assembled in
    // place_records.
    Json door_items_ = Json::array();
    Json pending_mobs_ = Json::array();
    Json pending_items_ = Json::array();
};

// Runs the whole build once. The result is moved out at the end, so a second run on the same
// Builder would start from leftover state.
AreaBuild Builder::run() {
    out_.id = get_str(recipe_, "id");
    seed_ = static_cast<uint32_t>(get_int(recipe_, "seed", 1));
    // The bounds keep the per-tile arrays modest: at 200, route() works on 200 * 200 * 5 = 200000
    // states. The masks and idx() depend on this value, so it must be settled before they are
    // sized.
    size_ = static_cast<int>(std::clamp<int64_t>(get_int(recipe_, "size", DEFAULT_SIZE), 8, 200));
    const Json* roads = find_key(recipe_, "roads");
    if (roads) road_ = get_str(*roads, "terrain", road_);
    out_.grid = TileGrid(size_, get_str(recipe_, "base", "000"));
    protected_.assign(static_cast<size_t>(size_ * size_), 0);
    blocked_.assign(static_cast<size_t>(size_ * size_), 0);

    // A store-only recipe lists records without a map: no terrain is shaped, given coordinates are
    // accepted as written, and the map checks are skipped.
    bool store_only = get_bool(recipe_, "store_only");
    if (!store_only) {
        shape_blobs();
        // Town walls come before patches, lakes and rivers because holding their tiles is what
        // makes those later steps flow around them. Buildings and the shrine come after the
        // natural terrain, so their floors end up on top of it.
        build_town_walls();
        shape_patches();
        shape_lakes();
        shape_rivers();
        shape_cave();
        shape_maze();
        shape_rooms();
        shape_clearings();
        shape_scatter();
        shape_veins();
        build_buildings();
        build_shrine();
        // Single tiles are painted ahead of exits and roads, so an opening at the edge or a road
        // crossing an unheld tile has the last word.
        paint_tiles();
        open_exits();
        open_portals();
        lay_roads();
        // Pockets can only be judged once the roads are down, since a road may already have cut
        // through to them.
        mend_pockets();
    }
    place_records();
    if (!store_only) validate();

    Json& a = out_.area;
    a = Json::object();
    a["area_name"] = get_str(recipe_, "area_name", "Unknown Area");
    a["version"] = get_str(recipe_, "version", "1");
    a["grid_size"] = size_;
    if (const Json* lr = find_key(recipe_, "level_range")) a["level_range"] = *lr;
    a["terrain_data"] = store_only ? Json::array() : Json(out_.grid.rows());
    a["transitions"] = transitions_;
    a["mobs"] = std::move(pending_mobs_);
    a["items"] = std::move(pending_items_);
    return std::move(out_);
}

// Makes a mask of natural-looking patches: random cells at the given density, then rounds of
// majority vote. A scale above 1 does this on a coarser grid, which gives larger shapes from the
// same noise.
std::vector<char> Builder::blob_mask(const Json& spec, RandomSource& rng) const {
    double density = get_double(spec, "density", 0.45);
    int smooth = static_cast<int>(get_int(spec, "smooth", 4));
    int scale = std::max<int>(1, static_cast<int>(get_int(spec, "scale", 1)));
    // Rounds up so that the last tiles still have a coarse cell. Size 40 at scale 3 needs 14
    // cells, as tile 39 falls in cell 13.
    int cs = (size_ + scale - 1) / scale;
    std::vector<char> coarse(static_cast<size_t>(cs * cs));
    for (auto& c : coarse) c = rng.uniform01() < density ? 1 : 0;
    auto smooth_pass = [](std::vector<char>& m, int n) {
        // Votes go into a second buffer, because writing in place would let tiles already decided
        // sway their neighbours in the same round.
        std::vector<char> next(m.size());
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                int count = 0;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        // Beyond the border the nearest edge cell is counted again, so a blob may
                        // run off the map instead of shrinking from its rim.
                        int nx = std::clamp(x + dx, 0, n - 1), ny = std::clamp(y + dy, 0, n - 1);
                        count += m[static_cast<size_t>(ny * n + nx)];
                    }
                char cur = m[static_cast<size_t>(y * n + x)];
                // The vote covers nine cells, the cell itself included. Five or more set it, three
                // or fewer clear it, and exactly four leave it unchanged, which keeps outlines
                // from flickering between rounds.
                next[static_cast<size_t>(y * n + x)] = count >= 5 ? 1 : (count <= 3 ? 0 : cur);
            }
        m.swap(next);
    };
    for (int i = 0; i < smooth; ++i) smooth_pass(coarse, cs);
    std::vector<char> mask(static_cast<size_t>(size_ * size_));
    for (int y = 0; y < size_; ++y)
        for (int x = 0; x < size_; ++x) mask[static_cast<size_t>(y * size_ + x)] = coarse[static_cast<size_t>((y / scale) * cs + x / scale)];
    // Enlarging leaves square steps of `scale` tiles, and two rounds at full size round them off.
    if (scale > 1)
        for (int i = 0; i < 2; ++i) smooth_pass(mask, size_);
    return mask;
}

void Builder::shape_blobs() {
    const Json* list = find_key(recipe_, "blobs");
    if (!list || !list->is_array()) return;
    for (const Json& spec : *list) {
        RandomSource rng = next_rng();
        std::vector<char> mask = blob_mask(spec, rng);
        std::string terrain = get_str(spec, "terrain", "003");
        std::vector<std::string> only_on = read_ids(spec, "only_on");
        std::optional<Rect> rect = read_rect(spec, "rect");
        int margin = static_cast<int>(get_int(spec, "edge_margin", 0));
        for (int y = 0; y < size_; ++y)
            for (int x = 0; x < size_; ++x) {
                if (!mask[static_cast<size_t>(y * size_ + x)]) continue;
                if (rect && !rect->contains(x, y)) continue;
                if (x < margin || y < margin || x >= size_ - margin || y >= size_ - margin) continue;
                // The filter looks at the grid as it is now, so a blob can be confined to terrain
                // that an earlier blob in the list has just laid.
                if (!only_on.empty() && std::find(only_on.begin(), only_on.end(), grid().at(x, y)) == only_on.end()) continue;
                paint(x, y, terrain);
            }
    }
}

void Builder::shape_patches() {
    const Json* list = find_key(recipe_, "patches");
    if (!list || !list->is_array()) return;
    for (const Json& spec : *list) {
        RandomSource rng = next_rng();
        std::optional<Rect> r = read_rect(spec, "rect");
        if (!r) continue;
        std::string terrain = get_str(spec, "terrain", "024");
        // Ragged edges: each border tile survives with this chance, so fields do not look ruled.
        double ragged = get_double(spec, "ragged", 0.0);
        for (int y = r->y0; y <= r->y1; ++y)
            for (int x = r->x0; x <= r->x1; ++x) {
                bool border = x == r->x0 || x == r->x1 || y == r->y0 || y == r->y1;
                // A border tile is left out when the draw falls below `ragged`, so 0.3 keeps about
                // seven in ten of them. Inner tiles are always attempted and use no draw.
                if (border && ragged > 0 && rng.uniform01() < ragged) continue;
                paint(x, y, terrain);
            }
    }
}

void Builder::shape_lakes() {
    const Json* list = find_key(recipe_, "lakes");
    if (!list || !list->is_array()) return;
    for (const Json& spec : *list) {
        RandomSource rng = next_rng();
        Tile c = read_tile(spec, "center").value_or(Tile{size_ / 2, size_ / 2});
        double rx = 6, ry = 6;
        if (const Json* r = find_key(spec, "radius"); r && r->is_array() && r->size() == 2) {
            // A radius below 1 is raised to 1, which keeps the divisions by rx, ry and rmin
            // defined.
            rx = std::max(1.0, as_double((*r)[0]));
            ry = std::max(1.0, as_double((*r)[1]));
        }
        double jitter = get_double(spec, "jitter", 0.2);
        double shallow_w = get_double(spec, "shallow_width", 1.5);
        double beach_w = get_double(spec, "beach_width", 1.5);
        std::string deep = get_str(spec, "deep", "017"), shallow = get_str(spec, "shallow", "006"),
                    beach = get_str(spec, "beach", "005");
        // The shore's wobble: sixteen radial factors around the rim, smoothed, read by angle.
        constexpr int K = 16;
        std::array<double, K> f{};
        for (double& v : f) v = 1.0 + (rng.uniform01() * 2.0 - 1.0) * jitter;
        std::array<double, K> g{};
        // Each factor is averaged with its two neighbours at weights 1, 2, 1. Adding K - 1 instead
        // of subtracting 1 keeps the index from going negative at i = 0.
        for (int i = 0; i < K; ++i) g[i] = (f[(i + K - 1) % K] + 2 * f[i] + f[(i + 1) % K]) / 4.0;
        double rmin = std::min(rx, ry);
        for (int y = 0; y < size_; ++y)
            for (int x = 0; x < size_; ++x) {
                double nx = (x - c.x) / rx, ny = (y - c.y) / ry;
                double ang = std::atan2(ny, nx) / (2 * std::numbers::pi) * K;
                // atan2 gives -pi to pi, here -8 to 8, so negative angles move up by one full turn
                // of 16.
                if (ang < 0) ang += K;
                // The remainder matters when a tiny negative angle rounds to exactly 16 after the
                // shift; it then reads factor 0 instead of running past the array.
                int i0 = static_cast<int>(ang) % K;
                double t = ang - std::floor(ang);
                double factor = g[i0] * (1 - t) + g[(i0 + 1) % K] * t;
                // Distance from the centre as a share of the shore's distance in that direction,
                // so 1.0 is the waterline.
                double e = std::sqrt(nx * nx + ny * ny) / factor;
                // Band widths are given in tiles and become shares of the smaller radius. With
                // radius 6 and width 1.5 the share is 0.25: without wobble, a tile 4 away has e =
                // 0.67 and is deep, 5 away has 0.83 and is shallow, 7 away has 1.17 and is beach.
                if (e < 1.0 - shallow_w / rmin)
                    paint(x, y, deep);
                else if (e < 1.0)
                    paint(x, y, shallow);
                else if (e < 1.0 + beach_w / rmin && !rules_.water(grid().at(x, y)) && !beach.empty())
                    paint(x, y, beach);
            }
    }
}

void Builder::shape_rivers() {
    const Json* list = find_key(recipe_, "rivers");
    if (!list || !list->is_array()) return;
    for (const Json& spec : *list) {
        RandomSource rng = next_rng();
        std::optional<Tile> from = read_tile(spec, "from"), to = read_tile(spec, "to");
        if (!from || !to) {
            out_.warnings.push_back("river without `from` and `to` skipped");
            continue;
        }
        int width = static_cast<int>(std::max<int64_t>(1, get_int(spec, "width", 2)));
        int bank = static_cast<int>(std::max<int64_t>(0, get_int(spec, "bank", 1)));
        double meander = get_double(spec, "meander", 3.0);
        std::string deep = get_str(spec, "deep", "017"), shallow = get_str(spec, "shallow", "006");
        // The river advances one tile at a time along its longer axis, `a`, and is drawn as a
        // cross-cut along the other, `m`. Stepping along the shorter axis would leave gaps.
        bool vertical = std::abs(to->y - from->y) >= std::abs(to->x - from->x);
        int a0 = vertical ? from->y : from->x, a1 = vertical ? to->y : to->x;
        int m0 = vertical ? from->x : from->y, m1 = vertical ? to->x : to->y;
        // Two random phases for two sine waves of different length, so rivers with the same ends
        // still bend differently.
        double p1 = rng.uniform01() * 2 * std::numbers::pi, p2 = rng.uniform01() * 2 * std::numbers::pi;
        int dir = a1 >= a0 ? 1 : -1;
        for (int a = a0;; a += dir) {
            // Progress along the river from 0 to 1. A river of a single tile would divide by zero,
            // so it stays at 0.
            double t = a1 == a0 ? 0.0 : static_cast<double>(a - a0) / (a1 - a0);
            // The window sin(pi t) pins both ends, so a river meets its neighbour's at the same tile.
            double wobble = meander * (0.6 * std::sin(2 * std::numbers::pi * 1.3 * t + p1) + 0.4 * std::sin(2 * std::numbers::pi * 2.7 * t + p2)) *
                            std::sin(std::numbers::pi * t);
            double centre = m0 + (m1 - m0) * t + wobble;
            // First deep tile of the cross-cut. With centre 10, width 2 and bank 1 the value 9.5
            // rounds to the even 10 in the default rounding mode, so tiles 10 and 11 are deep
            // while 9 and 12 are shallow banks.
            int lo = static_cast<int>(std::nearbyint(centre - (width - 1) / 2.0));
            for (int m = lo - bank; m < lo + width + bank; ++m) {
                bool is_deep = m >= lo && m < lo + width;
                int x = vertical ? m : a, y = vertical ? a : m;
                if (!grid().inside(x, y)) continue;
                if (is_deep)
                    paint(x, y, deep);
                else if (grid().at(x, y) != deep)
                    paint(x, y, shallow);
            }
            // Tested after painting, so the end tile is included and the loop works in both
            // directions.
            if (a == a1) break;
        }
    }
}

void Builder::shape_cave() {
    const Json* spec = find_key(recipe_, "cave");
    if (!spec || !spec->is_object()) return;
    RandomSource rng = next_rng();
    Rect r = read_rect(*spec, "rect").value_or(Rect{1, 1, size_ - 2, size_ - 2});
    std::string wall = get_str(*spec, "wall", "015"), floor = get_str(*spec, "floor", "014");
    double density = get_double(*spec, "density", 0.45);
    // Smoothing removes specks but does not promise one connected cave. Chambers left apart are
    // handled by mend_pockets.
    int passes = static_cast<int>(get_int(*spec, "smooth", 5));
    int w = r.x1 - r.x0 + 1, h = r.y1 - r.y0 + 1;
    if (w <= 0 || h <= 0) return;
    std::vector<char> rock(static_cast<size_t>(w * h));
    for (auto& c : rock) c = rng.uniform01() < density ? 1 : 0;
    for (int p = 0; p < passes; ++p) {
        std::vector<char> next(rock.size());
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                int count = 0;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        int nx = x + dx, ny = y + dy;
                        // Outside the cave counts as rock, so the cave closes at its rim.
                        count += (nx < 0 || ny < 0 || nx >= w || ny >= h) ? 1 : rock[static_cast<size_t>(ny * w + nx)];
                    }
                // Five or more rock cells out of nine make rock. A corner cell has five neighbours
                // outside the rectangle, so a single pass is enough to close it.
                next[static_cast<size_t>(y * w + x)] = count >= 5 ? 1 : 0;
            }
        rock.swap(next);
    }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) paint(r.x0 + x, r.y0 + y, rock[static_cast<size_t>(y * w + x)] ? wall : floor);
}

void Builder::shape_maze() {
    const Json* spec = find_key(recipe_, "maze");
    if (!spec || !spec->is_object()) return;
    RandomSource rng = next_rng();
    Rect r = read_rect(*spec, "rect").value_or(Rect{1, 1, size_ - 2, size_ - 2});
    std::string wall = get_str(*spec, "wall", "018"), floor = get_str(*spec, "floor", "016");
    // Corridors `corridor` tiles wide between walls one tile thick; cells sit on that pitch.
    int corridor = static_cast<int>(std::clamp<int64_t>(get_int(*spec, "corridor", 1), 1, 4));
    double loops = std::clamp(get_double(*spec, "loops", 0.1), 0.0, 1.0);
    int pitch = corridor + 1;
    // Counts whole cells that fit with a wall after the last one. A rectangle from 1 to 38 with
    // corridor 1 has pitch 2 and 37 / 2 = 18 cells, at 2, 4 and so on to 36; the leftover column
    // 38 simply stays wall.
    int cw = (r.x1 - r.x0) / pitch, ch = (r.y1 - r.y0) / pitch;
    if (cw <= 0 || ch <= 0) {
        out_.warnings.push_back("maze rectangle too small for its corridors; skipped");
        return;
    }
    for (int y = r.y0; y <= r.y1; ++y)
        for (int x = r.x0; x <= r.x1; ++x) paint(x, y, wall);
    auto cell_origin = [&](int cx, int cy) { return Tile{r.x0 + 1 + cx * pitch, r.y0 + 1 + cy * pitch}; };
    auto carve_block = [&](Tile at, int w, int h) {
        for (int y = at.y; y < at.y + h; ++y)
            for (int x = at.x; x < at.x + w; ++x) paint(x, y, floor);
    };
    // The gap between a cell and its neighbour in direction k (an index into STEPS).
    auto carve_gap = [&](int cx, int cy, int k) {
        Tile o = cell_origin(cx, cy);
        // The gap is one tile thick and as wide as the corridor. For corridor 2 and a cell at (2,
        // 2), the eastern gap is x = 4 with y from 2 to 3, and the next cell starts at x = 5.
        if (STEPS[k][0] != 0)
            carve_block({STEPS[k][0] > 0 ? o.x + corridor : o.x - 1, o.y}, 1, corridor);
        else
            carve_block({o.x, STEPS[k][1] > 0 ? o.y + corridor : o.y - 1}, corridor, 1);
    };
    for (int cy = 0; cy < ch; ++cy)
        for (int cx = 0; cx < cw; ++cx) carve_block(cell_origin(cx, cy), corridor, corridor);
    // A depth-first walk from a random cell joins every cell by exactly one way (a spanning tree),
    // then a share of the remaining walls is knocked through so the maze has loops to circle.
    std::vector<char> seen(static_cast<size_t>(cw * ch), 0);
    // Each wall between two cells is recorded once, by the cell on its west or north side. This
    // lets the loop pass below meet every wall exactly once.
    std::vector<char> open_east(static_cast<size_t>(cw * ch), 0), open_south(static_cast<size_t>(cw * ch), 0);
    auto cell = [&](int cx, int cy) { return static_cast<size_t>(cy * cw + cx); };
    std::vector<std::pair<int, int>> stack;
    int sx = static_cast<int>(rng.below(static_cast<uint64_t>(cw))), sy = static_cast<int>(rng.below(static_cast<uint64_t>(ch)));
    stack.push_back({sx, sy});
    seen[cell(sx, sy)] = 1;
    // The walk keeps its own stack, so a large maze cannot exhaust the call stack. The current
    // cell stays on top until it has no unseen neighbour, which is what makes the walk back out of
    // dead ends.
    while (!stack.empty()) {
        auto [cx, cy] = stack.back();
        std::vector<int> ways;
        for (int k = 0; k < 4; ++k) {
            int nx = cx + STEPS[k][0], ny = cy + STEPS[k][1];
            if (nx >= 0 && ny >= 0 && nx < cw && ny < ch && !seen[cell(nx, ny)]) ways.push_back(k);
        }
        if (ways.empty()) {
            stack.pop_back();
            continue;
        }
        int k = ways[static_cast<size_t>(rng.below(ways.size()))];
        int nx = cx + STEPS[k][0], ny = cy + STEPS[k][1];
        carve_gap(cx, cy, k);
        // These tests depend on the order of STEPS: 0 east, 1 south, 2 west, 3 north. A step west
        // or north opens the new cell's east or south wall, so it is marked on that cell.
        if (k == 0) open_east[cell(cx, cy)] = 1;
        if (k == 1) open_south[cell(cx, cy)] = 1;
        if (k == 2) open_east[cell(nx, ny)] = 1;
        if (k == 3) open_south[cell(nx, ny)] = 1;
        seen[cell(nx, ny)] = 1;
        stack.push_back({nx, ny});
    }
    if (loops > 0)
        for (int cy = 0; cy < ch; ++cy)
            for (int cx = 0; cx < cw; ++cx) {
                // Only walls still standing get a draw. A share of 0.1 opens about one in ten of
                // them, and 1.0 opens them all.
                if (cx + 1 < cw && !open_east[cell(cx, cy)] && rng.uniform01() < loops) carve_gap(cx, cy, 0);
                if (cy + 1 < ch && !open_south[cell(cx, cy)] && rng.uniform01() < loops) carve_gap(cx, cy, 1);
            }
}

void Builder::shape_rooms() {
    const Json* list = find_key(recipe_, "rooms");
    if (!list || !list->is_array()) return;
    for (const Json& spec : *list) {
        std::optional<Rect> r = read_rect(spec, "rect");
        if (!r) continue;
        std::string floor = get_str(spec, "floor", "016");
        for (int y = r->y0; y <= r->y1; ++y)
            for (int x = r->x0; x <= r->x1; ++x) paint(x, y, floor);
        // Only the wish for a path is noted here. lay_roads draws it from the room's centre once
        // all terrain and entrances are known.
        if (get_bool(spec, "connect", true)) links_.push_back({Tile{(r->x0 + r->x1) / 2, (r->y0 + r->y1) / 2}, get_str(spec, "path", road_)});
    }
}

void Builder::shape_clearings() {
    const Json* list = find_key(recipe_, "clearings");
    if (!list || !list->is_array()) return;
    for (const Json& spec : *list) {
        RandomSource rng = next_rng();
        Tile c = read_tile(spec, "center").value_or(Tile{size_ / 2, size_ / 2});
        double r = get_double(spec, "radius", 4);
        double jitter = get_double(spec, "jitter", 0.6);
        std::string terrain = get_str(spec, "terrain", "022");
        // The scan reaches two tiles past the whole part of the radius, leaving room for the
        // jitter to push the edge outwards.
        for (int y = c.y - static_cast<int>(r) - 2; y <= c.y + static_cast<int>(r) + 2; ++y)
            for (int x = c.x - static_cast<int>(r) - 2; x <= c.x + static_cast<int>(r) + 2; ++x) {
                double d = std::hypot(x - c.x, y - c.y);
                // Each tile draws its own edge, which frays the outline. With radius 4 and jitter
                // 0.6, tiles up to 3.4 away are painted for certain and those beyond 4.6 are not.
                if (d <= r + (rng.uniform01() * 2 - 1) * jitter) paint(x, y, terrain);
            }
    }
}

void Builder::shape_scatter() {
    const Json* list = find_key(recipe_, "scatter");
    if (!list || !list->is_array()) return;
    for (const Json& spec : *list) {
        RandomSource rng = next_rng();
        std::string terrain = get_str(spec, "terrain", "020");
        std::vector<std::string> only_on = read_ids(spec, "only_on");
        Rect r = read_rect(spec, "rect").value_or(Rect{1, 1, size_ - 2, size_ - 2});
        int count = static_cast<int>(get_int(spec, "count", 10));
        // `count` is a number of attempts. Draws that land on a repeated, held or filtered tile
        // are not made up for, so fewer tiles may change.
        for (int i = 0; i < count; ++i) {
            int x = static_cast<int>(rng.randint(r.x0, r.x1));
            int y = static_cast<int>(rng.randint(r.y0, r.y1));
            if (!grid().inside(x, y)) continue;
            if (!only_on.empty() && std::find(only_on.begin(), only_on.end(), grid().at(x, y)) == only_on.end()) continue;
            paint(x, y, terrain);
        }
    }
}

void Builder::shape_veins() {
    const Json* list = find_key(recipe_, "veins");
    if (!list || !list->is_array()) return;
    // Eight headings, clockwise from east: a vein turns by one step at a time, so it bends, never doubles back.
    constexpr std::array<std::array<int, 2>, 8> HEADINGS = {{{1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}}};
    for (const Json& spec : *list) {
        RandomSource rng = next_rng();
        std::string terrain = get_str(spec, "terrain", "010");
        std::vector<std::string> only_on = read_ids(spec, "only_on");
        Rect r = read_rect(spec, "rect").value_or(Rect{0, 0, size_ - 1, size_ - 1});
        // Count, length and width are all clamped, which bounds the work a single recipe entry can
        // cause.
        int count = static_cast<int>(std::clamp<int64_t>(get_int(spec, "count", 3), 0, 64));
        int length = static_cast<int>(std::clamp<int64_t>(get_int(spec, "length", 20), 1, 400));
        int width = static_cast<int>(std::clamp<int64_t>(get_int(spec, "width", 1), 1, 5));
        double turn = std::clamp(get_double(spec, "turn", 0.3), 0.0, 1.0);
        for (int v = 0; v < count; ++v) {
            int x = static_cast<int>(rng.randint(r.x0, r.x1));
            int y = static_cast<int>(rng.randint(r.y0, r.y1));
            int heading = static_cast<int>(rng.below(HEADINGS.size()));
            for (int step = 0; step < length; ++step) {
                for (int oy = 0; oy < width; ++oy)
                    for (int ox = 0; ox < width; ++ox) {
                        // Centres the brush on the vein: width 3 covers offsets -1 to 1, while
                        // width 2 covers 0 and 1 and so leans right and down.
                        int px = x + ox - (width - 1) / 2, py = y + oy - (width - 1) / 2;
                        if (!r.contains(px, py) || !grid().inside(px, py)) continue;
                        if (!only_on.empty() && std::find(only_on.begin(), only_on.end(), grid().at(px, py)) == only_on.end()) continue;
                        paint(px, py, terrain);
                    }
                if (rng.uniform01() < turn) {
                    bool left = rng.uniform01() < 0.5;
                    // Adding 7 modulo 8 is one step back without a negative number, so heading 0
                    // turns left to 7.
                    heading = (heading + (left ? 7 : 1)) % 8;
                }
                int nx = x + HEADINGS[static_cast<size_t>(heading)][0], ny = y + HEADINGS[static_cast<size_t>(heading)][1];
                // At the rectangle's rim the vein turns back inwards rather than leaving it.
                if (!r.contains(nx, ny)) {
                    heading = (heading + 4) % 8;
                    nx = x + HEADINGS[static_cast<size_t>(heading)][0];
                    ny = y + HEADINGS[static_cast<size_t>(heading)][1];
                    // In a very narrow rectangle the opposite heading can lead outside as well,
                    // and then this vein ends early.
                    if (!r.contains(nx, ny)) break;
                }
                x = nx;
                y = ny;
            }
        }
    }
}

void Builder::build_town_walls() {
    const Json* spec = find_key(recipe_, "town_walls");
    if (!spec || !spec->is_object()) return;
    std::optional<Rect> r = read_rect(*spec, "rect");
    if (!r) return;
    std::string wall = get_str(*spec, "terrain", "004");
    std::string inside = get_str(*spec, "inside", "");
    if (!inside.empty())
        for (int y = r->y0 + 1; y < r->y1; ++y)
            for (int x = r->x0 + 1; x < r->x1; ++x) paint(x, y, inside);
    for (int y = r->y0; y <= r->y1; ++y)
        for (int x = r->x0; x <= r->x1; ++x)
            if (r->contains(x, y) && (x == r->x0 || x == r->x1 || y == r->y0 || y == r->y1) && grid().inside(x, y)) {
                paint(x, y, wall);
                // Holding follows painting because paint() refuses held tiles. The hold also makes
                // roads look for a gate instead of cutting through the wall.
                hold({x, y}, true);
            }
    if (const Json* gates = find_key(*spec, "gates"); gates && gates->is_array())
        for (const Json& g : *gates) {
            std::string side = get_str(g, "side");
            int at = static_cast<int>(get_int(g, "at", size_ / 2));
            int width = static_cast<int>(get_int(g, "width", DEFAULT_EXIT_WIDTH));
            std::string terrain = get_str(g, "terrain", road_);
            for (int k = 0; k < width; ++k) {
                // The gate is centred on `at`: width 3 at 20 opens tiles 19, 20 and 21.
                int o = at - (width - 1) / 2 + k;
                Tile t = side == "north" ? Tile{o, r->y0} : side == "south" ? Tile{o, r->y1} : side == "west" ? Tile{r->x0, o} : Tile{r->x1, o};
                if (!grid().inside(t.x, t.y)) continue;
                // Writes to the grid directly, since the tile is already held as wall. Only the
                // block is lifted afterwards: the gate stays protected, so later terrain and roads
                // leave its look alone while routes may pass.
                grid().set(t.x, t.y, terrain);
                blocked_[idx(t)] = 0;
            }
        }
}

// Queues the record of a door standing at `at`. Fields of the spec win over those of its template,
// and an unknown template is reported while the spec's own fields are still used. An empty spec
// means a doorway without a door.
void Builder::add_door_item(const Json& spec, Tile at) {
    if (!spec.is_object() || spec.empty()) return;
    Json door = spec;
    std::string tname = get_str(spec, "template");
    if (!tname.empty()) {
        const Json* lib = find_key(templates_, "items");
        const Json* base = lib ? find_key(*lib, tname) : nullptr;
        if (base)
            door = merged(*base, spec);
        else
            out_.errors.push_back("items template '" + tname + "' is unknown");
        door.erase("template");
    }
    if (!door.contains("item_type")) door["item_type"] = "DOOR";
    // Set after the merge, so the doorway's position overrides any coordinates in the spec or the
    // template.
    door["grid_x"] = at.x;
    door["grid_y"] = at.y;
    door_items_.push_back(std::move(door));
}

void Builder::build_buildings() {
    const Json* list = find_key(recipe_, "buildings");
    if (!list || !list->is_array()) return;
    for (const Json& b : *list) {
        std::optional<Rect> r = read_rect(b, "rect");
        if (!r) continue;
        std::string wall = get_str(b, "wall", "004"), floor = get_str(b, "floor", "007");
        for (int y = r->y0; y <= r->y1; ++y)
            for (int x = r->x0; x <= r->x1; ++x) {
                if (!grid().inside(x, y)) continue;
                bool edge = x == r->x0 || x == r->x1 || y == r->y0 || y == r->y1;
                paint(x, y, edge ? wall : floor);
                // Walls stop roads; the floor may be crossed (a portal inside reaches the door) but is never paved.
                hold({x, y}, edge);
            }
        // Doors: a gap in the wall on one side; the tile outside it is joined to the streets.
        std::vector<Json> doors;
        if (const Json* d = find_key(b, "doors"); d && d->is_array())
            for (const Json& e : *d) doors.push_back(e);
        if (const Json* d = find_key(b, "door"); d && d->is_object()) doors.push_back(*d);
        for (const Json& d : doors) {
            std::string side = get_str(d, "side", "south");
            // Without `at` the door sits in the middle of its side: a south wall from x 10 to 15
            // gets its door at 12.
            int at = static_cast<int>(get_int(d, "at", side == "north" || side == "south" ? (r->x0 + r->x1) / 2 : (r->y0 + r->y1) / 2));
            Tile door = side == "north" ? Tile{at, r->y0} : side == "south" ? Tile{at, r->y1} : side == "west" ? Tile{r->x0, at} : Tile{r->x1, at};
            Tile front = side == "north" ? Tile{at, r->y0 - 1} : side == "south" ? Tile{at, r->y1 + 1} : side == "west" ? Tile{r->x0 - 1, at} : Tile{r->x1 + 1, at};
            if (!grid().inside(door.x, door.y)) continue;
            // Replaces the held wall with floor and lifts the block. Protection remains, so a road
            // that passes through does not repaint the doorway.
            grid().set(door.x, door.y, floor);
            blocked_[idx(door)] = 0;
            door_tiles_.insert(door);
            if (const Json* item = find_key(d, "item")) add_door_item(*item, door);
            // The link starts on the tile outside, so the paved path ends at the doorstep and not
            // inside the house.
            if (grid().inside(front.x, front.y) && get_bool(d, "connect", true)) links_.push_back({front, get_str(b, "path", road_)});
        }
        // Inner walls split a building into rooms, each with its own doorway.
        if (const Json* parts = find_key(b, "partitions"); parts && parts->is_array())
            for (const Json& p : *parts) {
                std::optional<Tile> from = read_tile(p, "from"), to = read_tile(p, "to"), door = read_tile(p, "door");
                if (!from || !to) continue;
                // Each step is -1, 0 or 1. A partition from (5, 3) to (5, 8) has dx 0 and dy 1 and
                // covers six tiles, both ends included.
                int dx = (to->x > from->x) - (to->x < from->x), dy = (to->y > from->y) - (to->y < from->y);
                for (Tile t = *from;; t = Tile{t.x + dx, t.y + dy}) {
                    // Set directly because the building's floor is already held. These tiles are
                    // not marked blocked, yet step_cost refuses them as long as the wall terrain
                    // is impassable, since it tests protected tiles for that.
                    if (grid().inside(t.x, t.y)) grid().set(t.x, t.y, wall);
                    if (t == *to) break;
                }
                if (door && grid().inside(door->x, door->y)) {
                    // Comes after the wall is drawn, otherwise the wall would close the doorway
                    // again.
                    grid().set(door->x, door->y, floor);
                    door_tiles_.insert(*door);
                    if (const Json* item = find_key(p, "item")) add_door_item(*item, *door);
                }
            }
    }
}

void Builder::build_shrine() {
    const Json* spec = find_key(recipe_, "shrine");
    if (!spec || !spec->is_object()) return;
    std::optional<Rect> r = read_rect(*spec, "rect");
    if (!r) return;
    std::string approach = get_str(*spec, "approach", road_);
    // The loops cover the rectangle plus a ring one tile wide: the rectangle becomes shrine, the
    // ring becomes its approach.
    for (int y = r->y0 - 1; y <= r->y1 + 1; ++y)
        for (int x = r->x0 - 1; x <= r->x1 + 1; ++x) {
            if (!grid().inside(x, y)) continue;
            if (r->contains(x, y)) {
                grid().set(x, y, SHRINE_TERRAIN);
                hold({x, y}, false);
                out_.shrine_tiles.push_back({x, y});
            } else {
                paint(x, y, approach);
                // The ring must be walkable in the finished area, so mend_pockets tries to connect
                // it and validate reports what is left. Ring tiles held by a wall or building are
                // exempt, because their terrain was not changed here.
                if (!is_protected({x, y})) out_.required.push_back({x, y});
            }
        }
    // The path to the shrine arrives at the middle of the ring's south side.
    links_.push_back({Tile{r->x0 + (r->x1 - r->x0) / 2, r->y1 + 1}, approach});
}

void Builder::paint_tiles() {
    const Json* list = find_key(recipe_, "tiles");
    if (!list || !list->is_array()) return;
    for (const Json& t : *list) {
        std::optional<Tile> at = read_tile(t, "at");
        // A direct write that also changes held tiles. The masks are untouched, so a tile inside a
        // wall keeps stopping routes whatever terrain it gets.
        if (at && grid().inside(at->x, at->y)) grid().set(at->x, at->y, get_str(t, "terrain", "000"));
    }
}

void Builder::open_exits() {
    const Json* exits = find_key(recipe_, "exits");
    if (!exits || !exits->is_object()) return;
    int width = static_cast<int>(get_int(recipe_, "exit_width", DEFAULT_EXIT_WIDTH));
    const Json* roads = find_key(recipe_, "roads");
    std::string bridge = roads ? get_str(*roads, "bridge", "013") : "013";
    for (const char* side : {"north", "east", "south", "west"}) {
        const Json* list = find_key(*exits, side);
        if (!list || !list->is_array()) continue;
        for (const Json& v : *list) {
            int at = static_cast<int>(as_int(v));
            std::string s = side;
            // Turns a position along the side and a distance from the edge into a tile, so one
            // loop serves all four sides. On a 40-wide map, south at 20 with depth 1 is (20, 38).
            auto edge_tile = [&](int o, int depth) {
                return s == "north" ? Tile{o, depth} : s == "south" ? Tile{o, size_ - 1 - depth} : s == "west" ? Tile{depth, o} : Tile{size_ - 1 - depth, o};
            };
            // The opening: a short mouth of road, so the seam is walkable across its whole width.
            for (int k = 0; k < width; ++k)
                for (int depth = 0; depth < 2; ++depth) {
                    Tile t = edge_tile(at - (width - 1) / 2 + k, depth);
                    if (!grid().inside(t.x, t.y)) continue;
                    std::string cur = grid().at(t);
                    grid().set(t.x, t.y, rules_.water(cur) ? bridge : road_);
                    // Both marks are cleared so that an exit also opens a town wall running along
                    // the map's edge, and so that roads may paint the mouth.
                    protected_[idx(t)] = 0;
                    blocked_[idx(t)] = 0;
                }
            // The order of this list matters: the first entrance is the reference point for
            // reachability, and the start of the road network when no hub is given.
            out_.entrances.push_back(edge_tile(at, 0));
        }
    }
}

void Builder::open_portals() {
    const Json* list = find_key(recipe_, "portals");
    if (!list || !list->is_array()) return;
    for (const Json& p : *list) {
        std::optional<Tile> at = read_tile(p, "at");
        if (!at || !grid().inside(at->x, at->y)) {
            out_.errors.push_back("portal without a tile inside the area");
            continue;
        }
        if (const Json* t = find_key(p, "terrain"); t && t->is_string())
            grid().set(at->x, at->y, t->get<std::string>());
        else if (!rules_.passable(grid().at(*at)))
            grid().set(at->x, at->y, road_);
        // hold() does not clear a block, so a portal set into a wall needs this line to be
        // reachable.
        blocked_[idx(*at)] = 0;
        hold(*at, false);
        Json tr = Json::object();
        tr["source_x"] = at->x;
        tr["source_y"] = at->y;
        for (const char* k : {"dest_file", "dest_x", "dest_y", "name", "prompt"})
            if (p.contains(k)) tr[k] = p[k];
        transitions_.push_back(std::move(tr));
        transition_tiles_.insert(*at);
        out_.entrances.push_back(*at);
    }
    if (const Json* req = find_key(recipe_, "require_passable"); req && req->is_array())
        for (const Json& r : *req)
            if (r.is_array() && r.size() == 2) {
                Tile t{static_cast<int>(as_int(r[0])), static_cast<int>(as_int(r[1]))};
                // Recorded before the bounds test below, so a tile outside the map is still
                // reported by validate.
                out_.required.push_back(t);
                // A tile that must be walkable is opened and joined to the roads like a doorstep.
                if (!grid().inside(t.x, t.y) || is_protected(t)) continue;
                if (!rules_.passable(grid().at(t))) grid().set(t.x, t.y, road_);
                links_.push_back({t, road_});
            }
}

// Price of entering a tile, where the order of the tests is the priority. Blocks come first, so no
// cost table can open a wall; held tiles follow, then the recipe's own costs, and the built-in
// scale last.
int Builder::step_cost(Tile t, const std::map<std::string, int>& costs, bool carving) const {
    if (blocked_[idx(t)]) return INF_COST;
    const std::string& id = grid().at(t);
    if (is_protected(t)) return rules_.passable(id) ? 2 : INF_COST;
    if (auto it = costs.find(id); it != costs.end()) return it->second;
    // Existing road is the cheapest built-in ground, so later paths fall in with earlier ones
    // instead of running beside them.
    if (road_ids_.count(id)) return 1;
    // Water is dear but possible for roads, which bridge it: four tiles at 12 cost 48, as much as
    // 16 tiles of open ground, so shorter detours win. Carving has no bridges and must go around.
    if (rules_.water(id)) return carving ? INF_COST : (id == "017" ? 16 : 12);
    if (rules_.hazard(id)) return 30;
    // A carved passage breaks through rock readily, at 6, because opening rock is its purpose. A
    // road pays 20 and prefers a way around.
    if (!rules_.passable(id)) return carving ? 6 : 20;
    return 3;
}

// Finds the cheapest path from `from` to the nearest goal tile in cost. The result runs from start
// to goal with both included, is one tile long when the start is itself a goal, and is empty when
// nothing can be reached.
std::vector<Tile> Builder::route(Tile from, const std::vector<char>& goal, const std::map<std::string, int>& costs,
                                 int turn_cost, bool carving) const {
    // Dijkstra over (tile, heading) so that turns cost extra: roads run straight and bend with purpose.
    const int dirs = 5;  // four headings and "not moved yet"
    size_t n = static_cast<size_t>(size_ * size_ * dirs);
    std::vector<int> dist(n, INF_COST);
    std::vector<int> prev(n, -1);
    using Entry = std::pair<int, int>;
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> open;
    // A state packs tile and heading into one number. On a 40-wide grid, tile (3, 2) has index 83,
    // so its start state is 83 * 5 + 4 = 419.
    int start = static_cast<int>(idx(from)) * dirs + 4;
    dist[static_cast<size_t>(start)] = 0;
    open.push({0, start});
    int found = -1;
    while (!open.empty()) {
        auto [d, s] = open.top();
        open.pop();
        // The queue cannot lower an entry's cost, so a better one is pushed beside it and the
        // outdated one is dropped here.
        if (d != dist[static_cast<size_t>(s)]) continue;
        int cell = s / dirs, heading = s % dirs;
        // Tested when a state is taken out, not when it is pushed: only then is its cost final and
        // the path the cheapest.
        if (goal[static_cast<size_t>(cell)]) {
            found = s;
            break;
        }
        Tile t{cell % size_, cell / size_};
        for (int k = 0; k < 4; ++k) {
            Tile nt{t.x + STEPS[k][0], t.y + STEPS[k][1]};
            if (!grid().inside(nt.x, nt.y)) continue;
            // Goal tiles cost 1 whatever lies on them, so a path can end on a network tile that
            // step_cost would price higher or refuse.
            int c = goal[idx(nt)] ? 1 : step_cost(nt, costs, carving);
            if (c >= INF_COST) continue;
            // Heading 4 occurs only at the start, which makes the first step free of a turn charge
            // in any direction.
            if (heading != 4 && heading != k) c += turn_cost;
            int ns = static_cast<int>(idx(nt)) * dirs + k;
            if (d + c < dist[static_cast<size_t>(ns)]) {
                dist[static_cast<size_t>(ns)] = d + c;
                prev[static_cast<size_t>(ns)] = s;
                open.push({d + c, ns});
            }
        }
    }
    std::vector<Tile> path;
    // Follows the predecessors back to the start, whose predecessor is -1. When no goal was found
    // the loop does not run and the path stays empty.
    for (int s = found; s >= 0; s = prev[static_cast<size_t>(s)]) path.push_back({(s / dirs) % size_, (s / dirs) / size_});
    std::reverse(path.begin(), path.end());
    return path;
}

void Builder::paint_route(const std::vector<Tile>& path, const std::string& road, const std::string& bridge, int width) {
    for (Tile t : path)
        for (int oy = 0; oy < width; ++oy)
            for (int ox = 0; ox < width; ++ox) {
                int x = t.x + ox - (width - 1) / 2, y = t.y + oy - (width - 1) / 2;
                // Held tiles keep their terrain even where the path crosses them, so floors,
                // doors, gates and portals are not paved over.
                if (!grid().inside(x, y) || is_protected({x, y}) || blocked_[idx({x, y})]) continue;
                // The brush widens a road over land only; water is bridged along the path itself.
                bool on_path = ox == (width - 1) / 2 && oy == (width - 1) / 2;
                if (rules_.water(grid().at(x, y))) {
                    if (on_path) grid().set(x, y, bridge);
                } else {
                    grid().set(x, y, road);
                }
            }
}

void Builder::lay_roads() {
    const Json* spec = find_key(recipe_, "roads");
    std::map<std::string, int> costs;
    int width = 1, turn_cost = DEFAULT_TURN_COST;
    std::string bridge = "013";
    std::optional<Tile> hub;
    if (spec && spec->is_object()) {
        width = static_cast<int>(std::clamp<int64_t>(get_int(*spec, "width", 1), 1, 5));
        turn_cost = static_cast<int>(get_int(*spec, "turn_cost", DEFAULT_TURN_COST));
        bridge = get_str(*spec, "bridge", bridge);
        hub = read_tile(*spec, "hub");
        if (const Json* c = find_key(*spec, "costs"); c && c->is_object())
            for (auto it = c->begin(); it != c->end(); ++it) costs[it.key()] = static_cast<int>(as_int(it.value(), 3));
    }
    // Filled before any route is priced, with each link's own path terrain included, so that
    // different kinds of path can share a stretch.
    road_ids_ = {road_, bridge};
    for (const auto& l : links_) road_ids_.insert(l.second);
    std::vector<char> network(static_cast<size_t>(size_ * size_), 0);
    std::vector<Tile> seeds;
    if (hub) seeds.push_back(*hub);
    for (Tile e : out_.entrances) seeds.push_back(e);
    if (seeds.empty()) return;
    // The network grows from one tile: the hub if there is one, otherwise the first entrance.
    // Every later point is joined to whatever part of it is cheapest to reach.
    network[idx(seeds.front())] = 1;
    if (hub && !is_protected(*hub)) paint(hub->x, hub->y, road_);
    auto join = [&](Tile from, const std::string& road, int w) {
        // A point already on the network needs no path, such as a doorstep that an earlier road
        // runs across.
        if (network[idx(from)]) return;
        std::vector<Tile> path = route(from, network, costs, turn_cost, false);
        if (path.empty()) {
            out_.errors.push_back("no road could reach " + tile_text(from));
            return;
        }
        paint_route(path, road, bridge, w);
        // Only the path's own tiles join the network, not those added by the brush, so later roads
        // meet the middle line of a wide road.
        for (Tile t : path) network[idx(t)] = 1;
    };
    // Entrances are joined first and at full width, which forms the main streets. Links follow as
    // paths one tile wide and branch off from them.
    for (size_t i = 1; i < seeds.size(); ++i) join(seeds[i], road_, width);
    if (!spec && links_.empty()) return;
    for (const auto& [tile, road] : links_) join(tile, road, 1);
}

// Deals with walkable ground that the main region cannot reach. A pocket on the recipe's allow
// list stays; one that is needed or large enough gets a passage; the others are filled. Every
// change alters the regions, so each pass measures them afresh, and the loop ends when a pass
// changes nothing.
void Builder::mend_pockets() {
    const Json* spec = find_key(recipe_, "pockets");
    std::string fill = spec ? get_str(*spec, "fill", "") : "";
    // Joining paths look like the ground around them where that ground is walkable.
    std::string base = get_str(recipe_, "base", "000");
    std::string carve_default = rules_.passable(base) ? base : road_;
    std::string carve = spec ? get_str(*spec, "carve", carve_default) : carve_default;
    int carve_min = spec ? static_cast<int>(get_int(*spec, "carve_min", DEFAULT_CARVE_MIN)) : DEFAULT_CARVE_MIN;
    std::vector<Tile> allowed;
    if (spec)
        if (const Json* a = find_key(*spec, "allow"); a && a->is_array())
            for (const Json& t : *a)
                if (t.is_array() && t.size() == 2) allowed.push_back({static_cast<int>(as_int(t[0])), static_cast<int>(as_int(t[1]))});
    std::set<Tile> must_reach(out_.entrances.begin(), out_.entrances.end());
    must_reach.insert(out_.required.begin(), out_.required.end());

    std::vector<Tile> seeds = out_.entrances;
    // Without entrances the first required tile marks the main region, and without those the
    // largest region does.
    if (seeds.empty()) seeds = out_.required;
    for (int pass = 0; pass < POCKET_PASSES; ++pass) {
        if (seeds.empty()) {
            auto regions = passable_regions(grid(), rules_);
            if (regions.empty()) return;
            // No entrance at all: the largest region is the place, everything else a pocket.
            auto biggest = std::max_element(regions.begin(), regions.end(), [](auto& a, auto& b) { return a.size() < b.size(); });
            seeds = {biggest->front()};
        }
        std::set<Tile> main = reachable_from(grid(), rules_, {seeds.front()});
        bool changed = false;
        for (const auto& region : passable_regions(grid(), rules_)) {
            if (main.count(region.front())) continue;
            bool keep = std::any_of(region.begin(), region.end(), [&](Tile t) { return std::find(allowed.begin(), allowed.end(), t) != allowed.end(); });
            if (keep) continue;
            bool needed = std::any_of(region.begin(), region.end(), [&](Tile t) { return must_reach.count(t) != 0; });
            if (needed || static_cast<int>(region.size()) >= carve_min) {
                std::vector<char> goal(static_cast<size_t>(size_ * size_), 0);
                for (Tile t : main) goal[idx(t)] = 1;
                // No cost table and a low turn cost let the passage wind. Carving also refuses
                // water, so a pocket behind a lake may find no way at all.
                std::vector<Tile> path = route(region.front(), goal, {}, 1, true);
                if (!path.empty()) {
                    // Only impassable tiles are opened; walkable ground along the way keeps its
                    // terrain.
                    for (Tile t : path)
                        if (!rules_.passable(grid().at(t)) && !is_protected(t)) grid().set(t.x, t.y, carve);
                    out_.warnings.push_back("joined a stranded pocket of " + std::to_string(region.size()) + " tiles at " + tile_text(region.front()));
                    changed = true;
                    // The regions gathered above are outdated after a carve, so the pass ends here
                    // and the next one starts from the new grid.
                    break;
                }
                // A needed pocket that cannot be joined is an error and is left as it is. A large
                // one that nobody needs falls through and is filled like a small one.
                if (needed) {
                    out_.errors.push_back("cannot join the stranded tile " + tile_text(region.front()));
                    continue;
                }
            }
            // Small pocket: fill it with what surrounds it.
            std::map<std::string, int> around;
            for (Tile t : region)
                for (auto s : STEPS) {
                    int nx = t.x + s[0], ny = t.y + s[1];
                    // Counted once for each side that touches the pocket, so the terrain with the
                    // longest shared border wins.
                    if (grid().inside(nx, ny) && !rules_.passable(grid().at(nx, ny))) ++around[grid().at(nx, ny)];
                }
            std::string with = fill;
            if (with.empty()) {
                with = "010";
                int best = 0;
                // Only a higher count replaces the choice, so a tie goes to the lowest id because
                // the map is sorted. The fallback above remains when no impassable neighbour
                // exists.
                for (const auto& [id, n] : around)
                    if (n > best) best = n, with = id;
            }
            bool held = false;
            for (Tile t : region) {
                if (is_protected(t)) {
                    held = true;
                    continue;
                }
                grid().set(t.x, t.y, with);
            }
            if (held) out_.warnings.push_back("stranded pocket at " + tile_text(region.front()) + " holds a building or shrine");
            // A pocket with held tiles cannot vanish, so by itself it does not count as progress.
            // Otherwise the loop would return to it until its passes ran out.
            changed = !held || changed;
            if (!held) break;
        }
        if (!changed) return;
    }
}

// Decides whether a creature may stand on a tile. Portals, doors and the shrine are ruled out
// first, even when the recipe names the terrain.
bool Builder::mob_tile_ok(const Json& mob, Tile t, const std::vector<std::string>& terrains) const {
    if (!out_.grid.inside(t.x, t.y) || transition_tiles_.count(t) || door_tiles_.count(t)) return false;
    const std::string& id = out_.grid.at(t);
    // Nobody loiters on the shrine: its tiles are for the player to click.
    if (id == SHRINE_TERRAIN) return false;
    // An explicit terrain list replaces the remaining tests, including those for walkable,
    // harmless and reachable ground. This allows creatures to be put on otherwise unsuitable tiles
    // on purpose.
    if (!terrains.empty()) return std::find(terrains.begin(), terrains.end(), id) != terrains.end();
    if (get_str(mob, "movement") == "AQUATIC") return id == AQUATIC_TERRAINS[0] || id == AQUATIC_TERRAINS[1];
    if (!rules_.passable(id) || rules_.hazard(id)) return false;
    // A land creature stands where the player can reach it.
    return main_region_.empty() || main_region_.count(t) != 0;
}

// Stricter than the test for creatures: there is no terrain list that could override it, so a
// placed item lies on walkable, harmless ground and, where a main region is known, inside it.
bool Builder::item_tile_ok(Tile t) const {
    if (!out_.grid.inside(t.x, t.y) || transition_tiles_.count(t) || door_tiles_.count(t)) return false;
    const std::string& id = out_.grid.at(t);
    return id != SHRINE_TERRAIN && rules_.passable(id) && !rules_.hazard(id) && (main_region_.empty() || main_region_.count(t) != 0);
}

// Picks a random suitable tile in a square around a point and widens the square by two tiles at a
// time until one is found. The point is `near`, else the caller's fallback, else the middle of the
// map.
std::optional<Tile> Builder::choose_tile(const Json& place, const std::function<bool(Tile)>& ok, RandomSource& rng,
                                         std::optional<Tile> fallback_near) const {
    Tile near = read_tile(place, "near").value_or(fallback_near.value_or(Tile{size_ / 2, size_ / 2}));
    int radius = static_cast<int>(get_int(place, "radius", DEFAULT_PLACE_RADIUS));
    std::optional<Rect> rect = read_rect(place, "rect");
    if (rect && !find_key(place, "near")) {
        near = Tile{(rect->x0 + rect->x1) / 2, (rect->y0 + rect->y1) / 2};
        // Without `near` the search starts at the rectangle's middle, and its longer side as
        // radius is enough to cover it completely.
        radius = std::max(rect->x1 - rect->x0, rect->y1 - rect->y0);
    }
    for (int r = radius; r <= radius + PLACE_WIDEN_LIMIT; r += 2) {
        std::vector<Tile> candidates;
        for (int y = near.y - r; y <= near.y + r; ++y)
            for (int x = near.x - r; x <= near.x + r; ++x) {
                if (rect && !rect->contains(x, y)) continue;
                if (ok({x, y})) candidates.push_back({x, y});
            }
        if (!candidates.empty()) return candidates[static_cast<size_t>(rng.below(candidates.size()))];
        // A rectangle is a firm limit, so its search has a single round and does not widen.
        if (rect) break;
    }
    return std::nullopt;
}

// Turns the recipe's entries into finished records: the template goes underneath, `count` becomes
// that many copies, and level ranges are rolled. The draws come from the caller's stream, so the
// order of the entries affects the results.
std::vector<Json> Builder::expand(const Json& entries, const char* kind, RandomSource& rng) {
    std::vector<Json> out;
    if (!entries.is_array()) return out;
    const Json* lib = find_key(templates_, kind);
    for (const Json& e : entries) {
        if (!e.is_object()) continue;
        Json rec = e;
        std::string tname = get_str(e, "template");
        if (!tname.empty()) {
            const Json* base = lib ? find_key(*lib, tname) : nullptr;
            if (!base) {
                // The error is recorded and the entry goes on with its own fields only, which lets
                // one build report every unknown template.
                out_.errors.push_back(std::string(kind) + " template '" + tname + "' is unknown");
            } else {
                rec = merged(*base, e);
            }
            rec.erase("template");
        }
        // Read after the merge, so a template may supply the count. Zero and negative values still
        // give one record.
        int count = static_cast<int>(std::max<int64_t>(1, get_int(rec, "count", 1)));
        // The presence of `count` decides the numbering, not its value: "wolf" with count 3 gives
        // wolf-1 to wolf-3, and with count 1 it gives wolf-1.
        bool numbered = rec.contains("count");
        rec.erase("count");
        for (int i = 1; i <= count; ++i) {
            Json copy = rec;
            if (numbered) {
                number_texts(copy, std::to_string(i));
                copy["id"] = get_str(rec, "id") + "-" + std::to_string(i);
            }
            // A level written as [low, high] is drawn for each creature.
            if (const Json* lv = find_key(copy, "level"); lv && lv->is_array() && lv->size() == 2)
                copy["level"] = rng.randint(as_int((*lv)[0], 1), as_int((*lv)[1], 1));
            out.push_back(std::move(copy));
        }
    }
    return out;
}

void Builder::place_records() {
    bool store_only = get_bool(recipe_, "store_only");
    if (!store_only && !out_.entrances.empty()) main_region_ = reachable_from(out_.grid, rules_, {out_.entrances.front()});
    RandomSource rng = next_rng();
    Json mobs = Json::array();
    // Creatures and items keep separate sets of used tiles, so a creature may stand on an item but
    // not on another creature.
    std::set<Tile> taken;
    Json mob_entries = recipe_.contains("mobs") ? recipe_["mobs"] : Json::array();
    for (Json& mob : expand(mob_entries, "mobs", rng)) {
        std::string id = get_str(mob, "id");
        Json place = mob.contains("place") ? mob["place"] : Json::object();
        mob.erase("place");
        std::vector<std::string> terrains = read_ids(place, "terrain");
        auto ok = [&](Tile t) { return !taken.count(t) && mob_tile_ok(mob, t, terrains); };
        std::optional<Tile> at;
        bool has_xy = mob.contains("grid_x") && mob.contains("grid_y");
        if (has_xy) {
            Tile t{static_cast<int>(get_int(mob, "grid_x")), static_cast<int>(get_int(mob, "grid_y"))};
            // Without a map there is nothing to test against, so store-only coordinates are taken
            // as given.
            if (store_only || ok(t)) {
                at = t;
            } else {
                // An unsuitable fixed position is treated as a wish: the search starts one tile
                // around it and widens as usual.
                at = choose_tile(Json::object({{"radius", 1}}), ok, rng, t);
                out_.warnings.push_back("creature '" + id + "' moved off the unsuitable tile " + tile_text(t));
            }
        } else if (!store_only) {
            at = choose_tile(place, ok, rng, std::nullopt);
        }
        if (!store_only && !at) {
            out_.errors.push_back("no tile found for creature '" + id + "'");
            // A creature without a tile is left out of the area. An item in the same situation
            // stays in the list without a new position, though both are reported as errors.
            continue;
        }
        if (at) {
            mob["grid_x"] = at->x;
            mob["grid_y"] = at->y;
            taken.insert(*at);
        }
        mobs.push_back(std::move(mob));
    }

    Json items = door_items_;
    std::set<Tile> item_taken;
    // Door tiles are marked as used by items before any other item looks for a place.
    for (const Json& d : door_items_) item_taken.insert({static_cast<int>(get_int(d, "grid_x")), static_cast<int>(get_int(d, "grid_y"))});
    Json item_entries = recipe_.contains("items") ? recipe_["items"] : Json::array();
    std::vector<Json> expanded = expand(item_entries, "items", rng);
    std::map<std::string, Tile> containers;
    // Ground items first (containers among them), then what lies inside the containers.
    for (int pass = 0; pass < 2; ++pass)
        for (Json& item : expanded) {
            bool inside = item.contains("container_id");
            // The first pass skips items that have a container and the second skips those that
            // have none.
            if ((pass == 0) == inside) continue;
            std::string id = get_str(item, "id");
            Json place = item.contains("place") ? item["place"] : Json::object();
            item.erase("place");
            if (inside) {
                auto it = containers.find(get_str(item, "container_id"));
                if (it == containers.end()) {
                    out_.errors.push_back("item '" + id + "' lies in an unknown container");
                } else {
                    item["grid_x"] = it->second.x;
                    item["grid_y"] = it->second.y;
                }
            } else if (!store_only && (item.contains("grid_x") || !place.empty())) {
                auto ok = [&](Tile t) { return !item_taken.count(t) && item_tile_ok(t); };
                std::optional<Tile> at;
                if (item.contains("grid_x")) {
                    Tile t{static_cast<int>(get_int(item, "grid_x")), static_cast<int>(get_int(item, "grid_y"))};
                    // A fixed position is tested for its ground only, not for other items, so an
                    // author can stack several on one tile. Only a relocated item avoids occupied
                    // tiles.
                    at = item_tile_ok(t) ? std::optional<Tile>(t) : choose_tile(Json::object({{"radius", 1}}), ok, rng, t);
                    if (at && !(*at == t)) out_.warnings.push_back("item '" + id + "' moved off the unsuitable tile " + tile_text(t));
                } else {
                    at = choose_tile(place, ok, rng, std::nullopt);
                }
                if (!at) {
                    out_.errors.push_back("no tile found for item '" + id + "'");
                } else {
                    item["grid_x"] = at->x;
                    item["grid_y"] = at->y;
                    item_taken.insert(*at);
                }
            }
            // Runs in both passes, so a container lying inside another is registered too. Its
            // contents find it as long as they come later in the recipe.
            if (get_str(item, "item_type") == "CONTAINER" && item.contains("grid_x"))
                containers[id] = Tile{static_cast<int>(get_int(item, "grid_x")), static_cast<int>(get_int(item, "grid_y"))};
        }
    for (Json& item : expanded) items.push_back(std::move(item));

    // Every item a creature wears, carries or sells must be authored here (or in the global store).
    std::set<std::string> item_ids;
    for (const Json& i : items) item_ids.insert(get_str(i, "id"));
    std::set<std::string> external;
    for (const std::string& e : read_ids(recipe_, "external_items")) external.insert(e);
    for (const Json& m : mobs) {
        std::vector<std::string> refs;
        if (const Json* eq = find_key(m, "equipment"); eq && eq->is_object())
            for (auto it = eq->begin(); it != eq->end(); ++it)
                refs.push_back(it.value().is_string() ? it.value().get<std::string>() : get_str(it.value(), "id"));
        for (const char* k : {"inventory", "shopkeeper_inventory"})
            for (const std::string& r : read_ids(m, k)) refs.push_back(r);
        for (const std::string& r : refs)
            if (!r.empty() && !item_ids.count(r) && !external.count(r))
                out_.errors.push_back("creature '" + get_str(m, "id") + "' refers to the unknown item '" + r + "'");
    }
    pending_mobs_ = std::move(mobs);
    pending_items_ = std::move(items);
}

// Checks the finished grid and only adds messages, changing no terrain. Lost entrances, blocked
// required tiles and unknown terrains are errors, while a leftover pocket is a warning because the
// recipe may allow it.
void Builder::validate() {
    std::set<Tile> main = out_.entrances.empty() ? std::set<Tile>() : reachable_from(grid(), rules_, {out_.entrances.front()});
    // All connections are measured from the first entrance. If that one is itself impassable,
    // `main` is empty and every entrance is reported.
    for (Tile e : out_.entrances)
        if (!main.count(e)) out_.errors.push_back("entrance " + tile_text(e) + " is not connected to the others");
    for (Tile t : out_.required) {
        if (!grid().inside(t.x, t.y) || !rules_.passable(grid().at(t)))
            out_.errors.push_back("required tile " + tile_text(t) + " is not passable");
        else if (!main.empty() && !main.count(t))
            out_.errors.push_back("required tile " + tile_text(t) + " cannot be reached");
    }
    for (Tile t : out_.shrine_tiles)
        if (!rules_.passable(grid().at(t))) out_.errors.push_back("shrine tile " + tile_text(t) + " is not passable");
    if (!main.empty())
        for (const auto& region : passable_regions(grid(), rules_))
            if (!main.count(region.front())) out_.warnings.push_back("pocket kept at " + tile_text(region.front()));
    // The ids are gathered into a set first, so an unknown terrain is reported once and not for
    // each tile that has it.
    for (const std::string& id : [&] {
             std::set<std::string> ids;
             for (int y = 0; y < size_; ++y)
                 for (int x = 0; x < size_; ++x) ids.insert(grid().at(x, y));
             return ids;
         }())
        if (!rules_.known(id)) out_.errors.push_back("unknown terrain id '" + id + "'");
}

}  // namespace

// Sorts terrain ids into sets that may overlap: a terrain can be water and passable at once.
// Entries without an id are ignored, and if the input is not a list, no terrain is known or
// passable.
TerrainRules::TerrainRules(const Json& terrain_types) {
    if (!terrain_types.is_array()) return;
    for (const Json& t : terrain_types) {
        std::string id = get_str(t, "id");
        if (id.empty()) continue;
        names_.insert(id);
        // A terrain that says nothing about passability counts as walkable. Case does not matter,
        // and any text other than "yes" or "true" means impassable.
        std::string p = get_str(t, "passable", "Yes");
        std::transform(p.begin(), p.end(), p.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (p == "yes" || p == "true") passable_.insert(id);
        if (split_traits(get_str(t, "trait_pass")).count("swimming")) water_.insert(id);
        if (get_int(t, "hazard_damage") > 0) hazard_.insert(id);
    }
}

bool TerrainRules::passable(const std::string& id) const { return passable_.count(id) != 0; }
bool TerrainRules::water(const std::string& id) const { return water_.count(id) != 0; }
bool TerrainRules::hazard(const std::string& id) const { return hazard_.count(id) != 0; }

TileGrid::TileGrid(int size, const std::string& fill) : size_(size), tiles_(static_cast<size_t>(size * size), fill) {}

// Writes each row as ids separated by single spaces, such as "000 000 004", from top to bottom.
std::vector<std::string> TileGrid::rows() const {
    std::vector<std::string> out;
    for (int y = 0; y < size_; ++y) {
        std::string row;
        for (int x = 0; x < size_; ++x) {
            if (x) row += ' ';
            row += at(x, y);
        }
        out.push_back(std::move(row));
    }
    return out;
}

AreaBuild build_area(const Json& recipe, const TerrainRules& rules, const Json& templates) {
    return Builder(recipe, rules, templates).run();
}

// Collects all tiles that can be walked to from the given ones in four-way steps. Starting tiles
// that are impassable or off the map are ignored, so the result may be empty.
std::set<Tile> reachable_from(const TileGrid& grid, const TerrainRules& rules, const std::vector<Tile>& from) {
    std::set<Tile> seen;
    std::vector<Tile> stack;
    for (Tile t : from)
        if (grid.inside(t.x, t.y) && rules.passable(grid.at(t)) && seen.insert(t).second) stack.push_back(t);
    while (!stack.empty()) {
        Tile t = stack.back();
        stack.pop_back();
        for (auto s : STEPS) {
            Tile n{t.x + s[0], t.y + s[1]};
            // Tiles are marked when pushed and not when popped, so each one enters the stack once.
            if (grid.inside(n.x, n.y) && rules.passable(grid.at(n)) && seen.insert(n).second) stack.push_back(n);
        }
    }
    return seen;
}

// Splits the walkable ground into separate regions, each found by a flood from its first unvisited
// tile. A region holds at least that tile, so callers may use front() to stand for the whole of
// it.
std::vector<std::vector<Tile>> passable_regions(const TileGrid& grid, const TerrainRules& rules) {
    std::vector<std::vector<Tile>> out;
    std::set<Tile> done;
    for (int y = 0; y < grid.size(); ++y)
        for (int x = 0; x < grid.size(); ++x) {
            Tile t{x, y};
            if (done.count(t) || !rules.passable(grid.at(t))) continue;
            std::set<Tile> region = reachable_from(grid, rules, {t});
            done.insert(region.begin(), region.end());
            // Copied from a set, so the tiles come in sorted order and front() is the same tile
            // each time for the same grid.
            out.emplace_back(region.begin(), region.end());
        }
    return out;
}

namespace {

struct PreviewEntry {
    const char* id;
    char c;
};
// Characters chosen to be told apart at a glance: walls and rock are dense, floors light, water wavy.
constexpr PreviewEntry PREVIEW[] = {
    {"000", '.'}, {"001", 'S'}, {"002", '='}, {"003", 'T'}, {"004", '#'}, {"005", ':'}, {"006", '~'}, {"007", '_'},
    {"008", '+'}, {"009", 'n'}, {"010", 'M'}, {"011", '"'}, {"012", 'L'}, {"013", 'H'}, {"014", ','}, {"015", 'X'},
    {"016", '-'}, {"017", 'W'}, {"018", '%'}, {"019", '*'}, {"020", '&'}, {"021", 'b'}, {"022", '\''}, {"023", 'm'},
    {"024", 'F'}, {"025", 'P'}, {"026", 'o'}, {"027", 'r'}, {"028", 'a'}, {"029", 'i'},
};

}  // namespace

char preview_char(const std::string& terrain_id) {
    // The ids differ from their places in a wider sense only by text, so a plain scan of this
    // short table is enough. Terrains missing from it appear as '?'.
    for (const auto& e : PREVIEW)
        if (terrain_id == e.id) return e.c;
    return '?';
}

std::string ascii_preview(const TileGrid& grid) {
    std::string out;
    for (int y = 0; y < grid.size(); ++y) {
        for (int x = 0; x < grid.size(); ++x) out += preview_char(grid.at(x, y));
        out += '\n';
    }
    return out;
}

// Lists each terrain in use once, sorted by id, as in "# 004". Several unlisted terrains share the
// '?' but still get a line each.
std::string preview_legend(const TileGrid& grid) {
    std::set<std::string> ids;
    for (int y = 0; y < grid.size(); ++y)
        for (int x = 0; x < grid.size(); ++x) ids.insert(grid.at(x, y));
    std::string out;
    for (const std::string& id : ids) out += std::string(1, preview_char(id)) + " " + id + "\n";
    return out;
}

// Writes JSON with each entry of a top-level list on its own line and everything deeper kept
// compact. The terrain rows then sit below each other and can be read as a map.
std::string area_file_text(const Json& area) {
    std::ostringstream os;
    os << "{\n";
    size_t i = 0;
    for (auto it = area.begin(); it != area.end(); ++it, ++i) {
        // The key goes through a JSON value so that quotes and special characters in it are
        // escaped.
        os << "  " << Json(it.key()).dump() << ": ";
        const Json& v = it.value();
        // An empty list takes the other branch and stays on one line as [].
        if (v.is_array() && !v.empty()) {
            os << "[\n";
            for (size_t k = 0; k < v.size(); ++k) os << "    " << v[k].dump() << (k + 1 < v.size() ? ",\n" : "\n");
            os << "  ]";
        } else {
            os << v.dump();
        }
        // JSON allows no comma after the last member, so the running index decides between the two
        // endings.
        os << (i + 1 < area.size() ? ",\n" : "\n");
    }
    os << "}\n";
    return os.str();
}

}  // namespace tw::areagen
