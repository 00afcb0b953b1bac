// However the output folder is named, the run stages beside it: a staging folder inside the
// folder it replaces is removed with it, and the run's output with it.

#include "runner/RunOutputFolder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

namespace tonvik::host {
namespace {

namespace fs = std::filesystem;

class RunOutputFolderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        root_ = fs::current_path() / ("run-output-folder-" + std::to_string(getpid()));
        fs::remove_all(root_);
        fs::create_directories(root_ / "runs" / "inner");
        fs::create_directory_symlink(root_ / "runs" / "inner", root_ / "linked");
        previous_ = fs::current_path();
        fs::current_path(root_ / "runs" / "inner");
    }
    void TearDown() override {
        fs::current_path(previous_);
        fs::remove_all(root_);
    }
    fs::path root_;
    fs::path previous_;
};

TEST_F(RunOutputFolderTest, EveryNameOfAFolderStagesBesideIt) {
    const fs::path runs = root_ / "runs";
    const struct {
        std::string named;
        fs::path output;
    } cases[] = {
        {"out", runs / "inner" / "out"},
        {"out/", runs / "inner" / "out"},
        {"out//", runs / "inner" / "out"},
        {"out/.", runs / "inner" / "out"},
        {"./out/", runs / "inner" / "out"},
        {"out/../out/", runs / "inner" / "out"},
        {".", runs / "inner"},
        {"./", runs / "inner"},
        {"..", runs},
        {"../", runs},
        {"../inner/..", runs},
        // A link named as the folder stays a link, for the refusal of what no run wrote.
        {(root_ / "linked/").string(), root_ / "linked"},
    };
    for (const auto& c : cases) {
        std::string error;
        const std::optional<RunOutputFolder> folder = runOutputFolder(c.named, error);
        ASSERT_TRUE(folder) << c.named << ": " << error;
        EXPECT_EQ(folder->output, c.output) << c.named;
        EXPECT_EQ(folder->staging.parent_path(), c.output.parent_path()) << c.named;
        EXPECT_EQ(folder->staging.filename(), c.output.filename().string() + ".partial") << c.named;
    }
}

TEST_F(RunOutputFolderTest, TheRootIsNoFolderToReplace) {
    for (const char* named : {"/", "//", "/..", "/."}) {
        std::string error;
        EXPECT_FALSE(runOutputFolder(named, error)) << named;
        EXPECT_EQ(error, "names no folder the run can replace") << named;
    }
}

} // namespace
} // namespace tonvik::host
