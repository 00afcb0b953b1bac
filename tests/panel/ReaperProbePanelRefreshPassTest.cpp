// A refresh of the views asks the panel many questions of the run; while the refresh holds its
// pass, the run's snapshot is built once for all of them, and again after a switch of tabs.

#include "reaper/audition/ReaperAuditionRestoreMarker.h"
#include "reaper/projectstate/ReaperProjectState.h"
#include "tests/support/SimulatedReaperPanel.h"

#include <gtest/gtest.h>

namespace tonvik {
namespace {

using fixture::SimulatedReaperPanel;

TEST(ReaperProbePanelRefreshPass, TheRunIsReadOnceAPassAndAgainAfterATabSwitch) {
    SimulatedReaperPanel scene;
    // The copy records a hand-off it never restored: its tab offers the recovery.
    scene.reaper.setProjectExtState(scene.copy, kExtensionSection, kAuditionRestoreMarkerKey,
                                    "damaged");
    ReaperProbePanel& panel = scene.open();
    const ReaperProbePanel::RefreshPass pass(panel);
    EXPECT_FALSE(panel.staleAuditionRecoveryRequired());
    const int reads = scene.reaper.callCount("GetProjExtState");
    EXPECT_FALSE(panel.staleAuditionRecoveryRequired());
    EXPECT_FALSE(panel.auditionRoutingHandoffActive());
    EXPECT_EQ(scene.reaper.callCount("GetProjExtState"), reads);

    scene.reaper.selectProject(scene.copy);
    EXPECT_TRUE(panel.staleAuditionRecoveryRequired());
    EXPECT_TRUE(panel.auditionRoutingHandoffActive());
}

} // namespace
} // namespace tonvik
