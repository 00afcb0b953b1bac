/*
 * Checks how the coordinator enters Preview: which render a choice resolves to, what origin is
 * recorded for the way back, and when entry is refused. A test prepares a scene, arranges the run,
 * the transport or the media, calls enterPreview, and then reads the recorded origin, the snapshot
 * and the fake host's project values. An applied entry writes the previewed values into the
 * project and restorePreview puts the earlier ones back, while the refusal cases must write
 * nothing. The last test sweeps entry with the audition playing and expects a pending recovery
 * from an interrupted one.
 */
#include "tests/run/ListenRunGroundMoveSweep.h"
#include "tests/run/TargetChangeFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace tonvik {
namespace {

using fixture::PreparedRunScene;

// Reads through value(), so a preview must be active; the tests call this only after asserting
// that an entry was applied.
const PreviewOrigin& activeOrigin(PreparedRunScene& scene) {
    return scene.access().preview().activeResolution().value().origin;
}

TEST(ListenRunCoordinatorPreviewEntry, TheHeardSideOfABaselineMatchIsBeforeOnAAndTheCandidateOnB) {
    struct Case {
        const char* label;
        ListenRunPreviewChoice choice;
        std::int32_t side;
        PreviewKind kind;
        const char* message;
    };
    // The first two cases let the heard side decide the kind. The last two choose against it: with
    // "Before on B" the run is on side 1 and the kind is still before, so the kind must follow the
    // choice while the origin's side follows the run.
    const std::vector<Case> cases = {
        {"heard A", ListenRunPreviewChoice::heardSide, 0, PreviewKind::before,
         "Before Preview active."},
        {"heard B", ListenRunPreviewChoice::heardSide, 1, PreviewKind::candidate,
         "Candidate Preview active."},
        {"selected on A", ListenRunPreviewChoice::selectedCandidate, 0, PreviewKind::candidate,
         "Candidate Preview active."},
        {"Before on B", ListenRunPreviewChoice::before, 1, PreviewKind::before,
         "Before Preview active."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        PreparedRunScene scene;
        scene.prepare();
        scene.startSoleContendersBaselineMatch();
        // switchCandidate toggles, so it is called only when the match did not start on the side
        // the case needs.
        if (scene.run().currentSide() != c.side) {
            ASSERT_EQ(scene.coordinator->switchCandidate().status, ListenRunCommandStatus::applied);
        }
        // Position 3.5 inside a loop from 2.0 to 6.0, with repeat on. The values differ from one
        // another, so a mixed-up field would show in the origin checks below.
        scene.host.transport = {true, true, 3.5, ListenTimeRange{2.0, 6.0}, true};
        const ListenRunCommandResult result = scene.coordinator->enterPreview(c.choice);
        ASSERT_EQ(result.status, ListenRunCommandStatus::applied) << result.message;
        EXPECT_EQ(result.message, c.message);
        const PreviewOrigin& origin = activeOrigin(scene);
        EXPECT_EQ(origin.kind, c.kind);
        EXPECT_EQ(origin.decisionState, PreviewDecisionState::baselineMatch);
        EXPECT_EQ(static_cast<std::int32_t>(origin.side), c.side);
        // Before has no candidate record, so its origin carries the id 0. A candidate's origin
        // carries the id from its record, not its index in the run.
        EXPECT_EQ(origin.candidateId,
                  c.kind == PreviewKind::before
                      ? 0u
                      : scene.record(scene.run().baselineMatchCandidateIndex()).candidateId);
        EXPECT_FALSE(origin.transportStopped);
        EXPECT_EQ(origin.playPosition, 3.5);
        EXPECT_EQ(origin.loopStart, 2.0);
        EXPECT_EQ(origin.loopEnd, 6.0);
        EXPECT_TRUE(origin.repeat);
        EXPECT_TRUE(scene.snapshot().preview.liveApplyActive);
        // The audition resumes from where the preview was entered.
        ASSERT_TRUE(scene.access().probe().pendingTransport().has_value());
        EXPECT_EQ(scene.access().probe().pendingTransport()->position, 3.5);
    }
}

TEST(ListenRunCoordinatorPreviewEntry, TheDecisionOnScreenNamesThePreviewedCandidate) {
    PreparedRunScene scene;
    scene.prepare();
    scene.decideTournament();
    const ListenRunCommandResult result =
        scene.coordinator->enterPreview(ListenRunPreviewChoice::selectedCandidate);
    ASSERT_EQ(result.status, ListenRunCommandStatus::applied) << result.message;
    const PreviewOrigin& origin = activeOrigin(scene);
    EXPECT_EQ(origin.candidateId,
              scene.record(scene.run().tournamentWinnerCandidateIndex()).candidateId);
    // The tournament is decided by now, yet it stays the source mode; only the decision state
    // tells that the winner is what is on screen.
    EXPECT_EQ(origin.sourceMode, PreviewSourceMode::tournament);
    EXPECT_EQ(origin.decisionState, PreviewDecisionState::tournamentWinnerDecision);
    // A negative round number is expected as 0 in the origin, while a round of 0 or more is kept
    // as it is.
    EXPECT_EQ(origin.tournamentRound, std::max(scene.run().tournamentRoundNumber(), 0));
    EXPECT_EQ(origin.decisionIdentity, scene.run().currentDecisionIdentity());
}

// Hidden heard targets leave the set stale; with nothing to restore it is still previewed, and
// the run it is taken from stays.
TEST(ListenRunCoordinatorPreviewEntry, AStaleSetWithNothingToRestoreIsPreviewed) {
    struct Case {
        const char* label;
        std::function<void(PreparedRunScene&)> arrange;
        ListenRunCommandStatus status;
        const char* message;
        bool runKept; // the routing validation discards a stale set
    };
    // Both cases hide the same heard target and differ only in the routing marker. The stale set
    // alone is thus no ground for refusal; the marker is what gets the comparison discarded.
    const std::vector<Case> cases = {
        {"nothing to restore", [](PreparedRunScene& s) { s.hideHeardTarget(); },
         ListenRunCommandStatus::applied, "Candidate Preview active.", true},
        {"stale routing marker",
         [](PreparedRunScene& s) {
             s.hideHeardTarget();
             s.host.audition.staleRecoveryRequired = true;
         },
         ListenRunCommandStatus::rejected, "Targets changed; comparison discarded.", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        PreparedRunScene scene;
        scene.prepare();
        c.arrange(scene);
        const ListenRunCommandResult result =
            scene.coordinator->enterPreview(ListenRunPreviewChoice::heardSide);
        EXPECT_EQ(result.status, c.status) << result.message;
        EXPECT_EQ(result.message, c.message);
        // A discarded comparison takes the prepared candidates with it, so the second case ends
        // with no run to preview.
        EXPECT_EQ(scene.run().hasPreparedCandidates(), c.runKept);
        EXPECT_EQ(scene.snapshot().preview.liveApplyActive,
                  c.status == ListenRunCommandStatus::applied);
    }
}

// As the user gets there: a heard target hidden while the audition plays stops the output.
TEST(ListenRunCoordinatorPreviewEntry, AHiddenHeardTargetStillLetsTheRunBePreviewed) {
    fixture::TargetChangeScene scene;
    scene.beginAudition();
    ASSERT_TRUE(scene.coordinator->changeTargetVisibility(scene.visibilityCommand(0)).saved);
    // Confirms that hiding the target did make the set stale; otherwise the entry below would be
    // an ordinary one.
    ASSERT_TRUE(scene.snapshot().preparedSetStale);
    // Taken after the visibility change and before the entry, so the restore is measured against
    // the project as the preview found it.
    const std::vector<double> original = scene.projectValues();
    const ListenRunCommandResult entered =
        scene.coordinator->enterPreview(ListenRunPreviewChoice::heardSide);
    EXPECT_EQ(entered.status, ListenRunCommandStatus::applied) << entered.message;
    // The preview has to change the project, or the equality after the restore would hold without
    // any restore.
    EXPECT_NE(scene.projectValues(), original);
    EXPECT_EQ(scene.coordinator->restorePreview().message, "Candidate Preview restored.");
    EXPECT_EQ(scene.projectValues(), original);
    EXPECT_TRUE(scene.run().hasPreparedCandidates());
}

// A project without a loop reports its loop as a range that starts where it ends.
TEST(ListenRunCoordinatorPreviewEntry, AProjectWithoutALoopIsPreviewed) {
    PreparedRunScene scene;
    scene.prepare();
    scene.host.transport = {true, false, 3.5, ListenTimeRange{0.0, 0.0}, false};
    const ListenRunCommandResult result =
        scene.coordinator->enterPreview(ListenRunPreviewChoice::heardSide);
    ASSERT_EQ(result.status, ListenRunCommandStatus::applied) << result.message;
    // A range of no length counts as no loop, so both ends stay empty. A reversed range, such as
    // 5.0 to 1.0 in the refusal cases below, is refused instead.
    EXPECT_EQ(activeOrigin(scene).loopStart, std::nullopt);
    EXPECT_EQ(activeOrigin(scene).loopEnd, std::nullopt);
    ASSERT_EQ(scene.coordinator->restorePreview().status, ListenRunCommandStatus::applied);
    // The restore has to leave the host with the same empty range it reported at entry, although
    // the origin holds no loop ends.
    EXPECT_EQ(scene.host.transport.loopRange, (ListenTimeRange{0.0, 0.0}));
}

TEST(ListenRunCoordinatorPreviewEntry, RefusalsWriteNothing) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr const char* kNoPosition =
        "Candidate Preview refused: exact playback/loop position is unavailable.";
    constexpr const char* kNoMedia =
        "Candidate Preview refused: exact candidate media is stale or missing.";
    using Enter = std::function<ListenRunCommandResult(PreparedRunScene&)>;
    // The usual way in, shared by the cases whose arrangement alone causes the refusal.
    const Enter heard = [](PreparedRunScene& s) {
        return s.coordinator->enterPreview(ListenRunPreviewChoice::heardSide);
    };
    struct Case {
        const char* label;
        // May be empty, for cases where the way of entering is itself the cause; the loop tests it
        // first, since calling an empty std::function throws.
        std::function<void(PreparedRunScene&)> arrange;
        Enter enter;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"unreadable transport", [](PreparedRunScene& s) { s.host.transport.readable = false; },
         heard, kNoPosition},
        {"position not finite", [nan](PreparedRunScene& s) { s.host.transport.position = nan; },
         heard, kNoPosition},
        {"loop range reversed",
         [](PreparedRunScene& s) { s.host.transport.loopRange = ListenTimeRange{5.0, 1.0}; }, heard,
         kNoPosition},
        {"pending transport not finite",
         [nan](PreparedRunScene& s) {
             // Stopped there, the audition keeps that position for the next begin.
             s.beginAudition();
             // The bad position has to be there when the audition stops, because the stop is what
             // stores it as the pending transport.
             s.host.transport.position = nan;
             fixture::require(s.coordinator->stopAudition().status ==
                                  ListenRunCommandStatus::applied,
                              "the audition does not stop");
             // The live position is made finite again, so only the stored one can cause the
             // refusal.
             s.host.transport.position = 3.0;
         },
         heard, kNoPosition},
        {"index past the records",
         {},
         [](PreparedRunScene& s) {
             // Goes through the test access because enterPreview takes a choice and no index. The
             // index 99 lies far past the prepared records and must be refused before it is used
             // to look one up.
             return s.access().enterCandidatePreview(99, PreviewSourceMode::outsideTournament,
                                                     PreviewDecisionState::none);
         },
         kNoMedia},
        {"negative index",
         {},
         [](PreparedRunScene& s) {
             // The lower bound of the same check: a negative index has to be turned away as
             // missing media too.
             return s.access().enterCandidatePreview(-1, PreviewSourceMode::outsideTournament,
                                                     PreviewDecisionState::none);
         },
         kNoMedia},
        {"media gone", [](PreparedRunScene& s) { s.host.media.retainedRenders.clear(); }, heard,
         kNoMedia},
        {"recovery pending",
         [](PreparedRunScene& s) {
             s.beginAudition();
             // Makes the stop fail while it hands the routing back, which leaves a restoration
             // owed. The answer of stopAudition is not looked at here; the safety state required
             // below shows that the failure took effect.
             s.host.failing.insert("restoreAuditionRoutingHandoff");
             s.coordinator->stopAudition();
             // Cleared so that the entry meets a working host and is refused for the pending
             // recovery alone.
             s.host.failing.clear();
             fixture::require(s.snapshot().recoverySafety == ListenRunSafety::restorationRequired,
                              "no recovery");
         },
         heard, "Recover the interrupted run before entering Preview."},
        {"Before outside a Baseline Match",
         {},
         [](PreparedRunScene& s) {
             // The prepared run has no Baseline Match yet, so there is no Before to preview.
             return s.coordinator->enterPreview(ListenRunPreviewChoice::before);
         },
         "Before Preview is unavailable for the current decision."},
        {"Before media gone",
         [](PreparedRunScene& s) {
             // The match has to be started first, or the entry would be refused as unavailable, as
             // in the case above, and the missing media would never be the reason.
             s.startSoleContendersBaselineMatch();
             s.host.media.baselineRetained = false;
         },
         [](PreparedRunScene& s) {
             return s.coordinator->enterPreview(ListenRunPreviewChoice::before);
         },
         "Before Preview refused: exact Before media is stale or missing."},
        {"Before transport unreadable",
         [](PreparedRunScene& s) {
             s.startSoleContendersBaselineMatch();
             // Before has its own wording for this refusal, so the transport check is repeated
             // here for the other kind.
             s.host.transport.readable = false;
         },
         [](PreparedRunScene& s) {
             return s.coordinator->enterPreview(ListenRunPreviewChoice::before);
         },
         "Before Preview refused: exact playback/loop position is unavailable."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        PreparedRunScene scene;
        scene.prepare();
        if (c.arrange) {
            c.arrange(scene);
        }
        // Read after the arrangement, as some cases play and stop the audition or start a match
        // first; only what the entry does is compared.
        const std::vector<double> before = scene.projectValues();
        scene.host.writes.clear();
        const ListenRunCommandResult result = c.enter(scene);
        EXPECT_EQ(result.status, ListenRunCommandStatus::rejected);
        EXPECT_EQ(result.message, c.message);
        // Checked along with the values, because a write that puts back an equal value would leave
        // the values the same and still be a write.
        EXPECT_TRUE(scene.host.writes.empty());
        EXPECT_EQ(scene.projectValues(), before);
        EXPECT_FALSE(scene.snapshot().preview.liveApplyActive);
        EXPECT_TRUE(scene.run().hasPreparedCandidates());
    }
}

TEST(ListenRunCoordinatorPreviewEntry, ASecondEntryIsRefusedAndThePendingTransportIsPreferred) {
    PreparedRunScene scene;
    scene.prepare();
    // Stopped at 4 s, the audition keeps that position for the next begin.
    scene.beginAudition();
    // Set before the stop, which carries the 4.0 over into the pending transport.
    scene.host.transport.position = 4.0;
    ASSERT_EQ(scene.coordinator->stopAudition().status, ListenRunCommandStatus::applied);
    // An unreadable transport on its own gets the entry refused, as the first refusal case shows.
    // Here it is accepted, which proves that the position comes from the pending transport and not
    // from the host.
    scene.host.transport.readable = false;
    ASSERT_EQ(scene.coordinator->enterPreview(ListenRunPreviewChoice::heardSide).status,
              ListenRunCommandStatus::applied);
    EXPECT_EQ(activeOrigin(scene).playPosition, 4.0);
    EXPECT_TRUE(activeOrigin(scene).transportStopped);
    const ListenRunCommandResult again =
        scene.coordinator->enterPreview(ListenRunPreviewChoice::heardSide);
    // Refused although the first entry was applied with the same choice: an active preview has to
    // be left before another is entered.
    EXPECT_EQ(again.status, ListenRunCommandStatus::rejected);
    EXPECT_EQ(again.message, "Candidate Preview is already active.");
}

// Entered while the audition is heard: the output comes back first, then the values are
// written, each step only in the run's own project.
void sweepEntry(ListenRunPreviewChoice choice, bool baselineMatch) {
    fixture::sweepGroundMoves(
        [choice, baselineMatch](PreparedRunScene& s) -> fixture::SweptCommand {
            s.prepare();
            if (baselineMatch) {
                // Before can be previewed only in a Baseline Match, so the Before sweep needs this
                // step; without it the entry would be refused and would write nothing.
                s.startSoleContendersBaselineMatch();
            }
            // The last setup step, so that the swept entry has an audition output to give back
            // before it writes values.
            s.beginAudition();
            return [&s, choice] { return s.coordinator->enterPreview(choice); };
        },
        true,
        [](PreparedRunScene& s, const ListenRunCommandResult& result) {
            // An interrupted entry may not end as a plain rejection: the answer, the safety state
            // and a named recovery kind must all say that something is left to restore.
            EXPECT_EQ(result.status, ListenRunCommandStatus::recovery) << result.message;
            EXPECT_EQ(s.snapshot().recoverySafety, ListenRunSafety::restorationRequired);
            EXPECT_NE(s.snapshot().recoveryKind, ListenRunRecoveryKind::none);
        });
}

TEST(ListenRunCoordinatorPreviewEntry, AMovedGroundAfterAnyHostCallLeavesAPendingRecovery) {
    {
        SCOPED_TRACE("candidate");
        // With no Baseline Match started, the heard side is a candidate, which is why this trace
        // carries that name.
        sweepEntry(ListenRunPreviewChoice::heardSide, false);
    }
    {
        SCOPED_TRACE("Before");
        sweepEntry(ListenRunPreviewChoice::before, true);
    }
}

} // namespace
} // namespace tonvik
