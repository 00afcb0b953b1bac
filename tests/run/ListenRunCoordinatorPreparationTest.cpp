/*
 * Checks what preparing and extending a listen run leave behind: the answer and its message, the
 * committed records, the pair the host has loaded, and the source project the probe remembers.
 * Each test builds its own PreparedRunScene, runs one coordinator command on it, and reads the
 * outcome through the scene's snapshot, its test access and the fake host. The failure tests also
 * pin down the state that must survive: records, targets and project values stay as they were, and
 * whether the source project is remembered depends on whether a restoration is still owed.
 */
#include "tests/run/ListenRunPreparationFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

namespace tonvik {
namespace {

using fixture::PreparedRunScene;
using fixture::Vote;

constexpr const char* kReturnToSource = "Return to the source project to restore the comparison.";

// The run's current match as (A, B), the same order as the host's loadedPair, so the two can be
// compared directly.
std::pair<std::int32_t, std::int32_t> pairOf(const PreparedListenRun& run) {
    return {run.currentMatchIndexA(), run.currentMatchIndexB()};
}

TEST(ListenRunCoordinatorPreparation, FirstPreparationLoadsTheFirstPairInTheSourceProject) {
    PreparedRunScene scene;
    const ListenRunCommandResult result = scene.prepareRun();
    ASSERT_EQ(result.status, ListenRunCommandStatus::applied) << result.message;
    ListenRunCoordinatorTestAccess access = scene.access();
    EXPECT_EQ(access.committed().records.size(), 4u);
    EXPECT_EQ(access.probe().sourceProject(), PreparedRunScene::kSourceProject);
    EXPECT_EQ(scene.snapshot().phase, ListenRunPhase::prepared) << "the pair is loaded";
    EXPECT_EQ(scene.host.audition.loadedPair, pairOf(scene.run()));
    EXPECT_TRUE(scene.snapshot().transitionActive) << "the first fade-in is armed";
    EXPECT_EQ(access.preparationBindings().size(), 4u);
}

TEST(ListenRunCoordinatorPreparation, ReservedCandidateWithoutContenderLoadsTheBaselinePair) {
    PreparedRunScene scene(1);
    // Before and one other value: the only novel candidate meets Before at once.
    scene.useDiscreteTarget(0, {0.8, scene.value(0)});
    const ListenRunCommandResult result = scene.prepareRun();
    ASSERT_EQ(result.status, ListenRunCommandStatus::applied) << result.message;
    ASSERT_TRUE(scene.run().baselineMatchActive());
    // Before has no candidate index, so the host's pair holds -1 on side A and the candidate's
    // index on side B.
    EXPECT_EQ(scene.host.audition.loadedPair,
              std::make_pair(-1, scene.run().baselineMatchCandidateIndex()));
}

TEST(ListenRunCoordinatorPreparation, AnotherTabIsRefusedAndNothingChanges) {
    PreparedRunScene scene;
    scene.prepare();
    // A copy, not a reference, so that a change to the committed records would show in the
    // comparison below.
    const std::vector<CandidateRecord> records = scene.access().committed().records;
    // Built while the source project is still current; only the call itself happens in the other
    // project.
    const ListenRunPreparationCommand command = scene.preparationCommand();
    // Cleared after the preparation, whose own writes would otherwise fail the empty check at the
    // end.
    scene.host.writes.clear();
    scene.host.switchToProject(PreparedRunScene::kOtherProject);
    const fake::FakeHostAdapter::ProjectValues other =
        scene.host.projectValues(PreparedRunScene::kOtherProject);
    const ListenRunCommandResult result = scene.coordinator->prepareCandidates(command);
    EXPECT_EQ(result.status, ListenRunCommandStatus::recovery);
    EXPECT_EQ(result.message, kReturnToSource);
    EXPECT_EQ(scene.access().committed().records, records);
    EXPECT_EQ(scene.host.projectValues(PreparedRunScene::kOtherProject), other);
    EXPECT_TRUE(scene.host.writes.empty());
}

TEST(ListenRunCoordinatorPreparation, RefusedRefinementBreakPutsTheTargetsBack) {
    PreparedRunScene scene;
    scene.prepare();
    const AdjustTargetList before = scene.access().targets();
    ListenRunPreparationCommand command = scene.preparationCommand();
    command.refine = true;
    command.adjustTargets = before;
    // The command carries one target fewer than the run uses. If the refusal left the command's
    // list in place, the last comparison would find the two lists of different length.
    command.adjustTargets.targets.pop_back();
    // No tournament runs yet, so there is nothing to break.
    const ListenRunCommandResult result = scene.coordinator->prepareCandidates(command);
    EXPECT_EQ(result.status, ListenRunCommandStatus::rejected);
    EXPECT_EQ(result.message, "Tournament refinement break is unavailable.");
    EXPECT_EQ(scene.access().targets(), before);
}

TEST(ListenRunCoordinatorPreparation, FailedFirstPreparationRecordsNoSourceProject) {
    PreparedRunScene scene;
    ListenRunPreparationCommand command = scene.preparationCommand();
    // A request for no candidates is rejected outright, which gives a first preparation that fails
    // with nothing to recover.
    command.requestedCount = 0;
    const ListenRunCommandResult result = scene.coordinator->prepareCandidates(command);
    EXPECT_EQ(result.status, ListenRunCommandStatus::rejected);
    EXPECT_FALSE(scene.access().probe().sourceProject().has_value());
    EXPECT_FALSE(scene.run().hasPreparedCandidates());
}

TEST(ListenRunCoordinatorPreparation, RecoveryRequiredPreparationKeepsTheSourceProject) {
    PreparedRunScene scene;
    // The render fails and the media transaction cannot be rolled back.
    scene.host.rendering.succeeds = false;
    scene.host.rendering.failingHandles = {1, 2, 3, 4};
    // With this call failing too, the answer is recovery instead of a plain rejection.
    scene.host.failing.insert("finishCandidateMediaTransaction");
    const ListenRunCommandResult result = scene.prepareRun();
    ASSERT_EQ(result.status, ListenRunCommandStatus::recovery) << result.message;
    // Unlike the rejected first preparation above, this one still owes a restoration, so the
    // project it belongs to has to stay known.
    EXPECT_EQ(scene.access().probe().sourceProject(), PreparedRunScene::kSourceProject);
    EXPECT_EQ(scene.snapshot().recoverySafety, ListenRunSafety::restorationRequired);
}

TEST(ListenRunCoordinatorPreparation, ExtensionAddsContendersToTheOpenFirstPass) {
    PreparedRunScene scene;
    scene.prepare();
    const ListenRunCommandResult result =
        scene.coordinator->extendUnfinishedIteration(scene.preparationCommand(2));
    ASSERT_EQ(result.status, ListenRunCommandStatus::applied) << result.message;
    // The four records of the first preparation plus the two asked for make six; the extension
    // adds to the set and does not replace it.
    EXPECT_EQ(scene.access().committed().records.size(), 6u);
    EXPECT_TRUE(scene.run().hasActiveMatch());
}

TEST(ListenRunCoordinatorPreparation, ExtensionDuringLivePreviewResumesTheAudition) {
    PreparedRunScene scene;
    scene.prepare();
    scene.enterLivePreview();
    // Makes sure Live Preview was really on, or the check that the extension ended it would prove
    // nothing.
    ASSERT_TRUE(scene.snapshot().preview.liveApplyActive);
    const ListenRunCommandResult result =
        scene.coordinator->extendUnfinishedIteration(scene.preparationCommand(2));
    ASSERT_EQ(result.status, ListenRunCommandStatus::applied) << result.message;
    EXPECT_EQ(scene.access().committed().records.size(), 6u);
    EXPECT_FALSE(scene.snapshot().preview.liveApplyActive);
    // The run does not fall back to the prepared phase: leaving the preview ends with the audition
    // output active.
    EXPECT_EQ(scene.snapshot().phase, ListenRunPhase::auditionOutputActive);
}

TEST(ListenRunCoordinatorPreparation, ExtensionWhileAuditioningNeedsReadableTransport) {
    PreparedRunScene scene;
    scene.prepare();
    scene.beginAudition();
    // Turned unreadable only after the audition has begun, so the refusal comes from the extension
    // and not from the setup.
    scene.host.transport.readable = false;
    const ListenRunCommandResult result =
        scene.coordinator->extendUnfinishedIteration(scene.preparationCommand(2));
    EXPECT_EQ(result.status, ListenRunCommandStatus::rejected);
    EXPECT_EQ(result.message, "Adding contenders requires readable audition transport.");
    // Still the first four: the refusal comes before any of the two new records is committed.
    EXPECT_EQ(scene.access().committed().records.size(), 4u);
}

} // namespace
} // namespace tonvik
