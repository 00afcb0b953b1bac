/*
 * Follows the Baseline Match of a sole contender through the coordinator: start, selection,
 * continuing, dismissal, stop and failure. Before is loaded on side A (side 0) and the candidate
 * is heard from side B (side 1), so a vote selects whichever is being heard. Such a vote leaves a
 * pending selection and stops the output instead of adding a match to the history. Whenever the
 * pair is loaded again it is heard from Before, and the side kept by the run must follow.
 */
#include "tests/run/ListenRunPreparationFixtures.h"

#include <gtest/gtest.h>

namespace tonvik {
namespace {

using fixture::PreparedRunScene;

// The sole contender's Baseline Match started through the coordinator and heard from B.
void hearSoleContendersMatchOnB(PreparedRunScene& scene) {
    // Leaves the run on side 1 with the output active, so a vote straight afterwards selects the
    // candidate.
    scene.prepare();
    scene.leaveSoleContender();
    ListenRunCoordinator& c = *scene.coordinator;
    fixture::require(c.startBaselineMatch().message == "Baseline Match active.",
                     "the Baseline Match does not start");
    fixture::require(c.switchCandidate().message == "Candidate switched.",
                     "the side does not switch");
}

TEST(ListenRunCoordinatorBaselineMatch, StartSelectContinueAndDismiss) {
    PreparedRunScene scene;
    scene.prepare();
    scene.leaveSoleContender();
    ListenRunCoordinator& c = *scene.coordinator;
    const ListenRunCommandResult started = c.startBaselineMatch();
    EXPECT_EQ(started.status, ListenRunCommandStatus::applied);
    EXPECT_EQ(started.message, "Baseline Match active.");
    EXPECT_EQ(scene.snapshot().phase, ListenRunPhase::auditionOutputActive);
    ASSERT_TRUE(scene.host.audition.loadedPair.has_value());
    EXPECT_EQ(scene.host.audition.loadedPair->first, -1); // Before on A
    // Continuing needs a pending selection, and a match that has just started has none.
    EXPECT_EQ(c.continueBaselineMatch().message, "Baseline Match continuation is unavailable.");

    // The candidate is selected: a decision point, with no match recorded.
    ASSERT_EQ(c.switchCandidate().message, "Candidate switched.");
    // Both counts are taken before the vote, to show that a Baseline Match selection adds neither
    // a decided match nor a histogram save.
    const std::int32_t saves = scene.host.activeProject().histogramSaves;
    const std::size_t decided = scene.run().history().size();
    const ListenRunCommandResult selected = c.voteCurrentCandidate(nullptr);
    EXPECT_EQ(selected.message, "Vote recorded.");
    EXPECT_EQ(scene.run().baselineMatchPendingSelection(), BaselineMatchSelection::candidate);
    EXPECT_TRUE(scene.run().baselineMatchConclusionPromptVisible());
    EXPECT_FALSE(scene.snapshot().outputActive);
    EXPECT_EQ(scene.run().history().size(), decided);
    EXPECT_EQ(scene.host.activeProject().histogramSaves, saves);

    // Listening on starts on Before again, and the run hears the same side as the listener.
    const ListenRunCommandResult continued = c.continueBaselineMatch();
    EXPECT_EQ(continued.message, "Baseline Match continued.");
    EXPECT_EQ(scene.snapshot().phase, ListenRunPhase::auditionOutputActive);
    // The snapshot's heard side and the run's current side are checked separately. If the run
    // stayed on 1 while Before was heard, the next vote would select the candidate.
    EXPECT_EQ(scene.snapshot().heardSide, 0);
    EXPECT_EQ(scene.run().currentSide(), 0);
    // No switch since the continuation, so this vote falls on Before and replaces the earlier
    // selection.
    c.voteCurrentCandidate(nullptr);
    EXPECT_EQ(scene.run().baselineMatchPendingSelection(), BaselineMatchSelection::before);

    EXPECT_EQ(c.dismissBaselineMatchConclusion().message, "Baseline Match conclusion dismissed.");
    // The first dismissal has cleared the pending conclusion, so a repeat finds nothing and says
    // so.
    EXPECT_EQ(c.dismissBaselineMatchConclusion().message,
              "No Baseline Match conclusion is pending.");
}

TEST(ListenRunCoordinatorBaselineMatch, ResumingAfterAStopHearsTheSideTheRunRecords) {
    PreparedRunScene scene;
    hearSoleContendersMatchOnB(scene);
    ListenRunCoordinator& c = *scene.coordinator;
    // Starting from side 1 matters: from side 0, a resume that failed to reset the side would go
    // unnoticed.
    ASSERT_EQ(scene.run().currentSide(), 1);
    ASSERT_EQ(c.stopAudition().status, ListenRunCommandStatus::applied);

    // The pair is loaded again with Before on A and heard from A.
    ASSERT_EQ(c.resumeAudition().message, "Audition resumed.");
    EXPECT_EQ(scene.snapshot().heardSide, 0);
    EXPECT_EQ(scene.run().currentSide(), 0);
    c.voteCurrentCandidate(nullptr);
    EXPECT_EQ(scene.run().baselineMatchPendingSelection(), BaselineMatchSelection::before);
}

// Resume hears the Baseline pair again while a selection is pending; continuing from there
// gives the output back first and hands it over afresh, Before on A.
TEST(ListenRunCoordinatorBaselineMatch, ContinuingWhileTheAuditionPlaysKeepsTheRun) {
    PreparedRunScene scene;
    hearSoleContendersMatchOnB(scene);
    ListenRunCoordinator& c = *scene.coordinator;
    c.voteCurrentCandidate(nullptr);
    ASSERT_EQ(scene.run().baselineMatchPendingSelection(), BaselineMatchSelection::candidate);
    // The vote stopped the output, so this resume is what makes the continuation below start with
    // the audition playing.
    ASSERT_EQ(c.resumeAudition().message, "Audition resumed.");
    ASSERT_TRUE(scene.snapshot().outputActive);

    const ListenRunCommandResult continued = c.continueBaselineMatch();
    EXPECT_EQ(continued.status, ListenRunCommandStatus::applied) << continued.message;
    EXPECT_EQ(continued.message, "Baseline Match continued.");
    EXPECT_TRUE(scene.run().baselineMatchActive());
    EXPECT_TRUE(scene.snapshot().outputActive);
    EXPECT_EQ(scene.run().currentSide(), 0);
    // The handoff given back at the start of the continuation must have been taken again by its
    // end.
    EXPECT_TRUE(scene.host.audition.routingHandoffActive);

    // Sets up the same situation once more, a pending selection with the output active, this time
    // with a restoration that fails.
    c.voteCurrentCandidate(nullptr);
    ASSERT_EQ(c.resumeAudition().message, "Audition resumed.");
    scene.host.failing.insert("restoreAuditionRoutingHandoff");
    const ListenRunCommandResult blocked = c.continueBaselineMatch();
    EXPECT_EQ(blocked.status, ListenRunCommandStatus::recovery);
    EXPECT_EQ(blocked.message, "Baseline Match blocked by incomplete output restoration.");
    EXPECT_TRUE(scene.run().hasPreparedCandidates());
    // The run and its selection must both outlast the failed restoration, so that the decision is
    // still there once the output has been recovered.
    EXPECT_NE(scene.run().baselineMatchPendingSelection(), BaselineMatchSelection::none)
        << "the selection stays while the output is not given back";
}

TEST(ListenRunCoordinatorBaselineMatch, UnavailableOnceConcludedOrWithoutOne) {
    PreparedRunScene concluded;
    concluded.prepare();
    concluded.startSoleContendersBaselineMatch();
    // Dropping both sides concludes the match, after which it cannot be started a second time.
    concluded.dropBoth();
    EXPECT_EQ(concluded.coordinator->startBaselineMatch().message,
              "Baseline Match is unavailable.");

    // Here the first pass is still undecided, so there is no sole contender to match against
    // Before. The refusal reads the same as after a conclusion.
    PreparedRunScene firstPass;
    firstPass.prepare();
    const ListenRunCommandResult refused = firstPass.coordinator->startBaselineMatch();
    EXPECT_EQ(refused.status, ListenRunCommandStatus::rejected);
    EXPECT_EQ(refused.message, "Baseline Match is unavailable.");
}

TEST(ListenRunCoordinatorBaselineMatch, AFailedLoadDiscardsTheComparison) {
    PreparedRunScene scene;
    scene.prepare();
    scene.leaveSoleContender();
    // Armed once the sole contender stands, so the failure hits the loading of the Baseline pair.
    scene.host.failing.insert("loadAuditionBaselineCandidateHandle");
    const ListenRunCommandResult failed = scene.coordinator->startBaselineMatch();
    EXPECT_EQ(failed.status, ListenRunCommandStatus::rejected);
    EXPECT_EQ(failed.message, "Audition media failed; comparison discarded.");
    // A failed load does not go back to the decision point: the prepared candidates are gone, and
    // a new preparation is needed.
    EXPECT_FALSE(scene.run().hasPreparedCandidates());
}

} // namespace
} // namespace tonvik
