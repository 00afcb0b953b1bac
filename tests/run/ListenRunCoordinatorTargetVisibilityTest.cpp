/*
 * Changes target visibility through the coordinator and checks that a change is either saved or
 * leaves nothing behind. The tests build fresh scenes, take a command from visibilityCommand(0)
 * and hand it to changeTargetVisibility. The refusal, save failure and interruption tests compare
 * scene.state() from before and after the call, while the preview test compares the project's
 * values. Faults come in through the fake host: a call name put in host.failing, or a project
 * switch or generation move after the n-th host call. The host's call log and undo log then show
 * how far the change got.
 */
#include "tests/run/TargetChangeFixtures.h"
#include "tests/support/ContextSweep.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace tonvik {
namespace {

using fixture::TargetChangeScene;
using fixture::TargetChangeState;

struct RefusalCase {
    const char* name;
    // Spoils a command that was valid when built, in one way per case, so the refusal can only be
    // owed to that one damage.
    std::function<void(ListenRunTargetVisibilityCommand&)> damage;
    const char* message;
};

TEST(ListenRunCoordinatorTargetVisibility, RefusesAnIncompleteRequestBeforeTouchingAnything) {
    const std::vector<RefusalCase> cases = {
        {"no ids", [](ListenRunTargetVisibilityCommand& c) { c.targetIds.clear(); },
         "No target visibility change was requested."},
        {"a row without the requested flag",
         [](ListenRunTargetVisibilityCommand& c) { c.targets.targets.at(0).hidden = false; },
         "Target visibility change is stale or incomplete."},
        {"an id with no row", [](ListenRunTargetVisibilityCommand& c) { c.targetIds = {"gone"}; },
         "Target visibility change is stale or incomplete."},
        {"an empty list", [](ListenRunTargetVisibilityCommand& c) { c.targets.targets.clear(); },
         "Target visibility change is stale or incomplete."},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.name);
        TargetChangeScene scene;
        // The audition runs before the command is built, so the outputActive check below shows
        // that a refusal does not stop what is being heard.
        scene.beginAudition();
        ListenRunTargetVisibilityCommand command = scene.visibilityCommand(0);
        ASSERT_FALSE(command.heardTargetIds.empty());
        c.damage(command);
        // Taken after the damage, which touches only the command, so the comparison covers the
        // coordinator's call and nothing else.
        const TargetChangeState before = scene.state();
        const ListenRunTargetVisibilityResult result =
            scene.coordinator->changeTargetVisibility(command);
        EXPECT_EQ(result.result.status, ListenRunCommandStatus::rejected);
        EXPECT_EQ(result.result.message, c.message);
        EXPECT_FALSE(result.saved);
        EXPECT_EQ(scene.state(), before);
        EXPECT_TRUE(scene.snapshot().outputActive);
        // An empty undo log and no save call place the refusal ahead of the undo block, not merely
        // ahead of a successful save.
        EXPECT_TRUE(scene.host.undoLog.empty());
        EXPECT_EQ(scene.host.callCount("saveAdjustTargets"), 0u);
    }
}

TEST(ListenRunCoordinatorTargetVisibility, ASaveFailureRollsEverythingBackAndClosesTheUndoBlock) {
    TargetChangeScene scene;
    ListenRunTargetVisibilityCommand command = scene.visibilityCommand(0);
    // Asks for the clearing form of the change, which is why the closing undo entry below is
    // labelled "Tonvik: Clear Targets".
    command.clearTargets = true;
    // A copy of the stored text, not a reference, so the last check compares the project with what
    // it held before the failed save.
    const std::optional<std::string> stored = scene.host.activeProject().storedTargetsText;
    const TargetChangeState before = scene.state();
    scene.host.failing.insert("saveAdjustTargets");
    const ListenRunTargetVisibilityResult result =
        scene.coordinator->changeTargetVisibility(command);
    EXPECT_EQ(result.result.status, ListenRunCommandStatus::rejected);
    EXPECT_EQ(result.result.message, "Target visibility change could not be saved.");
    EXPECT_FALSE(result.saved);
    EXPECT_EQ(scene.state(), before);
    EXPECT_FALSE(scene.snapshot().preparedSetStale);
    // The block opens without a label and gets it on closing. The save fails inside the block, so
    // the closing entry must still be logged; without it the block would stay open in the host.
    const std::vector<fake::FakeUndoEvent> undo = {
        {true, "", false, scene.kSourceProject},
        {false, "Tonvik: Clear Targets", false, scene.kSourceProject}};
    EXPECT_EQ(scene.host.undoLog, undo);
    EXPECT_EQ(scene.host.openUndoBlocks(), 0);
    EXPECT_EQ(scene.host.activeProject().storedTargetsText, stored);
}

TEST(ListenRunCoordinatorTargetVisibility, RestoresALivePreviewBeforeHiding) {
    TargetChangeScene scene;
    const std::vector<double> values = scene.projectValues();
    scene.enterLivePreview();
    // Guards the setup: if the preview had left the values alone, the equality at the end would
    // hold even with no restore.
    ASSERT_NE(scene.projectValues(), values);
    const ListenRunTargetVisibilityResult result =
        scene.coordinator->changeTargetVisibility(scene.visibilityCommand(0));
    EXPECT_EQ(result.result.message, "Target hidden.");
    EXPECT_TRUE(result.saved);
    EXPECT_FALSE(scene.snapshot().preview.liveApplyActive);
    EXPECT_EQ(scene.projectValues(), values);
}

// The tab switches, or the generation moves, right after one host call of a visibility change
// before it saves (project reads included: one right after the plans' last check reaches only
// the result builder), and the user comes back: whatever the change answered, what it had
// installed is gone again, and the project keeps its list.
TEST(ListenRunCoordinatorTargetVisibility, AChangeInterruptedBeforeSavingLeavesNothingInstalled) {
    constexpr std::size_t kSweptTargets = 2; // every call is swept: a small run keeps it short
    std::size_t calmCalls = 0;
    {
        TargetChangeScene scene(kSweptTargets);
        const ListenRunTargetVisibilityCommand command = scene.visibilityCommand(0);
        // Building the command may call the host too, so the log is emptied here and positions in
        // it count from the start of the change.
        scene.host.calls.clear();
        ASSERT_TRUE(scene.coordinator->changeTargetVisibility(command).saved);
        // The last call before the undo block is the final check's project read: a switch
        // right after it is one no check can see before the save.
        const auto begin = std::ranges::find(scene.host.calls, "beginUndoBlock");
        ASSERT_EQ(*(begin - 1), "currentProjectIdentity");
        // Turns the position of beginUndoBlock into the last call worth sweeping. With
        // beginUndoBlock at index 12, twelve calls come before it, the twelfth is the final
        // project read, and calmCalls is 11.
        calmCalls = static_cast<std::size_t>(begin - scene.host.calls.begin()) - 1;
    }
    std::size_t interrupted = 0;
    for (const bool raiseGeneration : {false, true}) {
        // n counts calls from 1, matching calmCalls, and each n gets its own scene because a move
        // can fire anywhere in the change.
        for (std::size_t n = 1; n <= calmCalls; ++n) {
            SCOPED_TRACE(
                (raiseGeneration ? "generation raised after call " : "switch after call ") +
                std::to_string(n));
            TargetChangeScene scene(kSweptTargets);
            const ListenRunTargetVisibilityCommand command = scene.visibilityCommand(0);
            const TargetChangeState before = scene.state();
            scene.host.calls.clear();
            bool armed = true;
            fake::installGroundMove(scene.host, {n, raiseGeneration, {}}, scene.kOtherProject,
                                    armed);
            const ListenRunTargetVisibilityResult result =
                scene.coordinator->changeTargetVisibility(command);
            // Disarmed before the switch back, so the host calls made by the checks below cannot
            // set off a move of their own.
            armed = false;
            // The state before was read on the source project, so the scene has to be back there
            // before the two are compared.
            scene.host.switchToProject(scene.kSourceProject);
            EXPECT_NE(result.result.status, ListenRunCommandStatus::applied);
            EXPECT_FALSE(result.saved);
            EXPECT_EQ(scene.state(), before);
            EXPECT_TRUE(scene.host.undoLog.empty());
            EXPECT_EQ(scene.host.project(scene.kOtherProject).targetSaves, 0);
            // Counted instead of expected at a fixed n, since which calls fall after the plans'
            // last check depends on the coordinator's call order.
            if (result.result.message == fixture::kComparisonInterrupted) {
                ++interrupted;
            }
        }
    }
    // Some moves come after the plans' last check, so only the result builder sees them.
    EXPECT_GT(interrupted, 0u);
}

} // namespace
} // namespace tonvik
