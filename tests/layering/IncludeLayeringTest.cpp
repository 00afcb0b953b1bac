/*
 * Checks the layering rules on the project's own tree and on small trees written for one test at a
 * time. The tests on the project read its table from TONVIK_SOURCE_DIR and report each offending
 * include or entry as a separate failure. The PlantedTree tests write files below a temporary
 * root, scan that root with a table, and compare the violations by position, which works because
 * the scan sorts its files. The remaining test feeds table text straight to the parser.
 */
#include "tests/layering/IncludeLayering.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace tonvik::layering {
namespace {

// A file that cannot be opened gives an empty string rather than an error, so a caller that needs
// the content has to check for it.
std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(IncludeLayering, TheTreeIncludesOnlyWhatItsTableAllows) {
    const std::filesystem::path root = TONVIK_SOURCE_DIR;
    const std::optional<AllowedIncludes> allowed =
        parseAllowedIncludes(readFile(root / "tests/layering/AllowedIncludes.txt"));
    ASSERT_TRUE(allowed);
    // Empty text parses as a valid table without folders, which would scan nothing and pass.
    // Asking for a known folder rules that out.
    ASSERT_TRUE(allowed->contains("model"));
    for (const IncludeViolation& violation : findIncludeViolations(root, *allowed)) {
        ADD_FAILURE() << violation.describe();
    }
}

TEST(IncludeLayering, TheTableRunsOneWayFromTheBottomUp) {
    const std::filesystem::path root = TONVIK_SOURCE_DIR;
    for (const std::string& entry :
         findUpwardEntries(readFile(root / "tests/layering/AllowedIncludes.txt"))) {
        ADD_FAILURE() << "allows a folder that stands above it: " << entry;
    }
    // When the panel line is checked, only model and run are below it. "run" passes, while
    // "reaper/Api.h" belongs to reaper, whose line comes later.
    EXPECT_EQ(findUpwardEntries("model:\nrun: model\npanel: run reaper/Api.h\nreaper: model\n"),
              std::vector<std::string>{"panel: reaper/Api.h"});
    // "run/Sub.h" belongs to run itself, which is not yet below while its own line is being
    // checked, so it is reported.
    EXPECT_EQ(findUpwardEntries("model:\nrun: model run/Sub.h\nextension: run\n"),
              std::vector<std::string>{"run: run/Sub.h"});
}

// Gives each test a root directory of its own, emptied before the test and removed after it. Files
// exist only once a test calls write.
class PlantedTree : public ::testing::Test {
  protected:
    void SetUp() override {
        // The test's name in the path keeps the trees of different tests apart, and the removal
        // below clears what an interrupted run may have left.
        root_ = std::filesystem::temp_directory_path() /
                ("tonvik-layering-" +
                 std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(root_);
    }
    void TearDown() override { std::filesystem::remove_all(root_); }
    // Creates the parent folders first, because opening an output file does not. The temporary
    // stream closes at the end of its statement, so the text is in the file before a scan reads
    // it.
    void write(const std::string& relative, const std::string& text) {
        std::filesystem::create_directories((root_ / relative).parent_path());
        std::ofstream(root_ / relative) << text;
    }
    std::filesystem::path root_;
};

TEST_F(PlantedTree, AWrongIncludeIsNamedWithItsFileAndLine) {
    const AllowedIncludes allowed = *parseAllowedIncludes("model:\n"
                                                          "candidates: model\n"
                                                          "reaper: model\n"
                                                          "standin/reaper: reaper/Api.h\n");
    write("model/Target.h",
          "#pragma once\n#include \"model/Kind.h\"\n  #  include \"candidates/Plan.h\"\n");
    write("candidates/Plan.h", "#include \"model/Target.h\"\n#include <vector>\n");
    // No folder of this table owns "tests/support/Fake.h", so it fails even though it points at no
    // listed folder.
    write("candidates/Plan.cpp", "#include \"tests/support/Fake.h\"\n");
    write("reaper/Adapter.cpp", "#include \"reaper/Api.h\"\n#include \"model/Target.h\"\n");
    write("standin/reaper/Host.cpp",
          "#include \"reaper/Api.h\"\n#include \"standin/reaper/Host.h\"\n"
          "#include \"reaper/Adapter.h\"\n");
    const std::vector<IncludeViolation> violations = findIncludeViolations(root_, allowed);
    // The three come in path order, candidates, model, standin, and not in the order in which the
    // files were written.
    ASSERT_EQ(violations.size(), 3u);
    EXPECT_EQ(violations[0].describe(),
              "candidates/Plan.cpp:1: includes \"tests/support/Fake.h\", which its folder may not "
              "include");
    EXPECT_EQ(violations[1].file, "model/Target.h");
    EXPECT_EQ(violations[1].line, 3);
    EXPECT_EQ(violations[1].include, "candidates/Plan.h");
    EXPECT_EQ(violations[2].file, "standin/reaper/Host.cpp");
    EXPECT_EQ(violations[2].line, 3);
}

TEST_F(PlantedTree, ObjectiveCImportsAreCheckedLikeIncludes) {
    const AllowedIncludes allowed = *parseAllowedIncludes("model:\ncandidates: model\n");
    write("model/View.mm", "#import <AppKit/AppKit.h>\n#import \"candidates/Plan.h\"\n");
    write("candidates/Plan.h", "#import \"model/Target.h\"\n");
    const std::vector<IncludeViolation> violations = findIncludeViolations(root_, allowed);
    ASSERT_EQ(violations.size(), 1u);
    EXPECT_EQ(violations[0].file, "model/View.mm");
    EXPECT_EQ(violations[0].line, 2);
}

// The composition roots stand on top: nothing below them may reach into them.
TEST_F(PlantedTree, AnIncludeFromThePanelIntoTheExtensionFails) {
    const std::filesystem::path source = TONVIK_SOURCE_DIR;
    const AllowedIncludes allowed =
        *parseAllowedIncludes(readFile(source / "tests/layering/AllowedIncludes.txt"));
    // Only panel and mac are planted. Other folders of the project's table have no directory under
    // this root, and the scan skips them. The panel's include of its own header passes, leaving
    // one violation in each file.
    write("panel/ReaperProbePanel.cpp", "#include \"panel/ReaperProbePanel.h\"\n"
                                        "#include \"extension/ReaperNormGainWindow.h\"\n");
    write("mac/View.mm", "#import \"runner/PanelSurface.h\"\n");
    const std::vector<IncludeViolation> violations = findIncludeViolations(root_, allowed);
    ASSERT_EQ(violations.size(), 2u);
    EXPECT_EQ(violations[0].file, "mac/View.mm");
    EXPECT_EQ(violations[1].file, "panel/ReaperProbePanel.cpp");
    EXPECT_EQ(violations[1].include, "extension/ReaperNormGainWindow.h");
}

// A subfolder belongs to the longest folder of the table that holds it: the areas of one
// library include each other freely, while a subfolder with a line of its own is a folder
// of its own, and an include past either still fails.
TEST_F(PlantedTree, SubfoldersBelongToTheirTableFolder) {
    const AllowedIncludes allowed = *parseAllowedIncludes("model:\n"
                                                          "run: model\n"
                                                          "reaper: model\n"
                                                          "reaper/entry: reaper model\n"
                                                          "standin/reaper: reaper/Api.h\n");
    // The first two includes stay within reaper, as neither render nor audition has a line of its
    // own. model is among reaper's entries; run is not, so only the fourth include fails.
    write("reaper/render/Probe.cpp", "#include \"reaper/Adapter.h\"\n"
                                     "#include \"reaper/audition/Track.h\"\n"
                                     "#include \"model/Target.h\"\n"
                                     "#include \"run/Coordinator.h\"\n");
    // "reaper/entry" has its own line, so Entry.h belongs to it and not to reaper, and reaper's
    // entries name only model. The include of render above it passes.
    write("reaper/Adapter.h", "#include \"reaper/render/Probe.h\"\n"
                              "#include \"reaper/entry/Entry.h\"\n");
    // The opposite direction is allowed, because the line of reaper/entry lists reaper. This file
    // is also found from both folders' walks, yet is checked once.
    write("reaper/entry/Entry.cpp", "#include \"reaper/render/Probe.h\"\n");
    write("standin/reaper/Host.cpp",
          "#include \"reaper/Api.h\"\n#include \"reaper/render/Probe.h\"\n");
    const std::vector<IncludeViolation> violations = findIncludeViolations(root_, allowed);
    ASSERT_EQ(violations.size(), 3u);
    EXPECT_EQ(violations[0].file, "reaper/Adapter.h");
    EXPECT_EQ(violations[0].include, "reaper/entry/Entry.h");
    EXPECT_EQ(violations[1].file, "reaper/render/Probe.cpp");
    EXPECT_EQ(violations[1].include, "run/Coordinator.h");
    EXPECT_EQ(violations[2].file, "standin/reaper/Host.cpp");
    EXPECT_EQ(violations[2].include, "reaper/render/Probe.h");
}

TEST(IncludeLayering, AMalformedTableIsRefused) {
    EXPECT_FALSE(parseAllowedIncludes("model\n"));
    EXPECT_FALSE(parseAllowedIncludes(": model\n"));
    // Comment and blank lines are skipped, and the extra spaces around "model" leave no empty
    // entries. A folder with nothing after its colon is kept with an empty list.
    const std::optional<AllowedIncludes> table =
        parseAllowedIncludes("# comment\n\nmodel:\ncandidates:  model  \n");
    ASSERT_TRUE(table);
    EXPECT_EQ(table->at("candidates"), std::vector<std::string>{"model"});
    EXPECT_TRUE(table->at("model").empty());
}

} // namespace
} // namespace tonvik::layering
