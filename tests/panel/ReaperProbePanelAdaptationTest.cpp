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
