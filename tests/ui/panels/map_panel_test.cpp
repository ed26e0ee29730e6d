/*
 * Tests the map window from its geometry up to the panel that takes the mouse. The free functions
 * are checked on plain numbers: which cells form one dungeon, how zoom and pan relate tiles to
 * pixels, and how explored tiles become a picture. The panel tests mark tiles as explored in a
 * small test world, make and show the panel, and then read scene(), which describes what is to be
 * drawn. The areas are prepared once per opening, so tiles are marked before the panel is shown.
 */
#include "ui/panels/map_panel.hpp"

#include <gtest/gtest.h>

#include "data/assets.hpp"
#include "movement_fixture.hpp"
#include "persistence/user_prefs.hpp"
#include "sdl_events.hpp"

namespace tw {
namespace {

using test::mouse_down;

class MapPanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        w.world_file(R"({"areas": {"0,0": "test-hub", "1,0": "east-field"}})");
        // Two dungeons: a1 and a2 touch at a corner; b lies two cells from a2.
        w.limbo_file(R"({"areas": {"0,0": "dun-a1", "1,1": "dun-a2", "3,1": "dun-b"}})");
        for (const char* id : {"test-hub", "east-field", "dun-a1", "dun-a2", "dun-b"}) w.area(id, {});
        w.start();
        w.game->set_screen_size(1280, 800);
    }
    World& world() { return w.game->world(); }
    MapPanel& map() { return *map_; }
    // Both corners are included, so 0 to 39 each way covers a whole area of 40 by 40 tiles. A
    // failed ASSERT_NE leaves only this helper, and the calling test goes on.
    void explore(const std::string& area, int x0, int y0, int x1, int y1) {
        Area* a = world().preload_area(area);
        ASSERT_NE(a, nullptr);
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) a->remember_explored(x, y);
    }
    // Must run before map() is used. A second call replaces the panel but keeps the game and its
    // preferences, which acts like the next run of the program.
    void make_panel() {
        map_ = std::make_unique<MapPanel>(w.game->services());
        map_->set_screen(1280, 800);
    }

    test::MovementWorld w;
    // Declared after w, so the panel is destroyed first, while the game it was made from still
    // exists.
    std::unique_ptr<MapPanel> map_;
};

TEST_F(MapPanelTest, ADungeonIsItsCornerConnectedCellsAndNoOther) {
    // Starting from dun-a2 must also find dun-a1, one cell up and to the left. A world area
    // belongs to no dungeon, so its cluster is empty and the whole world grid is shown.
    MapCellMap a = connected_limbo_cluster(world(), "dun-a2");
    EXPECT_EQ(a, (MapCellMap{{{0, 0}, "dun-a1"}, {{1, 1}, "dun-a2"}}));
    EXPECT_EQ(connected_limbo_cluster(world(), "dun-b"), (MapCellMap{{{3, 1}, "dun-b"}}));
    EXPECT_TRUE(connected_limbo_cluster(world(), "test-hub").empty());
    MapCells outside = map_cells(world(), "test-hub");
    EXPECT_FALSE(outside.dungeon);
    EXPECT_EQ(outside.cells, world().world_grid());
    EXPECT_TRUE(map_cells(world(), "dun-a1").dungeon);
}

TEST(MapViewTest, ZoomIsHeldBetween1And24WithThePointUnderTheCentreFixed) {
    const int cw = 800, ch = 600;
    MapView v = centre_map_on(123.5, 45.25, cw, ch, 6.0);
    // Turns the pan back into the tile under the middle of the canvas. For v the pan across is 400
    // - 123.5 * 6 = -341, and (400 + 341) / 6 gives 123.5 again.
    auto centre = [&](const MapView& m) {
        return std::pair{(cw / 2.0 - m.pan_x) / m.zoom, (ch / 2.0 - m.pan_y) / m.zoom};
    };
    MapView in = zoom_map(v, cw, ch, 1);
    EXPECT_NEAR(in.zoom, 6.9, 1e-9);
    EXPECT_NEAR(centre(in).first, 123.5, 1e-9);
    EXPECT_NEAR(centre(in).second, 45.25, 1e-9);
    MapView top = v;
    for (int i = 0; i < 40; ++i) top = zoom_map(top, cw, ch, 1);
    EXPECT_DOUBLE_EQ(top.zoom, 24.0);
    EXPECT_NEAR(centre(top).first, 123.5, 1e-6);
    MapView bottom = zoom_map(v, cw, ch, -40);
    EXPECT_DOUBLE_EQ(bottom.zoom, 1.0);
    EXPECT_NEAR(centre(bottom).second, 45.25, 1e-9);
}

TEST(MapViewTest, DraggingStopsSixtyTilesBeyondTheExploredBox) {
    const int cw = 800, ch = 600;
    TileBox box{0, 0, 79, 39};
    // The last column of the box is 79, so its right edge is 80 and the centre may go as far as
    // 140, a pan of 400 - 140 * 6 = -440. The point also lies above the box, where the limit is 60
    // tiles before row 0.
    MapView far = centre_map_on(1000, -500, cw, ch, 6.0);
    MapView held = clamp_map_pan(far, cw, ch, box);
    EXPECT_NEAR((cw / 2.0 - held.pan_x) / held.zoom, 80 + 60, 1e-9);
    EXPECT_NEAR((ch / 2.0 - held.pan_y) / held.zoom, -60, 1e-9);
    MapView inside = centre_map_on(10, 10, cw, ch, 6.0);
    MapView same = clamp_map_pan(inside, cw, ch, box);
    EXPECT_DOUBLE_EQ(same.pan_x, inside.pan_x);
    EXPECT_DOUBLE_EQ(same.pan_y, inside.pan_y);
}

TEST(MapViewTest, AStarHasTenPointsTheFirstStraightUp) {
    std::vector<SDL_FPoint> s = star_points(50, 50, 10);
    ASSERT_EQ(s.size(), 10u);
    // Screen y grows downwards, so straight up is 50 - 10 = 40. The second point is an inner one,
    // at 0.45 of the radius.
    EXPECT_NEAR(s[0].x, 50, 1e-4);
    EXPECT_NEAR(s[0].y, 40, 1e-4);
    EXPECT_NEAR(std::hypot(s[1].x - 50, s[1].y - 50), 4.5, 1e-4);
}

TEST_F(MapPanelTest, NothingExploredSaysSo) {
    for (const auto& [id, area] : world().areas()) area->explored.clear();
    make_panel();
    map().show();
    MapScene s = map().scene();
    EXPECT_TRUE(s.nothing_explored);
    EXPECT_TRUE(s.stars.empty());
    EXPECT_EQ(s.title, "World Map");
}

TEST_F(MapPanelTest, InTheHubThePlayerStarIsInTheMiddleAtZoomSix) {
    explore("test-hub", 0, 0, 39, 39);
    explore("east-field", 0, 0, 9, 9);
    make_panel();
    map().show();
    MapScene s = map().scene();
    EXPECT_FALSE(s.nothing_explored);
    EXPECT_EQ(s.title, "World Map");
    EXPECT_EQ(s.hint, "Wheel: zoom   Drag: pan   M / Esc: close");
    EXPECT_DOUBLE_EQ(map().view.zoom, 6.0);
    EXPECT_EQ(map().drawables().size(), 2u);
    // Two cells of 40 tiles side by side make 80. The 1600 tiles are the whole hub and the 100 are
    // the explored corner of the field.
    EXPECT_EQ(map().picture().width, 80);
    EXPECT_EQ(map().picture().explored_tiles, 1600u + 100u);
    const MapStar* player = nullptr;
    for (const MapStar& star : s.stars)
        if (star.player) player = &star;
    ASSERT_NE(player, nullptr);
    const SDL_Rect& c = s.layout.content;
    EXPECT_NEAR(player->x, c.x + c.w / 2.0, 0.01);
    EXPECT_NEAR(player->y, c.y + c.h / 2.0, 0.01);
    EXPECT_FLOAT_EQ(player->radius, 11.0f);
    // The picture's tiles in view land where the tile edges fall.
    EXPECT_EQ(s.dst.w, s.src.w * 6);
}

TEST_F(MapPanelTest, InADungeonOnlyThatDungeonIsShown) {
    w.place("dun-a1", 5, 5);
    explore("dun-a1", 0, 0, 9, 9);
    explore("dun-a2", 0, 0, 4, 4);
    // dun-b is explored in full, so its 1600 tiles would show up in the count below if it were
    // drawn with this dungeon.
    explore("dun-b", 0, 0, 39, 39);
    make_panel();
    map().show();
    MapScene s = map().scene();
    EXPECT_TRUE(map().dungeon());
    EXPECT_EQ(s.title, "Dungeon Map - Test");
    EXPECT_EQ(s.hint, "Wheel: zoom   Drag: pan   M / Esc: close   -   showing only this dungeon");
    ASSERT_EQ(map().drawables().size(), 2u);
    EXPECT_EQ(map().picture().explored_tiles, 100u + 25u);
    EXPECT_EQ(map().picture().width, 80);  // cells (0,0) and (1,1)
}

TEST_F(MapPanelTest, TheDrawablesAreBuiltOncePerOpening) {
    explore("test-hub", 0, 0, 39, 39);
    make_panel();
    map().show();
    for (int i = 0; i < 5; ++i) map().scene();
    map().handle_event(mouse_down(640, 400));
    EXPECT_EQ(map().preparations(), 1);
    map().hide();
    map().toggle();
    map().scene();
    EXPECT_EQ(map().preparations(), 2);
}

TEST_F(MapPanelTest, TheWheelZoomsAndADragPans) {
    explore("test-hub", 0, 0, 39, 39);
    make_panel();
    map().show();
    MapScene s = map().scene();
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.y = 1;
    map().handle_event(wheel);
    EXPECT_NEAR(map().view.zoom, 6.9, 1e-9);
    // Read after the zoom, because zooming also changes the pan to keep the centre fixed. The pan
    // is in screen pixels, so a drag of 30 pixels adds 30 even at zoom 6.9.
    double pan_x = map().view.pan_x;
    const SDL_Rect& c = s.layout.content;
    map().handle_event(mouse_down(c.x + 100, c.y + 100));
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.x = c.x + 130;
    motion.motion.y = c.y + 100;
    map().handle_event(motion);
    EXPECT_NEAR(map().view.pan_x, pan_x + 30, 1e-9);
    SDL_Event up{};
    up.type = SDL_MOUSEBUTTONUP;
    up.button.button = SDL_BUTTON_LEFT;
    map().handle_event(up);
    // The button is up, so this movement must no longer pan.
    motion.motion.x = c.x + 300;
    map().handle_event(motion);
    EXPECT_NEAR(map().view.pan_x, pan_x + 30, 1e-9);
    // A press outside the box closes.
    map().handle_event(mouse_down(2, 2));
    EXPECT_FALSE(map().visible);
}

TEST_F(MapPanelTest, TurningShrinesOffHidesTheirStarsNowAndOnTheNextRun) {
    explore("test-hub", 0, 0, 39, 39);
    make_panel();
    map().show();
    auto shrine_stars = [&] {
        int n = 0;
        for (const MapStar& star : map().scene().stars) n += star.player ? 0 : 1;
        return n;
    };
    EXPECT_EQ(shrine_stars(), 1);  // the hub's own shrine, known from the start
    const SDL_Rect hit = map().scene().layout.shrine_hit;
    map().handle_event(mouse_down(hit.x + 2, hit.y + 2));
    EXPECT_FALSE(map().show_shrines);
    EXPECT_EQ(shrine_stars(), 0);
    EXPECT_FALSE(w.game->prefs().get_bool("map_show_shrines", true));
    make_panel();
    EXPECT_FALSE(map().show_shrines);
    EXPECT_TRUE(map().show_player);
}

TEST_F(MapPanelTest, TheBakedPictureUsesTheTerrainColoursAndTheUnknownColour) {
    Area* hub = world().get_live_area("test-hub");
    // The row comes first, so this is the tile at x 1, y 0, the second pixel of the picture.
    hub->terrain_data[0][1] = "999";  // not in the table
    explore("test-hub", 0, 0, 1, 0);
    std::vector<MapDrawable> d{MapDrawable{hub, 0, 0}};
    MapPicture p = bake_map_picture(d, w.game->assets());
    ASSERT_EQ(p.width, 40);
    Rgb grass = w.game->assets().get_terrain_color("000");
    // From the top byte down a pixel holds alpha, red, green and blue, with alpha at full.
    uint32_t expected = 0xFF000000u | (uint32_t{grass.r} << 16) | (uint32_t{grass.g} << 8) | grass.b;
    EXPECT_EQ(p.pixels[0], expected);
    EXPECT_EQ(p.pixels[1], 0xFF3C3C46u);  // (60, 60, 70)
    EXPECT_EQ(p.pixels[2], 0xFF12121Au);  // unexplored: the background (18, 18, 26)
    EXPECT_EQ(p.explored_tiles, 2u);
}

}  // namespace
}  // namespace tw
