/*
 * Drives a ListenRunCoordinator against a fake host and checks three things: the result a command
 * returns, the snapshot read afterwards, and the state the host is left in. Each test builds its
 * own CoordinatorScene and brings it to the wanted state with helpers such as prepare,
 * beginAudition and dropBoth, so no state passes between tests. The fake host records the names of
 * its calls in order, and tests compare, count or locate entries in that list. Tab switches,
 * failing calls and raised generations are injected through the same host, before a command or in
 * the middle of one.
 */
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

// Gives calls.size() when the name is absent, so a missing call sorts after every recorded one. A
// caller comparing two positions must first check that the later one is below calls.size().
std::size_t indexOf(const std::vector<std::string>& calls, const std::string& name) {
    return static_cast<std::size_t>(std::find(calls.begin(), calls.end(), name) - calls.begin());
}

TEST(ListenRunCoordinator, ConstructionLoadsTheAdjustTargetsAndNothingElse) {
    CoordinatorScene scene;
    // Compares the whole list, so one extra host call during construction fails the test. It has
    // to come before the scene is used further, while the list still holds construction alone.
    EXPECT_EQ(scene.host.calls, std::vector<std::string>{"loadAdjustTargets"});
    EXPECT_EQ(scene.access().targets().targets.size(), 4u);
    const ListenRunSnapshot idle = scene.snapshot();
    EXPECT_EQ(idle.phase, ListenRunPhase::idle);
    EXPECT_EQ(idle.availableActions, kListenActionPrepareCandidates);
    EXPECT_EQ(idle.preview.transportStopped, 1);
    EXPECT_TRUE(scene.coordinator->auditionLevelFinal());
    EXPECT_FALSE(scene.coordinator->auditionLevel()) << "no exact level is set";

    // A run prepared with a loudness range as its Level Target, then the level set exactly.
    ListenRunPreparationCommand ranged = scene.preparationCommand();
    // The range already carries -14.0 as its first number, yet auditionLevel stays empty after
    // this prepare. The same -14.0 is reported only once setAuditionLevel has been applied, so it
    // is the mode that decides, not the presence of a number.
    ranged.levelTarget = {CandidateAppliedGainMode::lufsIRange, -14.0, -20.0, -10.0, std::nullopt};
    ASSERT_EQ(scene.coordinator->prepareCandidates(ranged).status, Status::applied);
    EXPECT_FALSE(scene.coordinator->auditionLevel()) << "a range is no exact level";
    ASSERT_EQ(scene.coordinator->setAuditionLevel(true, -14.0).status, Status::applied);
    EXPECT_EQ(scene.coordinator->auditionLevel(), -14.0);
}

TEST(ListenRunCoordinator, AppliedAndRejectedSetTheStatusTheUserSees) {
    CoordinatorScene scene;
    scene.prepare();
    // Nothing is pending after prepare, which makes this cancel a simple way to get a rejection.
    // The returned snapshot must already carry the new message, without a second read.
    ListenRunCommandResult result = scene.coordinator->cancelTournamentDropBoth();
    EXPECT_EQ(result.status, Status::rejected);
    EXPECT_EQ(result.message, "No Tournament Drop Both confirmation is pending.");
    EXPECT_EQ(result.snapshot.statusText, "No Tournament Drop Both confirmation is pending.");
    EXPECT_TRUE(result.snapshot.statusIsAttention);

    // An empty message leaves the last status as it was, attention included: the armed first
    // fade-in waits for the transport to play.
    result = scene.coordinator->advanceMatchTransition(fixture::kPanelTick);
    EXPECT_EQ(result.status, Status::applied);
    EXPECT_EQ(result.message, "");
    EXPECT_EQ(scene.snapshot().statusText, "No Tournament Drop Both confirmation is pending.");
    EXPECT_TRUE(scene.snapshot().statusIsAttention);
    EXPECT_EQ(result.snapshot.statusText, "No Tournament Drop Both confirmation is pending.");

    // A non-empty message on an applied command replaces the old text and also clears the
    // attention flag that the rejection had set.
    result = scene.coordinator->voteCurrentCandidate(nullptr);
    EXPECT_EQ(result.message, "Vote recorded.");
    EXPECT_EQ(scene.snapshot().statusText, "Vote recorded.");
    EXPECT_FALSE(scene.snapshot().statusIsAttention);
    EXPECT_EQ(result.snapshot.phase, ListenRunPhase::prepared);
    // Host operations nest by depth. Zero here means that the rejected, the silent and the applied
    // command each closed what they opened.
    EXPECT_EQ(scene.host.operationDepth, 0);
}

TEST(ListenRunCoordinator, ARecoveryKindOnceSetStaysWhileSafetyAndTextMove) {
    CoordinatorScene scene;
    scene.prepare();
    // First failure: the stale flag makes resumeAudition end in recovery and fixes the kind as
    // staleRouting.
    scene.host.audition.staleRecoveryRequired = true;
    ListenRunCommandResult result = scene.coordinator->resumeAudition();
    EXPECT_EQ(result.status, Status::recovery);
    EXPECT_EQ(scene.snapshot().recoveryKind, ListenRunRecoveryKind::staleRouting);
    // The stale flag is lowered so that the second failure comes from the media call alone. A kind
    // still reading staleRouting afterwards was therefore kept, not set again by the same cause.
    scene.host.audition.staleRecoveryRequired = false;
    scene.host.failing.insert("clearAuditionRenderMedia");
    result = scene.coordinator->cancelRun();
    constexpr const char* kCancelFailed = "Cancel Run could not clear render media; run retained.";
    const ListenRunSnapshot after = scene.snapshot();
    EXPECT_EQ(after.recoveryKind, ListenRunRecoveryKind::staleRouting);
    EXPECT_EQ(after.recoverySafety, ListenRunSafety::restorationRequired);
    EXPECT_EQ(after.recoveryText, kCancelFailed);
    EXPECT_EQ(result.message, kCancelFailed);
    EXPECT_EQ(result.snapshot.phase, ListenRunPhase::recoveryPending);
    EXPECT_EQ(result.snapshot.recoveryKind, ListenRunRecoveryKind::staleRouting);
    EXPECT_EQ(result.snapshot.recoveryText, kCancelFailed);
    EXPECT_TRUE(result.snapshot.statusIsAttention);

    // The counterpart with no earlier recovery: a failed stop sets the kind to restoration, so
    // staleRouting is not simply what any failure reports.
    CoordinatorScene fresh;
    fresh.prepare();
    fresh.failStopAudition();
    EXPECT_EQ(fresh.snapshot().recoveryKind, ListenRunRecoveryKind::restoration);
}

// Whatever a command reports, the panel never sees another project's run as current.
TEST(ListenRunCoordinator, AResultFinishedInAnotherTabNeverShowsThatTabAsTheRun) {
    // A tournament Drop Both waits for its confirmation; its cancel is answered in another tab.
    const auto dropPending = [](CoordinatorScene& s) {
        s.prepare();
        s.finishFirstPass();
        s.dropBoth();
    };
    CoordinatorScene applied;
    dropPending(applied);
    applied.host.switchToProject(CoordinatorScene::kOtherProject);
    ListenRunCommandResult result = applied.coordinator->cancelTournamentDropBoth();
    // A command that would have been applied is turned into recovery when it finishes in another
    // tab, and the comparison is marked for discard. That outcome belongs to the run, so it is
    // still there after switching back to the source project.
    EXPECT_EQ(result.status, Status::recovery);
    EXPECT_EQ(result.message, kComparisonInterrupted);
    EXPECT_EQ(result.snapshot.phase, ListenRunPhase::recoveryPending);
    EXPECT_EQ(result.snapshot.statusText, kComparisonInterrupted);
    EXPECT_TRUE(applied.access().comparisonDiscardPending());
    applied.host.switchToProject(CoordinatorScene::kSourceProject);
    EXPECT_EQ(applied.snapshot().statusText, kComparisonInterrupted);
    EXPECT_EQ(applied.snapshot().recoveryKind, ListenRunRecoveryKind::restoration);

    // Results that are already rejected or recovery keep their own status and message; only their
    // snapshot is replaced by the interrupted one. No discard is left pending, unlike the applied
    // case above.
    for (const Status status : {Status::rejected, Status::recovery}) {
        CoordinatorScene scene;
        scene.prepare();
        scene.beginAudition();
        scene.host.switchToProject(CoordinatorScene::kOtherProject);
        result = status == Status::rejected ? scene.coordinator->cancelTournamentDropBoth()
                                            : scene.coordinator->stopAudition();
        EXPECT_EQ(result.status, status);
        EXPECT_EQ(result.message, status == Status::rejected
                                      ? "No Tournament Drop Both confirmation is pending."
                                      : "Return to the source project to restore the comparison.");
        EXPECT_TRUE(fixture::isInterruptedSnapshot(result.snapshot));
        EXPECT_FALSE(scene.access().comparisonDiscardPending());
    }

    // The generation raised while the result's snapshot is built: interrupted as well.
    CoordinatorScene raised;
    dropPending(raised);
    // The hook fires on the next call of this name, counted from now: if it has been called 5
    // times so far, the generation rises after the 6th. The project tab itself does not change
    // here.
    raised.host.afterNamedCall("auditionRoutingHandoffActive",
                               raised.host.callCount("auditionRoutingHandoffActive") + 1,
                               [&] { ++raised.host.generation; });
    result = raised.coordinator->cancelTournamentDropBoth();
    EXPECT_EQ(result.status, Status::recovery);
    EXPECT_EQ(result.message, kComparisonInterrupted);
}

// The tab moves while a match fades in; the next tick finds it moved.
TEST(ListenRunCoordinator, AnInterruptionKeepsAPendingWinnerRollbackRetryable) {
    CoordinatorScene scene;
    scene.prepare();
    scene.beginAudition();
    // The first fade-in waits for a playing transport, so this has to precede the ticks.
    scene.playTransport();
    scene.coordinator->voteCurrentCandidate(nullptr);
    // Ticks until the phase is reached instead of a fixed number of times, so the test does not
    // depend on how long the earlier phases last.
    while (scene.snapshot().transitionPhase != ListenRunTransitionPhase::fadeIn) {
        scene.tick();
    }
    scene.host.switchToProject(CoordinatorScene::kOtherProject);
    ListenRunCommandResult result = scene.tick();
    EXPECT_EQ(result.status, Status::recovery);
    EXPECT_EQ(result.message, kComparisonInterrupted);
    EXPECT_EQ(result.snapshot.availableActions,
              kListenActionCancelRun | kListenActionRecoverOutput);
    scene.host.switchToProject(CoordinatorScene::kSourceProject);
    EXPECT_TRUE(scene.access().comparisonDiscardPending());
    const ListenRunSnapshot after = scene.snapshot();
    EXPECT_EQ(after.recoveryKind, ListenRunRecoveryKind::restoration);
    EXPECT_EQ(after.recoverySafety, ListenRunSafety::restorationRequired);
    EXPECT_EQ(after.transitionPhase, ListenRunTransitionPhase::none);
    EXPECT_FALSE(after.transitionActive) << "neither the fade nor the first fade-in is left";
    // A fade-in cut short could leave a partial gain behind; 1.0 shows that the scale is back to
    // full.
    EXPECT_EQ(scene.access().currentGainScale(), 1.0);

    // The first fade-in armed when the tab moves is given up too.
    CoordinatorScene armed;
    armed.prepare();
    // Proves that the fade-in is armed before the switch. Without it, the closing check that no
    // transition is active could pass with nothing having been given up.
    ASSERT_TRUE(armed.snapshot().transitionActive);
    armed.host.switchToProject(CoordinatorScene::kOtherProject);
    EXPECT_EQ(armed.tick().message, kComparisonInterrupted);
    armed.host.switchToProject(CoordinatorScene::kSourceProject);
    EXPECT_FALSE(armed.snapshot().transitionActive);

    // A winner rollback that is already pending outranks the interruption: the message is the
    // interrupted one, but the kind stays winnerRollbackPending and the retry action remains on
    // offer beside cancel and recover. No comparison discard is added, and the kind survives the
    // return to the source project.
    CoordinatorScene pending;
    pending.prepare();
    pending.leaveWinnerRollbackPending();
    pending.host.switchToProject(CoordinatorScene::kOtherProject);
    result = pending.tick();
    EXPECT_EQ(result.message, kComparisonInterrupted);
    EXPECT_FALSE(pending.access().comparisonDiscardPending());
    EXPECT_EQ(result.snapshot.recoveryKind, ListenRunRecoveryKind::winnerRollbackPending);
    EXPECT_EQ(result.snapshot.availableActions, kListenActionCancelRun |
                                                    kListenActionRecoverOutput |
                                                    kListenActionRetryWinnerRollback);
    pending.host.switchToProject(CoordinatorScene::kSourceProject);
    EXPECT_EQ(pending.snapshot().recoveryKind, ListenRunRecoveryKind::winnerRollbackPending);
}

// The transport is kept for the next begin only while a comparison is still to be heard.
TEST(ListenRunCoordinator, StoppingTheAuditionKeepsTheTransportOnlyMidComparison) {
    // The false round stops in the middle of the comparison. The true round finishes the first
    // pass and confirms a drop of both, which leaves nothing to compare.
    for (const bool through : {false, true}) {
        CoordinatorScene scene;
        scene.prepare();
        scene.beginAudition();
        if (through) {
            scene.finishFirstPass();
            scene.dropBoth();
        }
        scene.host.transport = {true, true, 3.5, std::nullopt, false};
        // Cleared after the setup so that the capture count below covers the stop alone: one
        // capture mid-comparison, none once the tournament has ended.
        scene.host.calls.clear();
        // With no comparison left the confirmed drop stops the audition itself.
        const ListenRunCommandResult stopped = through
                                                   ? scene.coordinator->confirmTournamentDropBoth()
                                                   : scene.coordinator->stopAudition();
        EXPECT_EQ(stopped.status, Status::applied) << stopped.message;
        if (through) {
            // Confirms that the tournament really ended, without a winner, since the expectations
            // for this round rest on that.
            ASSERT_EQ(scene.run().tournamentResult(), TournamentResult::noResult);
        }
        EXPECT_EQ(scene.host.callCount("captureAuditionTransport"), through ? 0u : 1u);
        EXPECT_EQ(scene.access().probe().pendingTransport().has_value(), !through);
        EXPECT_FALSE(scene.host.audition.routingHandoffActive);
    }
}

// The preview entered from the audition has the output back already; destroyed while heard,
// the audition stops before the output is handed back.
TEST(ListenRunCoordinator, DestructionRestoresTheLivePreviewAndHandsTheOutputBack) {
    CoordinatorScene previewing;
    previewing.prepare();
    previewing.beginAudition();
    previewing.enterLivePreview();
    // The preview must have changed the project values first; otherwise finding the start values
    // after the reset would prove no restore.
    ASSERT_NE(previewing.projectValues(), fixture::spreadStartValues(4));
    // Resetting the pointer runs the destructor while the scene and its host live on, so the
    // effects can still be inspected.
    previewing.coordinator.reset();
    EXPECT_EQ(previewing.projectValues(), fixture::spreadStartValues(4));
    EXPECT_FALSE(previewing.host.audition.routingHandoffActive);
    EXPECT_EQ(previewing.host.operationDepth, 0);

    CoordinatorScene heard;
    heard.prepare();
    heard.beginAudition();
    heard.host.calls.clear();
    heard.coordinator.reset();
    EXPECT_FALSE(heard.host.audition.routingHandoffActive);
    const std::vector<std::string>& calls = heard.host.calls;
    const std::size_t stopped = indexOf(calls, "stopAuditionPlayback");
    const std::size_t handedBack = indexOf(calls, "restoreAuditionRoutingHandoff");
    // Shows that the hand-back was recorded at all. With that known, the next check also proves
    // that the stop was recorded, because a missing stop would have the position calls.size() and
    // could not be the smaller one.
    ASSERT_LT(handedBack, calls.size());
    EXPECT_LT(stopped, handedBack);
    EXPECT_EQ(heard.host.operationDepth, 0);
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
    // A rehearsal without any switch. The calls recorded after mark are those of the destructor,
    // and they supply the points at which the loop below moves the tab.
    CoordinatorScene calm;
    liveRun(calm);
    const std::size_t mark = calm.host.calls.size();
    calm.coordinator.reset();
    const std::vector<std::string> calmCalls(calm.host.calls.begin() + mark, calm.host.calls.end());
    // Taken by value because the call position is shifted further down. Each move gets a fresh
    // scene, since the destructor can run only once per coordinator.
    for (fake::GroundMove move : fake::groundMoves(calmCalls)) {
        if (move.raiseGeneration) {
            continue; // a raised generation changes no tab
        }
        SCOPED_TRACE(move.label);
        CoordinatorScene scene;
        liveRun(scene);
        // Read after the run is live and before destruction, so that a difference later can only
        // come from the destructor.
        const fake::FakeHostAdapter::ProjectValues twin = scene.host.projectValues(kTwin);
        // The move counts from the start of the destructor, while the host counts from its first
        // call. With 40 calls already recorded, a move at 2 becomes 42.
        move.call += scene.host.calls.size();
        bool armed = true;
        fake::installGroundMove(scene.host, move, kTwin, armed);
        scene.coordinator.reset();
        // Lowered once the destructor has finished, so that the move belongs to destruction and
        // not to the checks that follow.
        armed = false;
        // The twin has the same GUIDs, so a restore that looked its targets up in the current tab
        // would find them and write there. Unchanged values show that this did not happen.
        EXPECT_EQ(scene.host.projectValues(kTwin), twin);
        EXPECT_EQ(scene.host.operationDepth, 0);
    }
}

} // namespace
} // namespace tonvik
