/*
 * Drives a small fixture world through RegistryWorld and checks how the registry, the shops, the
 * item manager and the creatures pass an item between their states. The tests follow one pattern:
 * put something out of place, advance the round clock to just before a deadline, check that
 * nothing has changed, then step onto the deadline and check that it has. An authored item goes
 * from the ground, a shop or a sacrifice into limbo and from there to its home, while bought and
 * generated copies lose their record instead. Deadlines are counted in rounds from the event that
 * starts them, so the order of run_to, place and the action under test matters.
 */
#include "world/respawn_manager.hpp"

#include <gtest/gtest.h>

#include "actors/loot_spawner.hpp"
#include "data/assets.hpp"
#include "registry_fixture.hpp"

namespace tw {
namespace {

using test::RegistryWorld;

// ---- Registering areas ----

TEST(RespawnRegistry, AreasRegisterEveryAuthoredItemWhereItLies) {
    // The home recorded for an item depends on who holds it: a placed item gets area, tile and
    // container, while a creature's gear gets only the area and the mob id. The later respawn
    // tests depend on this difference, because gear with a mob home has no tile to return to.
    RegistryWorld w;
    w.start();
    const RegistryRecord* sword = w.registry().record("hub-sword");
    ASSERT_NE(sword, nullptr);
    EXPECT_EQ(sword->state, ItemState::in_world);
    EXPECT_EQ(sword->origin, ORIGIN_WORLD);
    EXPECT_EQ(sword->home, (Json{{"area", "test-hub"}, {"x", 22}, {"y", 13}, {"container", nullptr}}));
    EXPECT_EQ(w.registry().record("hub-ring")->home["container"], "hub-chest");

    const RegistryRecord* helm = w.registry().record("east-helm");
    ASSERT_NE(helm, nullptr);
    EXPECT_EQ(helm->state, ItemState::with_mob);
    EXPECT_EQ(helm->home, (Json{{"area", "east"}, {"mob_id", "east-guard"}}));
    EXPECT_EQ(w.registry().record("ware-dagger"), nullptr) << "shop stock templates are not instances";

    // A door learns its authored state and its battering pool.
    RecordPtr door = w.placed_one("east-door");
    // The home_ fields keep the authored state apart from the live is_open and is_locked, which
    // play changes. Mending the door needs them intact, and max_hp is what blows are counted
    // against.
    EXPECT_TRUE(get_bool(*door, "home_is_locked"));
    EXPECT_FALSE(get_bool(*door, "home_is_open"));
    EXPECT_EQ(get_int(*door, "max_hp"), 30);
}

TEST(RespawnRegistry, RegisteringAgainDropsAStrayCopyOfWhatThePlayerHolds) {
    RegistryWorld w;
    w.start();
    ASSERT_TRUE(w.pick_up("hub-sword"));
    // Dereferencing copies the record, so the edits below make a second, independent object with
    // the same id that claims to lie on its home tile. Registering the area again must side with
    // the player's copy: the stray goes, the pack keeps its sword and the state stays "player".
    Json stray = *w.registry().get_item_data("hub-sword");
    stray["grid_x"] = 22;
    stray["grid_y"] = 13;
    stray["status"] = "in_world";
    w.area("test-hub").items.push_back(std::make_shared<Json>(stray));
    w.registry().register_area(w.area("test-hub"));
    EXPECT_TRUE(w.placed("hub-sword").empty());
    EXPECT_TRUE(w.player().has_item("hub-sword"));
    EXPECT_EQ(w.state_of("hub-sword"), "player");
}

// ---- Timelines of world items ----

struct DropCase {
    const char* name;
    // When true, the player walks to the hub right after the drop; otherwise the player stays in
    // the item's home area for the whole run.
    bool player_leaves;
    // Given to the registry's timer for items lying in the area the player is in; the away window
    // keeps its default.
    int64_t despawn_in_area;
    // First round at which the sword is off the ground and in limbo; one round earlier it must
    // still lie there.
    int64_t gone_at;
    // First round at which the sword is back on its authored tile, five rounds after gone_at in
    // both cases.
    int64_t home_at;
};

class RespawnDropTimeline : public ::testing::TestWithParam<DropCase> {};

TEST_P(RespawnDropTimeline, ADroppedSwordLeavesTheGroundThenComesHome) {
    const DropCase& c = GetParam();
    RegistryWorld w;
    w.start();
    w.registry().timers.item_despawn_ticks_in_area = c.despawn_in_area;
    // The player stands one tile below the sword's home at (5, 5), so a dropped sword (grid_y 6)
    // can be told from one that came home (grid_y 5).
    w.place("east", 5, 6);
    ASSERT_TRUE(w.pick_up("east-sword"));
    w.run_to(100);
    ASSERT_TRUE(w.items().drop_item("east-sword"));
    if (c.player_leaves) w.place("test-hub", 20, 13);

    // Checking the round before and the round itself pins the deadline exactly; a timer that is
    // off by one in either direction fails.
    w.run_to(c.gone_at - 1);
    ASSERT_EQ(w.placed("east-sword").size(), 1u);
    EXPECT_EQ(get_int(*w.placed_one("east-sword"), "grid_y"), 6) << "it lies where it was dropped";
    EXPECT_EQ(w.state_of("east-sword"), "dropped");
    w.run_to(c.gone_at);
    EXPECT_TRUE(w.placed("east-sword").empty());
    EXPECT_EQ(w.state_of("east-sword"), "limbo");
    w.run_to(c.home_at - 1);
    EXPECT_TRUE(w.placed("east-sword").empty());
    w.run_to(c.home_at);
    ASSERT_EQ(w.placed("east-sword").size(), 1u);
    RecordPtr home = w.placed_one("east-sword");
    EXPECT_EQ(get_int(*home, "grid_x"), 5);
    EXPECT_EQ(get_int(*home, "grid_y"), 5);
    EXPECT_EQ(get_str(*home, "status"), "in_world");
    EXPECT_EQ(w.state_of("east-sword"), "in_world");
}

// The drop happens at round 100. With the player away the sword goes after 300 rounds, at 400,
// although the in-area timer is 450; with the player there it goes after 450, at 550. Both then
// spend five rounds in limbo, giving 405 and 555.
INSTANTIATE_TEST_SUITE_P(Timers, RespawnDropTimeline,
                         ::testing::Values(DropCase{"PlayerElsewhere", true, 450, 400, 405},
                                           DropCase{"PlayerStaysInTheHomeArea", false, 450, 550, 555}),
                         [](const ::testing::TestParamInfo<DropCase>& info) { return std::string(info.param.name); });

TEST(RespawnTimeline, ASoldWorldItemLeavesTheShopAfterItsWindowAndComesHome) {
    RegistryWorld w;
    w.start();
    w.open_shop("trader");
    ASSERT_TRUE(w.pick_up("hub-sword"));
    ASSERT_TRUE(w.shops().sell_to_shopkeeper("trader", "hub-sword"));
    EXPECT_EQ(w.state_of("hub-sword"), "shop");
    // The sale is made before any round passes, so 149 is the last round of the buyback window. At
    // 150 the offer, the shop's entry and the "shop" state must all end together, or the sword
    // could be bought back while also on its way home; it lands at 155.
    w.run_to(149);
    EXPECT_TRUE(w.shops().buyback_open("hub-sword", "trader"));
    w.run_to(150);
    EXPECT_EQ(w.shops().buyback_for("hub-sword", "trader"), nullptr);
    for (const RecordPtr& entry : w.shops().get_shopkeeper_inventory("trader"))
        EXPECT_NE(get_str(*entry, "id"), "hub-sword");
    EXPECT_EQ(w.state_of("hub-sword"), "limbo");
    w.run_to(154);
    EXPECT_TRUE(w.placed("hub-sword").empty());
    w.run_to(155);
    ASSERT_EQ(w.placed("hub-sword").size(), 1u);
    EXPECT_EQ(get_int(*w.placed_one("hub-sword"), "grid_x"), 22);
}

TEST(RespawnTimeline, AnItemComingHomeToItsChestLiesInIt) {
    RegistryWorld w;
    w.start();
    ASSERT_TRUE(w.pick_up("hub-ring"));
    ASSERT_TRUE(w.items().sacrifice_item("hub-ring"));
    // A sacrifice puts the item into limbo at once, with no despawn wait, so the five limbo rounds
    // are the whole delay.
    w.run(5);
    RecordPtr ring = w.placed_one("hub-ring");
    ASSERT_NE(ring, nullptr);
    // The ring must get its container id back as well as a tile; with the tile alone it would lie
    // loose instead of inside the chest.
    EXPECT_EQ(get_str(*ring, "container_id"), "hub-chest");
    EXPECT_EQ(get_int(*ring, "grid_x"), 24);
}

// ---- Copies that never come back ----

TEST(RespawnTimeline, ADroppedBoughtCopyDisappearsForGood) {
    RegistryWorld w;
    w.start();
    w.player().money = 100;
    w.run_to(10);
    w.open_shop("trader");
    ASSERT_TRUE(w.shops().buy_from_shopkeeper("trader", "ware-dagger"));
    // A purchase creates a copy with an id of its own, so the test has to ask for it;
    // "ware-dagger" keeps naming the shop's template.
    std::string copy = w.shops().last_bought_id();
    ASSERT_NE(copy, "ware-dagger");
    ASSERT_TRUE(w.items().drop_item(copy));
    // Dropped at round 10, the copy lies for the same 300 rounds as an authored item, so 309 is
    // its last round on the ground.
    w.run_to(309);
    EXPECT_EQ(w.placed(copy).size(), 1u);
    w.run_to(310);
    EXPECT_TRUE(w.placed(copy).empty());
    // No record at all, rather than a limbo state, is what stops the copy from returning. The run
    // to round 1000 goes far past the five-round limbo wait to prove it.
    EXPECT_EQ(w.registry().record(copy), nullptr);
    w.run_to(1000);
    EXPECT_TRUE(w.placed(copy).empty());
    EXPECT_FALSE(w.game().assets().items.count(copy)) << "the cache lets the copy go too";
}

struct LeaveCase {
    const char* name;
    // Takes the item out of play and returns whether that worked. It is a plain function pointer,
    // so the lambdas in the table cannot capture anything and get the world and the id as
    // arguments.
    bool (*leave)(RegistryWorld& w, const std::string& id);
    // Rounds to wait after leaving before the item must be forgotten; zero means it has to be gone
    // immediately.
    int64_t rounds;
};

class RespawnEphemeral : public ::testing::TestWithParam<LeaveCase> {};

TEST_P(RespawnEphemeral, AGeneratedItemLeavingPlayIsForgottenNotParkedInLimbo) {
    const LeaveCase& c = GetParam();
    RegistryWorld w;
    w.start();
    w.open_shop("trader");
    Json loot{{"name", "blade of chance"}, {"item_type", "WEAPON"}, {"cost", 12}};
    std::string id = register_random_item(loot, w.game().assets());
    // The status is set before the record is copied into the pack and handed to the registry, so
    // that both describe an item the player holds; the state check below depends on it.
    loot["status"] = "inventory";
    w.player().add_item(std::make_shared<Json>(loot));
    w.registry().track_item(id, loot);
    ASSERT_EQ(w.state_of(id), "player");
    ASSERT_TRUE(c.leave(w, id));
    w.run(c.rounds);
    // Three places must let go together: the registry, the ground and the asset cache. An entry
    // left in the cache would outlive the item it describes.
    EXPECT_EQ(w.registry().record(id), nullptr);
    EXPECT_TRUE(w.placed(id).empty());
    EXPECT_FALSE(w.game().assets().items.count(id));
}

// A drop needs its 300 rounds on the ground and a sale its 150-round buyback window, while
// sacrificing and using up end the item at once.
INSTANTIATE_TEST_SUITE_P(
    Ways, RespawnEphemeral,
    ::testing::Values(LeaveCase{"DroppedAndDespawned", [](RegistryWorld& w, const std::string& id) { return w.items().drop_item(id); }, 300},
                      LeaveCase{"Sacrificed", [](RegistryWorld& w, const std::string& id) { return w.items().sacrifice_item(id); }, 0},
                      LeaveCase{"UsedUp",
                                [](RegistryWorld& w, const std::string& id) {
                                    // Hands the pack's own record straight to the pool, without
                                    // the drop, sale or sacrifice that the other cases go through.
                                    w.items().release_to_pool(w.player().get_inventory_item(id));
                                    return true;
                                },
                                0},
                      LeaveCase{"SoldAndNotBoughtBack",
                                [](RegistryWorld& w, const std::string& id) { return w.shops().sell_to_shopkeeper("trader", id); },
                                150}),
    [](const ::testing::TestParamInfo<LeaveCase>& info) { return std::string(info.param.name); });

// ---- Sacrifice ----

TEST(RespawnSacrifice, AnAuthoredItemPaysOnlyTheFirstTimeItIsGivenUp) {
    RegistryWorld w;
    w.start();
    // Starting from zero makes the balance equal to the payout, so 20 is exactly what the first
    // sacrifice paid.
    w.player().money = 0;
    ASSERT_TRUE(w.pick_up("hub-sword"));
    ASSERT_TRUE(w.items().sacrifice_item("hub-sword"));
    EXPECT_EQ(w.player().money, 20);
    EXPECT_EQ(w.state_of("hub-sword"), "limbo");
    w.run(5);
    ASSERT_TRUE(w.pick_up("hub-sword")) << "it came home";
    ASSERT_TRUE(w.items().sacrifice_item("hub-sword"));
    // The memory of having been paid for must survive limbo and the return home; otherwise the
    // player could sacrifice the same sword again after every respawn.
    EXPECT_EQ(w.player().money, 20) << "coming home does not make it worth gold again";
    EXPECT_EQ(w.last_message(), "You sacrifice old sword; the gods have had it from you before and give nothing for it now.");
    EXPECT_FALSE(w.player().has_item("hub-sword"));

    // A bought copy is destroyed by its sacrifice, so it always pays (and never more than it cost).
    w.player().money = 100;
    w.open_shop("trader");
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(w.shops().buy_from_shopkeeper("trader", "ware-dagger"));
        ASSERT_TRUE(w.items().sacrifice_item(w.shops().last_bought_id()));
    }
    // Two daggers bought at 15 and sacrificed for 7 leave 100 - 30 + 14 = 84, so a cycle of buying
    // and sacrificing loses gold.
    EXPECT_EQ(w.player().money, 100 - 2 * 15 + 2 * 7);
}

// ---- Creatures ----

TEST(RespawnCreatures, AKeptHelmetLeavesTheGuardBareheadedUntilItDespawns) {
    RegistryWorld w;
    w.start();
    w.kill("east-guard");  // the player is in the hub, across the seam
    ASSERT_EQ(w.mob("east-guard"), nullptr);
    EXPECT_EQ(w.state_of("east-helm"), "dropped");
    RecordPtr dropped = w.placed_one("east-helm");
    ASSERT_NE(dropped, nullptr);
    auto& east_items = w.area("east").items;
    // The search compares pointers, so it proves that the dropped record itself is in the east
    // area's list; the count after it compares ids, to catch a second record of the same helm.
    EXPECT_NE(std::find(east_items.begin(), east_items.end(), dropped), east_items.end()) << "it falls where the guard stood";
    EXPECT_EQ(std::count_if(east_items.begin(), east_items.end(), [](const RecordPtr& i) { return get_str(*i, "id") == "east-helm"; }), 1)
        << "the guard's own record of the helm makes way for the dropped one";
    ASSERT_TRUE(w.pick_up("east-helm"));

    // Killed before any round has passed, the guard stays dead through round 454 and is back at
    // 455.
    w.run_to(454);
    EXPECT_EQ(w.mob("east-guard"), nullptr);
    w.run_to(455);
    RecordPtr guard = w.mob("east-guard");
    ASSERT_NE(guard, nullptr);
    EXPECT_NE(get_str((*guard)["equipment"], "head"), "east-helm") << "the player kept the helm";
    EXPECT_EQ((*guard)["equipment"]["mainhand"], "east-blade") << "the blade was free on the ground";
    EXPECT_TRUE(w.placed("east-blade").empty());
    EXPECT_EQ(w.state_of("east-blade"), "with_mob");
    EXPECT_EQ(w.state_of("east-helm"), "player");

    // The helm dropped and gone, the guard's next life wears it again.
    ASSERT_TRUE(w.items().drop_item("east-helm"));
    // After its 300 rounds on the ground the helm stays in limbo, since its home is a creature and
    // not a tile. It can return only through the guard's next life, which is why the guard is
    // killed again here.
    w.run(300);
    EXPECT_EQ(w.state_of("east-helm"), "limbo");
    w.kill("east-guard");
    w.run(455);
    // The pointer must be fetched again, because the old one refers to the life that has just
    // ended.
    guard = w.mob("east-guard");
    ASSERT_NE(guard, nullptr);
    EXPECT_EQ((*guard)["equipment"]["head"], "east-helm");
    EXPECT_EQ(w.state_of("east-helm"), "with_mob");
    EXPECT_TRUE(w.placed("east-helm").empty());
}

TEST(RespawnCreatures, ARespawnWaitsWhileThePlayerStandsOnItsTile) {
    RegistryWorld w;
    w.start();
    w.kill("east-wolf");
    // The player occupies the wolf's own spawn tile, (15, 15), until long after the death. The
    // wolf must stay on the dead list rather than be dropped from it or placed on top of the
    // player.
    w.place("east", 15, 15);
    w.run_to(700);
    EXPECT_EQ(w.mob("east-wolf"), nullptr);
    ASSERT_EQ(w.registry().dead_mobs().count("east-wolf"), 1u);
    w.place("east", 16, 15);
    // One round is enough once the tile is free: the overdue respawn is tried again and does not
    // start a new wait. Standing on the next tile, (16, 15), does not block it.
    w.run(1);
    RecordPtr wolf = w.mob("east-wolf");
    ASSERT_NE(wolf, nullptr);
    EXPECT_EQ(get_int(*wolf, "grid_x"), 15);
    EXPECT_EQ(get_int(*wolf, "hp"), 5);
    EXPECT_FALSE(get_bool(*wolf, "in_combat"));
    EXPECT_TRUE(w.registry().dead_mobs().empty());
}

// ---- Lockables ----

struct DoorCase {
    const char* name;
    int64_t leave_at;     // the round the player walks out of the door's area
    int64_t open_until;   // still open at this round
    int64_t mended_at;    // closed, locked and whole at this round
};

class RespawnDoor : public ::testing::TestWithParam<DoorCase> {};

TEST_P(RespawnDoor, ABatteredDoorMendsOnlyLongAfterTheLastBlowAndWithThePlayerAway) {
    const DoorCase& c = GetParam();
    RegistryWorld w;
    w.start();
    w.place("east", 30, 29);
    RecordPtr door = w.placed_one("east-door");
    w.run_to(10);
    // The pool is 30, so this blow leaves 20 and the door holds; the 25 at round 50 exceeds what
    // is left and smashes it.
    EXPECT_FALSE(w.items().damage_door(door, 10));
    w.run_to(50);
    ASSERT_TRUE(w.items().damage_door(door, 25)) << "the last blow smashes it";
    ASSERT_TRUE(get_bool(*door, "is_open"));
    w.run_to(c.leave_at);
    w.place("test-hub", 20, 13);
    w.run_to(c.open_until);
    EXPECT_TRUE(get_bool(*door, "is_open"));
    w.run_to(c.mended_at);
    EXPECT_FALSE(get_bool(*door, "is_open"));
    EXPECT_TRUE(get_bool(*door, "is_locked"));
    // The damage record is removed, not reset to a number, so the next battering starts from the
    // full pool.
    EXPECT_FALSE(door->contains("current_hp"));
}

// The clock runs from the last blow: 50 + 300 = 350, where counting from the first blow at round
// 10 would give 310. In the second case that round passes with the player still there, so the door
// stays open until the player leaves at 360 and mends one round later.
INSTANTIATE_TEST_SUITE_P(Clock, RespawnDoor,
                         ::testing::Values(DoorCase{"PlayerLeavesEarly", 60, 349, 350},
                                           DoorCase{"PlayerStaysPastTheClock", 360, 360, 361}),
                         [](const ::testing::TestParamInfo<DoorCase>& info) { return std::string(info.param.name); });

TEST(RespawnLockables, AnEmptiedTreasureCrateIsRefilledWhenItResets) {
    RegistryWorld w;
    w.start();
    // Finds the contents by container id on each call instead of remembering item ids, so the
    // refill may consist of different items from the first load.
    auto contents = [&w] {
        std::vector<RecordPtr> in;
        for (const RecordPtr& item : w.area("east").items)
            if (get_str(*item, "container_id") == "east-crate") in.push_back(item);
        return in;
    };
    std::vector<RecordPtr> first = contents();
    ASSERT_FALSE(first.empty()) << "the crate is filled at first load";
    w.place("east", 12, 13);
    ASSERT_TRUE(w.items().open_container("east-crate"));
    // Emptying the crate completely matters: with anything left behind, a non-empty crate later
    // would not prove that it was refilled.
    for (const RecordPtr& item : first) ASSERT_TRUE(w.items().pick_up_item(item));
    w.place("test-hub", 20, 13);
    w.run(300);
    std::vector<RecordPtr> refilled = contents();
    ASSERT_FALSE(refilled.empty());
    EXPECT_FALSE(get_bool(*w.placed_one("east-crate"), "is_open"));
    for (const RecordPtr& item : refilled) EXPECT_EQ(w.state_of(get_str(*item, "id")), "in_world");
}

TEST(RespawnManager, AHomeAreaThatCannotLoadIsReportedOnce) {
    RegistryWorld w;
    w.start();
    // The record enters the registry directly in the pool, with a home area that has no file, so
    // the only thing left for it is a return that cannot succeed.
    w.registry().track_item("lost-lamp", Json{{"id", "lost-lamp"}, {"name", "lost lamp"}, {"status", "respawn_pool"},
                                              {"home_area", "nowhere"}, {"home_x", 1}, {"home_y", 1}});
    std::string first, later;
    {
        test::CaptureStdout out;
        // Six rounds cover the five-round limbo wait, so the first attempt and its warning fall
        // inside this capture. The 30 rounds after it must print nothing, while the lamp stays in
        // limbo and is not lost.
        w.run(6);
        first = out.text();
    }
    {
        test::CaptureStdout out;
        w.run(30);
        later = out.text();
    }
    EXPECT_NE(first.find("nowhere"), std::string::npos);
    EXPECT_EQ(later, "");
    EXPECT_EQ(w.state_of("lost-lamp"), "limbo") << "it waits";
}

}  // namespace
}  // namespace tw
