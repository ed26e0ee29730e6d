// The character record of a small fixture character: every section is there, in order, and the log
// tail is the last 40 lines without colour tags. Written, it lands in the character's records folder
// through the one atomic write; a failed write says so and leaves nothing behind.
#include "persistence/character_record.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "movement_fixture.hpp"
#include "persistence/file_ops.hpp"
#include "persistence/save_coordinator.hpp"
#include "persistence/save_manager.hpp"
#include "save_fixture.hpp"

namespace tw {
namespace {

TEST(CharacterRecord, HoldsEverySectionAndTheLogTail) {
    test::MovementWorld w;
    w.world_file(R"({"areas": {"0,0": "test-hub"}})");
    w.area("test-hub", {});
    Game& game = w.start();
    game.player().name = "Wren";
    game.player().resistances = Json{{"fire", 10}};
    for (int i = 0; i < 60; ++i) game.add_message("<gold>line " + std::to_string(i) + "</gold>");
    std::string record = character_record_text(game.services());
    EXPECT_EQ(record.rfind("Wren, level ", 0), 0u) << record;
    size_t at = 0;
    for (const char* section : {"Stats\n", "Resistances:", "Worn\n", "Pack\n", "Skills\n", "Journal\n", "Last death\n",
                                "Last 40 lines of the log\n"}) {
        size_t found = record.find(section, at);
        ASSERT_NE(found, std::string::npos) << section << " missing or out of order in\n" << record;
        at = found;
    }
    EXPECT_NE(record.find("never fallen"), std::string::npos);
    // Resistances as a fight counts them, gear included.
    EXPECT_NE(record.find("fire +"), std::string::npos) << record;
    EXPECT_NE(record.find("  Line 59\n"), std::string::npos);
    EXPECT_NE(record.find("  Line 20\n"), std::string::npos);
    EXPECT_EQ(record.find("  Line 19\n"), std::string::npos);  // older than the last 40
    EXPECT_EQ(record.find("<gold>"), std::string::npos);
}

namespace fs = std::filesystem;

std::vector<fs::path> files_in(const fs::path& dir) {
    std::vector<fs::path> out;
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) out.push_back(it->path());
    return out;
}

struct RecordWorld : test::SaveWorld {
    RecordWorld() {
        boot();
        game->player().name = "Wren";
        test::CaptureStdout quiet;
        coordinator().start_new_character("Wren", false);
    }
    fs::path records() { return saves_root() / "wren" / "records"; }
};

TEST(CharacterRecordFile, OnDemandAndAtDeathInTheCharactersRecordsFolder) {
    RecordWorld w;
    std::optional<fs::path> written = w.coordinator().write_record("record");
    ASSERT_TRUE(written);
    EXPECT_EQ(written->parent_path(), w.records());
    EXPECT_EQ(written->filename().string().rfind("record_", 0), 0u);
    std::ifstream in(*written, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, character_record_text(w.game->services()).substr(0, text.size()));
    EXPECT_EQ(text.rfind("Wren, level ", 0), 0u);
    EXPECT_EQ(w.game->messages().back(), "Your character record is written to saves/wren/records.");
    // A death writes one more, named for it; the key's action and the menu's write through the same call.
    w.game->after_player_death();
    w.game->perform_action("record");
    size_t deaths = 0;
    for (const fs::path& f : files_in(w.records())) deaths += f.filename().string().rfind("death_", 0) == 0;
    EXPECT_EQ(deaths, 1u);
    EXPECT_EQ(files_in(w.records()).size(), 3u);
}

TEST(CharacterRecordFile, AFailedWriteSaysSoAndLeavesNothingBehind) {
    RecordWorld w;
    FaultyFileOps probe;
    w.manager().set_file_ops(&probe);
    ASSERT_TRUE(w.coordinator().write_record());
    const int64_t ops = probe.count();
    ASSERT_GT(ops, 2);
    // Every operation of the write failing in turn: no new file, no temporary, a clear line.
    for (int64_t k = 1; k <= ops; ++k) {
        size_t before = files_in(w.records()).size();
        FaultyFileOps faulty(k);
        w.manager().set_file_ops(&faulty);
        test::CaptureStdout quiet;
        std::optional<fs::path> written = w.coordinator().write_record();
        if (faulty.failed_op() == FileOp::sync_dir) continue;  // renamed already: the record is there
        EXPECT_FALSE(written) << "operation " << k;
        EXPECT_EQ(w.game->messages().back(), "<red>Your character record could not be written.</red>") << "operation " << k;
        EXPECT_EQ(files_in(w.records()).size(), before) << "operation " << k;
    }
    w.manager().set_file_ops(nullptr);
}

}  // namespace
}  // namespace tw
