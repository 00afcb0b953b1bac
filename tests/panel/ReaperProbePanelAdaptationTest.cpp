// The rows' search adaptation kept in line with the run engine, and a prepared batch dropped.

#include "tests/panel/PanelScene.h"

#include <gtest/gtest.h>

namespace tonvik {
namespace {

using fixture::PanelScene;

TEST(ReaperProbePanelAdaptation, ARebaseOutsideTheRowsAsksNothing) {
    PanelScene scene;
    ReaperProbePanel& panel = scene.open();
    scene.prepareRun();
    scene.host.calls.clear();
    EXPECT_FALSE(panel.rebaseAdaptationTarget(panel.adjustTargets().targets.size()));
    EXPECT_TRUE(scene.host.calls.empty());
    EXPECT_TRUE(panel.rebaseAdaptationTarget(1));
    EXPECT_TRUE(panel.synchronizeAdaptationTargets());
    EXPECT_EQ(scene.access().editStatus(), "");
}

TEST(ReaperProbePanelAdaptation, AFailedUpdateSaysTheSettingsStayedSaved) {
    PanelScene scene;
    ReaperProbePanel& panel = scene.open();
    scene.prepareRun();
    scene.host.control(PanelScene::modeId()).value = std::nullopt;
    EXPECT_FALSE(panel.synchronizeAdaptationTargets());
    EXPECT_EQ(scene.access().editStatus(),
              "Target settings were saved, but Search Adaptation could not be updated. "
              "Target setting change refused: host mapping is unavailable.");
    EXPECT_FALSE(panel.rebaseAdaptationTarget(1));
    EXPECT_EQ(scene.access().editStatus(),
              "Target settings were saved, but Search Adaptation could not be updated. "
              "Target setting change could not resolve the edited search setup.");
}

// A row edit is stored before the run is told: a run that cannot follow it leaves it standing,
// so the edit answers true and the status says what the run lost.
TEST(ReaperProbePanelAdaptation, ARowEditStoredBeforeAFailedUpdateAnswersTrueAndSaysWhy) {
    PanelScene scene;
    ReaperProbePanel& panel = scene.open();
    scene.prepareRun();
    scene.host.control(PanelScene::modeId()).value = std::nullopt;
    const std::string notUpdated =
        "Target settings were saved, but Search Adaptation could not be updated. "
        "Target setting change could not resolve the edited search setup.";
    EXPECT_TRUE(panel.finishAdjustTargetRowCommand(true, PanelScene::modeId()));
    EXPECT_EQ(scene.access().editStatus(), notUpdated);
    // So does a search setup edit of the row.
    const std::optional<std::string> before = scene.host.activeProject().storedTargetsText;
    EXPECT_TRUE(panel.setAdjustTargetContinuousMinimum(1, 0.2));
    EXPECT_NE(scene.host.activeProject().storedTargetsText, before);
    EXPECT_EQ(scene.access().editStatus(), notUpdated);
}

TEST(ReaperProbePanelAdaptation, ClearingPreparedValuesEndsTheRunAndClosesTheReview) {
    PanelScene scene;
    ReaperProbePanel& panel = scene.open();
    scene.prepareRun();
    EXPECT_TRUE(panel.clearPreparedCandidateValues());
    EXPECT_EQ(scene.access().run().snapshot(false).phase, ListenRunPhase::idle);
    EXPECT_FALSE(scene.access().runSettings().blindReviewVisible);
    EXPECT_FALSE(panel.preparedTargetHideConfirmationPending());
}

} // namespace
} // namespace tonvik
