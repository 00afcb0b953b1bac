/*
 * Checks what votes and Drop Both do in the first pass, in a pool challenge and in the tournament,
 * and what becomes of the audition that is playing. Tests bring a PreparedRunScene to the point in
 * question, give a command and compare its answer with the history, the transport and the
 * snapshot. Where a decision ends the tournament, the output has to stop, and the decision is kept
 * only if that works. A tournament drop with few entries takes two steps: dropBoth asks, and a
 * separate command confirms or cancels.
 */
#include "tests/run/ListenRunPreparationFixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace tonvik {
namespace {

using fixture::PreparedRunScene;

constexpr const char* kStopped = "Audition stopped and output restored; run retained.";

struct PoolCase {
    const char* name;
    std::function<void(PreparedRunScene&)> arrange;
    // What the vote must report through its out parameter.
    bool poolGrew;
};

TEST(ListenRunCoordinatorVote, PoolGrewOnlyWhenAFirstPassWinnerJoinsThePool) {
    const std::vector<PoolCase> cases = {
        {"a first-pass win", [](PreparedRunScene& s) { s.prepare(); }, true},
        {"a pool challenge",
         [](PreparedRunScene& s) {
             // Three candidates of an exhausted search: the third challenges the first winner.
             s.narrowTheSearch(2);
             s.prepare();
             s.voteFor(s.run().currentMatchIndexA());
             // Guards the setup: without a challenge this row would be an ordinary first-pass win
             // and expect the wrong flag.
             fixture::require(s.run().poolChallengeActive(), "no pool challenge");
         },
         false},
        {"a tournament vote",
         [](PreparedRunScene& s) {
             s.prepare();
             s.finishFirstPass();
         },
         false},
    };
    for (const PoolCase& c : cases) {
        SCOPED_TRACE(c.name);
        PreparedRunScene scene;
        c.arrange(scene);
        // Starts as the opposite of the expected value, so a vote that leaves the flag untouched
        // fails the row.
        bool poolGrew = !c.poolGrew;
        const ListenRunCommandResult result = scene.coordinator->voteCurrentCandidate(&poolGrew);
        EXPECT_EQ(result.status, ListenRunCommandStatus::applied);
        EXPECT_EQ(result.message, "Vote recorded.");
        EXPECT_EQ(poolGrew, c.poolGrew);
    }
    PreparedRunScene refused;
    // Starts true because a refused vote must also write the flag, setting it to false.
    bool poolGrew = true;
    EXPECT_EQ(refused.coordinator->voteCurrentCandidate(&poolGrew).message,
              "No current candidate can be voted.");
    EXPECT_FALSE(poolGrew);
}

// Two candidates meet in each first-pass match and one goes on, so 4 candidates give 2 tournament
// entries and 6 give 3.
struct DropCase {
    std::int32_t candidates;
    std::int32_t entries;
    const char* confirmed; // the confirmed drop's answer
    bool winnerDecided;
};

TEST(ListenRunCoordinatorVote, TournamentDropBothWithFewEntriesAsksFirstAndKeepsPlaying) {
    const std::vector<DropCase> cases = {
        {4, 2, kStopped, false},                    // no result: the audition stops
        {6, 3, "Tournament drop confirmed.", true}, // the third entry wins unheard
    };
    for (const DropCase& c : cases) {
        SCOPED_TRACE(c.entries);
        PreparedRunScene scene;
        scene.playAudition(0.5, c.candidates);
        scene.finishFirstPass();
        ASSERT_TRUE(scene.run().tournamentActive());
        ASSERT_EQ(scene.run().tournamentActiveCandidateCount(), c.entries);
        // The history length before the question; asking must not change it, and confirming must
        // add exactly one entry.
        const std::size_t decided = scene.run().history().size();

        const ListenRunCommandResult asked = scene.coordinator->dropBoth();
        EXPECT_EQ(asked.status, ListenRunCommandStatus::applied);
        EXPECT_EQ(asked.message, "Drop Both confirmation is required.");
        // While the question is open the audition goes on and no transition has begun, so
        // cancelling has nothing to restart.
        EXPECT_TRUE(scene.host.transport.playing);
        EXPECT_TRUE(scene.snapshot().outputActive);
        EXPECT_FALSE(scene.coordinator->matchTransitionInProgress());
        EXPECT_EQ(scene.run().history().size(), decided);

        EXPECT_EQ(scene.coordinator->cancelTournamentDropBoth().message,
                  "Tournament drop cancelled.");
        // Cancelling clears the pending request, which is why the confirmation that follows is
        // refused.
        EXPECT_EQ(scene.run().pendingTournamentDropConfirmation(), 0);
        EXPECT_EQ(scene.coordinator->confirmTournamentDropBoth().message,
                  "Tournament Drop Both confirmation is unavailable.");

        // Asks again, since a confirmation needs a pending request and the first one was
        // cancelled.
        scene.coordinator->dropBoth();
        const ListenRunCommandResult confirmed = scene.coordinator->confirmTournamentDropBoth();
        EXPECT_EQ(confirmed.status, ListenRunCommandStatus::applied);
        EXPECT_EQ(confirmed.message, c.confirmed);
        // Both candidates leave in one history entry. Of 2 entries none remains, so there is no
        // winner; of 3 the remaining one wins. The output stops in either case.
        EXPECT_EQ(scene.run().history().size(), decided + 1);
        EXPECT_EQ(scene.run().tournamentWinnerDecisionAvailable(), c.winnerDecided);
        EXPECT_FALSE(scene.snapshot().outputActive);
        EXPECT_FALSE(scene.host.transport.playing);
    }
}

TEST(ListenRunCoordinatorVote, CancellingWithNothingPendingOnlyAnswers) {
    PreparedRunScene scene;
    scene.prepare();
    // The host calls of a snapshot, beside its looks at the active project.
    const auto snapshotCalls = [&scene] {
        std::vector<std::string> calls;
        for (const std::string& call : scene.host.calls) {
            if (call != "currentProjectIdentity") {
                calls.push_back(call);
            }
        }
        scene.host.calls.clear();
        return calls;
    };
    // Removes the calls made by the preparation, so that the next reading holds those of a single
    // snapshot.
    scene.host.calls.clear();
    scene.snapshot();
    // Has to be taken before the command, both as the measure to compare with and to empty the
    // list.
    const std::vector<std::string> expected = snapshotCalls();
    const ListenRunCommandResult result = scene.coordinator->cancelTournamentDropBoth();
    EXPECT_EQ(result.status, ListenRunCommandStatus::rejected);
    EXPECT_EQ(result.message, "No Tournament Drop Both confirmation is pending.");
    // Beside the guard's look at the active project, only the result's own snapshot.
    EXPECT_EQ(snapshotCalls(), expected);
}

TEST(ListenRunCoordinatorVote, TheLastTournamentVoteStopsTheOutputInsteadOfFading) {
    PreparedRunScene scene;
    scene.playAudition(0.5);
    scene.finishFirstPass();
    // Votes until one more would decide the tournament, so the command under test is that last
    // vote.
    while (!scene.nextVoteDecidesTournament()) {
        ASSERT_EQ(scene.voteForSide(scene.run().currentSide()).status,
                  ListenRunCommandStatus::applied);
    }
    // Taken just before the last vote, so saves by earlier votes do not count and the difference
    // must be exactly one.
    const std::int32_t saves = scene.host.activeProject().histogramSaves;
    const ListenRunCommandResult last = scene.coordinator->voteCurrentCandidate(nullptr);
    EXPECT_EQ(last.status, ListenRunCommandStatus::applied);
    EXPECT_EQ(last.message, "Vote recorded.");
    // The run now waits for a decision on the winner; no next match exists to fade to, hence no
    // transition either.
    EXPECT_EQ(last.snapshot.phase, ListenRunPhase::decisionPending);
    EXPECT_TRUE(scene.run().tournamentWinnerDecisionAvailable());
    EXPECT_FALSE(scene.coordinator->matchTransitionInProgress());
    EXPECT_FALSE(scene.snapshot().outputActive);
    EXPECT_FALSE(scene.host.transport.playing);
    EXPECT_EQ(scene.host.activeProject().histogramSaves, saves + 1);

    EXPECT_EQ(scene.coordinator->dismissTournamentCompletion().message,
              "Tournament completion dismissed.");
    // A completion can be dismissed once; the second attempt finds none pending.
    EXPECT_EQ(scene.coordinator->dismissTournamentCompletion().message,
              "No Tournament completion is pending.");
}

TEST(ListenRunCoordinatorVote, AFailedOutputStopAtADecisionPointUndoesTheDecision) {
    PreparedRunScene scene;
    scene.playAudition(0.5);
    scene.finishFirstPass();
    while (!scene.nextVoteDecidesTournament()) {
        scene.voteForSide(scene.run().currentSide());
    }
    const std::size_t decided = scene.run().history().size();
    // Set only now, so the earlier votes pass normally and the failure meets the stop that the
    // deciding vote needs.
    scene.host.failing.insert("restoreAuditionRoutingHandoff");
    const ListenRunCommandResult blocked = scene.coordinator->voteCurrentCandidate(nullptr);
    EXPECT_EQ(blocked.status, ListenRunCommandStatus::recovery);
    EXPECT_EQ(blocked.message,
              "Listen decision blocked: audition output restoration is incomplete.");
    EXPECT_EQ(scene.snapshot().recoverySafety, ListenRunSafety::restorationRequired);
    // The vote is taken back completely: the tournament is active again, no winner can be decided
    // and the history has its former length.
    EXPECT_TRUE(scene.run().tournamentActive());
    EXPECT_FALSE(scene.run().tournamentWinnerDecisionAvailable());
    EXPECT_EQ(scene.run().history().size(), decided);
}

TEST(ListenRunCoordinatorVote, AVoteDuringALivePreviewPutsThePreviewBackFirst) {
    for (const bool restoreFails : {false, true}) {
        SCOPED_TRACE(restoreFails ? "the restore fails" : "the restore succeeds");
        PreparedRunScene scene;
        scene.prepare();
        // The user's own values, read before the preview overwrites them.
        const std::vector<double> userValues = scene.projectValues();
        scene.enterLivePreview();
        // If the preview changed nothing, the comparison after the vote would pass even without a
        // restore.
        ASSERT_NE(scene.projectValues(), userValues);
        if (restoreFails) {
            // Set after the preview has begun, so that it is the writing back of the user's values
            // that fails.
            scene.host.failing.insert("setTargetValue");
        }
        const ListenRunCommandResult result = scene.coordinator->voteCurrentCandidate(nullptr);
        if (restoreFails) {
            EXPECT_EQ(result.status, ListenRunCommandStatus::recovery);
            EXPECT_EQ(result.message,
                      "Vote blocked by incomplete Temporary Live Candidate Apply restoration.");
            // The restore comes before the vote is recorded, so a failed one leaves the history
            // empty.
            EXPECT_TRUE(scene.run().history().empty());
            continue;
        }
        EXPECT_EQ(result.message, "Vote recorded.");
        EXPECT_FALSE(scene.snapshot().preview.liveApplyActive);
        // The project holds the user's values again, and the vote was recorded once.
        EXPECT_EQ(scene.projectValues(), userValues);
        EXPECT_EQ(scene.run().history().size(), 1u);
    }
}

} // namespace
} // namespace tonvik
