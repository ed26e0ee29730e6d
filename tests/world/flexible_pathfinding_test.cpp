/*
 * Tests the tile pathfinder on worlds written to a temporary directory, then the texts for doors.
 * A fixture with a small drawn map covers single rules such as seams, corners, portals, blockers
 * and the step limit. A plain second search then serves as the yardstick on random worlds, where
 * path, expansion count and giving up must agree. One large world checks that the search gets far
 * enough without an explicit limit. Paths leave out the start tile and end on the goal, and an
 * empty path can mean either that the walker is already there or that none was found.
 */
#include "world/flexible_pathfinding.hpp"

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <queue>
#include <set>
#include <tuple>

#include "data/random_source.hpp"
#include "data/utilities.hpp"
#include "world/doors.hpp"
#include "world/world.hpp"
#include "world_fixture.hpp"

namespace tw {

namespace {

class PathTest : public ::testing::Test {
protected:
    // Writes a world of two by two areas with "home" at cell (0, 0), so its local coordinates are
    // also the global ones and "east" begins at x = 40. The files must exist before World is
    // built, and an area must be loaded before a search, since searches work from the current
    // area's grid.
    void SetUp() override {
        dir.write("tarnwick.world", R"({"areas": {"0,0": "home", "1,0": "east", "0,1": "south", "1,1": "far"}})");
        dir.write("home.area", test::ascii_area({
            "..........",
            "..#####...",
            "..#...#...",
            "..#...#...",
            "..#####...",
            "..........",
            "....D.....",
            "....M.....",
        }, R"({"transitions": [{"source_x": 8, "source_y": 8, "dest_file": "east.area", "dest_x": 1, "dest_y": 1}]})"));
        dir.write("east.area", test::ascii_area({}));
        dir.write("south.area", test::ascii_area({}));
        dir.write("far.area", test::ascii_area({}));
        test::CaptureStdout quiet;
        world = std::make_unique<World>(dir.path());
        world->load_area("home");
        PathRules rules;
        // The unnamed third argument tells which terrain the step comes from; the drawn terrains
        // do not depend on it.
        rules.passable = [](const std::string& t, const std::vector<std::string>& traits, const std::string&) {
            return test::ascii_passable(t, traits);
        };
        rules.speed = test::ascii_speed;
        finder = std::make_unique<SimplePathfinder>(*world, rules);
    }

    // Members are destroyed in reverse order: the finder goes before the world it was built on,
    // and the world before its directory.
    test::TempDir dir;
    std::unique_ptr<World> world;
    std::unique_ptr<SimplePathfinder> finder;
};

// True for the eight neighbours and also for the tile itself.
bool adjacent(GlobalTile a, GlobalTile b) { return std::abs(a.first - b.first) <= 1 && std::abs(a.second - b.second) <= 1; }

}  // namespace

TEST_F(PathTest, StraightAndDiagonalPaths) {
    auto path = finder->find_path(0, 0, 3, 0);
    EXPECT_EQ(path, (std::vector<GlobalTile>{{1, 0}, {2, 0}, {3, 0}}));
    EXPECT_TRUE(finder->find_path(5, 5, 5, 5).empty());
}

TEST_F(PathTest, AWalledPocketIsAnsweredByTheProbe) {
    // The room at (3..5, 2..3) is sealed: a small pocket, so the probe proves it at once.
    auto path = finder->find_path(0, 0, 4, 3);
    EXPECT_TRUE(path.empty());
    // An empty path alone would not tell why there is none; this flag separates a proven dead end
    // from a search that ran out of steps.
    EXPECT_TRUE(finder->last_probe_proved_unreachable());
    EXPECT_EQ(finder->last_expansions(), 0);
    // The sealed room has only six tiles, so the probe from the goal's side runs out long before
    // its cap, and both ends together stay below two full caps.
    EXPECT_LT(finder->last_probe_expansions(), 2 * SimplePathfinder::PROBE_EXPANSIONS);
}

TEST_F(PathTest, PathsCrossSeamsButNeverCutCorners) {
    // From home (38, 38) to far (41, 41): the path must go through east or south, never diagonally
    // from (39, 39) straight into (40, 40).
    auto path = finder->find_path(38, 38, 41, 41);
    ASSERT_FALSE(path.empty());
    // Starts at the start tile, which the path leaves out, so the first step is checked too.
    GlobalTile prev{38, 38};
    for (const GlobalTile& t : path) {
        ASSERT_TRUE(adjacent(prev, t));
        // True when the step changes area column, as from x = 39 to x = 40; cy is the same for
        // rows. Both at once means a diagonal step across the point where four areas meet.
        bool cx = (prev.first < 40) != (t.first < 40);
        bool cy = (prev.second < 40) != (t.second < 40);
        EXPECT_FALSE(cx && cy) << "corner cut at " << t.first << "," << t.second;
        prev = t;
    }
    EXPECT_EQ(path.back(), (GlobalTile{41, 41}));
}

TEST_F(PathTest, PortalsOnlyAsTheGoalAndDoorsAndCreaturesBlock) {
    // Walking past the portal at (8, 8) goes around it.
    auto around = finder->find_path(7, 8, 9, 8);
    ASSERT_FALSE(around.empty());
    for (const GlobalTile& t : around) EXPECT_NE(t, (GlobalTile{8, 8}));
    // The same portal tile is allowed when it is the goal itself.
    auto onto = finder->find_path(6, 8, 8, 8);
    EXPECT_EQ(onto.back(), (GlobalTile{8, 8}));
    // The closed door at (4, 6) and the creature at (4, 7) are never stepped on.
    auto path = finder->find_path(4, 5, 4, 9);
    ASSERT_FALSE(path.empty());
    for (const GlobalTile& t : path) {
        EXPECT_NE(t, (GlobalTile{4, 6}));
        EXPECT_NE(t, (GlobalTile{4, 7}));
    }
}

TEST_F(PathTest, AnEmptyCellBlocksAndTheSearchGivesUpAtItsLimit) {
    EXPECT_TRUE(finder->find_path(0, 0, 0, -3).empty());  // nothing north of home
    // The goal is 75 columns away and a step covers one column at most, so 50 expansions cannot
    // reach it. The search must report giving up, not a proof that there is no path.
    auto path = finder->find_path(0, 10, 75, 75, 50);
    EXPECT_TRUE(path.empty());
    EXPECT_TRUE(finder->last_gave_up());
}

// ---- The search's reach and its exact results ----

namespace {

// The search as its rules state it, written as plainly as possible (a map of nodes, a queue holding
// every push, the two probes): the oracle the fast search must agree with tile for tile.
class ReferenceSearch {
public:
    ReferenceSearch(World& world, PathRules rules) : world_(world), rules_(std::move(rules)) {}

    // Repeats the search in three stages: the trivial case, a probe from each end, then A* with a
    // step limit. It needs a current area, whose size is used for the whole grid, and it resets
    // its counters on each call so that they describe the latest search.
    std::vector<GlobalTile> find_path(GlobalTile start, GlobalTile goal, int max_steps) {
        Area* current = world_.current_area();
        grid_ = &world_.grid_for_area(current->id);
        size_ = current->grid_size;
        traits_ = rules_.traits ? rules_.traits() : std::vector<std::string>{};
        goal_ = goal;
        expansions = 0;
        gave_up = false;
        if (start == goal) return {};
        // A probe has three outcomes. True means connected, so the second probe is skipped; false
        // means sealed off, and the answer is empty with no expansions; no value means the cap was
        // hit, and the other end is tried. If neither end decides, the main search runs anyway.
        for (bool forward : {true, false}) {
            std::optional<bool> r = forward ? probe(start, goal, true) : probe(goal, start, false);
            if (r) {
                if (*r) break;
                return {};
            }
        }
        using Entry = std::tuple<double, int64_t, int64_t>;
        struct Node {
            double g;
            GlobalTile parent;
            bool closed;
        };
        // The smallest f comes out first, and equal values are ordered by x and then y. That order
        // decides which of several equally good paths is returned, so it is part of the result
        // being compared.
        std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> open;
        std::map<GlobalTile, Node> nodes{{start, Node{0.0, start, false}}};
        open.emplace(heuristic(start), start.first, start.second);
        while (!open.empty()) {
            auto [f, x, y] = open.top();
            open.pop();
            GlobalTile cur{x, y};
            Node& node = nodes[cur];
            // A cheaper way to a tile pushes a second entry and leaves the old one in the queue;
            // this drops the leftovers once the tile has been handled.
            if (node.closed) continue;
            // Checked before the goal test, so with a limit of 50 the 51st tile taken from the
            // queue ends the search even if it is the goal.
            if (expansions >= max_steps) {
                gave_up = true;
                return {};
            }
            ++expansions;
            if (cur == goal) {
                std::vector<GlobalTile> path;
                for (GlobalTile t = cur; t != start; t = nodes[t].parent) path.push_back(t);
                std::reverse(path.begin(), path.end());
                return path;
            }
            node.closed = true;
            double gc = node.g;
            for (int dx = -1; dx <= 1; ++dx)
                for (int dy = -1; dy <= 1; ++dy) {
                    if (!dx && !dy) continue;
                    GlobalTile n{x + dx, y + dy};
                    auto known = nodes.find(n);
                    // Closed tiles are not opened again. On the road of speed 1.6 the heuristic
                    // can overestimate, so a path need not be the cheapest one, and this rule
                    // affects which one is found.
                    if (known != nodes.end() && known->second.closed) continue;
                    std::optional<double> c = step(cur, n);
                    if (!c) continue;
                    // The cost depends on the terrain being entered: a diagonal step onto mud of
                    // speed 0.5 costs 1.414 * 2 = 2.828, a straight one 2.
                    double tentative = gc + (dx && dy ? 1.414 : 1.0) * *c;
                    // An equal cost does not replace the parent, so the first way found is kept
                    // and the order of the neighbour loops matters.
                    if (known != nodes.end() && tentative >= known->second.g) continue;
                    nodes[n] = Node{tentative, cur, false};
                    open.emplace(tentative + heuristic(n), n.first, n.second);
                }
        }
        return {};
    }

    int expansions = 0;
    bool gave_up = false;

private:
    // Distance with diagonal steps, scaled by 0.8: three across and one down gives 0.8 * (3 +
    // 0.414) = 2.7312. It stays at or below the real cost as long as no terrain is faster than
    // 1.25.
    double heuristic(GlobalTile t) const {
        int64_t dx = std::abs(t.first - goal_.first), dy = std::abs(t.second - goal_.second);
        return 0.8 * (static_cast<double>(std::max(dx, dy)) + 0.414 * static_cast<double>(std::min(dx, dy)));
    }

    // The area at a tile's cell and the local tile; null when nothing is there.
    Area* owner(GlobalTile t, int64_t& lx, int64_t& ly) {
        // Floor division keeps negative coordinates right: with areas of 12 tiles, x = -1 belongs
        // to cell -1 and is local column 11. Plain division would put it in cell 0.
        auto it = grid_->find({floor_div(t.first, size_), floor_div(t.second, size_)});
        if (it == grid_->end()) return nullptr;
        Area* a = world_.preload_area(it->second);
        lx = floor_mod(t.first, size_);
        ly = floor_mod(t.second, size_);
        return a && a->in_bounds(lx, ly) ? a : nullptr;
    }

    // Gives the cost of entering b from a neighbouring tile a, or nothing when the step is not
    // allowed. It is not symmetric: the terrain left behind, and blockers on the target tile
    // alone, decide the answer.
    std::optional<double> step(GlobalTile a, GlobalTile b) {
        int64_t ax, ay, bx, by;
        Area* from = owner(a, ax, ay);
        Area* to = owner(b, bx, by);
        if (!from || !to) return std::nullopt;
        bool cell_x = floor_div(a.first, size_) != floor_div(b.first, size_);
        bool cell_y = floor_div(a.second, size_) != floor_div(b.second, size_);
        // Areas are compared by pointer, so the corner rule applies only between different areas.
        // One area written at two diagonal cells may be crossed at the corner when both cells
        // yield the same object.
        if (from != to && cell_x && cell_y) return std::nullopt;
        const std::string* ta = from->terrain_at(static_cast<int>(ax), static_cast<int>(ay));
        const std::string* tb = to->terrain_at(static_cast<int>(bx), static_cast<int>(by));
        if (!ta || !tb || ta->empty() || tb->empty()) return std::nullopt;
        // The origin terrain is passed only when both tiles share it, otherwise an empty string.
        // This is what makes the bog walkable from bog to bog but closed from outside.
        if (!rules_.passable(*tb, traits_, *ta == *tb ? *tb : std::string())) return std::nullopt;
        // Creatures, doors and portals are matched by local coordinates. The default of -1 keeps a
        // record without a position from blocking, since local coordinates are never negative.
        for (const RecordPtr& mob : to->mobs)
            if (get_int(*mob, "grid_x", -1) == bx && get_int(*mob, "grid_y", -1) == by) return std::nullopt;
        for (const RecordPtr& item : to->items)
            if (is_door(*item) && is_blocking(*item) && get_int(*item, "grid_x", -1) == bx &&
                get_int(*item, "grid_y", -1) == by)
                return std::nullopt;
        // The goal is compared as a global tile, so where an area is written at two cells, only
        // the copy that was asked for may be stepped on.
        for (const Json& t : to->transitions)
            if (World::area_id_from_dest_file(get_str(t, "dest_file")) && get_int(t, "source_x", -1) == bx &&
                get_int(t, "source_y", -1) == by && b != goal_)
                return std::nullopt;
        // Written as a negation so that a speed that is not a number is refused along with zero
        // and negative ones, before the division.
        double speed = rules_.speed(*tb);
        if (!(speed > 0)) return std::nullopt;
        return 1.0 / speed;
    }

    // A breadth-first flood that answers true when it meets the other end, false when it runs out
    // of tiles, and nothing at the cap. The cap is tested only while tiles are waiting, so a
    // pocket of exactly that size is still proven closed.
    std::optional<bool> probe(GlobalTile from, GlobalTile other, bool forward) {
        std::deque<GlobalTile> queue{from};
        std::set<GlobalTile> seen{from};
        int done = 0;
        while (!queue.empty()) {
            if (done >= SimplePathfinder::PROBE_EXPANSIONS) return std::nullopt;
            GlobalTile t = queue.front();
            queue.pop_front();
            ++done;
            for (int dx = -1; dx <= 1; ++dx)
                for (int dy = -1; dy <= 1; ++dy) {
                    GlobalTile n{t.first + dx, t.second + dy};
                    if ((!dx && !dy) || seen.count(n)) continue;
                    // From the goal's side the step is asked for in walking direction, from n to
                    // t, because rules such as the bog's give different answers the other way
                    // round.
                    if (!(forward ? step(t, n) : step(n, t))) continue;
                    if (n == other) return true;
                    seen.insert(n);
                    queue.push_back(n);
                }
        }
        return false;
    }

    World& world_;
    PathRules rules_;
    // Points into the world's own data and is set again by each find_path() call.
    const std::map<Cell, std::string>* grid_ = nullptr;
    int64_t size_ = 40;
    GlobalTile goal_{};
    std::vector<std::string> traits_;
};

// Terrains of the generated worlds: grass, wall, mud (speed 0.5), a fast road (speed 1.6, quicker than
// the heuristic assumes, so ties and order matter), and a bog that only its own ground lets one walk on
// (it cannot be entered from outside).
const char* const GENERATED_TERRAIN[] = {"000", "004", "011", "020", "021"};

PathRules generated_rules() {
    PathRules rules;
    rules.passable = [](const std::string& t, const std::vector<std::string>&, const std::string& from) {
        if (t == "004") return false;
        // An empty origin means the step comes from other ground, so it is refused.
        if (t == "021") return from == "021";
        return true;
    };
    rules.speed = [](const std::string& t) { return t == "011" ? 0.5 : t == "020" ? 1.6 : 1.0; };
    return rules;
}

// A random area: mostly grass with the other terrains sprinkled at the given wall density, a few
// creatures, closed doors and portals.
std::string random_area(RandomSource& rng, int size, int wall_percent) {
    Json rows = Json::array(), mobs = Json::array(), items = Json::array(), transitions = Json::array();
    for (int y = 0; y < size; ++y) {
        Json row = Json::array();
        for (int x = 0; x < size; ++x) {
            int roll = rng.roll_pct();
            // The bands stack on the wall share. At 10 percent, rolls up to 10 are wall, 11 to 20
            // mud, 21 to 30 road, 31 to 33 bog, and the rest grass.
            const char* t = roll <= wall_percent ? "004" : roll <= wall_percent + 10 ? "011" : roll <= wall_percent + 20 ? "020"
                          : roll <= wall_percent + 23 ? "021" : "000";
            row.push_back(t);
            // A second roll, independent of the terrain, gives a tile at most one extra, which may
            // also land on a wall.
            int extra = rng.roll_pct();
            if (extra == 1) mobs.push_back({{"id", "m" + std::to_string(x) + "_" + std::to_string(y)}, {"grid_x", x}, {"grid_y", y}});
            if (extra == 2)
                items.push_back({{"id", "d" + std::to_string(x) + "_" + std::to_string(y)}, {"item_type", "DOOR"},
                                 {"grid_x", x}, {"grid_y", y}});
            if (extra == 3)
                transitions.push_back({{"source_x", x}, {"source_y", y}, {"dest_file", "elsewhere.area"}, {"dest_x", 1}, {"dest_y", 1}});
        }
        rows.push_back(row);
    }
    return Json{{"grid_size", size}, {"terrain_data", rows}, {"mobs", mobs}, {"items", items}, {"transitions", transitions}}.dump();
}

}  // namespace

TEST(PathSearchResults, MatchTheReferenceSearchTileForTileOnRandomWorlds) {
    // The fixed seed makes a failure repeatable, as long as the number and order of the draws stay
    // the same.
    RandomSource rng(2024);
    for (int world_no = 0; world_no < 6; ++world_no) {
        SCOPED_TRACE("world " + std::to_string(world_no));
        test::TempDir dir;
        // Three areas in an L, so seams, an empty cell and corners between areas all occur; one of them
        // is written at two cells.
        int size = 12;
        // The wall share climbs from 10 to 40 percent over the six worlds, from open ground to
        // heavily broken ground.
        int walls = 10 + 6 * world_no;
        dir.write("tarnwick.world", R"({"areas": {"0,0": "a", "1,0": "b", "1,1": "c", "-1,1": "a"}})");
        for (const char* id : {"a", "b", "c"}) dir.write(std::string(id) + ".area", random_area(rng, size, walls));
        test::CaptureStdout quiet;
        World world(dir.path());
        world.load_area("a");
        SimplePathfinder fast(world, generated_rules());
        ReferenceSearch reference(world, generated_rules());
        for (int i = 0; i < 60; ++i) {
            // The range covers three columns and two rows of cells, so some ends fall in empty
            // cells, on walls or on creatures. Both searches must agree on those as well.
            GlobalTile start{rng.randint(-size, 2 * size - 1), rng.randint(0, 2 * size - 1)};
            GlobalTile goal{rng.randint(-size, 2 * size - 1), rng.randint(0, 2 * size - 1)};
            // Each fifth search gets a small limit between 1 and 80, so that giving up is compared
            // too.
            int limit = i % 5 == 0 ? static_cast<int>(rng.randint(1, 80)) : SimplePathfinder::MAX_STEPS;
            std::vector<GlobalTile> want = reference.find_path(start, goal, limit);
            std::vector<GlobalTile> got = fast.find_path(start.first, start.second, goal.first, goal.second, limit);
            ASSERT_EQ(got, want) << "from " << start.first << "," << start.second << " to " << goal.first << ","
                                 << goal.second << " limit " << limit;
            EXPECT_EQ(fast.last_gave_up(), reference.gave_up);
            if (!fast.last_probe_proved_unreachable()) {
                EXPECT_EQ(fast.last_expansions(), reference.expansions);
            }
        }
    }
}

TEST(PathSearchReach, AWalkAroundTheEndOfAWallAcrossAWideWorldIsFound) {
    // Four by three areas of 80 x 80, split by a wall down the middle that stops three tiles short of
    // the bottom: from just west of the wall to just east of it, the search must flood most of the west
    // half before it rounds the end, far more than a few thousand expansions.
    test::TempDir dir;
    Json grid = Json::object();
    const int size = 80, columns = 4, rows = 3, wall_x = 2 * size;
    for (int cy = 0; cy < rows; ++cy)
        for (int cx = 0; cx < columns; ++cx) {
            std::string id = "w" + std::to_string(cx) + "_" + std::to_string(cy);
            grid[std::to_string(cx) + "," + std::to_string(cy)] = id;
            std::vector<std::string> picture(size, std::string(size, '.'));
            // Only the third column of areas holds the wall, in its first tile column, x = 160. It
            // fills rows 0 to 236 and leaves 237 to 239 open.
            if (cx == wall_x / size)
                for (int y = 0; y < size; ++y)
                    if (cy * size + y < rows * size - 3) picture[y][0] = '#';
            dir.write(id + ".area", test::ascii_area(picture, "{}", size));
        }
    dir.write("tarnwick.world", Json{{"areas", grid}}.dump());
    test::CaptureStdout quiet;
    World world(dir.path());
    world.load_area("w0_0");
    PathRules rules;
    rules.passable = [](const std::string& t, const std::vector<std::string>& traits, const std::string&) {
        return test::ascii_passable(t, traits);
    };
    rules.speed = test::ascii_speed;
    SimplePathfinder finder(world, rules);
    // No limit is passed, so the default has to be large enough for this detour.
    auto path = finder.find_path(wall_x - 5, 5, wall_x + 5, 5);
    ASSERT_FALSE(path.empty()) << finder.last_expansions() << " expansions, gave up: " << finder.last_gave_up();
    EXPECT_EQ(path.back(), (GlobalTile{wall_x + 5, 5}));
    // The west half holds 160 * 240 = 38,400 tiles, so a count above 40,000 shows that the search
    // went on well past the end of the wall.
    EXPECT_GT(finder.last_expansions(), 40000);
    for (const GlobalTile& t : path) {
        // A step moves one column at most, so the path must touch column 160 somewhere, and that
        // may only be in the gap.
        if (t.first == wall_x) {
            EXPECT_GE(t.second, rows * size - 3) << "through the wall";
        }
    }
}

TEST(Doors, HintsAndLookTexts) {
    struct Case {
        int current, max;
        const char* hint;
    } cases[] = {{60, 60, "It looks solid and undamaged."},
                 {45, 60, "It's scuffed and dented from blows."},
                 {30, 60, "It's cracked and splintering -- battered hard."},
                 {15, 60, "It's barely holding together; a few more hits will break it."}};
    // The four cases are full, three quarters, half and one quarter health, and each must give its
    // own hint.
    for (const Case& c : cases) {
        Json door = {{"item_type", "door"}, {"current_hp", c.current}, {"max_hp", c.max}};
        EXPECT_EQ(damage_hint(door), c.hint) << c.current;
    }
    // A door without health values counts as undamaged.
    EXPECT_EQ(damage_hint(Json{{"item_type", "DOOR"}}), "It looks solid and undamaged.");
    Json door = {{"item_type", "Door"}, {"name", "oak door"}, {"is_locked", true}};
    EXPECT_TRUE(is_door(door));
    EXPECT_TRUE(is_blocking(door));
    EXPECT_EQ(look_text(door), "The oak door is shut and locked. It looks solid and undamaged.");
    // The door is still marked as locked here: being open takes precedence and also drops the
    // damage hint.
    door["is_open"] = true;
    EXPECT_EQ(look_text(door), "The oak door stands open.");
    EXPECT_EQ(look_text(Json{{"item_type", "DOOR"}}), "The door is shut. It looks solid and undamaged.");
}

}  // namespace tw
