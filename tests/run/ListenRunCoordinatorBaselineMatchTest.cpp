#include "tests/run/ListenRunPreparationFixtures.h"

#include <gtest/gtest.h>

namespace tonvik {
namespace {

using fixture::PreparedRunScene;

TEST(ListenRunCoordinatorBaselineMatch, StartSelectContinueAndDismiss) {
    PreparedRunScene scene;
    scene.prepareCommitted();
    scene.leaveSoleContender();
    ListenRunCoordinator& c = *scene.coordinator;
    const ListenRunCommandResult started = c.startBaselineMatch();
    EXPECT_EQ(started.status, ListenRunCommandStatus::applied);
    EXPECT_EQ(started.message, "Baseline Match active.");
    EXPECT_EQ(scene.access().probe().state(), ListenProbeState::auditioning);
    ASSERT_TRUE(scene.host.audition.loadedPair.has_value());
    EXPECT_EQ(scene.host.audition.loadedPair->first, -1); // Before on A
    EXPECT_EQ(c.continueBaselineMatch().message, "Baseline Match continuation is unavailable.");

    // The candidate is selected: a decision point, with no match recorded.
    ASSERT_EQ(c.switchCandidate().message, "Candidate switched.");
    const std::int32_t saves = scene.host.activeProject().histogramSaves;
    const std::size_t decided = scene.run().history().size();
    const ListenRunCommandResult selected = c.voteCurrentCandidate(nullptr);
    EXPECT_EQ(selected.message, "Vote recorded.");
    EXPECT_EQ(scene.run().baselineMatchPendingSelection(), BaselineMatchSelection::candidate);
    EXPECT_TRUE(scene.run().baselineMatchConclusionPromptVisible());
    EXPECT_FALSE(scene.access().probe().outputActive());
    EXPECT_EQ(scene.run().history().size(), decided);
    EXPECT_EQ(scene.host.activeProject().histogramSaves, saves);

    // Listening on starts on Before again, and the run hears the same side as the listener.
    const ListenRunCommandResult continued = c.continueBaselineMatch();
    EXPECT_EQ(continued.message, "Baseline Match continued.");
    EXPECT_EQ(scene.access().probe().state(), ListenProbeState::auditioning);
    EXPECT_EQ(scene.access().probe().side(), ProbeCandidateSide::A);
    EXPECT_EQ(scene.run().currentSide(), 0);
    c.voteCurrentCandidate(nullptr);
    EXPECT_EQ(scene.run().baselineMatchPendingSelection(), BaselineMatchSelection::before);

    EXPECT_EQ(c.dismissBaselineMatchConclusion().message, "Baseline Match conclusion dismissed.");
    EXPECT_EQ(c.dismissBaselineMatchConclusion().message,
              "No Baseline Match conclusion is pending.");
}

TEST(ListenRunCoordinatorBaselineMatch, ResumingAfterAStopHearsTheSideTheRunRecords) {
    PreparedRunScene scene;
    scene.prepareCommitted();
    scene.leaveSoleContender();
    ListenRunCoordinator& c = *scene.coordinator;
    ASSERT_EQ(c.startBaselineMatch().message, "Baseline Match active.");
    ASSERT_EQ(c.switchCandidate().message, "Candidate switched.");
    ASSERT_EQ(scene.run().currentSide(), 1);
    ASSERT_EQ(c.stopAudition().status, ListenRunCommandStatus::applied);

    // The pair is loaded again with Before on A and heard from A.
    ASSERT_EQ(c.resumeAudition().message, "Audition resumed.");
    EXPECT_EQ(scene.access().probe().side(), ProbeCandidateSide::A);
    EXPECT_EQ(scene.run().currentSide(), 0);
    c.voteCurrentCandidate(nullptr);
    EXPECT_EQ(scene.run().baselineMatchPendingSelection(), BaselineMatchSelection::before);
}

TEST(ListenRunCoordinatorBaselineMatch, UnavailableOnceConcludedOrWithoutOne) {
    PreparedRunScene concluded;
    concluded.prepareCommitted();
    concluded.selectInSoleContendersBaselineMatch(true, true);
    EXPECT_EQ(concluded.coordinator->startBaselineMatch().message,
              "Baseline Match is unavailable.");

    PreparedRunScene firstPass;
    firstPass.prepareCommitted();
    const ListenRunCommandResult refused = firstPass.coordinator->startBaselineMatch();
    EXPECT_EQ(refused.status, ListenRunCommandStatus::rejected);
    EXPECT_EQ(refused.message, "Baseline Match is unavailable.");
}

TEST(ListenRunCoordinatorBaselineMatch, AFailedLoadDiscardsTheComparison) {
    PreparedRunScene scene;
    scene.prepareCommitted();
    scene.leaveSoleContender();
    scene.host.failing.insert("loadAuditionBaselineCandidateHandle");
    const ListenRunCommandResult failed = scene.coordinator->startBaselineMatch();
    EXPECT_EQ(failed.status, ListenRunCommandStatus::rejected);
    EXPECT_EQ(failed.message, "Audition media failed; comparison discarded.");
    EXPECT_FALSE(scene.run().hasPreparedCandidates());
}

} // namespace
} // namespace tonvik
