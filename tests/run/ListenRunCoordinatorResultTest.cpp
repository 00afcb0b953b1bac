#include "run/ListenRunCoordinator.h"

#include "tests/run/ListenRunCoordinatorFixtures.h"
#include "tests/support/ContextSweep.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace tonvik {
namespace {

using fixture::CoordinatorScene;
using Status = ListenRunCommandStatus;

using fixture::kComparisonInterrupted;

std::size_t indexOf(const std::vector<std::string>& calls, const std::string& name) {
    return static_cast<std::size_t>(std::find(calls.begin(), calls.end(), name) - calls.begin());
}

TEST(ListenRunCoordinator, ConstructionLoadsTheAdjustTargetsAndNothingElse) {
    CoordinatorScene scene;
    EXPECT_EQ(scene.host.calls, std::vector<std::string>{"loadAdjustTargets"});
    EXPECT_EQ(scene.access().targets().targets.size(), 4u);
    const ListenRunSnapshot idle = scene.snapshot();
    EXPECT_EQ(idle.phase, ListenRunPhase::idle);
    EXPECT_EQ(idle.availableActions, kListenActionPrepareCandidates);
    EXPECT_EQ(idle.preview.transportStopped, 1);
    EXPECT_TRUE(scene.coordinator->auditionLevelFinal());
    EXPECT_FALSE(scene.coordinator->auditionLevel()) << "no exact level is set";
    scene.access().auditionLevel() = {CandidateAppliedGainMode::lufsIRange, -14.0, -20.0, -10.0,
                                      std::nullopt};
    EXPECT_FALSE(scene.coordinator->auditionLevel()) << "a range is no exact level";
    scene.access().auditionLevel() = {CandidateAppliedGainMode::lufsIExact, -14.0, std::nullopt,
                                      std::nullopt, std::nullopt};
    EXPECT_EQ(scene.coordinator->auditionLevel(), -14.0);
}

TEST(ListenRunCoordinator, AppliedAndRejectedSetTheStatusTheUserSees) {
    CoordinatorScene scene;
    scene.prepare();
    ListenRunCoordinatorTestAccess a = scene.access();
    ListenRunCommandResult result = a.rejected("Nothing to vote on.");
    EXPECT_EQ(result.status, Status::rejected);
    EXPECT_EQ(result.message, "Nothing to vote on.");
    EXPECT_EQ(result.snapshot.statusText, "Nothing to vote on.");
    EXPECT_TRUE(result.snapshot.statusIsAttention);

    // An empty message leaves the last status as it was, attention included.
    result = a.applied("");
    EXPECT_EQ(result.status, Status::applied);
    EXPECT_EQ(result.message, "");
    EXPECT_EQ(a.statusText(), "Nothing to vote on.");
    EXPECT_TRUE(a.statusIsAttention());
    EXPECT_EQ(result.snapshot.statusText, "Nothing to vote on.");

    result = a.applied("Voted.");
    EXPECT_EQ(a.statusText(), "Voted.");
    EXPECT_FALSE(a.statusIsAttention());
    EXPECT_EQ(result.snapshot.phase, ListenRunPhase::prepared);
    EXPECT_EQ(scene.host.operationDepth, 0);
}

TEST(ListenRunCoordinator, ARecoveryKindOnceSetStaysWhileSafetyAndTextMove) {
    CoordinatorScene scene;
    scene.prepare();
    ListenRunCoordinatorTestAccess a = scene.access();
    ListenRunCommandResult result = a.recovery("Routing is stale.", ListenRunSafety::staleRouting);
    EXPECT_EQ(result.status, Status::recovery);
    EXPECT_EQ(a.recoveryKind(), ListenRunRecoveryKind::staleRouting);
    result = a.recovery("Restore the output.", ListenRunSafety::restorationRequired);
    EXPECT_EQ(a.recoveryKind(), ListenRunRecoveryKind::staleRouting);
    EXPECT_EQ(a.recoverySafety(), ListenRunSafety::restorationRequired);
    EXPECT_EQ(a.recoveryText(), "Restore the output.");
    EXPECT_EQ(result.message, "Restore the output.");
    EXPECT_EQ(result.snapshot.phase, ListenRunPhase::recoveryPending);
    EXPECT_EQ(result.snapshot.recoveryKind, ListenRunRecoveryKind::staleRouting);
    EXPECT_EQ(result.snapshot.recoveryText, "Restore the output.");
    EXPECT_TRUE(result.snapshot.statusIsAttention);

    CoordinatorScene fresh;
    fresh.prepare();
    fresh.access().recovery("Restore the output.", ListenRunSafety::restorationRequired);
    EXPECT_EQ(fresh.access().recoveryKind(), ListenRunRecoveryKind::restoration);
}

// Whatever a command reports, the panel never sees another project's run as current.
TEST(ListenRunCoordinator, AResultFinishedInAnotherTabNeverShowsThatTabAsTheRun) {
    CoordinatorScene applied;
    applied.prepare();
    applied.host.switchToProject(CoordinatorScene::kOtherProject);
    ListenRunCommandResult result = applied.access().applied("Voted.");
    EXPECT_EQ(result.status, Status::recovery);
    EXPECT_EQ(result.message, kComparisonInterrupted);
    EXPECT_EQ(result.snapshot.phase, ListenRunPhase::recoveryPending);
    EXPECT_EQ(result.snapshot.statusText, kComparisonInterrupted);
    EXPECT_EQ(applied.access().statusText(), kComparisonInterrupted);
    EXPECT_EQ(applied.access().recoveryKind(), ListenRunRecoveryKind::restoration);
    EXPECT_TRUE(applied.access().comparisonDiscardPending());

    for (const Status status : {Status::rejected, Status::recovery}) {
        CoordinatorScene scene;
        scene.prepare();
        scene.host.switchToProject(CoordinatorScene::kOtherProject);
        ListenRunCoordinatorTestAccess a = scene.access();
        result = status == Status::rejected
                     ? a.rejected("Vote refused.")
                     : a.recovery("Vote interrupted.", ListenRunSafety::restorationRequired);
        EXPECT_EQ(result.status, status);
        EXPECT_EQ(result.message,
                  status == Status::rejected ? "Vote refused." : "Vote interrupted.");
        EXPECT_TRUE(fixture::isInterruptedSnapshot(result.snapshot));
        EXPECT_FALSE(a.comparisonDiscardPending());
    }

    // The generation raised while the result's snapshot is built: interrupted as well.
    CoordinatorScene raised;
    raised.prepare();
    raised.host.afterNamedCall("auditionRoutingHandoffActive",
                               raised.host.callCount("auditionRoutingHandoffActive") + 1,
                               [&] { ++raised.host.generation; });
    result = raised.access().applied("Voted.");
    EXPECT_EQ(result.status, Status::recovery);
    EXPECT_EQ(result.message, kComparisonInterrupted);
}

TEST(ListenRunCoordinator, AnInterruptionKeepsAPendingWinnerRollbackRetryable) {
    CoordinatorScene scene;
    scene.prepare();
    ListenRunCoordinatorTestAccess a = scene.access();
    a.transitionPhase() = 3;
    a.currentGainScale() = 0.25;
    a.initialFadeArmed() = true;
    const std::size_t calls = scene.host.calls.size();
    ListenRunCommandResult result = a.interruptedComparison();
    EXPECT_EQ(scene.host.calls.size(), calls) << "no host call";
    EXPECT_EQ(result.status, Status::recovery);
    EXPECT_EQ(result.message, kComparisonInterrupted);
    EXPECT_TRUE(a.comparisonDiscardPending());
    EXPECT_EQ(a.recoveryKind(), ListenRunRecoveryKind::restoration);
    EXPECT_EQ(a.recoverySafety(), ListenRunSafety::restorationRequired);
    EXPECT_EQ(a.transitionPhase(), 0);
    EXPECT_EQ(a.currentGainScale(), 1.0);
    EXPECT_FALSE(a.initialFadeArmed());
    EXPECT_EQ(result.snapshot.availableActions,
              kListenActionCancelRun | kListenActionRecoverOutput);

    CoordinatorScene pending;
    pending.prepare();
    pending.leaveWinnerRollbackPending();
    ListenRunCoordinatorTestAccess p = pending.access();
    result = p.interruptedComparison();
    EXPECT_FALSE(p.comparisonDiscardPending());
    EXPECT_EQ(p.recoveryKind(), ListenRunRecoveryKind::winnerRollbackPending);
    EXPECT_EQ(result.snapshot.recoveryKind, ListenRunRecoveryKind::winnerRollbackPending);
    EXPECT_EQ(result.snapshot.availableActions, kListenActionCancelRun |
                                                    kListenActionRecoverOutput |
                                                    kListenActionRetryWinnerRollback);
}

TEST(ListenRunCoordinator, AFinishedTransitionLeavesTheFirstFadeInArmed) {
    CoordinatorScene scene;
    ListenRunCoordinatorTestAccess a = scene.access();
    a.transitionPhase() = 1;
    a.transitionElapsedSeconds() = 0.1;
    a.transitionDurationSeconds() = 0.25;
    a.fadeOutStartGain() = 0.5;
    a.currentGainScale() = 0.3;
    a.transitionText() = "Voted for #2. Next match ready.";
    a.initialFadeArmed() = true;
    a.initialFadeRunning() = true;
    a.clearMatchTransition();
    EXPECT_EQ(a.transitionPhase(), 0);
    EXPECT_EQ(a.transitionElapsedSeconds(), 0.0);
    EXPECT_EQ(a.transitionDurationSeconds(), 0.0);
    EXPECT_EQ(a.fadeOutStartGain(), 1.0);
    EXPECT_EQ(a.currentGainScale(), 1.0);
    EXPECT_EQ(a.transitionText(), "");
    EXPECT_FALSE(a.initialFadeRunning());
    EXPECT_TRUE(a.initialFadeArmed());
    EXPECT_TRUE(scene.coordinator->matchTransitionInProgress());
}

// The transport is kept for the next begin only while a comparison is still to be heard.
TEST(ListenRunCoordinator, StoppingTheAuditionKeepsTheTransportOnlyMidComparison) {
    for (const bool through : {false, true}) {
        CoordinatorScene scene;
        scene.prepare();
        scene.beginAudition();
        if (through) {
            scene.finishFirstPass();
            scene.run().dropBoth();
            scene.run().confirmTournamentDropBoth();
            ASSERT_EQ(scene.run().tournamentResult(), TournamentResult::noResult);
        }
        scene.host.transport = {true, true, 3.5, std::nullopt, false};
        EXPECT_TRUE(scene.access().stopAuditionInternal(true)) << through;
        EXPECT_EQ(scene.host.callCount("captureAuditionTransport"), through ? 0u : 1u);
        EXPECT_EQ(scene.access().probe().pendingTransport().has_value(), !through);
        EXPECT_FALSE(scene.host.audition.routingHandoffActive);
    }
}

TEST(ListenRunCoordinator, DestructionRestoresTheLivePreviewBeforeItHandsTheOutputBack) {
    CoordinatorScene scene;
    scene.prepare();
    scene.beginAudition();
    ASSERT_EQ(scene.enterPreview().status, CandidatePreviewStatus::done);
    ASSERT_NE(scene.projectValues(), fixture::spreadStartValues(4));
    scene.host.calls.clear();
    scene.coordinator.reset();
    EXPECT_EQ(scene.projectValues(), fixture::spreadStartValues(4));
    EXPECT_FALSE(scene.host.audition.routingHandoffActive);
    const std::vector<std::string>& calls = scene.host.calls;
    const std::size_t restored = indexOf(calls, "setTargetValue");
    const std::size_t stopped = indexOf(calls, "stopAuditionPlayback");
    const std::size_t handedBack = indexOf(calls, "restoreAuditionRoutingHandoff");
    ASSERT_LT(handedBack, calls.size());
    EXPECT_LT(restored, stopped);
    EXPECT_LT(stopped, handedBack);
    EXPECT_EQ(scene.host.operationDepth, 0);
}

// A tab switch to a twin of the project (the same GUIDs) after any host call of the destructor:
// nothing of the run reaches the twin.
TEST(ListenRunCoordinator, DestructionAfterATabSwitchLeavesTheOtherProjectAlone) {
    constexpr std::uint64_t kTwin = 3;
    const auto liveRun = [](CoordinatorScene& scene) {
        scene.host.addTwinProject(kTwin, "Copy");
        scene.prepare();
        scene.beginAudition();
        scene.enterLivePreview();
    };
    CoordinatorScene calm;
    liveRun(calm);
    const std::size_t mark = calm.host.calls.size();
    calm.coordinator.reset();
    const std::vector<std::string> calmCalls(calm.host.calls.begin() + mark, calm.host.calls.end());
    for (fake::GroundMove move : fake::groundMoves(calmCalls)) {
        if (move.raiseGeneration) {
            continue; // a raised generation changes no tab
        }
        SCOPED_TRACE(move.label);
        CoordinatorScene scene;
        liveRun(scene);
        const fake::FakeHostAdapter::ProjectValues twin = scene.host.projectValues(kTwin);
        move.call += scene.host.calls.size();
        bool armed = true;
        fake::installGroundMove(scene.host, move, kTwin, armed);
        scene.coordinator.reset();
        armed = false;
        EXPECT_EQ(scene.host.projectValues(kTwin), twin);
        EXPECT_EQ(scene.host.operationDepth, 0);
    }
}

} // namespace
} // namespace tonvik
