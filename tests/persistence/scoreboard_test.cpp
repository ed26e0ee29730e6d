#include "persistence/scoreboard.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "data/json_reader.hpp"
#include "data/utilities.hpp"
#include "persistence/file_ops.hpp"
#include "save_fixture.hpp"

namespace tw {
namespace {

namespace fs = std::filesystem;

std::optional<std::string> bytes_of(const fs::path& p) {
    std::error_code ec;
    if (!fs::exists(p, ec)) return std::nullopt;
    return read_text_file(p);
}

bool temp_in(const fs::path& dir) {
    for (const auto& e : fs::directory_iterator(dir))
        if (is_atomic_temp_name(e.path().filename().string())) return true;
    return false;
}

// Which change of the Hall is written, and over what.
struct HallWriteCase {
    const char* name;
    bool death;    // a death record, else a higher board entry
    bool damaged;  // the file on disk cannot be read as a Hall (so it is moved aside first)
};

class HallWriteFault : public ::testing::TestWithParam<HallWriteCase> {};

// Each file operation of one Hall write failed in turn: the write reports the failure, the file is
// byte-identical or the complete new one, a damaged file survives byte-identical (in place or aside),
// no temporary is left, and the Hall still reads.
TEST_P(HallWriteFault, EachFileOperationFailedInTurnLeavesTheHallWhole) {
    const HallWriteCase& c = GetParam();
    test::SaveWorld w;
    w.boot();
    const fs::path file = w.saves_root() / SCOREBOARD_FILE;
    fs::path aside = file;
    aside += ".bad";
    auto prepare = [&] {
        w.manager().set_file_ops(nullptr);
        fs::remove(file);
        fs::remove(aside);
        Scoreboard hall(w.manager(), file);
        hall.note_record(BOARD_LEVEL, 3, "Wren", std::string("wren"));
        hall.record_death(Json{{"name", "Ash"}, {"level", 2}, {"area", "test-hub"}}, "ash", false);
        if (c.damaged) std::ofstream(file, std::ios::trunc) << "{ \"deaths\": [ damaged";
    };
    auto change = [&](Scoreboard& hall) {
        if (c.death) hall.record_death(Json{{"name", "Bryn"}, {"level", 4}, {"area", "test-hub"}}, "bryn", false);
        else hall.note_record(BOARD_LEVEL, 5, "Wren", std::string("wren"));
    };

    // The complete new file (its times differ from run to run, so it is recognised by its content).
    auto complete_new = [&](const std::optional<std::string>& text) {
        if (!text) return false;
        Json data = parse_json_or_discarded(*text);
        if (!data.is_object() || !data.contains("deaths") || !data.contains("records")) return false;
        if (c.death) return !data["deaths"].empty() && get_str(data["deaths"].back(), "name") == "Bryn";
        const Json* board = find_key(data["records"], BOARD_LEVEL);
        return board && board->is_array() && !board->empty() && get_int((*board)[0], "value") == 5;
    };

    // The operations of a write that goes through.
    prepare();
    FaultyFileOps ops;
    w.manager().set_file_ops(&ops);
    {
        test::CaptureStdout quiet;
        Scoreboard hall(w.manager(), file);
        change(hall);
    }
    const int64_t operations = ops.count();
    ASSERT_GE(operations, c.damaged ? 8 : 7);
    ASSERT_TRUE(complete_new(bytes_of(file)));

    for (int64_t k = 1; k <= operations; ++k) {
        SCOPED_TRACE("operation " + std::to_string(k));
        prepare();
        const std::optional<std::string> before = bytes_of(file);
        ops.fail_at(k);
        w.manager().set_file_ops(&ops);
        bool threw = false;
        {
            test::CaptureStdout quiet;
            Scoreboard hall(w.manager(), file);
            try {
                change(hall);
            } catch (const std::exception&) {
                threw = true;
            }
        }
        ASSERT_TRUE(ops.failed_op().has_value());
        EXPECT_TRUE(threw) << file_op_name(*ops.failed_op());
        EXPECT_FALSE(temp_in(w.saves_root()));
        const std::optional<std::string> now = bytes_of(file);
        if (c.damaged) {
            // The damaged bytes are never lost: still in place, or moved aside whole.
            EXPECT_TRUE(now == before || bytes_of(aside) == before);
            if (now != before) {
                EXPECT_TRUE(!now || complete_new(now));
            }
        } else {
            // Old or complete new; new only when the folder sync after the rename failed.
            EXPECT_TRUE(now == before || complete_new(now));
            if (now != before) {
                EXPECT_EQ(*ops.failed_op(), FileOp::sync_dir);
            }
        }
        // Whatever is on disk still reads as a Hall (damaged files are set aside, never fatal).
        w.manager().set_file_ops(nullptr);
        test::CaptureStdout quiet;
        Scoreboard hall(w.manager(), file);
        EXPECT_NO_THROW((void)hall.deaths());
        EXPECT_NO_THROW((void)hall.records(BOARD_LEVEL));
    }
    w.manager().set_file_ops(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Writes, HallWriteFault,
                         ::testing::Values(HallWriteCase{"BoardEntryRaised", false, false}, HallWriteCase{"DeathRecorded", true, false},
                                           HallWriteCase{"BoardEntryOverADamagedFile", false, true},
                                           HallWriteCase{"DeathOverADamagedFile", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tw
