/*
 * Drives the front end from the title screen to the start of play without a real window loop,
 * checking what can be clicked, which screen follows and what the store and updater are asked to
 * do. The fixture starts a small world, then fills an environment with a scripted event queue, a
 * clock that moves on each reading and a wait that returns at once. Tests put their fake store or
 * updater into that environment before their first call to front(), because that call constructs
 * the FrontEnd. Clicks and keys answer with an optional bool: empty means stay in the front end,
 * true means begin play, false means quit.
 */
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

FrontEndCharacter hero(const char* slug, const char* name, bool fallen, int64_t updated_at) {
    FrontEndCharacter c;
    c.slug = slug;
    c.name = name;
    c.fallen = fallen;
    c.updated_at = updated_at;
    return c;
}

// The reason is left at its default here; a test that needs a refusal text sets it on the returned
// choice.
SaveChoice save_at(const char* path, const char* kind, bool valid, int64_t at) {
    SaveChoice s;
    s.path = path;
    s.kind = kind;
    s.valid = valid;
    s.saved_at = at;
    return s;
}

// A store with characters and saves written by the test; it records what it was asked to load and delete.
class FakeStore : public FrontEndStore {
public:
    std::vector<FrontEndCharacter> chars;
    std::map<std::string, std::vector<SaveChoice>> by_slug;
    std::vector<std::string> loaded, deleted_saves, deleted_characters;
    std::optional<std::string> refuse;
    HallSnapshot hall_now;
    std::vector<FrontEndCharacter> characters() override { return chars; }
    // Returns a copy of the hero's list. A slug with no saves gets an empty entry through
    // operator[], so an unknown hero reads as one without saves.
    std::vector<SaveChoice> saves(const std::string& slug) override { return by_slug[slug]; }
    // The path is recorded even when the load is refused, so a test can tell an attempt from no
    // attempt. An empty result means the load worked; a string is the reason it did not.
    std::optional<std::string> load(const std::string& path) override {
        loaded.push_back(path);
        return refuse;
    }
    HallSnapshot hall() override { return hall_now; }
    // A path carries no slug argument, so every hero's list is searched. The answer is true
    // whether or not anything matched, and the request is recorded either way.
    bool delete_save(const std::string& path) override {
        deleted_saves.push_back(path);
        for (auto& [slug, list] : by_slug)
            std::erase_if(list, [&](const SaveChoice& s) { return s.path == path; });
        return true;
    }
    // Removes the hero and the hero's saves together, so a list read again after the call shows
    // neither.
    bool delete_character(const std::string& slug) override {
        deleted_characters.push_back(slug);
        std::erase_if(chars, [&](const FrontEndCharacter& c) { return c.slug == slug; });
        by_slug.erase(slug);
        return true;
    }
};

// Reports whatever status the test last wrote into now. start() only counts, so the phase never
// moves on by itself.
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
        // The world map names test-hub as the area at 0,0, so that area is written as well before
        // the game is started.
        w.world_file(R"({"areas": {"0,0": "test-hub"}})");
        w.limbo_file(R"({"areas": {}})");
        w.area("test-hub", {});
        w.start();
        // Hands out events oldest first and an empty optional once the queue is drained. Since
        // waiting is also a no-op, a test that calls run() must give the loop a reason to end,
        // such as a queued SDL_QUIT or a ready updater.
        env.poll_event = [this]() -> std::optional<SDL_Event> {
            if (events.empty()) return std::nullopt;
            SDL_Event e = events.front();
            events.pop_front();
            return e;
        };
        // Time passes only when it is read: the first reading is 16, the second 32, so results
        // don't depend on how fast the machine is.
        env.clock_ms = [this] { return clock += 16; };
        env.wait_ms = [](uint32_t) {};
    }
    // Built on first use, so a test can still change env after SetUp. Later calls return the same
    // object, which keeps its screen and messages between steps.
    FrontEnd& front() {
        if (!front_) front_ = std::make_unique<FrontEnd>(w.game->services(), env);
        return *front_;
    }
    // Clicks the centre of the clickable with this action, as the player would, after a frame.
    std::optional<bool> press(const std::string& action) {
        front().render();
        // The first clickable with the action wins. A rectangle at x 100 with width 50 is clicked
        // at x 125. Returning straight away also means the list is not walked further after a
        // click that may have changed the screen.
        for (const FrontEnd::Clickable& c : front().clickables())
            if (c.action == action) return front().handle_event(test::mouse_down(c.rect.x + c.rect.w / 2, c.rect.y + c.rect.h / 2));
        // The failure is recorded but does not stop the test. It also keeps a missing button from
        // passing unnoticed as an empty answer in tests that expect one.
        ADD_FAILURE() << "nothing to click for " << action;
        return std::nullopt;
    }
    // Looks without clicking and records no failure, so it can be used to assert that something is
    // absent.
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
    // Declared last, so it is destroyed first, while the world, the environment and the event
    // queue that its callbacks read still exist.
    std::unique_ptr<FrontEnd> front_;
};

TEST_F(FrontEndTest, WithNothingSavedTheMenuIsNewGameSettingsQuit) {
    // Comparing whole vectors checks the order and the absence of extra entries, not only that
    // these three are present.
    EXPECT_EQ(front().menu(), (std::vector<std::string>{"New Game", "Settings", "Quit"}));
    EXPECT_TRUE(clickable("New Game"));
    EXPECT_FALSE(clickable("Continue"));
    EXPECT_FALSE(front().release_notes().empty());
}

TEST_F(FrontEndTest, MenuEntriesFollowTheStore) {
    FakeStore store;
    // No saves are given for this hero, so Continue and Load Game appear because of the character
    // entry alone. The single death below is what brings in Hall of Legends.
    store.chars.push_back(hero("wren", "Wren", false, 10));
    store.hall_now.deaths.push_back(Json{{"name", "Ash"}, {"level", 9}});
    env.store = &store;
    EXPECT_EQ(front().menu(), (std::vector<std::string>{"New Game", "Continue", "Load Game", "Hall of Legends", "Settings", "Quit"}));
}

TEST_F(FrontEndTest, NewGameThroughCreationToPlay) {
    press("New Game");
    EXPECT_EQ(front().screen(), FrontEnd::Screen::newgame);
    // A choice that is not available leaves a message and stays on the same screen; only skip goes
    // on to character creation.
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
    // One letter too many is typed so that the backspace has something to remove: "Wrenx" becomes
    // "Wren", the name checked on the player below. snprintf keeps the text within the event's
    // fixed array.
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
    // click() takes an action by name and needs no rendered frame, unlike press(), which goes
    // through a rectangle and a mouse event.
    front().click("New Game");
    front().click("skip");
    // Enter has the same effect as the begin button, and no text event came before it, so the name
    // is still empty.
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
    // Quit answers with a false that is present, hence the ASSERT on the optional before its value
    // is read. The same FrontEnd is then run again to check the window's close event separately.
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
    // A frame has to be drawn before the loop starts, because the click to be queued needs the
    // button's rectangle.
    front().render();
    std::string action = "New Game";
    for (const FrontEnd::Clickable& c : front().clickables())
        if (c.action == action) events.push_back(test::mouse_down(c.rect.x + 2, c.rect.y + 2));
    SDL_Event close{};
    close.type = SDL_QUIT;
    events.push_back(close);
    // The queue holds the key, the click and the close, in that order. Ending on the new game
    // screen shows that the unused key did not stop the loop and that the click was handled before
    // the close.
    EXPECT_FALSE(front().run());
    EXPECT_EQ(front().screen(), FrontEnd::Screen::newgame);
}

TEST_F(FrontEndTest, AReadyUpdaterEndsTheProgramAndClicksWaitDuringAnUpdate) {
    FakeUpdater updater;
    env.updater = &updater;
    updater.now.phase = "download";
    // EXPECT_FALSE on an optional passes when it is empty, so this says no decision was made. The
    // button must still be listed during the download, or press() would record a failure; it is
    // the click that has no effect.
    EXPECT_FALSE(press("New Game"));
    EXPECT_EQ(front().screen(), FrontEnd::Screen::title);
    updater.now.phase = "ready";
    // No event is queued here, so the ready phase alone has to end the loop.
    EXPECT_FALSE(front().run());
    // The whole status is replaced, so nothing of the earlier ready value carries over into the
    // offer.
    updater.now = UpdateStatus{true, "0.3.0", "", 0, true, ""};
    press("update");
    EXPECT_EQ(updater.starts, 1);
}

TEST_F(FrontEndTest, ContinueLoadsTheNewestKeptSaveOfTheNewestCharacter) {
    FakeStore store;
    // The older hero stands first in the list, and its save at 999 is the newest of all. The hero
    // is chosen by updated_at, 50 against 5, before any save is compared, so wren wins.
    store.chars = {hero("old", "Old", false, 5), hero("wren", "Wren", false, 50)};
    // The autosave at 900 is newer than the manual save at 100, yet the manual one is expected to
    // load: among wren's saves, kind counts before time.
    store.by_slug["wren"] = {save_at("wren/auto_9", "auto", true, 900), save_at("wren/manual_1", "manual", true, 100)};
    store.by_slug["old"] = {save_at("old/manual_5", "manual", true, 999)};
    env.store = &store;
    std::optional<bool> decided = press("Continue");
    ASSERT_TRUE(decided);
    EXPECT_TRUE(*decided);
    EXPECT_EQ(store.loaded, std::vector<std::string>{"wren/manual_1"});
}

TEST_F(FrontEndTest, AFailedContinueStaysOnTheTitleAndSaysWhy) {
    FakeStore store;
    store.chars = {hero("wren", "Wren", false, 50)};
    store.by_slug["wren"] = {save_at("wren/manual_1", "manual", true, 100)};
    store.refuse = "the save is damaged (bad checksum)";
    env.store = &store;
    // Empty, not false: a refused load must neither start play nor quit the program.
    EXPECT_FALSE(press("Continue"));
    EXPECT_EQ(front().screen(), FrontEnd::Screen::title);
    EXPECT_EQ(front().load_problem(), "the save is damaged (bad checksum)");
}

TEST_F(FrontEndTest, ThePreviewShowsWhatTheCharacterWouldStartWith) {
    // The preview is taken before any hero is made from these choices, so its hit points can be
    // compared afterwards with those of the real player.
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
    // Builds the title a skill's card should carry: the letter L, the level, two spaces and the
    // name, so a level 1 skill gives "L1  " followed by its name.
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
        // The second element of a trait entry is the title to look for. The whole entry is printed
        // on failure, to show which trait has no card.
        for (const auto& [rect, title] : front().hover_cards()) has = has || title == trait[1].get<std::string>();
        EXPECT_TRUE(has) << trait.dump();
    }
    EXPECT_TRUE(found);
}

TEST_F(FrontEndTest, LoadScreenOpensALivingHeroesSavesAndLoadsOne) {
    FakeStore store;
    store.chars = {hero("wren", "Wren", false, 50), hero("ash", "Ash", true, 40)};
    SaveChoice good = save_at("wren/manual_1", "manual", true, 100);
    SaveChoice bad = save_at("wren/auto_2", "auto", false, 200);
    bad.reason = "made by a newer build";
    // The invalid save is also the newer one, 200 against 100, so being newest does not make a
    // save loadable.
    store.by_slug["wren"] = {bad, good};
    env.store = &store;
    press("Load Game");
    EXPECT_EQ(front().screen(), FrontEnd::Screen::load);
    ASSERT_EQ(front().cards().size(), 2u);
    // A fallen hero cannot be opened, but can still be deleted.
    EXPECT_FALSE(clickable("open:ash"));
    EXPECT_TRUE(clickable("delete:ash"));
    press("open:wren");
    EXPECT_EQ(front().screen(), FrontEnd::Screen::bucket);
    EXPECT_EQ(front().bucket_slug(), "wren");
    // An invalid save has no click and no delete; a valid one loads and starts play.
    EXPECT_FALSE(clickable("load:wren/auto_2"));
    EXPECT_FALSE(clickable("delete_save:wren/auto_2"));
    // Going back and opening the hero again checks that the save list can be left and re-entered
    // before a load is tried.
    press("back");
    EXPECT_EQ(front().screen(), FrontEnd::Screen::load);
    press("open:wren");
    std::optional<bool> decided = press("load:wren/manual_1");
    ASSERT_TRUE(decided);
    EXPECT_TRUE(*decided);
    EXPECT_EQ(store.loaded, std::vector<std::string>{"wren/manual_1"});
}

TEST_F(FrontEndTest, ASaveThatWillNotLoadKeepsTheScreenAndSaysWhy) {
    FakeStore store;
    store.chars = {hero("wren", "Wren", false, 50)};
    store.by_slug["wren"] = {save_at("wren/manual_1", "manual", true, 100)};
    store.refuse = "That save could not be loaded (it may be damaged).";
    env.store = &store;
    front().click("Load Game");
    front().click("open:wren");
    EXPECT_FALSE(press("load:wren/manual_1"));
    EXPECT_EQ(front().screen(), FrontEnd::Screen::bucket);
    EXPECT_EQ(front().load_problem(), *store.refuse);
}

TEST_F(FrontEndTest, ALoadRefusalShowsTheStoresOwnMessage) {
    // A store that says why in the game's log, as the real one does.
    struct LoggingStore : FakeStore {
        // Must be set before the first load, since load() writes to the game's log through it.
        GameServices* services = nullptr;
        std::optional<std::string> load(const std::string& path) override {
            services->add_message("Can't load save: made by a newer build.");
            return FakeStore::load(path);
        }
    } store;
    store.services = &w.game->services();
    store.chars = {hero("wren", "Wren", false, 50)};
    store.by_slug["wren"] = {save_at("wren/manual_1", "manual", true, 100)};
    store.refuse = "That save could not be loaded (it may be damaged).";
    env.store = &store;
    EXPECT_FALSE(press("Continue"));
    // Two reasons are on offer, the logged line and the returned string. The logged one is
    // expected, being the more exact; the test before this covers a store that logs nothing.
    EXPECT_EQ(front().load_problem(), "Can't load save: made by a newer build.");
}

TEST_F(FrontEndTest, DeletingASaveIsImmediateButAHeroAlwaysAsks) {
    FakeStore store;
    store.chars = {hero("wren", "Wren", false, 50), hero("ash", "Ash", false, 40)};
    store.by_slug["wren"] = {save_at("wren/manual_1", "manual", true, 100), save_at("wren/quick", "quick", true, 90)};
    env.store = &store;
    front().click("Load Game");
    front().click("open:wren");
    press("delete_save:wren/quick");
    EXPECT_EQ(store.deleted_saves, std::vector<std::string>{"wren/quick"});
    // The list on screen drops from two saves to one without leaving the screen, so it has to be
    // refreshed after the deletion.
    EXPECT_EQ(front().bucket_saves().size(), 1u);
    EXPECT_EQ(front().screen(), FrontEnd::Screen::bucket);

    press("back");
    press("delete:ash");
    // An ASSERT, because the next check reads through the optional.
    ASSERT_TRUE(front().pending_delete());
    EXPECT_EQ(front().pending_delete()->name, "Ash");
    // Nothing behind the question can be clicked.
    EXPECT_FALSE(clickable("open:wren"));
    EXPECT_FALSE(clickable("back"));
    // A direct click by name is ignored as well, so the block does not rest only on the buttons
    // being left out of the frame.
    EXPECT_FALSE(front().click("open:wren"));
    EXPECT_EQ(front().screen(), FrontEnd::Screen::load);
    // Escape and Cancel close it without deleting.
    front().handle_event(key_down(SDLK_ESCAPE));
    EXPECT_FALSE(front().pending_delete());
    press("delete:ash");
    press("cancel_delete");
    EXPECT_TRUE(store.deleted_characters.empty());
    press("delete:ash");
    press("confirm_delete");
    EXPECT_EQ(store.deleted_characters, std::vector<std::string>{"ash"});
    EXPECT_FALSE(front().pending_delete());
    ASSERT_EQ(front().cards().size(), 1u);
    EXPECT_EQ(front().cards()[0].slug, "wren");
}

TEST_F(FrontEndTest, TheHallIsTakenOnceAndScrolls) {
    FakeStore store;
    for (int i = 0; i < 30; ++i)
        store.hall_now.deaths.push_back(Json{{"name", "Hero " + std::to_string(i)}, {"level", i}, {"died_at", 1000 + i}});
    env.store = &store;
    press("Hall of Legends");
    EXPECT_EQ(front().screen(), FrontEnd::Screen::hall);
    EXPECT_EQ(front().hall().deaths.size(), 30u);
    // A death recorded now shows only at the next run of the front end.
    store.hall_now.deaths.clear();
    EXPECT_EQ(front().hall().deaths.size(), 30u);
    front().render();
    front().handle_event(test::wheel(-3, 450, 300));
    // Three notches down move the list by 48 pixels each, 144 in all.
    EXPECT_EQ(front().hall_scroll(), 3 * 48);
    front().handle_event(test::wheel(-1000, 450, 300));
    front().render();
    int bottom = front().hall_scroll();
    EXPECT_GT(bottom, 3 * 48);
    // No frame is drawn between this notch and the check, so the limit has to hold while the event
    // is handled, not only at the next render.
    front().handle_event(test::wheel(-1, 450, 300));
    EXPECT_EQ(front().hall_scroll(), bottom);  // no further than the last card
    front().click("back");
    press("Hall of Legends");  // opens at the top again
    EXPECT_EQ(front().hall_scroll(), 0);
}

}  // namespace
}  // namespace tw
