#include "tests/run/ListenRunPreparationFixtures.h"
#include "tests/support/RestoreCommandChecks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tonvik {
namespace {

using fixture::PreparedRunScene;

// The position of each name's first call at or after `from` in the log, in the names' order.
std::vector<std::size_t> firstCalls(const std::vector<std::string>& calls,
                                    const std::vector<std::string>& names) {
    std::vector<std::size_t> positions;
    for (const std::string& name : names) {
        positions.push_back(
            static_cast<std::size_t>(std::find(calls.begin(), calls.end(), name) - calls.begin()));
    }
    return positions;
}

// What a run can hold when it is cancelled: the audition's output, or (the output given back
// when the preview was entered) a Live Preview with a winner rollback pending.
enum class Held : std::int32_t { output, previewAndRollback };

void prepareHolding(PreparedRunScene& scene, Held held) {
    scene.prepare();
    scene.beginAudition();
    if (held == Held::previewAndRollback) {
        scene.enterLivePreview();
        scene.leaveWinnerRollbackPending();
        scene.host.winner.rollbacks.clear();
    }
    scene.host.calls.clear();
}

TEST(ListenRunCoordinatorCancel, RestoresInOrderAndForgetsTheRun) {
    const std::vector<std::pair<Held, std::vector<std::string>>> cases = {
        {Held::output,
         {"stopAuditionPlayback", "restoreAuditionRoutingHandoff", "restorePendingProjectEdits",
          "clearAuditionRenderMedia"}},
        {Held::previewAndRollback,
         {"restoreWinnerValue", "setTargetValue", "restorePendingProjectEdits",
          "clearAuditionRenderMedia"}},
    };
    for (const auto& [held, steps] : cases) {
        SCOPED_TRACE(held == Held::output ? "output" : "preview and rollback");
        PreparedRunScene scene;
        prepareHolding(scene, held);
        const ListenRunCommandResult result = scene.coordinator->cancelRun();
        ASSERT_EQ(result.status, ListenRunCommandStatus::applied) << result.message;
        EXPECT_EQ(result.message, "Listen run cancelled.");
        const std::vector<std::size_t> order = firstCalls(scene.host.calls, steps);
        EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
        EXPECT_LT(order.back(), scene.host.calls.size());
        EXPECT_FALSE(scene.snapshot().preview.liveApplyActive);
        EXPECT_FALSE(scene.snapshot().outputActive);
        EXPECT_FALSE(scene.run().hasPreparedCandidates());
        EXPECT_FALSE(scene.access().probe().sourceProject().has_value());
        EXPECT_EQ(scene.snapshot().recoverySafety, ListenRunSafety::none);
        EXPECT_EQ(scene.coordinator->cancelRun().message, "No comparison is active.");
    }
}

TEST(ListenRunCoordinatorCancel, EachFailingStepKeepsTheRunAndARepeatFinishesWhatIsLeft) {
    struct Step {
        const char* failing;
        const char* message;
        Held held;
    };
    const std::vector<Step> steps = {
        {"restoreWinnerValue", "Winner rollback remains incomplete; run retained.",
         Held::previewAndRollback},
        {"restoreAuditionRoutingHandoff",
         "Cancel Run could not restore transport, routing, or Norm Gain; run retained.",
         Held::output},
        {"restorePendingProjectEdits",
         "Cancel Run could not restore pending project edits; run retained.",
         Held::previewAndRollback},
        {"clearAuditionRenderMedia", "Cancel Run could not clear render media; run retained.",
         Held::previewAndRollback},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.failing);
        PreparedRunScene scene;
        prepareHolding(scene, step.held);
        scene.host.failing.insert(step.failing);
        const ListenRunCommandResult failed = scene.coordinator->cancelRun();
        EXPECT_EQ(failed.status, ListenRunCommandStatus::recovery);
        EXPECT_EQ(failed.message, step.message);
        EXPECT_TRUE(scene.run().hasPreparedCandidates());
        EXPECT_EQ(scene.snapshot().recoverySafety, ListenRunSafety::restorationRequired);
        scene.host.failing.erase(step.failing);
        scene.host.calls.clear();
        EXPECT_EQ(scene.coordinator->cancelRun().status, ListenRunCommandStatus::applied);
        // What was given back the first time is not given back again.
        EXPECT_EQ(scene.host.callCount("restoreWinnerValue") > 0,
                  std::string(step.failing) == "restoreWinnerValue");
    }
}

TEST(ListenRunCoordinatorCancel, FromAnotherTabChangesNothingInEitherProject) {
    PreparedRunScene scene;
    scene.prepare();
    scene.beginAudition();
    const auto source = scene.host.projectValues(PreparedRunScene::kSourceProject);
    const auto other = scene.host.projectValues(PreparedRunScene::kOtherProject);
    scene.host.switchToProject(PreparedRunScene::kOtherProject);
    const ListenRunCommandResult result = scene.coordinator->cancelRun();
    EXPECT_EQ(result.status, ListenRunCommandStatus::recovery);
    EXPECT_TRUE(fixture::isInterruptedSnapshot(result.snapshot));
    EXPECT_EQ(scene.host.callCount("clearAuditionRenderMedia"), 0u);
    EXPECT_TRUE(scene.run().hasPreparedCandidates());
    EXPECT_EQ(scene.host.projectValues(PreparedRunScene::kSourceProject), source);
    EXPECT_EQ(scene.host.projectValues(PreparedRunScene::kOtherProject), other);
}

TEST(ListenRunCoordinatorCancel, RecoverOutputKeepsTheRunUnlessADiscardIsPending) {
    PreparedRunScene scene;
    scene.prepare();
    scene.beginAudition();
    ListenRunCommandResult result = scene.coordinator->recoverOutput();
    EXPECT_EQ(result.message, "Output restoration completed.");
    EXPECT_TRUE(scene.run().hasPreparedCandidates());
    EXPECT_FALSE(scene.snapshot().outputActive);

    // A command interrupted by a tab switch marks the comparison for discard.
    scene.host.switchToProject(PreparedRunScene::kOtherProject);
    scene.coordinator->resumeAudition();
    scene.host.switchToProject(PreparedRunScene::kSourceProject);
    ASSERT_TRUE(scene.access().comparisonDiscardPending());
    result = scene.coordinator->recoverOutput();
    EXPECT_EQ(result.message, "Listen run cancelled.");
    EXPECT_FALSE(scene.run().hasPreparedCandidates());
}

// A command interrupted by a tab switch marks the comparison for discard; a preparation back in
// the source project replaces that comparison, so stopping afterwards keeps the new run.
TEST(ListenRunCoordinatorCancel, PreparationAfterAnInterruptionClearsThePendingDiscard) {
    PreparedRunScene scene;
    scene.prepare();
    scene.host.switchToProject(PreparedRunScene::kOtherProject);
    EXPECT_EQ(scene.coordinator->resumeAudition().status, ListenRunCommandStatus::recovery);
    ASSERT_TRUE(scene.access().comparisonDiscardPending());
    scene.host.switchToProject(PreparedRunScene::kSourceProject);
    scene.prepare();
    const ListenRunCommandResult stopped = scene.coordinator->stopAudition();
    EXPECT_EQ(stopped.message, "Audition stopped and output restored; run retained.");
    EXPECT_TRUE(scene.run().hasPreparedCandidates());
}

// A host whose stale restore met a stored record it could not read.
class RecordNoticeHost : public fake::FakeHostAdapter {
  public:
    std::string notice;
    std::string takeUnreadableRecordNotice() override { return std::exchange(notice, {}); }
};

// What the restore could not read is told with the result that met it, and only once.
TEST(ListenRunCoordinatorCancel, ARecordTheRestoreCouldNotReadIsToldWithTheResult) {
    RecordNoticeHost host;
    const std::string notice = "The Norm Gain bypass record could not be read; it is kept as "
                               "norm_gain_bypass_restore_v1_unreadable_1.";
    host.audition.staleRecoveryRequired = true;
    host.notice = notice;
    ListenRunCoordinator coordinator(host);
    const ListenRunCommandResult result = coordinator.cancelRun();
    ASSERT_EQ(result.status, ListenRunCommandStatus::applied) << result.message;
    EXPECT_EQ(result.message, "Listen run cancelled. " + notice);
    EXPECT_EQ(coordinator.snapshot(false).statusText, result.message);
    EXPECT_EQ(coordinator.cancelRun().message, "No comparison is active.");
}

// A candidate's value held for a control that is gone since: the cancel lets it go, as REAPER's
// adapter does, and names the target with its result; the next command no longer does.
TEST(ListenRunCoordinatorCancel, AHeldValueWhoseTargetIsGoneIsNamedWithTheResult) {
    PreparedRunScene scene;
    scene.prepare();
    const CapturedTarget target = scene.controls[0]->capture;
    ASSERT_TRUE(scene.host.captureCandidateValueRollback(
        target.identity, 0.5, AutomationTargetPolicy::excludeAutomated, scene.window));
    scene.host.activeProject().controls.erase(target.stableId);
    const ListenRunCommandResult result = scene.coordinator->cancelRun();
    ASSERT_EQ(result.status, ListenRunCommandStatus::applied) << result.message;
    EXPECT_EQ(result.message, "Listen run cancelled.\nThe target \"" +
                                  targetRowDisplay(target, false, std::nullopt).title +
                                  "\" is gone from the project; the value the candidate moved "
                                  "can no longer be restored.");
    EXPECT_TRUE(scene.host.media.candidateRollbacks.empty());
    scene.coordinator->beginCommand();
    EXPECT_EQ(scene.coordinator->cancelRun().message, "No comparison is active.");
}

// A host whose stale restore meets a record it cannot read and keeps it: the record stays
// stored, and every restore fails and names the kept copy again.
class KeptDamagedRecordHost : public fake::FakeHostAdapter {
  public:
    static constexpr const char* kNotice = "The audition restore record could not be read; it is "
                                           "kept as audition_routing_restore_v1_unreadable_1.";
    std::string notice;
    bool restoreAuditionRoutingHandoff() override {
        FakeHostAdapter::restoreAuditionRoutingHandoff();
        audition.staleRecoveryRequired = true;
        notice = kNotice;
        return false;
    }
    std::string takeUnreadableRecordNotice() override { return std::exchange(notice, {}); }
};

TEST(ListenRunCoordinatorCancel, EveryCancelStopOrRecoveryOverAKeptDamagedRecordAnswersAsTheFirst) {
    KeptDamagedRecordHost host;
    host.audition.staleRecoveryRequired = true;
    ListenRunCoordinator coordinator(host);
    for (int attempt = 0; attempt < 3; ++attempt) {
        SCOPED_TRACE(attempt);
        test::expectRestoreCommandsRefused(coordinator, KeptDamagedRecordHost::kNotice);
    }
}

} // namespace
} // namespace tonvik
