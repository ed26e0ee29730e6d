/*
 * Tests the write that replaces a file in one step, and the sweep of temporaries left by a broken
 * one. Each test works in a folder of its own and looks at what is really on disk afterwards. Two
 * sets of file operations drive the writes: the system's own, and a faulty set that counts
 * operations and can fail the k-th. One clean run gives the number of operations, and that number
 * bounds the loop of failures.
 */
#include "persistence/file_ops.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "test_support.hpp"

namespace tw {
namespace {

namespace fs = std::filesystem;

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

int temps_in(const fs::path& dir) {
    int n = 0;
    for (const auto& e : fs::directory_iterator(dir))
        if (is_atomic_temp_name(e.path().filename().string())) ++n;
    return n;
}

TEST(AtomicWrite, ReplacesTheTargetWholeAndLeavesNoTemporary) {
    test::TempDir dir;
    fs::path target = dir.path() / "save.json";
    atomic_write(system_file_ops(), target, "first");
    atomic_write(system_file_ops(), target, "second, longer");
    EXPECT_EQ(slurp(target), "second, longer");
    EXPECT_EQ(temps_in(dir.path()), 0);
}

// Every operation of a write, failed in turn: the old file stays byte-identical, or (only once the
// rename happened) the new file is there complete; the write reports failure either way, and no
// temporary is left.
TEST(AtomicWrite, FailingEachOperationInTurnNeverLeavesAMixOrATemporary) {
    test::TempDir dir;
    fs::path target = dir.path() / "save.json";
    // Different letters and lengths make a cut or mixed file equal to neither text.
    const std::string old_text(5000, 'o'), new_text(9000, 'n');
    FaultyFileOps counting;
    // A counter that fails nothing gives the number of operations; the loop then fails 1 to 7, one
    // a round.
    atomic_write(counting, target, old_text);
    const int64_t steps = counting.count();
    ASSERT_EQ(steps, 7);  // create, write, flush, sync, close, rename, folder sync
    std::vector<FileOp> failed;
    for (int64_t k = 1; k <= steps; ++k) {
        // Puts the old text back through the working operations, so a round does not depend on how
        // the last one ended.
        atomic_write(system_file_ops(), target, old_text);
        FaultyFileOps ops(k);
        EXPECT_THROW(atomic_write(ops, target, new_text), FileOpError) << "operation " << k;
        ASSERT_TRUE(ops.failed_op().has_value());
        failed.push_back(*ops.failed_op());
        std::string now = slurp(target);
        if (*ops.failed_op() == FileOp::sync_dir) EXPECT_EQ(now, new_text);
        else EXPECT_EQ(now, old_text) << file_op_name(*ops.failed_op());
        EXPECT_EQ(temps_in(dir.path()), 0) << file_op_name(*ops.failed_op());
    }
    std::vector<FileOp> expected{FileOp::create, FileOp::write, FileOp::flush, FileOp::sync,
                                 FileOp::close,  FileOp::rename, FileOp::sync_dir};
    EXPECT_EQ(failed, expected);
}

TEST(AtomicWrite, StaleTemporariesAreRecognisedAndSwept) {
    test::TempDir dir;
    dir.write("auto_1.json.AbC123.tmp", "half");
    dir.write("auto_1.json", "{}");
    dir.write("notes.tmp", "not ours");
    EXPECT_TRUE(is_atomic_temp_name("auto_1.json.AbC123.tmp"));
    EXPECT_FALSE(is_atomic_temp_name("notes.tmp"));
    EXPECT_FALSE(is_atomic_temp_name("auto_1.json"));
    // One file goes, the half-written save; a .tmp ending alone does not make a name count as a
    // temporary.
    EXPECT_EQ(remove_stale_temps(system_file_ops(), dir.path()), 1);
    EXPECT_TRUE(fs::exists(dir.path() / "notes.tmp"));
    EXPECT_TRUE(fs::exists(dir.path() / "auto_1.json"));
}

}  // namespace
}  // namespace tw
