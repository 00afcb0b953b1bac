/*
 * Checks how the verdicts of the first pass move a target's search setup: pill weights on a
 * discrete target, the range on a continuous one, with a reason text kept beside the result. The
 * tests prepare candidates, vote until the first pass ends, then read the committed adaptation
 * state, the target list and the host's count of target saves. The last test makes the save fail
 * and expects unchanged targets with the evidence still held.
 */
#include "tests/run/ListenRunPreparationFixtures.h"

#include <gtest/gtest.h>

#include <string>

namespace tonvik {
namespace {

using fixture::PreparedRunScene;
using fixture::Vote;

// Two candidates on a two-pill target and a continuous one; both are dropped in the only match,
// which ends the first pass: the command takes in its evidence.
void dropBothOnPills(PreparedRunScene& scene) {
    scene.useDiscreteTarget(0, {0.8, 0.2});
    scene.prepare(2);
    scene.castVotes({Vote::dropBoth});
}

// Callers look the state up again after a further command instead of holding the reference across
// it.
const TargetAdaptationState& stateOf(PreparedRunScene& scene, std::size_t k) {
    const TargetAdaptationState* state = scene.access().committed().adaptation.target(scene.id(k));
    fixture::require(state != nullptr, "the target has no adaptation state");
    return *state;
}

TEST(ListenRunCoordinatorAdaptation, DiscreteWeightsMoveWithTheirReason) {
    PreparedRunScene scene(2);
    dropBothOnPills(scene);
    const TargetAdaptationState& state = stateOf(scene, 0);
    EXPECT_EQ(state.evaluation, AdaptationEvaluationState::adapted);
    EXPECT_EQ(state.evaluationReason, "Discrete weights adjusted: 0.8 1→0.8706; 0.2 1→0.8706");
    const DiscreteSearchSetup& discrete =
        *scene.access().targets().targets.at(0).searchSetup->discrete;
    // The reason text carries four decimals, so the stored weight is compared within 1e-4, not
    // exactly.
    EXPECT_NEAR(discrete.pills.at(0).weight, 0.8706, 1e-4);
    // One save for a scene of two targets, not one per target.
    EXPECT_EQ(scene.host.activeProject().targetSaves, 1);
}

TEST(ListenRunCoordinatorAdaptation, ContinuousRangeMovesWithItsReason) {
    PreparedRunScene scene(1);
    scene.prepare(4);
    scene.finishFirstPass();
    // Copied, so that the comparison after the tournament vote is against the old text.
    const std::string reason = stateOf(scene, 0).evaluationReason;
    EXPECT_EQ(reason.rfind("Continuous range adjusted: 0.1–0.9 -> ", 0), 0u) << reason;
    const ContinuousSearchSetup& range =
        *scene.access().targets().targets.at(0).searchSetup->continuous;
    // The separator is four characters long, so the substring starts at the new range, which must
    // match the labels of the stored one.
    EXPECT_EQ(reason.substr(reason.find(" -> ") + 4),
              range.minimum.label + "–" + range.maximum.label);
    EXPECT_EQ(scene.host.activeProject().targetSaves, 1);

    // The evidence is consumed once: a tournament vote brings no new checkpoint, and the range
    // moves no further.
    ASSERT_EQ(scene.voteForSide(0).status, ListenRunCommandStatus::applied);
    ASSERT_TRUE(scene.run().tournamentActive());
    EXPECT_EQ(scene.host.activeProject().targetSaves, 1);
    EXPECT_EQ(stateOf(scene, 0).evaluationReason, reason);
}

TEST(ListenRunCoordinatorAdaptation, FailedSaveKeepsTheTargetsAndTheEvidence) {
    PreparedRunScene scene(2);
    scene.useDiscreteTarget(0, {0.8, 0.2});
    scene.prepare(2);
    // A copy by value, taken before the vote that tries to save.
    const AdjustTargetList before = scene.access().targets();
    scene.host.failing.insert("saveAdjustTargets");
    scene.castVotes({Vote::dropBoth});
    EXPECT_EQ(scene.access().targets(), before);
    EXPECT_EQ(stateOf(scene, 0).evaluation, AdaptationEvaluationState::notSaved);
    EXPECT_EQ(stateOf(scene, 0).evaluationReason,
              "Adaptation could not be saved; evidence retained");
    EXPECT_FALSE(stateOf(scene, 0).observations.empty());
    // The panel shows it beside the target.
    EXPECT_EQ(scene.snapshot().targetFeedback.at(0).adaptationMessage,
              "Adaptation could not be saved; evidence retained");
}

} // namespace
} // namespace tonvik
