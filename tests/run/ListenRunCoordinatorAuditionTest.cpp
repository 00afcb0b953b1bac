/*
 * Drives the coordinator's audition commands on a simulated host: routing validation, mute and
 * retry, side switches, the loudness level, saving the heard render, resume and stop. A test
 * brings a scene to some state, changes the host behind the coordinator or makes a named host call
 * fail, then checks the answer against the snapshot, the run and what the host recorded. Much
 * depends on whether a refusal keeps the prepared run, so that the user can retry or recover, or
 * discards the comparison.
 */
#include "tests/run/ListenRunPreparationFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace tonvik {
namespace {

using fixture::PreparedRunScene;

constexpr const char* kMuted = "Audition muted; confirm Unmute and retry.";

// One row of the routing table. The arrange step runs on a prepared scene just before validation,
// and runKept says whether the prepared candidates must survive the answer.
struct RoutingCase {
    const char* name;
    std::function<void(PreparedRunScene&)> arrange;
    ListenRunCommandStatus status;
    const char* message;
    bool runKept;
};

// The first four cases break two conditions at once, and the expected answer shows which check
// comes first: source project, then targets, then project edits, then a mute awaiting retry.
TEST(ListenRunCoordinatorAudition, RoutingValidationChecksInOrder) {
    const std::vector<RoutingCase> cases = {
        {"another project",
         [](PreparedRunScene& s) {
             // The heard target is hidden as well, yet the answer is recovery with the run kept:
             // in another project the targets are not judged.
             s.hideHeardTarget();
             s.host.switchToProject(PreparedRunScene::kOtherProject);
         },
         ListenRunCommandStatus::recovery, fixture::kComparisonInterrupted, true},
        {"targets changed",
         [](PreparedRunScene& s) {
             // With a hidden target and a raised edit count together, the more specific answer
             // about the targets wins.
             s.hideHeardTarget();
             s.host.activeProject().editCount += 1;
         },
         ListenRunCommandStatus::rejected, "Targets changed; comparison discarded.", false},
        {"project changed",
         [](PreparedRunScene& s) {
             // The mute alone could be retried, but an edited project ends the comparison before
             // the mute is considered.
             s.muteAudition();
             s.host.activeProject().editCount += 1;
         },
         ListenRunCommandStatus::rejected, "Project changed; comparison discarded.", false},
        {"muted, awaiting retry",
         [](PreparedRunScene& s) {
             // Tracks still disconnected are what keeps a muted run alive. The next case has the
             // same mute without this flag, and there the comparison is discarded.
             s.muteAudition();
             s.host.audition.tracksDisconnected = true;
         },
         ListenRunCommandStatus::rejected, kMuted, true},
        {"muted, tracks reconnected", [](PreparedRunScene& s) { s.muteAudition(); },
         ListenRunCommandStatus::rejected, "Audition output changed; comparison discarded.", false},
        {"auditioning, routing broken",
         [](PreparedRunScene& s) {
             // Differs from the last case only in the routing flag, so that flag alone turns an
             // applied answer into a discarded comparison.
             s.beginAudition();
             s.host.audition.routingInvariantHolds = false;
         },
         ListenRunCommandStatus::rejected, "Audition output changed; comparison discarded.", false},
        {"auditioning, routing holds", [](PreparedRunScene& s) { s.beginAudition(); },
         ListenRunCommandStatus::applied, "", true},
    };
    for (const RoutingCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh scene for each case, since some of them discard the run or leave another project
        // active.
        PreparedRunScene scene;
        scene.prepare();
        c.arrange(scene);
        const ListenRunCommandResult result = scene.coordinator->validateAuditionRouting();
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.message, c.message);
        // The status cannot tell this: a rejected answer goes with a kept run in the
        // awaiting-retry case and with a discarded one in others.
        EXPECT_EQ(scene.run().hasPreparedCandidates(), c.runKept);
    }
}

TEST(ListenRunCoordinatorAudition, MutedAuditionStopsTheOutputAndItsRetryResumesIt) {
    PreparedRunScene scene;
    scene.prepare();
    ASSERT_EQ(scene.coordinator->resumeAudition().message, "Audition resumed.");
    scene.host.transport.playing = true;
    // Set by hand on the simulated transport. The same position must come back after the mute has
    // stopped the output and the retry has resumed it.
    scene.host.transport.position = 3.25;
    scene.host.audition.muteAwaitingConfirmation = true;
    const ListenRunCommandResult muted = scene.coordinator->validateAuditionRouting();
    EXPECT_EQ(muted.status, ListenRunCommandStatus::rejected);
    EXPECT_EQ(muted.message, kMuted);
    EXPECT_FALSE(scene.snapshot().outputActive);
    EXPECT_TRUE(scene.snapshot().auditionMutedAwaitingRetry);

    // The retry runs with the mute confirmed and the tracks still disconnected, the state in which
    // validation keeps the run.
    scene.host.audition.muteAwaitingConfirmation = false;
    scene.host.audition.tracksDisconnected = true;
    const ListenRunCommandResult retried = scene.coordinator->retryMutedAudition();
    EXPECT_EQ(retried.message, "Audition resumed.");
    EXPECT_EQ(scene.snapshot().phase, ListenRunPhase::auditionOutputActive);
    EXPECT_FALSE(scene.snapshot().auditionMutedAwaitingRetry);
    EXPECT_EQ(scene.host.transport.position, 3.25);
}

// The refusal leaves the status as the vote set it, not in the attention the user must act on.
TEST(ListenRunCoordinatorAudition, SwitchDuringATransitionAnswersNextMatch) {
    PreparedRunScene scene;
    scene.playAudition(0.5);
    ASSERT_EQ(scene.coordinator->voteCurrentCandidate(nullptr).message, "Next match...");
    ASSERT_EQ(scene.snapshot().transitionPhase, ListenRunTransitionPhase::fadeOut);
    const ListenRunCommandResult result = scene.coordinator->switchCandidate();
    EXPECT_EQ(result.status, ListenRunCommandStatus::rejected);
    EXPECT_EQ(result.message, "Next match...");
    EXPECT_EQ(scene.snapshot().statusText, "Next match...");
    EXPECT_FALSE(scene.snapshot().statusIsAttention);

    // Plays the fades to their end. The same switch that was refused during the fade-out is then
    // accepted.
    scene.tickThrough();
    // Read after the ticks and just before the switch, so the later comparison shows the effect of
    // the switch alone.
    const std::int32_t side = scene.run().currentSide();
    EXPECT_EQ(scene.coordinator->switchCandidate().message, "Candidate switched.");
    EXPECT_NE(scene.run().currentSide(), side);
}

// Both ends of the range are accepted: -35.0 and -3.0 pass, while -35.01 and -2.99 fail. NaN needs
// its own row because it compares false with any bound, so a check written as "below minimum or
// above maximum" would let it through.
TEST(ListenRunCoordinatorAudition, AuditionLevelRange) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    struct Level {
        double lufs;
        bool accepted;
    };
    for (const Level level : {Level{-35.0, true}, Level{-3.0, true}, Level{-35.01, false},
                              Level{-2.99, false}, Level{nan, false}, Level{infinity, false}}) {
        SCOPED_TRACE(level.lufs);
        PreparedRunScene scene;
        scene.prepare();
        const ListenRunCommandResult result = scene.coordinator->setAuditionLevel(true, level.lufs);
        if (level.accepted) {
            EXPECT_EQ(result.message, "Audition loudness updated.");
            EXPECT_EQ(scene.coordinator->auditionLevel(), level.lufs);
        } else {
            EXPECT_EQ(result.message, "Audition loudness is unavailable.");
            // A refused level must not reach the host at all, not even as a change that is then
            // taken back.
            EXPECT_TRUE(scene.host.audition.levelChanges.empty());
        }
    }
}

// The first argument says whether the level is final. Repeating a level is a no-op only while the
// drag goes on; the final call must go through even at an unchanged value.
TEST(ListenRunCoordinatorAudition, RepeatingTheLevelInForce) {
    PreparedRunScene scene;
    scene.prepare();
    EXPECT_EQ(scene.coordinator->setAuditionLevel(false, -20.0).message,
              "Adjusting audition loudness.");
    // The drag's value again, still dragging: nothing to do.
    const ListenRunCommandResult silent = scene.coordinator->setAuditionLevel(false, -20.0);
    EXPECT_EQ(silent.status, ListenRunCommandStatus::applied);
    EXPECT_EQ(silent.message, "");
    // Let go at the same value: the renders are measured at it.
    EXPECT_EQ(scene.coordinator->setAuditionLevel(true, -20.0).message,
              "Audition loudness updated.");
    EXPECT_TRUE(scene.coordinator->auditionLevelFinal());
    // Three calls leave two entries: the move from -18 to -20 during the drag, and the final -20
    // to -20. The silent repeat in between adds none.
    const std::vector<fake::FakeAuditionLevelChange> expected = {{-18.0, -20.0, false},
                                                                 {-20.0, -20.0, true}};
    EXPECT_EQ(scene.host.audition.levelChanges, expected);
    for (const CandidateRecord& record : scene.access().committed().records) {
        // The gain of -2 dB matches the step from -18 to -20, and it must be on each record, not
        // just the pair being heard.
        EXPECT_EQ(record.appliedGain, (CandidateAppliedGain{-2.0, true}));
        // A Live Preview takes the gain only under the level mode in force.
        EXPECT_EQ(record.appliedGainMode, CandidateAppliedGainMode::lufsIExact);
    }
}

// A bool and a double convert into each other silently: only (bool, double) compiles.
template <typename Final, typename Level>
constexpr bool levelCallCompiles =
    requires(ListenRunCoordinator& c, Final f, Level l) { c.setAuditionLevel(f, l); };
static_assert(levelCallCompiles<bool, double>);
// With the arguments swapped, a level of -20.0 would become true and the flag a level of 0.0 or
// 1.0.
static_assert(!levelCallCompiles<double, bool>);
// An int or float level is refused too, although both convert to double, so callers must write
// -20.0 and not -20.
static_assert(!levelCallCompiles<bool, int>);
static_assert(!levelCallCompiles<bool, float>);

TEST(ListenRunCoordinatorAudition, UnmeasuredAudioLeavesTheLevelUnverified) {
    PreparedRunScene scene;
    scene.prepare();
    // The false flag on the baseline's gain is enough to make the level unverified, and its
    // message takes the place of the usual one for a drag.
    scene.host.media.baselineGain = CandidateAppliedGain{0.0, false};
    EXPECT_EQ(scene.coordinator->setAuditionLevel(false, -22.0).message,
              "Some audio has no measurable loudness; its level is unverified.");
    EXPECT_FALSE(scene.coordinator->auditionLevelVerified());
}

// Saves the heard render while auditioning at 3.5 s, with no first fade-in in the way.
ListenRunCommandResult saveWhileAuditioning(PreparedRunScene& scene) {
    // Set before preparation and resume, ahead of the commands that may read it.
    scene.host.settings.matchFadeDurationSeconds = 0.0;
    scene.prepare();
    EXPECT_EQ(scene.coordinator->resumeAudition().message, "Audition resumed.");
    scene.host.transport.playing = true;
    scene.host.transport.position = 3.5;
    // Handed back unchecked, because the tests that use this helper expect success, a failed
    // resume and an interruption in turn.
    return scene.coordinator->saveCurrentAuditionRender();
}

TEST(ListenRunCoordinatorAudition, SaveRenderWhileAuditioningResumesAtTheCapturedPosition) {
    PreparedRunScene scene;
    const ListenRunCommandResult result = saveWhileAuditioning(scene);
    EXPECT_EQ(result.message,
              "New track \"Saved render #1\" created (muted, audition level stored as take gain)");
    EXPECT_EQ(scene.host.audition.savedRenders.size(), 1u);
    EXPECT_EQ(scene.snapshot().phase, ListenRunPhase::auditionOutputActive);
    EXPECT_TRUE(scene.host.transport.playing);
    // Saving interrupts the audition, so both the playing state and the captured 3.5 s have to be
    // put back.
    EXPECT_EQ(scene.host.transport.position, 3.5);
    // The muted track is part of the committed state, so the run goes on.
    EXPECT_EQ(scene.coordinator->validateAuditionRouting().status, ListenRunCommandStatus::applied);
}

TEST(ListenRunCoordinatorAudition, SaveRenderWithAFailedResume) {
    PreparedRunScene scene;
    // The failure is armed only once the save call has been made. Armed earlier, it would hit the
    // helper's own resume, which needs the same handoff, and the save would not be reached.
    scene.host.afterNamedCall("saveCandidateAuditionRender", 1,
                              [&] { scene.host.failing.insert("applyAuditionRoutingHandoff"); });
    const ListenRunCommandResult result = saveWhileAuditioning(scene);
    // Only the beginning is fixed; what follows the colon is the reason the resume gave. The
    // render stays saved, so the message names it.
    EXPECT_EQ(
        result.message.rfind("Saved Render as Saved render #1, but audition resume failed: ", 0),
        0u)
        << result.message;
    EXPECT_EQ(scene.snapshot().statusText, result.message);
}

TEST(ListenRunCoordinatorAudition, SaveRenderInterruptedGivesItsOwnSnapshot) {
    PreparedRunScene scene;
    // The project changes in the middle of the command, after the render is saved, so the command
    // finds itself in another project when it goes on.
    scene.host.afterNamedCall("saveCandidateAuditionRender", 1,
                              [&] { scene.host.switchToProject(PreparedRunScene::kOtherProject); });
    const ListenRunCommandResult result = saveWhileAuditioning(scene);
    const char* interrupted =
        "Save Render interrupted; restore the comparison in its source project.";
    EXPECT_EQ(result.status, ListenRunCommandStatus::recovery);
    EXPECT_EQ(result.message, interrupted);
    // Read from the result itself, which must already describe the pending recovery without the
    // caller asking for a new snapshot.
    EXPECT_EQ(result.snapshot.phase, ListenRunPhase::recoveryPending);
    EXPECT_EQ(result.snapshot.presentation.runStatus, interrupted);
    // An exact comparison of the bit mask: one more action on offer would fail the test as surely
    // as a missing one.
    EXPECT_EQ(result.snapshot.availableActions,
              kListenActionCancelRun | kListenActionRecoverOutput);
    EXPECT_EQ(scene.snapshot().recoveryKind, ListenRunRecoveryKind::restoration);
}

TEST(ListenRunCoordinatorAudition, ResumeFromTheRunAndFromACandidatePreviewOrigin) {
    PreparedRunScene scene;
    scene.prepare();
    scene.enterLivePreview();
    const ListenRunCommandResult fromPreview = scene.coordinator->resumeAudition();
    EXPECT_EQ(fromPreview.message, "Audition resumed from exact Candidate Preview origin.");
    // Resuming from a preview must also end it, or the previewed candidate would stay applied
    // under the audition.
    EXPECT_FALSE(scene.snapshot().preview.liveApplyActive);
    EXPECT_EQ(scene.snapshot().phase, ListenRunPhase::auditionOutputActive);

    PreparedRunScene sole;
    sole.prepare();
    sole.leaveSoleContender();
    // With a sole contender, the only thing left to hear is its match against Before, which plain
    // resume does not start; startBaselineMatch has to come first.
    const ListenRunCommandResult refused = sole.coordinator->resumeAudition();
    EXPECT_EQ(refused.status, ListenRunCommandStatus::rejected);
    EXPECT_EQ(refused.message, "Baseline Match requires the explicit decision action.");
}

TEST(ListenRunCoordinatorAudition, StopInAnotherTabChangesNothing) {
    PreparedRunScene scene;
    scene.prepare();
    scene.beginAudition();
    scene.host.switchToProject(PreparedRunScene::kOtherProject);
    // Cleared so that the count below covers the stop command alone.
    scene.host.calls.clear();
    const ListenRunCommandResult result = scene.coordinator->stopAudition();
    EXPECT_EQ(result.message, "Return to the source project to restore the comparison.");
    EXPECT_EQ(scene.host.callCount("stopAuditionPlayback"), 0u);
    // The output still counts as active, since it can only be given back in the source project.
    EXPECT_TRUE(scene.snapshot().outputActive);
}

} // namespace
} // namespace tonvik
