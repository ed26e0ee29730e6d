#include "shell/redraw_gate.hpp"

#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "actors/player.hpp"
#include "fixture_assets.hpp"
#include "persistence/user_prefs.hpp"
#include "shell/event_manager.hpp"
#include "shell/game.hpp"
#include "shell/paths.hpp"
#include "ui/renderer.hpp"
#include "world_fixture.hpp"

namespace tw {
namespace {

// ---------------------------------------------------------------------------------------------------
// The gate on its own.

struct GateCase {
    const char* name;
    bool drawn_before;        // a frame is on screen
    uint64_t on_screen;       // its signature
    bool animated;            // it noted something moving with time
    uint64_t drawn_at;        // when it was drawn (ms)
    uint64_t signature;       // the next frame's signature
    uint64_t now;             // and its time
    RedrawGate::Reason expected;
};

class Gate : public ::testing::TestWithParam<GateCase> {};

TEST_P(Gate, DrawsExactlyWhenTheFrameWouldDifferOrMoves) {
    const GateCase& c = GetParam();
    RedrawGate gate;
    if (c.drawn_before) gate.drawn(c.on_screen, c.animated, c.drawn_at);
    EXPECT_EQ(reason_name(gate.check(c.signature, c.now)), std::string(reason_name(c.expected)));
}

INSTANTIATE_TEST_SUITE_P(
    Frames, Gate,
    ::testing::Values(GateCase{"NothingDrawnYet", false, 0, false, 0, 7, 100, RedrawGate::Reason::first},
                      GateCase{"UnchangedAndStill", true, 7, false, 1000, 7, 1016, RedrawGate::Reason::none},
                      GateCase{"UnchangedJustUnderTheRefresh", true, 7, false, 1000, 7, 1000 + RedrawGate::MAX_IDLE_MS - 1,
                               RedrawGate::Reason::none},
                      GateCase{"SignatureChanged", true, 7, false, 1000, 8, 1016, RedrawGate::Reason::changed},
                      GateCase{"SomethingMovedOnScreen", true, 7, true, 1000, 7, 1016, RedrawGate::Reason::animated},
                      GateCase{"FrameOnScreenTooOld", true, 7, false, 1000, 7, 1000 + RedrawGate::MAX_IDLE_MS,
                               RedrawGate::Reason::refresh},
                      GateCase{"ClockWentBackwards", true, 7, false, 1000, 7, 900, RedrawGate::Reason::refresh}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Signature, TellsNeighbouringStringsAndOrderApart) {
    auto of = [](std::string_view a, std::string_view b) { return SignatureBuilder().add(a).add(b).value(); };
    EXPECT_NE(of("ab", "c"), of("a", "bc"));
    EXPECT_NE(SignatureBuilder().add(1).add(2).value(), SignatureBuilder().add(2).add(1).value());
    EXPECT_EQ(of("ab", "c"), of("ab", "c"));
}

// ---------------------------------------------------------------------------------------------------
// The main loop's drawing in a headless game: an idle frame is skipped, any change is drawn.

class IdleFrames : public ::testing::Test {
protected:
    void SetUp() override {
        test::copy_basic_fixture(dir);
        dir.write("areas/tarnwick.world", R"({"areas": {"0,0": "test-hub", "1,0": "vault"}})");
        // A portal three tiles east of the player's start, which is (20, 13).
        dir.write("areas/test-hub.area", test::ascii_area({}, R"({"transitions": [
            {"source_x": 23, "source_y": 13, "dest_file": "vault.area", "dest_x": 5, "dest_y": 5}]})"));
        dir.write("areas/vault.area", test::ascii_area({}));
        guard = std::make_unique<test::BaseDirGuard>(dir.path());
        test::CaptureStdout quiet;
        game = std::make_unique<Game>(true);
        game->set_screen_size(1024, 768);
        // The pointer rests on the message log, where nothing waits to show (over the world view a
        // hover card would).
        game->set_virtual_pointer(SDL_Point{500, 700});
    }

    // One frame of the main loop at the given virtual time: update, then draw only if needed.
    bool frame_at(int64_t ms) {
        game->update(ms);
        return game->render_if_changed() != RedrawGate::Reason::none;
    }

    // Moves the player far from the portal and draws once, so the next frames start from a still scene.
    void settle_away_from_the_portal() {
        game->player().x = 5;
        game->renderer()->invalidate_fov();
        frame_at(clock);
        game->render();
    }

    test::TempDir dir;
    std::unique_ptr<test::BaseDirGuard> guard;
    std::unique_ptr<Game> game;
    int64_t clock = 1000;
};

struct ChangeCase {
    const char* name;
    std::function<void(Game&)> change;
    bool drawn;
};

class AfterAStillFrame : public IdleFrames, public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(AfterAStillFrame, OnlyAChangeIsDrawn) {
    settle_away_from_the_portal();
    ASSERT_FALSE(frame_at(clock += 16)) << "an idle frame right after a drawn one is skipped";
    GetParam().change(*game);
    EXPECT_EQ(frame_at(clock += 16), GetParam().drawn);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, AfterAStillFrame,
    ::testing::Values(
        ChangeCase{"NothingHappened", [](Game&) {}, false},
        ChangeCase{"PointerMoved", [](Game& g) { g.set_virtual_pointer(SDL_Point{501, 700}); }, true},
        ChangeCase{"MessageAdded", [](Game& g) { g.add_message("A raven calls."); }, true},
        ChangeCase{"PlayerStepped", [](Game& g) { g.player().y += 1; }, true},
        ChangeCase{"PlayerHurt", [](Game& g) { g.player().current_hp -= 1; }, true},
        ChangeCase{"PreferenceSet", [](Game& g) { g.prefs().set("show_gridlines", true); }, true},
        ChangeCase{"WindowResized", [](Game& g) { g.set_screen_size(1100, 800); }, true},
        ChangeCase{"Paused", [](Game& g) { g.manual_paused = true; }, true},
        ChangeCase{"AnEventArrived",
                   [](Game& g) {
                       SDL_Event e{};
                       e.type = SDL_USEREVENT;
                       SDL_PushEvent(&e);
                       g.event_manager().handle_events();
                   },
                   true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(IdleFrames, AHeartbeatRedrawsAndTheScreenIsRefreshedTwiceASecondAtLeast) {
    settle_away_from_the_portal();
    int drawn = 0;
    // One second of 16 ms frames: the clock beats four times, each beat a redraw.
    for (int i = 0; i < 62; ++i) drawn += frame_at(clock += 16);
    EXPECT_GE(drawn, 3);
    EXPECT_LE(drawn, 6);
}

TEST_F(IdleFrames, APortalInViewKeepsEveryFrameComing) {
    game->render();
    int drawn = 0;
    for (int i = 0; i < 10; ++i) drawn += frame_at(clock += 16);
    EXPECT_EQ(drawn, 10) << "the spiral turns with time";
    settle_away_from_the_portal();
    EXPECT_FALSE(frame_at(clock += 16));
}

// Resting on the world view, the hover card waits half a second before it shows: frames keep coming
// through the wait (nothing else changes), and stop once the card is up.
TEST_F(IdleFrames, FramesComeThroughAHoverCardsWaitAndStopOnceItShows) {
    settle_away_from_the_portal();
    game->set_virtual_pointer(SDL_Point{400, 200});
    std::vector<RedrawGate::Reason> reasons;
    for (int i = 0; i < 150; ++i) {
        game->update(clock += 4);
        reasons.push_back(game->render_if_changed());
    }
    int waiting = static_cast<int>(std::count(reasons.begin(), reasons.begin() + 120, RedrawGate::Reason::animated));
    EXPECT_GE(waiting, 110) << "drawn through the wait";
    int still = static_cast<int>(std::count(reasons.end() - 20, reasons.end(), RedrawGate::Reason::none));
    EXPECT_GE(still, 18) << "not drawn once the card is up";
}

TEST_F(IdleFrames, ALevelUpRingIsDrawnUntilItFades) {
    settle_away_from_the_portal();
    game->services().award_xp(100000);
    int drawn = 0;
    // The ring lasts a second: frames keep coming through it (heartbeats aside, a still scene would
    // draw only a few).
    for (int i = 0; i < 40; ++i) drawn += frame_at(clock += 16);
    EXPECT_EQ(drawn, 40);
}

}  // namespace
}  // namespace tw
