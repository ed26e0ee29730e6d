#include "ui/front/front_end.hpp"

#include <deque>

#include <gtest/gtest.h>

#include "actors/character_creation.hpp"
#include "actors/player.hpp"
#include "movement_fixture.hpp"
#include "sdl_events.hpp"
#include "ui/overlays.hpp"
#include "ui/panels/help_panel.hpp"

namespace tw {
namespace {

using test::key_down;

// A store with characters and saves written by the test; `load` records what it was asked for.
class FakeStore : public FrontEndStore {
public:
    std::vector<FrontEndCharacter> chars;
    std::map<std::string, std::vector<SaveChoice>> by_slug;
    std::vector<std::string> loaded;
    std::optional<std::string> refuse;
    bool hall = false;
    std::vector<FrontEndCharacter> characters() override { return chars; }
    std::vector<SaveChoice> saves(const std::string& slug) override { return by_slug[slug]; }
    std::optional<std::string> load(const std::string& path) override {
        loaded.push_back(path);
        return refuse;
    }
    bool hall_has_entries() override { return hall; }
};

class FakeUpdater : public FrontEndUpdater {
public:
    UpdateStatus now;
    int starts = 0;
    UpdateStatus status() override { return now; }
    void start() override { ++starts; }
};

class FrontEndTest : public ::testing::Test {
protected:
    void SetUp() override {
        w.world_file(R"({"areas": {"0,0": "test-hub"}})");
        w.limbo_file(R"({"areas": {}})");
        w.area("test-hub", {});
        w.start();
        env.poll_event = [this]() -> std::optional<SDL_Event> {
            if (events.empty()) return std::nullopt;
            SDL_Event e = events.front();
            events.pop_front();
            return e;
        };
        env.clock_ms = [this] { return clock += 16; };
        env.wait_ms = [](uint32_t) {};
    }
    FrontEnd& front() {
        if (!front_) front_ = std::make_unique<FrontEnd>(w.game->services(), env);
        return *front_;
    }
    // Clicks the centre of the clickable with this action, as the player would, after a frame.
    std::optional<bool> press(const std::string& action) {
        front().render();
        for (const FrontEnd::Clickable& c : front().clickables())
            if (c.action == action) return front().handle_event(test::mouse_down(c.rect.x + c.rect.w / 2, c.rect.y + c.rect.h / 2));
        ADD_FAILURE() << "nothing to click for " << action;
        return std::nullopt;
    }
    bool clickable(const std::string& action) {
        front().render();
        for (const FrontEnd::Clickable& c : front().clickables())
            if (c.action == action) return true;
        return false;
    }

    test::MovementWorld w;
    FrontEndEnv env;
    std::deque<SDL_Event> events;
    uint64_t clock = 0;
    std::unique_ptr<FrontEnd> front_;
};

TEST_F(FrontEndTest, WithNothingSavedTheMenuIsNewGameSettingsQuit) {
    EXPECT_EQ(front().menu(), (std::vector<std::string>{"New Game", "Settings", "Quit"}));
    EXPECT_TRUE(clickable("New Game"));
    EXPECT_FALSE(clickable("Continue"));
    EXPECT_FALSE(front().release_notes().empty());
}

TEST_F(FrontEndTest, MenuEntriesFollowTheStore) {
    FakeStore store;
    store.chars.push_back({"wren", "Wren", false, 10});
    store.hall = true;
    env.store = &store;
    EXPECT_EQ(front().menu(), (std::vector<std::string>{"New Game", "Continue", "Load Game", "Hall of Legends", "Settings", "Quit"}));
}

TEST_F(FrontEndTest, NewGameThroughCreationToPlay) {
    press("New Game");
    EXPECT_EQ(front().screen(), FrontEnd::Screen::newgame);
    press("school");
    EXPECT_EQ(front().message(), "The School is not yet open!");
    EXPECT_EQ(front().screen(), FrontEnd::Screen::newgame);
    press("skip");
    EXPECT_EQ(front().screen(), FrontEnd::Screen::chargen);
    press("race:001");
    press("class:001");
    EXPECT_EQ(front().race_index(), 1u);
    EXPECT_EQ(front().preview()["race_name"], "Elf");
    EXPECT_EQ(front().preview()["class_name"], "Mage");
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    std::snprintf(text.text.text, sizeof text.text.text, "%s", "Wrenx");
    front().handle_event(text);
    front().handle_event(key_down(SDLK_BACKSPACE));
    press("hardcore");
    EXPECT_TRUE(front().hardcore());
    std::optional<bool> decided = press("begin");
    ASSERT_TRUE(decided);
    EXPECT_TRUE(*decided);
    EXPECT_EQ(w.player().name, "Wren");
    EXPECT_EQ(w.player().race, "001");
    EXPECT_EQ(w.player().char_class, "001");
    EXPECT_EQ(w.player().level, 3);
    // A new player is greeted with the help (the preference is on by default).
    EXPECT_TRUE(w.game->overlays()->help().visible);
}

TEST_F(FrontEndTest, EnterBeginsAndAnEmptyNameIsNameless) {
    front().click("New Game");
    front().click("skip");
    std::optional<bool> decided = front().handle_event(key_down(SDLK_RETURN));
    ASSERT_TRUE(decided);
    EXPECT_EQ(w.player().name, "Nameless");
}

TEST_F(FrontEndTest, SettingsCloseBackToTheTitle) {
    press("Settings");
    EXPECT_EQ(front().screen(), FrontEnd::Screen::settings);
    front().handle_event(key_down(SDLK_ESCAPE));
    EXPECT_EQ(front().screen(), FrontEnd::Screen::title);
}

TEST_F(FrontEndTest, QuitOrClosingTheWindowEndsIt) {
    std::optional<bool> quit = press("Quit");
    ASSERT_TRUE(quit);
    EXPECT_FALSE(*quit);
    SDL_Event close{};
    close.type = SDL_QUIT;
    events.push_back(close);
    EXPECT_FALSE(front().run());
}

TEST_F(FrontEndTest, TheLoopRunsOnInjectedEvents) {
    events.push_back(test::key_down(SDLK_a));  // nothing on the title
    front().render();
    std::string action = "New Game";
    for (const FrontEnd::Clickable& c : front().clickables())
        if (c.action == action) events.push_back(test::mouse_down(c.rect.x + 2, c.rect.y + 2));
    SDL_Event close{};
    close.type = SDL_QUIT;
    events.push_back(close);
    EXPECT_FALSE(front().run());
    EXPECT_EQ(front().screen(), FrontEnd::Screen::newgame);
}

TEST_F(FrontEndTest, AReadyUpdaterEndsTheProgramAndClicksWaitDuringAnUpdate) {
    FakeUpdater updater;
    env.updater = &updater;
    updater.now.phase = "download";
    EXPECT_FALSE(press("New Game"));
    EXPECT_EQ(front().screen(), FrontEnd::Screen::title);
    updater.now.phase = "ready";
    EXPECT_FALSE(front().run());
    updater.now = UpdateStatus{true, "0.3.0", "", 0, true, ""};
    press("update");
    EXPECT_EQ(updater.starts, 1);
}

TEST_F(FrontEndTest, ContinueLoadsTheNewestKeptSaveOfTheNewestCharacter) {
    FakeStore store;
    store.chars = {{"old", "Old", false, 5}, {"wren", "Wren", false, 50}};
    store.by_slug["wren"] = {{"wren/auto_9", "auto", true, 900}, {"wren/manual_1", "manual", true, 100}};
    store.by_slug["old"] = {{"old/manual_5", "manual", true, 999}};
    env.store = &store;
    std::optional<bool> decided = press("Continue");
    ASSERT_TRUE(decided);
    EXPECT_TRUE(*decided);
    EXPECT_EQ(store.loaded, std::vector<std::string>{"wren/manual_1"});
}

TEST_F(FrontEndTest, AFailedContinueStaysOnTheTitleAndSaysWhy) {
    FakeStore store;
    store.chars = {{"wren", "Wren", false, 50}};
    store.by_slug["wren"] = {{"wren/manual_1", "manual", true, 100}};
    store.refuse = "the save is damaged (bad checksum)";
    env.store = &store;
    EXPECT_FALSE(press("Continue"));
    EXPECT_EQ(front().screen(), FrontEnd::Screen::title);
    EXPECT_EQ(front().load_problem(), "the save is damaged (bad checksum)");
}

TEST_F(FrontEndTest, ThePreviewShowsWhatTheCharacterWouldStartWith) {
    Json p = character_preview(w.game->assets(), w.game->skill_manager(), "000", "000");
    EXPECT_EQ(p["race_name"], "Human");
    EXPECT_EQ(p["class_name"], "Warrior");
    EXPECT_GT(p["hp"].get<int64_t>(), 0);
    EXPECT_TRUE(p["stats"].contains("brawn"));
    EXPECT_EQ(p["kit"].size() >= 4, true);
    // Made the same way as the hero itself: the hit points agree.
    create_character(w.game->services(), "000", "000", "Wren");
    EXPECT_EQ(p["hp"].get<int64_t>(), w.player().max_hp);
}

TEST_F(FrontEndTest, HoveringASkillOrAKitItemShowsItsCard) {
    front().click("New Game");
    front().click("skip");
    front().render();
    EXPECT_EQ(front().hovered_card(), "");
    const Json& skills = front().preview()["skills"];
    ASSERT_FALSE(skills.empty());
    std::string want = "L" + std::to_string(skills[0]["level"].get<int64_t>()) + "  " + skills[0]["name"].get<std::string>();
    bool found = false;
    for (const auto& [rect, title] : front().hover_cards())
        if (title == want) {
            front().set_pointer(SDL_Point{rect.x + 3, rect.y + 3});
            front().render();
            found = front().hovered_card() == want;
        }
    // A kit item too: its note is its card.
    bool kit = false;
    for (const auto& [rect, title] : front().hover_cards()) kit = kit || title == "Lucky charm";
    EXPECT_TRUE(kit);
    // Every trait of the race and class has its card.
    for (const Json& trait : front().preview()["traits_detail"]) {
        bool has = false;
        for (const auto& [rect, title] : front().hover_cards()) has = has || title == trait[1].get<std::string>();
        EXPECT_TRUE(has) << trait.dump();
    }
    EXPECT_TRUE(found);
}

}  // namespace
}  // namespace tw
