/*
 * Checks how shrines are found, recorded, rested at and travelled between, from the tile geometry
 * up to a mouse click. A shrine is a connected block of tiles, and the walkable tiles beside it
 * decide where the player stands, which tile is recorded on discovery and where travel arrives.
 * Rest and travel take a save callback and report a saved game only if it returns true. The
 * player's discovered list and bound shrine are the state these steps share.
 */
#include "trade/shrines.hpp"

#include <gtest/gtest.h>

#include "movement_fixture.hpp"

namespace tw {
namespace {

// The hub holds a 3 × 2 shrine walled on its west; the east area a single shrine tile.
class ShrineTest : public ::testing::Test {
protected:
    // Replacing four characters from column 9 in rows 10 and 11 puts the wall at x 9 and the
    // shrine at x 10 to 12. The areas are written before start so that the world opens with them.
    void SetUp() override {
        w.world_file(R"({"areas": {"0,0": "test-hub", "1,0": "east"}})");
        w.limbo_file(R"({"areas": {}})");
        std::vector<std::string> hub(40, std::string(40, '.'));
        hub[10].replace(9, 4, "#SSS");
        hub[11].replace(9, 4, "#SSS");
        w.area("test-hub", hub, R"({"area_name": "Tarnwick"})");
        std::vector<std::string> east(40, std::string(40, '.'));
        east[5][5] = 'S';
        w.area("east", east, R"({"area_name": "Eastmarch"})");
        w.start();
    }
    GameServices& s() { return w.game->services(); }
    Area& hub() { return *w.game->world().get_live_area("test-hub"); }

    test::MovementWorld w;
};

TEST_F(ShrineTest, BlockAndApproachTiles) {
    std::vector<Tile> block = shrine_block(hub(), 11, 11);
    EXPECT_EQ(block, (std::vector<Tile>{{10, 10}, {11, 10}, {12, 10}, {10, 11}, {11, 11}, {12, 11}}));
    EXPECT_TRUE(shrine_block(hub(), 5, 5).empty());
    // Three tiles above, three below and two on the east make eight; the west side is wall and
    // diagonal corners do not count. Above and below the middle are equally near the centre, 1.5
    // tiles, and the upper one comes first.
    std::vector<Tile> approach = shrine_approach_tiles(hub(), block, w.game->assets(), {});
    // The centre is (11, 10.5): the middle tiles above and below first; the wall never.
    ASSERT_EQ(approach.size(), 8u);
    EXPECT_EQ(approach[0], (Tile{11, 9}));
    EXPECT_EQ(approach[1], (Tile{11, 12}));
    for (Tile t : approach) EXPECT_NE(t.first, 9) << "the wall is no approach";
}

TEST_F(ShrineTest, DiscoveringRecordsTheFirstApproachTileOnce) {
    w.player().discovered_shrines.clear();
    // The tile touched is (12, 11), but the recorded place is the block's first approach tile.
    // Touching (10, 10) later therefore leads to the same shrine and adds nothing.
    ASSERT_EQ(discover_shrine(s(), "test-hub", 12, 11), (Tile{11, 9}));
    EXPECT_EQ(w.last_message(), "You have discovered the Shrine of Orveth in Tarnwick.");
    size_t messages = w.game->messages().size();
    discover_shrine(s(), "test-hub", 10, 10);
    EXPECT_EQ(w.game->messages().size(), messages) << "a known shrine is not discovered again";
    ASSERT_EQ(w.player().discovered_shrines.size(), 1u);
    EXPECT_EQ(w.player().discovered_shrines[0].name, "Tarnwick");
}

TEST_F(ShrineTest, RestFillsPoolsAttunesAndClaimsOnlyARealSave) {
    Player& p = w.player();
    // Bound elsewhere at first, so resting here is a change and the message speaks of attuning.
    // The second rest finds the player already bound to this shrine and leaves that part out.
    p.bound_shrine = {"east", 5, 6};
    p.current_hp = 1;
    p.max_mp = 30;
    p.current_mp = 2;
    bool saw_rested = false;
    // The callback looks at the pools at the moment of saving, which shows that they are filled
    // before the save and not after it. Its false return must keep the saved note out of the
    // message.
    auto failing_save = [&] {
        saw_rested = p.current_hp == p.max_hp && p.current_mp == p.max_mp;
        return false;
    };
    ASSERT_TRUE(rest_at_shrine(s(), "test-hub", 11, 9, failing_save));
    EXPECT_TRUE(saw_rested) << "the save must hold the rested character";
    EXPECT_EQ(w.last_message(),
              "You rest at the Shrine of Orveth in Tarnwick and awaken fully restored. You are attuned -- you will "
              "return here when you Recall.");
    EXPECT_EQ(p.bound_shrine.area, "test-hub");
    EXPECT_EQ(p.bound_shrine.x, 11);

    ASSERT_TRUE(rest_at_shrine(s(), "test-hub", 11, 9, [] { return true; }));
    EXPECT_EQ(w.last_message(), "You rest at the Shrine of Orveth in Tarnwick and awaken fully restored.  (Game saved.)");
}

TEST_F(ShrineTest, MenuListsOtherShrinesAndTravelBindsTheArrivalTile) {
    Player& p = w.player();
    // Only the shrine the player stands at is known, so the third entry is a line of information
    // and not a destination.
    p.discovered_shrines = {{"test-hub", "Tarnwick", 11, 9}};
    std::vector<ShrineMenuEntry> menu = shrine_menu_entries(s(), "test-hub");
    ASSERT_EQ(menu.size(), 3u);
    EXPECT_EQ(menu[2].label, "No Other Shrines Found");
    EXPECT_EQ(menu[2].kind, "info");

    // The east area must be loaded before its shrine can be discovered, as the block is read from
    // the live tiles. The menu stays at three entries because Eastmarch takes the place of the
    // information line.
    w.game->world().preload_area("east");
    discover_shrine(s(), "east", 5, 5);
    menu = shrine_menu_entries(s(), "test-hub");
    ASSERT_EQ(menu.size(), 3u);
    EXPECT_EQ(menu[0].label, "Rest & Save here");
    EXPECT_EQ(menu[1].kind, "header");
    EXPECT_EQ(menu[2].label, "Eastmarch");
    ASSERT_TRUE(perform_shrine_action(s(), "test-hub", menu[2].action, [] { return true; }));
    EXPECT_EQ(w.last_message(), "You step through the Shrine of Orveth to Eastmarch.  (Game saved.)");
    EXPECT_EQ(p.area_id, "east");
    EXPECT_EQ(p.bound_shrine.area, "east");
    EXPECT_EQ(p.bound_shrine.x, p.x);
    EXPECT_EQ(p.bound_shrine.y, p.y);
    EXPECT_LE(std::abs(p.x - 5) + std::abs(p.y - 5), 2);

    // Only two shrines are known, so index 99 names none of them and the travel is refused with a
    // message.
    EXPECT_FALSE(travel_to_shrine(s(), 99, nullptr));
    EXPECT_EQ(w.last_message(), "That shrine's location is unknown.");
}

TEST_F(ShrineTest, ClickFromAfarWalksToAnApproachTileAndRests) {
    Player& p = w.player();
    p.current_hp = 1;
    w.game->input_handler()->click_tile(12, 10);
    // The click only sets the goal. The flag stays up while the player walks and is cleared on
    // arrival, when the rest takes place, so time has to run before the results can be checked.
    ASSERT_TRUE(w.game->input_handler()->pending_shrine);
    w.run_until(w.clock + 8000, 16);
    EXPECT_FALSE(w.game->input_handler()->pending_shrine);
    EXPECT_TRUE(player_beside_shrine(s()));
    EXPECT_EQ(p.current_hp, p.max_hp) << "reaching the shrine rests there";
    EXPECT_EQ(p.bound_shrine.area, "test-hub");
}

}  // namespace
}  // namespace tw
