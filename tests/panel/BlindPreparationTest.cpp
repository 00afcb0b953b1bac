// The blind preparation review's text and fields.

#include "panel/BlindPreparation.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace tonvik {
namespace {

// Builds a review that differs between calls only in the stage's state; the stage stays enabled in
// both. In the expected texts, state 2 gives the duplicate-stage warning and state 1 gives none.
// The one stale target brings the closing line about unreadable targets.
BlindPreparationReviewSnapshot reviewWithStage(std::int32_t stageState) {
    ListenPreflightInput input;
    // Twenty seconds long, more than the caps used below, so the cap and not the selection sets
    // the end of the window.
    input.windowCandidates.timeSelection = ListenTimeRange{10.0, 30.0};
    input.targets = {.totalTargets = 2, .varyingTargets = 1, .staleTargets = 1};
    input.appliedLevelTarget.state = stageState;
    input.appliedLevelTarget.enabled = true;
    BlindPreparationReviewSnapshot review;
    review.preflight = resolveListenPreflight(input);
    return review;
}

TEST(BlindPreparation, TheReviewTextNamesTheStageOnlyWhereItMatters) {
    BlindPreparationDraft draft;
    // The window runs from 10 to 10 + 12 = 22, short of the selection's end at 30.
    draft.renderWindowCapSeconds = 12.0;
    EXPECT_EQ(blindPreparationReviewText(reviewWithStage(2), draft),
              "Audition window: 10.00s - 22.00s\n"
              "Level Target: Off\n"
              "Varying targets: 1\n"
              "Norm Gain Stage: Unavailable \u2014 remove duplicate Tonvik Norm Gain Stages\n"
              "Unreadable targets will be skipped.");
    // With the level target off, a stage in state 1 gets no line at all.
    EXPECT_EQ(blindPreparationReviewText(reviewWithStage(1), draft),
              "Audition window: 10.00s - 22.00s\nLevel Target: Off\nVarying targets: 1\n"
              "Unreadable targets will be skipped.");

    draft.levelTarget.mode = CandidateAppliedGainMode::lufsIRange;
    // Only the minimum is set, so the text has to mark the maximum as required.
    draft.levelTarget.lufsIRangeMinimum = -14.0;
    // A cap that is not a number falls back to 8 seconds: 10 + 8 = 18.
    draft.renderWindowCapSeconds = std::numeric_limits<double>::quiet_NaN();
    BlindPreparationReviewSnapshot review = reviewWithStage(2);
    review.retainedCandidateCount = 4;
    review.tournamentPoolCount = 3;
    EXPECT_EQ(blindPreparationReviewText(review, draft),
              "Audition window: 10.00s - 18.00s\n"
              "Retained candidates: 4\nTournament pool: 3\n"
              "Level Target: LUFS-I Range\nMinimum LUFS-I: -14\nMaximum LUFS-I: Required\n"
              "Varying targets: 1\n"
              "Rendered-candidate normalization on live apply: Unavailable \u2014 remove "
              "duplicate Tonvik Norm Gain Stages\n"
              "Candidate Preview and applied candidates use each candidate's exact "
              "render-derived gain. Manual preview edits are not remeasured.\n"
              "Unreadable targets will be skipped.");

    // A new review drops the two candidate counts, and their lines are gone from the text expected
    // below.
    review = reviewWithStage(1);
    // The lock reason takes the place of the times, so the cap, still not a number here, does not
    // show.
    review.windowLockReason = "Locked while compatible Before or candidate audio is retained";
    draft.levelTarget = {CandidateAppliedGainMode::lufsIExact, 2.5, std::nullopt, std::nullopt,
                         std::nullopt};
    const std::string locked = blindPreparationReviewText(review, draft);
    // Compares everything before the varying targets, which also proves that no line stands
    // between the window and the level target.
    EXPECT_EQ(locked.substr(0, locked.find("Varying")),
              "Audition window: Locked while compatible Before or candidate audio is retained\n"
              "Level Target: LUFS-I Exact\nTarget LUFS-I: 2.5\n");
    EXPECT_NE(locked.find("normalization on live apply: Enabled\n"), std::string::npos);
}

// The four flags stand for the exact target, the minimum, the maximum and the ceiling, in that
// order.
TEST(BlindPreparation, OffersTheFieldsOfAnEditableMode) {
    using Mode = CandidateAppliedGainMode;
    using Fields = BlindPreparationLevelTargetFields;
    EXPECT_EQ(blindPreparationLevelTargetFields(Mode::lufsIExact, true),
              (Fields{true, false, false, false}));
    EXPECT_EQ(blindPreparationLevelTargetFields(Mode::lufsIRange, true),
              (Fields{false, true, true, false}));
    EXPECT_EQ(blindPreparationLevelTargetFields(Mode::truePeakCeiling, true),
              (Fields{false, false, false, true}));
    // A mode that cannot be edited offers no field, and neither does a value outside the modes
    // tried above.
    EXPECT_EQ(blindPreparationLevelTargetFields(Mode::lufsIRange, false), Fields{});
    EXPECT_EQ(blindPreparationLevelTargetFields(Mode{9}, true), Fields{});
}

TEST(BlindPreparation, LevelTargetsCompareAllFourValuesWhateverTheMode) {
    CandidateAppliedGainRequest a;
    a.mode = CandidateAppliedGainMode::lufsIExact;
    a.lufsIExactTarget = -14.0;
    CandidateAppliedGainRequest b = a;
    EXPECT_TRUE(sameLevelTargetRequest(a, b));
    b.truePeakCeiling = -1.0; // a value the mode does not use still counts
    EXPECT_FALSE(sameLevelTargetRequest(a, b));
    b = a;
    // NaN is unequal to itself, so two requests that both hold it count as different even though
    // one was copied from the other.
    b.lufsIExactTarget = std::numeric_limits<double>::quiet_NaN();
    a.lufsIExactTarget = b.lufsIExactTarget;
    EXPECT_FALSE(sameLevelTargetRequest(a, b));
    EXPECT_EQ(reviewNumber(-14.0), "-14");
    // Ten significant digits with trailing zeros dropped. The eleven digits of 12345678901 no
    // longer fit, so it turns to exponent form, and its rounded mantissa 1.234567890 loses the
    // last zero.
    EXPECT_EQ(reviewNumber(1.0 / 3.0), "0.3333333333");
    EXPECT_EQ(reviewNumber(12345678901.0), "1.23456789e+10");
}

} // namespace
} // namespace tonvik
