#include "ReaperScene.h"

#include "model/AdjustTargetText.h"
#include "reaper/ReaperUndo.h"
#include "reaper/projectstate/ReaperProjectState.h"
#include "reaper/projectstate/ReaperProjectUndoState.h"
#include "standin/reaper/StandinStateContext.h"

namespace tonvik::test {
namespace {

// Stands where the extension's project-config callbacks will: it forwards to the chunk code.
const reaper_plugin_info_t* g_api = nullptr;

bool processLine(const char* line, ProjectStateContext* context, bool isUndo,
                 project_config_extension_t*) {
    return processAdjustTargetsUndoStateLine(*g_api, line, context, isUndo);
}

void saveConfig(ProjectStateContext* context, bool isUndo, project_config_extension_t*) {
    saveAdjustTargetsUndoState(*g_api, context, isUndo);
}

void beginLoad(bool isUndo, project_config_extension_t*) {
    beginAdjustTargetsProjectLoad(*g_api, isUndo);
}

project_config_extension_t g_config{&processLine, &saveConfig, &beginLoad, nullptr};

class ReaperProjectUndoStateTest : public ReaperScene {
  protected:
    void SetUp() override {
        g_api = host.api();
        ASSERT_EQ(host.api()->Register("projectconfig", &g_config), 1);
    }
    // Pending texts outlive the host; none may reach the next test's projects.
    void TearDown() override {
        applyPendingAdjustTargetsUndoState(api());
        EXPECT_FALSE(hasPendingAdjustTargetsUndoState());
        ReaperScene::TearDown();
    }

    // The user's edits as the panel saves them, each closed by an undo point.
    std::string editTargets(ReaProject* in, const std::string& trackName, const char* description,
                            int count = 1) {
        AdjustTargetList list;
        for (int i = 0; i < count; ++i) {
            CapturedTarget target;
            target.identity.kind = TargetKind::trackVolume;
            target.identity.trackGuid = "{T" + std::to_string(i) + "}";
            target.stableId = stableTargetId(target.identity);
            target.trackName = trackName;
            list.targets.push_back(target);
        }
        host.setProjectExtState(in, kExtensionSection, kAdjustTargetsKey,
                                serializeAdjustTargets(list));
        host.makeUndoState(in, description, kUndoAll);
        return serializeAdjustTargets(list);
    }

    std::optional<std::string> stored(ReaProject* in) {
        return host.projectExtState(in, kExtensionSection, kAdjustTargetsKey);
    }
};

// Whether REAPER's undo points carry the project's extension state or not, undo and redo end
// with the state's targets stored.
class ReaperProjectUndoStateSwitchTest : public ReaperProjectUndoStateTest,
                                         public ::testing::WithParamInterface<int> {};

INSTANTIATE_TEST_SUITE_P(UndoPointsCarryingExtensionState, ReaperProjectUndoStateSwitchTest,
                         ::testing::Values(0, kUndoAll));

TEST_P(ReaperProjectUndoStateSwitchTest, UndoAndRedoWriteTheStateTargetsBackAfterTheTimer) {
    host.undoExtStateFlags = GetParam();
    host.makeUndoState(project, "Open", kUndoAll);
    // A name with printf directives travels as data.
    editTargets(project, "Lead %s %n %d", "Edit 1");
    const std::string first = *stored(project);
    editTargets(project, "Lead 2", "Edit 2");
    const std::string second = *stored(project);

    const std::vector<std::string>& chunk = project->undoStates[1].lines;
    ASSERT_GE(chunk.size(), 3u);
    EXPECT_EQ(chunk.front(), "<TONVIK_ADJUST_TARGETS_UNDO");
    EXPECT_EQ(chunk.back(), ">");
    std::string carried;
    for (std::size_t i = 1; i + 1 < chunk.size(); ++i) {
        carried += chunk[i] + "\n";
    }
    EXPECT_EQ(carried, first);
    // The first state had no targets: it carries the empty list.
    EXPECT_EQ(project->undoStates[0].lines.size(), 4u);

    ASSERT_TRUE(host.undo(project));
    ASSERT_TRUE(hasPendingAdjustTargetsUndoState());
    project->dirty = false;
    EXPECT_TRUE(applyPendingAdjustTargetsUndoState(api()));
    EXPECT_EQ(stored(project), first);
    EXPECT_FALSE(project->dirty);
    EXPECT_FALSE(hasPendingAdjustTargetsUndoState());

    ASSERT_TRUE(host.undo(project));
    ASSERT_TRUE(applyPendingAdjustTargetsUndoState(api()));
    EXPECT_EQ(stored(project), serializeAdjustTargets({}));

    ASSERT_TRUE(host.redo(project));
    ASSERT_TRUE(host.redo(project)); // two loads before the timer: the later text wins
    ASSERT_TRUE(applyPendingAdjustTargetsUndoState(api()));
    EXPECT_EQ(stored(project), second);
}

TEST_F(ReaperProjectUndoStateTest, ListsLargerThanOneMebibyteAreCarriedWhole) {
    const std::string big = editTargets(project, std::string(1024, 'L'), "Open", 1536);
    ASSERT_GT(big.size(), std::size_t{3} << 19);
    editTargets(project, "short", "Edit");
    ASSERT_TRUE(host.undo(project));
    ASSERT_TRUE(applyPendingAdjustTargetsUndoState(api()));
    EXPECT_EQ(stored(project), big);
}

TEST_F(ReaperProjectUndoStateTest, OrdinarySavesDamagedTextsAndForeignLinesCarryNothing) {
    standin::StandinStateContext context;
    saveAdjustTargetsUndoState(api(), &context, false);
    EXPECT_TRUE(context.lines.empty());

    host.setProjectExtState(project, kExtensionSection, kAdjustTargetsKey, "garbage\n");
    saveAdjustTargetsUndoState(api(), &context, true);
    EXPECT_TRUE(context.lines.empty());

    standin::StandinStateContext damaged{{"adjust_targets_v9", ">x", "broken", ">", "<NEXT"}};
    EXPECT_FALSE(processAdjustTargetsUndoStateLine(api(), "<OTHER_CHUNK", &damaged, true));
    EXPECT_FALSE(
        processAdjustTargetsUndoStateLine(api(), "<TONVIK_ADJUST_TARGETS_UNDO", &damaged, false));
    EXPECT_TRUE(
        processAdjustTargetsUndoStateLine(api(), "<TONVIK_ADJUST_TARGETS_UNDO", &damaged, true));
    EXPECT_EQ(damaged.next, 4u); // ">x" was content; the chunk ended at ">"
    EXPECT_FALSE(hasPendingAdjustTargetsUndoState());

    standin::StandinStateContext unterminated{{serializeAdjustTargets({}).substr(0, 17)}};
    EXPECT_TRUE(processAdjustTargetsUndoStateLine(api(), "<TONVIK_ADJUST_TARGETS_UNDO",
                                                  &unterminated, true));
    EXPECT_FALSE(hasPendingAdjustTargetsUndoState());

    // A line longer than the line buffer arrives cut. Cut, this list still parses (its last
    // field is a label), but it is not the list that was saved: nothing is restored.
    CapturedTarget target;
    target.identity.kind = TargetKind::trackVolume;
    target.identity.trackGuid = "{T0}";
    target.stableId = stableTargetId(target.identity);
    const ResolvedTargetValue low{0.25, 0.25, std::nullopt, "low", {}};
    ResolvedTargetValue center{0.5, 0.5, std::nullopt, std::string((1 << 20) + 64, 'L'), {}};
    target.searchSetup = TargetSearchSetup{};
    target.searchSetup->continuous = ContinuousSearchSetup{low, low, center};
    target.searchSetup->continuous->maximum.value = 0.75;
    AdjustTargetList list;
    list.targets = {target};
    std::vector<std::string> lines;
    std::string cutText;
    const std::string text = serializeAdjustTargets(list);
    for (std::string_view rest = text; !rest.empty();) {
        const std::size_t end = rest.find('\n');
        lines.emplace_back(rest.substr(0, end));
        cutText += lines.back().substr(0, (1 << 20) - 1) + "\n";
        rest.remove_prefix(end + 1);
    }
    ASSERT_TRUE(deserializeAdjustTargetsChecked(cutText));
    lines.emplace_back(">");
    standin::StandinStateContext overlong{lines};
    EXPECT_TRUE(
        processAdjustTargetsUndoStateLine(api(), "<TONVIK_ADJUST_TARGETS_UNDO", &overlong, true));
    EXPECT_FALSE(hasPendingAdjustTargetsUndoState());
}

// An undo state must never carry the empty list for a project whose list merely could not be
// read: an undo back to it would clear the targets.
TEST_F(ReaperProjectUndoStateTest, AStoredListTooLargeToReadGivesNoChunk) {
    editTargets(project, "Lead", "Edit");
    host.projectStateOverflows = true;
    const int reads = host.callCount("GetProjExtState");
    standin::StandinStateContext context;
    saveAdjustTargetsUndoState(api(), &context, true);
    host.projectStateOverflows = false;
    EXPECT_TRUE(context.lines.empty());
    // A small buffer, then 1 MiB, doubled up to 1 GiB.
    EXPECT_EQ(host.callCount("GetProjExtState") - reads, 12);
}

TEST_F(ReaperProjectUndoStateTest, ProjectFilesCarryNoChunkAndAnOpenedProjectGetsNoOldText) {
    host.makeUndoState(project, "Open", kUndoAll);
    editTargets(project, "Lead", "Edit");
    const standin::ProjectFile file = host.saveProject(project);
    EXPECT_TRUE(file.extensionLines.empty());
    EXPECT_EQ(file.extState.count({kExtensionSection, kAdjustTargetsKey}), 1u);

    // An undo leaves a text pending; before the timer runs, the tab opens another file in
    // place, so the project keeps its address. The file's own targets stay.
    ReaProject* other = host.addProject("/Users/mix/Songs/Other.rpp");
    const std::string otherTargets = editTargets(other, "Other lead", "Edit");
    const standin::ProjectFile otherFile = host.saveProject(other);
    ASSERT_TRUE(host.undo(project));
    ASSERT_TRUE(hasPendingAdjustTargetsUndoState());
    ASSERT_EQ(host.openProject(otherFile, project), project);
    EXPECT_FALSE(applyPendingAdjustTargetsUndoState(api()));
    EXPECT_EQ(stored(project), otherTargets);

    // The same for a new tab that takes a closed project's address.
    host.makeUndoState(project, "Open", kUndoAll);
    editTargets(project, "Third", "Edit");
    ASSERT_TRUE(host.undo(project));
    ASSERT_TRUE(hasPendingAdjustTargetsUndoState());
    host.closeProject(project);
    ASSERT_EQ(host.openProject(file, project), project);
    EXPECT_FALSE(applyPendingAdjustTargetsUndoState(api()));
    EXPECT_EQ(stored(project), file.extState.at({kExtensionSection, kAdjustTargetsKey}));
}

TEST_F(ReaperProjectUndoStateTest, TextsForAProjectClosedInBetweenAreDropped) {
    ReaProject* other = host.addProject("/Users/mix/Songs/Other.rpp");
    host.makeUndoState(other, "Open", kUndoAll);
    editTargets(other, "Other lead", "Edit");
    host.makeUndoState(project, "Open", kUndoAll);
    editTargets(project, "Lead", "Edit");

    ASSERT_TRUE(host.undo(other));
    ASSERT_TRUE(host.undo(project));
    host.closeProject(other);

    EXPECT_TRUE(applyPendingAdjustTargetsUndoState(api()));
    EXPECT_FALSE(hasPendingAdjustTargetsUndoState());
    EXPECT_EQ(stored(project), serializeAdjustTargets({}));

    // A failed write keeps the text for the next tick.
    editTargets(project, "Lead", "Edit again");
    ASSERT_TRUE(host.undo(project));
    host.failCall("SetProjExtState");
    EXPECT_FALSE(applyPendingAdjustTargetsUndoState(api()));
    EXPECT_TRUE(hasPendingAdjustTargetsUndoState());
    EXPECT_TRUE(applyPendingAdjustTargetsUndoState(api()));
}

} // namespace
} // namespace tonvik::test
