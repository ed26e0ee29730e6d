#include "shell/scratch_dirs.hpp"

#include <gtest/gtest.h>

#include <string>

#include <sys/wait.h>
#include <unistd.h>

#include "test_support.hpp"

namespace tw {
namespace {

namespace fs = std::filesystem;

// The number of a process that has just ended (and been reaped).
pid_t ended_process() {
    pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

// A headless run killed mid-run left its scratch folder behind for good; the next run removes the
// folders of ended processes and nothing else.
TEST(ScratchDirs, FoldersOfEndedRunsAreRemovedAndNothingElse) {
    test::TempDir dir;
    const std::string dead = std::to_string(ended_process());
    const std::string alive = std::to_string(::getpid());
    dir.write("tw_sim_saves_" + dead + "_aB3xYz/slot.json", "{}");
    dir.write("tw_sim_saves_" + dead + "_plainfile", "not a folder");
    fs::create_directories(dir.path() / ("tw_sim_saves_" + alive + "_live01"));
    fs::create_directories(dir.path() / "tw_sim_saves_Qw9rTy");  // no process number: left alone
    fs::create_directories(dir.path() / ("other_" + dead + "_x"));

    EXPECT_EQ(remove_stale_scratch_dirs(dir.path(), "tw_sim_saves_"), 1u);
    EXPECT_FALSE(fs::exists(dir.path() / ("tw_sim_saves_" + dead + "_aB3xYz")));
    EXPECT_TRUE(fs::exists(dir.path() / ("tw_sim_saves_" + dead + "_plainfile")));
    EXPECT_TRUE(fs::exists(dir.path() / ("tw_sim_saves_" + alive + "_live01")));
    EXPECT_TRUE(fs::exists(dir.path() / "tw_sim_saves_Qw9rTy"));
    EXPECT_TRUE(fs::exists(dir.path() / ("other_" + dead + "_x")));
}

TEST(ScratchDirs, AFreshFolderCarriesTheProcessNumber) {
    test::TempDir dir;
    fs::path made = make_scratch_dir(dir.path(), "tw_sim_saves_");
    ASSERT_FALSE(made.empty());
    EXPECT_TRUE(fs::is_directory(made));
    EXPECT_EQ(made.filename().string().rfind("tw_sim_saves_" + std::to_string(::getpid()) + "_", 0), 0u);
    EXPECT_EQ(remove_stale_scratch_dirs(dir.path(), "tw_sim_saves_"), 0u) << "our own folder stays";
}

}  // namespace
}  // namespace tw
