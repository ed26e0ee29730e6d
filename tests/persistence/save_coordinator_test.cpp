/*
 * Tests when the game saves without being asked, what a save, a death or a failure leaves on disk,
 * and what the player is told. The policy tests start a character in a small world and push a
 * virtual clock through the coordinator's update, then count files and read the header and the
 * boards back. Failures come from file operations swapped into the save manager, which must be
 * swapped out again before a later save can succeed. The name prompt and the death screen are
 * tested at the end with hand-made SDL events and need no world.
 */
#include "persistence/save_coordinator.hpp"

#include <gtest/gtest.h>

#include <SDL.h>

#include <fstream>

#include "actors/player.hpp"
#include "data/json_reader.hpp"
#include "data/utilities.hpp"
#include "persistence/file_ops.hpp"
#include "save_fixture.hpp"
#include "shell/event_manager.hpp"
#include "sdl_events.hpp"
#include "ui/dialogs/save_prompts.hpp"

namespace tw {
namespace {

namespace fs = std::filesystem;

// A missing folder counts as 0, because the error lands in ec instead of being thrown. The tests
// rely on this when they count autosaves before the first one.
size_t count_files(const fs::path& dir) {
    std::error_code ec;
    size_t n = 0;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) ++n;
    return n;
}

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A booted world in which Wren has just been started as a new character. Starting already writes
// one manual save, so a test begins with 1 file in manual and 0 in auto.
struct Policy : test::SaveWorld {
    Policy() {
        boot();
        game->player().name = "Wren";
        test::CaptureStdout quiet;
        coordinator().start_new_character("Wren", false);
    }
    SaveCoordinator& c() { return coordinator(); }
    fs::path bucket() { return saves_root() / "wren"; }
    // Frames `step` ms apart from `from` to `to` on the virtual clock.
    void play(int64_t from, int64_t to, int64_t step = 1000) {
        // Both ends are played: from 0 to 3000 in steps of 1000 makes four updates, and equal ends
        // make exactly one.
        test::CaptureStdout quiet;
        for (int64_t t = from; t <= to; t += step) c().update(t);
    }
    // The minutes come from the tuning in force, so the tests follow a changed interval; 5 minutes
    // would give 300000 ms.
    int64_t interval_ms() { return c().tuning().autosave_interval_minutes * 60000; }
};

TEST(SavePolicy, AStallAddsOneSecondOfPlayTime) {
    Policy w;
    // The first update only sets the starting point of the clock. The second comes 30000 ms later
    // and still counts for 1000.
    w.c().update(1000);
    w.c().update(31000);
    EXPECT_EQ(w.c().playtime_ms(), 1000);
    EXPECT_EQ(w.game->playtime_seconds, 1);
    w.c().update(30000);  // a clock that went back adds nothing
    EXPECT_EQ(w.c().playtime_ms(), 1000);
}

TEST(SavePolicy, TheFirstTimerAutosaveComesOneIntervalAfterTheFirstSaveAndAfterALoad) {
    Policy w;
    EXPECT_EQ(count_files(w.bucket() / "manual"), 1u);  // the new character's restore point
    // Play time runs from 0 in steps of a second and stops one second short, so the single frame
    // at the full interval is the one that must autosave.
    w.play(0, w.interval_ms() - 1000);
    EXPECT_EQ(count_files(w.bucket() / "auto"), 0u);
    w.play(w.interval_ms(), w.interval_ms());
    EXPECT_EQ(count_files(w.bucket() / "auto"), 1u);
    EXPECT_EQ(*w.c().flash(), "Autosaving...");
    // A load restarts the timer from the loaded play time: no autosave until one interval later.
    fs::path manual = w.store().list_saves("wren").back()["path"].get<std::string>();
    // The manual save dates from the start of the character, so loading it takes play time back as
    // well. The clock of the updates runs on, which is why the next range starts from base and not
    // from 0.
    ASSERT_TRUE(w.load(manual));
    int64_t base = w.interval_ms() + 1000;
    w.play(base, base + w.interval_ms() - 2000);
    EXPECT_EQ(count_files(w.bucket() / "auto"), 1u);
    w.play(base + w.interval_ms(), base + w.interval_ms() + 1000);
    EXPECT_EQ(count_files(w.bucket() / "auto"), 2u);
}

// An autosave spreads its synced writes over three frames: the save, then the header, then the boards.
TEST(SavePolicy, ALevelUpAutosavesAndTheFramesAfterItUpdateTheHeaderAndTheHighestLevelBoard) {
    Policy w;
    w.play(0, 1000);
    w.game->player().level = 7;
    auto header_level = [&] {
        return get_int(parse_json_text(slurp(w.bucket() / CHARACTER_HEADER))["summary"], "level");
    };
    // An empty board reads as level 0, so the helper can be called before the first record exists.
    auto board_level = [&] {
        std::vector<Json> b = w.c().scoreboard().records(BOARD_LEVEL);
        return b.empty() ? int64_t{0} : get_int(b[0], "value");
    };
    // One update per call from here on, so that each of the three writes can be seen before the
    // next has happened.
    w.play(2000, 2000);
    EXPECT_EQ(count_files(w.bucket() / "auto"), 1u);
    EXPECT_NE(header_level(), 7);
    EXPECT_NE(board_level(), 7);
    w.play(3000, 3000);
    EXPECT_EQ(header_level(), 7);
    EXPECT_NE(board_level(), 7);
    w.play(4000, 4000);
    std::vector<Json> board = w.c().scoreboard().records(BOARD_LEVEL);
    ASSERT_EQ(board.size(), 1u);
    EXPECT_EQ(board[0]["value"], 7);
    EXPECT_EQ(board[0]["slug"], "wren");
}

// The keys themselves, as the window's event loop hands them over: F5 keeps the moment, F9 goes back to it.
TEST(QuickKeys, F5SavesAndF9AfterWalkingAwayPutsThePlayerBack) {
    Policy w;
    Player& p = w.game->player();
    const int64_t x = p.x, y = p.y;
    {
        test::CaptureStdout quiet;
        EXPECT_TRUE(w.game->event_manager().handle_event(test::key_down(SDLK_F5)));
    }
    EXPECT_TRUE(fs::exists(w.bucket() / "quick" / "quicksave.json"));
    p.x = x + 3;
    p.y = y + 2;
    {
        test::CaptureStdout quiet;
        EXPECT_TRUE(w.game->event_manager().handle_event(test::key_down(SDLK_F9)));
    }
    // p was taken before the load and is read after it: loading fills the same Player object
    // instead of putting a new one in its place.
    EXPECT_EQ(p.x, x);
    EXPECT_EQ(p.y, y);
}

TEST(HallOfLegends, OneEntryPerCharacterTheBestFiveAndNoWriteForALowerKill) {
    Policy w;
    Scoreboard& hall = w.c().scoreboard();
    for (int i = 1; i <= 5; ++i) hall.note_record(BOARD_LEVEL, 10 + i, "hero" + std::to_string(i), "slug" + std::to_string(i));
    // The five entries hold 11 to 15, so 40 goes in at the front and 11, which is slug1, falls off
    // the end.
    EXPECT_TRUE(hall.note_record(BOARD_LEVEL, 40, "sixth", std::string("slug6")));
    std::vector<Json> board = hall.records(BOARD_LEVEL);
    ASSERT_EQ(board.size(), 5u);
    EXPECT_EQ(board.front()["slug"], "slug6");
    for (const Json& e : board) EXPECT_NE(e["slug"], "slug1");  // the lowest went off the board
    hall.note_record(BOARD_KILL, 15, "Wren", std::string("wren"), "troll");
    std::string before = slurp(hall.file());
    // 12 is below Wren's own 15, so the call returns false and the file must keep the same bytes,
    // the old label included.
    EXPECT_FALSE(hall.note_record(BOARD_KILL, 12, "Wren", std::string("wren"), "goblin"));
    EXPECT_EQ(slurp(hall.file()), before);
    EXPECT_EQ(hall.records(BOARD_KILL)[0]["label"], "troll");
}

TEST(HallOfLegends, AnUnreadableHallIsKeptAsideNotOverwritten) {
    Policy w;
    // The unnamed stream closes at the end of the statement, so the damaged text is on disk before
    // the scoreboard reads the file.
    std::ofstream(w.c().scoreboard().file()) << "{ damaged";
    {
        test::CaptureStdout quiet;
        w.c().scoreboard().note_record(BOARD_LEVEL, 3, "Wren", std::string("wren"));
    }
    fs::path aside = w.c().scoreboard().file();
    // The suffix is added to the whole name and does not replace the extension.
    aside += ".bad";
    EXPECT_EQ(slurp(aside), "{ damaged");
    // The new hall starts empty and holds just the record that was being noted.
    EXPECT_EQ(w.c().scoreboard().records(BOARD_LEVEL).size(), 1u);
}

TEST(HardcoreDeath, AcceptingSealsTheCharacterAndTheQuitSaveWritesNothing) {
    Policy w;
    w.game->player().hardcore = true;
    w.c().on_player_death();
    ASSERT_TRUE(w.c().hardcore_death_pending());
    EXPECT_TRUE(w.game->hardcore_prompt()->active);
    // A quick save while the prompt is open still leaves a loadable character.
    EXPECT_TRUE(w.c().quicksave());
    {
        test::CaptureStdout quiet;
        // False accepts the death: the character is sealed and the game stops for the menu. True,
        // in the next test, carries on in Normal mode.
        w.c().resolve_hardcore_death(false);
    }
    EXPECT_TRUE(w.store().is_character_dead("wren"));
    EXPECT_FALSE(w.game->running);
    EXPECT_TRUE(w.game->exit_to_menu);
    // Counted after the sealing, so that a file added by the quit save alone would show.
    size_t autos = count_files(w.bucket() / "auto");
    EXPECT_FALSE(w.c().save_on_quit());
    EXPECT_EQ(count_files(w.bucket() / "auto"), autos);
    std::vector<Json> deaths = w.c().scoreboard().deaths();
    ASSERT_EQ(deaths.size(), 1u);
    EXPECT_FALSE(deaths[0]["continued"].get<bool>());
}

TEST(HardcoreDeath, CarryingOnRecordsItAndTheNextSummaryIsNotHardcore) {
    Policy w;
    w.game->player().hardcore = true;
    w.c().on_player_death();
    {
        test::CaptureStdout quiet;
        w.c().resolve_hardcore_death(true);
    }
    EXPECT_FALSE(w.game->player().hardcore);
    EXPECT_TRUE(w.c().scoreboard().deaths()[0]["continued"].get<bool>());
    EXPECT_EQ(w.game->messages().back(), "Wren carries on in Normal mode \u2014 the hardcore run is recorded.");
    // The header's summary is read from disk, so a save has to follow the change of mode first.
    w.save();
    Json header = read_json_file(w.bucket() / CHARACTER_HEADER);
    EXPECT_FALSE(header["summary"]["hardcore"].get<bool>());
}

TEST(SavePolicy, ADeathAndAnAutosaveInOneUpdateAndAQuitFromTheDeathScreenLeaveALoadableCharacter) {
    Policy w;
    w.play(0, 1000);
    w.game->player().level = 5;  // the next update autosaves for the level ...
    w.c().on_player_death();     // ... in the same update as a normal death
    w.play(2000, 2000);
    // The quit save must work while the death screen is still up, and whatever is listed
    // afterwards has to load.
    w.game->death_screen()->show(Json{{"name", "Wren"}, {"level", 5}});
    EXPECT_TRUE(w.c().save_on_quit());
    for (const Json& row : w.store().list_saves("wren")) EXPECT_TRUE(w.load(get_str(row, "path"))) << row["path"];
}

TEST(SavePolicy, AFailingAutosaveWaitsThirtySixtyThenEveryHundredAndTwentySecondsAndSaysSoOnce) {
    Policy w;
    // Only the creation of the temporary is overridden. It is the first step of an atomic write,
    // so with it failing no write can get as far as its target.
    struct AlwaysFail : FileOps {
        std::error_code create_temp(const fs::path&, const std::string&, fs::path&, OpenFile&) override {
            return std::make_error_code(std::errc::no_space_on_device);
        }
    } full_disk;
    w.manager().set_file_ops(&full_disk);
    int64_t t0 = w.interval_ms();
    // Starting at 0 in one-second steps keeps play time equal to the clock, so the retry times
    // below can be written from t0, the moment of the first failure.
    w.play(0, t0);
    std::vector<int64_t> tries;
    for (int i = 0; i < 4; ++i) tries.push_back(*w.c().next_autosave_ms());
    EXPECT_EQ(tries[0], t0 + 30000);
    w.play(t0 + 1000, t0 + 30000);
    EXPECT_EQ(*w.c().next_autosave_ms(), t0 + 30000 + 60000);
    w.play(t0 + 31000, t0 + 90000);
    // The waits add up: failures at t0, t0 + 30 s and t0 + 90 s put the fourth try at t0 + 210 s.
    EXPECT_EQ(*w.c().next_autosave_ms(), t0 + 90000 + 120000);
    int failed_lines = 0;
    // The comparison adds 1 for a message that begins with the prefix. Three tries have failed by
    // now, yet one line is allowed.
    for (const std::string& m : w.game->messages()) failed_lines += m.rfind("Autosave failed:", 0) == 0;
    EXPECT_EQ(failed_lines, 1);
    w.manager().set_file_ops(nullptr);
    // The disk works again, but nothing is tried before the wait is over; the last frame of this
    // range is the fourth try.
    w.play(t0 + 91000, t0 + 210000);
    EXPECT_EQ(w.game->messages().back(), "Autosave is working again.");
}

// The header an autosave leaves for the next frame cannot be written there (a full disk for a moment):
// the frame goes on, the autosave itself stays whole and loads, and the next save brings the header up.
TEST(SavePolicy, AHeaderThatCannotBeWrittenAfterAnAutosaveIsCaughtUpByTheNextSave) {
    Policy w;
    w.play(0, 1000);
    const std::string header_before = slurp(w.bucket() / CHARACTER_HEADER);
    w.game->player().level = 6;
    w.play(2000, 2000);
    ASSERT_EQ(count_files(w.bucket() / "auto"), 1u);
    // The order of a directory listing is not fixed, so taking the first entry is right only
    // because the count above has shown there is exactly one.
    const fs::path autosave = w.bucket() / "auto" / fs::directory_iterator(w.bucket() / "auto")->path().filename();
    FaultyFileOps ops(1);  // the header's temporary file cannot be made
    w.manager().set_file_ops(&ops);
    EXPECT_NO_THROW(w.play(3000, 3000));
    ASSERT_TRUE(ops.failed_op().has_value());
    EXPECT_EQ(*ops.failed_op(), FileOp::create);
    // The real operations must be back before the manual save below, which is the one that has to
    // bring the header up to level 6.
    w.manager().set_file_ops(nullptr);
    EXPECT_EQ(slurp(w.bucket() / CHARACTER_HEADER), header_before);
    for (const auto& e : fs::recursive_directory_iterator(w.bucket()))
        EXPECT_FALSE(is_atomic_temp_name(e.path().filename().string())) << e.path();
    EXPECT_TRUE(w.load(autosave));
    ASSERT_TRUE(w.c().save_manual("after"));
    EXPECT_EQ(get_int(parse_json_text(slurp(w.bucket() / CHARACTER_HEADER))["summary"], "level"), 6);
}

// Operation k of a manual save fails, for every k: "Save failed" whenever the envelope did not land,
// no temporary left, everything listed loads.
TEST(SavePolicy, AManualSaveFailedAtEachFileOperationSaysSoAndKeepsEverySave) {
    Policy w;
    FaultyFileOps ops;
    w.manager().set_file_ops(&ops);
    { test::CaptureStdout quiet; w.c().save_manual("probe"); }
    int64_t steps = ops.count();
    for (int64_t k = 1; k <= steps; ++k) {
        // Comparing the number of listed saves before and after tells whether the envelope landed,
        // whatever the call itself returned.
        size_t before = w.store().list_saves("wren").size();
        ops.fail_at(k);
        bool ok;
        {
            test::CaptureStdout quiet;
            ok = w.c().save_manual("k");
        }
        size_t after = w.store().list_saves("wren").size();
        // Only this direction is demanded. A save that landed may still report failure, when a
        // later operation such as the header's fails.
        if (after == before) {
            EXPECT_FALSE(ok) << "operation " << k;
        }
        if (!ok) {
            EXPECT_EQ(*w.c().flash(), "Save failed") << k;
        }
        // The whole saves folder is searched, not just Wren's, so that files kept beside the
        // characters are covered too.
        for (const auto& e : fs::recursive_directory_iterator(w.saves_root()))
            EXPECT_FALSE(is_atomic_temp_name(e.path().filename().string())) << e.path();
    }
    w.manager().set_file_ops(nullptr);
    for (const Json& row : w.store().list_saves("wren")) EXPECT_TRUE(w.load(get_str(row, "path")));
}

TEST(SaveNamePromptTest, TakesTypedTextUpToFortyCharactersAndBackspaceRemovesWholeCharacters) {
    SaveNamePrompt prompt;
    std::string saved = "-";
    prompt.show([&saved](const std::string& label) { saved = label; });
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    // Eight characters in eleven bytes: é takes two bytes and the last sign three. Removing single
    // bytes would leave broken UTF-8 behind.
    std::snprintf(e.text.text, sizeof e.text.text, "%s", "  caf\xC3\xA9 \xE6\x97\xA5");
    prompt.handle_event(e, 900, 640);
    EXPECT_EQ(prompt.text, "  caf\xC3\xA9 \xE6\x97\xA5");
    SDL_Event back = test::key_down(SDLK_BACKSPACE);
    prompt.handle_event(back, 900, 640);
    EXPECT_EQ(prompt.text, "  caf\xC3\xA9 ");
    // Two presses take the blank and then é with both its bytes.
    prompt.handle_event(back, 900, 640);
    prompt.handle_event(back, 900, 640);
    EXPECT_EQ(prompt.text, "  caf");
    // Five characters are left, so 50 more run well past the limit; the surplus is dropped and the
    // prompt stays open.
    for (int i = 0; i < 50; ++i) {
        std::snprintf(e.text.text, sizeof e.text.text, "%s", "x");
        prompt.handle_event(e, 900, 640);
    }
    EXPECT_EQ(utf8_length(prompt.text), SaveNamePrompt::MAX_CHARS);
    SDL_Event enter = test::key_down(SDLK_RETURN);
    // Enter closes the prompt and hands the label to the callback given to show. The text still
    // begins with two blanks, the label does not.
    prompt.handle_event(enter, 900, 640);
    EXPECT_FALSE(prompt.active);
    EXPECT_EQ(saved.substr(0, 3), "caf");  // blanks trimmed
}

TEST(DeathScreenTest, SaysWhatTheDeathCostAndAnyKeyClosesIt) {
    DeathScreen screen;
    // The experience lost and the part kept in the grave are separate numbers, 40 and 20, so a
    // line that mixes them up fails.
    screen.show(Json{{"name", "Wren"}, {"level", 6}, {"xp_lost", 40}, {"killer", "a wolf"}, {"cause", "a bite"},
                     {"grave_area", "Ashgrove"}, {"grave_xp", 20}});
    std::vector<std::string> expected{"Wren fell at level 6.", "Slain by a wolf", "with a bite", "Lost 40 experience.",
                                      "Your grave lies in Ashgrove -- return to reclaim 20 XP.",
                                      "You wake at the Shrine of Orveth, weakened but alive."};
    EXPECT_EQ(screen.lines(), expected);
    SDL_Event key = test::key_down(SDLK_a);
    EXPECT_TRUE(screen.handle_event(key));
    EXPECT_FALSE(screen.active);
}

}  // namespace
}  // namespace tw
