#include "tests/run/ListenRunPreparationFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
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

// A run prepared, auditioned, in a Live Preview and with a winner rollback pending.
void prepareEverything(PreparedRunScene& scene) {
    scene.prepareCommitted();
    scene.beginAudition();
    scene.enterLivePreview();
    scene.leaveWinnerRollbackPending();
    scene.host.winner.rollbacks.clear();
    scene.host.calls.clear();
}

TEST(ListenRunCoordinatorCancel, RestoresInOrderAndForgetsTheRun) {
    PreparedRunScene scene;
    prepareEverything(scene);
    const ListenRunCommandResult result = scene.coordinator->cancelRun();
    ASSERT_EQ(result.status, ListenRunCommandStatus::applied) << result.message;
    EXPECT_EQ(result.message, "Listen run cancelled.");
    const std::vector<std::size_t> order =
        firstCalls(scene.host.calls, {"restoreWinnerValue", "setTargetValue",
                                      "stopAuditionPlayback", "restoreAuditionRoutingHandoff",
                                      "restorePendingProjectEdits", "clearAuditionRenderMedia"});
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
    EXPECT_LT(order.back(), scene.host.calls.size());
    EXPECT_FALSE(scene.access().preview().liveApply().active());
    EXPECT_FALSE(scene.run().hasPreparedCandidates());
    EXPECT_FALSE(scene.access().probe().sourceProject().has_value());
    EXPECT_EQ(scene.access().recoverySafety(), ListenRunSafety::none);
    EXPECT_EQ(scene.coordinator->cancelRun().message, "No comparison is active.");
}

TEST(ListenRunCoordinatorCancel, EachFailingStepKeepsTheRunAndARepeatFinishesWhatIsLeft) {
    struct Step {
        const char* failing;
        const char* message;
    };
    const std::vector<Step> steps = {
        {"restoreWinnerValue", "Winner rollback remains incomplete; run retained."},
        {"restoreAuditionRoutingHandoff",
         "Cancel Run could not restore transport, routing, or Norm Gain; run retained."},
        {"restorePendingProjectEdits",
         "Cancel Run could not restore pending project edits; run retained."},
        {"clearAuditionRenderMedia", "Cancel Run could not clear render media; run retained."},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.failing);
        PreparedRunScene scene;
        prepareEverything(scene);
        scene.host.failing.insert(step.failing);
        const ListenRunCommandResult failed = scene.coordinator->cancelRun();
        EXPECT_EQ(failed.status, ListenRunCommandStatus::recovery);
        EXPECT_EQ(failed.message, step.message);
        EXPECT_TRUE(scene.run().hasPreparedCandidates());
        EXPECT_EQ(scene.access().recoverySafety(), ListenRunSafety::restorationRequired);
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
    scene.prepareCommitted();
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
    scene.prepareCommitted();
    scene.beginAudition();
    ListenRunCommandResult result = scene.coordinator->recoverOutput();
    EXPECT_EQ(result.message, "Output restoration completed.");
    EXPECT_TRUE(scene.run().hasPreparedCandidates());
    EXPECT_FALSE(scene.access().probe().outputActive());

    scene.access().comparisonDiscardPending() = true;
    result = scene.coordinator->recoverOutput();
    EXPECT_EQ(result.message, "Listen run cancelled.");
    EXPECT_FALSE(scene.run().hasPreparedCandidates());
}

// A command interrupted by a tab switch marks the comparison for discard; a preparation back in
// the source project replaces that comparison, so stopping afterwards keeps the new run.
TEST(ListenRunCoordinatorCancel, PreparationAfterAnInterruptionClearsThePendingDiscard) {
    PreparedRunScene scene;
    scene.prepareCommitted();
    scene.host.switchToProject(PreparedRunScene::kOtherProject);
    EXPECT_EQ(scene.coordinator->resumeAudition().status, ListenRunCommandStatus::recovery);
    ASSERT_TRUE(scene.access().comparisonDiscardPending());
    scene.host.switchToProject(PreparedRunScene::kSourceProject);
    scene.prepareCommitted();
    const ListenRunCommandResult stopped = scene.coordinator->stopAudition();
    EXPECT_EQ(stopped.message, "Audition stopped and output restored; run retained.");
    EXPECT_TRUE(scene.run().hasPreparedCandidates());
}

} // namespace
} // namespace tonvik
