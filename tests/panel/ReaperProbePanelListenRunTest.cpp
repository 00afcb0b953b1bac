// A whole Listen Run driven through the panel alone, judged by what the host holds.

#include "tests/panel/RunPanelScene.h"

#include <gtest/gtest.h>

namespace tonvik {
namespace {

using fixture::RunPanelScene;

// The sheet's row with that command, dispatched with the sheet's own key.
bool dispatchFromSheet(ReaperProbePanel& panel, ContextualActionCommand command) {
    const ContextualActionsPresentation sheet = panel.contextualActionsPresentation();
    if (!contextualActionRow(sheet, command)) {
        ADD_FAILURE() << "the sheet \"" << sheet.heading << "\" has no row "
                      << static_cast<int>(command);
        return false;
    }
    return panel.dispatchContextualAction(command, sheet.contextKey, true);
}

TEST(ReaperProbePanelListenRun, FromTheReviewToTheAppliedWinnerAndItsUndo) {
    RunPanelScene scene;
    ReaperProbePanel& panel = scene.open();
    const auto before = scene.hostValues();
    scene.prepareFromReview();
    ASSERT_EQ(panel.selectedModeSegment(), 1);
    scene.beginAudition();
    ASSERT_TRUE(panel.auditionRoutingHandoffActive());
    EXPECT_EQ(panel.productOutputStatus(), "Audition output");
    scene.voteToResult();
    ASSERT_FALSE(::testing::Test::HasFatalFailure());

    // The result is tried in the project from its sheet and restored from the preview buttons.
    ASSERT_TRUE(dispatchFromSheet(panel, ContextualActionCommand::tryWinner));
    ASSERT_TRUE(panel.probeCandidateActive());
    EXPECT_EQ(panel.selectedModeSegment(), 0);
    const auto winner = scene.hostValues();
    EXPECT_NE(winner, before) << "the preview writes the result into the project";
    const PreviewActionsPresentation buttons = panel.previewActionsPresentation();
    ASSERT_EQ(buttons.secondaryAction, NativePanelPreviewAction::restoreBaseline);
    ASSERT_TRUE(panel.performPreviewAction(buttons.secondaryAction, false));
    EXPECT_FALSE(panel.probeCandidateActive());
    EXPECT_EQ(scene.hostValues(), before);
    EXPECT_NE(panel.previewActionsPresentation().primaryAction, NativePanelPreviewAction::none);

    // The Baseline Match from the result sheet; the candidate is chosen over Before.
    ASSERT_TRUE(dispatchFromSheet(panel, ContextualActionCommand::hearWinnerAgainstBefore));
    EXPECT_EQ(panel.selectedModeSegment(), 1);
    scene.playTransport();
    scene.tickThrough();
    for (int n = 0; n < 10 && scene.snapshot().decisionKind !=
                                  ListenRunDecisionKind::baselineCandidateSelected;
         ++n) {
        // Before is on side A: the candidate is B.
        scene.voteForSide(1);
        ASSERT_FALSE(::testing::Test::HasFatalFailure());
    }
    ASSERT_EQ(scene.snapshot().decisionKind, ListenRunDecisionKind::baselineCandidateSelected);
    EXPECT_EQ(panel.contextualActionsPresentation().heading.rfind("You chose candidate #", 0), 0u);

    ASSERT_TRUE(dispatchFromSheet(panel, ContextualActionCommand::keepWinnerAndFinish));
    EXPECT_EQ(panel.selectedModeSegment(), 0);
    EXPECT_EQ(scene.snapshot().phase, ListenRunPhase::idle);
    EXPECT_EQ(scene.hostValues(), winner) << "the host holds the winner's values";
    EXPECT_FALSE(panel.auditionRoutingHandoffActive());
    EXPECT_EQ(panel.productOutputStatus(), "Live output");

    ASSERT_TRUE(scene.host.undoLastWinnerApply());
    EXPECT_EQ(scene.hostValues(), before) << "Undo gives every value back";
}

} // namespace
} // namespace tonvik
