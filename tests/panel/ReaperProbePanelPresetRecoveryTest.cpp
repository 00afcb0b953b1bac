// Load Recovery belongs to the project the interrupted load ran in: its retry and its accept
// act there only, and refuse in any other tab without touching anything.

#include "panel/ReaperProbePanelTexts.h"
#include "tests/panel/PanelScene.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tonvik {
namespace {

using fixture::PanelScene;

// Copies stage and message out of each failure, so the pairs stay as taken while the panel runs
// further commands and two snapshots compare with ==. The optional is dereferenced unchecked:
// callers must know a recovery is held.
std::vector<std::pair<std::string, std::string>>
failuresOf(const std::optional<FxPresetLoadRecovery>& recovery) {
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const FxPresetRestoreFailure& failure : recovery->failures) {
        pairs.emplace_back(failure.stage, failure.message);
    }
    return pairs;
}

TEST(ReaperProbePanelPresetRecovery, InATabWithACopyRetryAndAcceptTouchNothing) {
    PanelScene scene;
    scene.open();
    scene.enterPresetRecovery();
    // Taken in the owning tab, before the switch. An empty list would make the later comparison
    // pass without proving anything.
    const auto failures = failuresOf(scene.access().presets().loadRecovery());
    ASSERT_FALSE(failures.empty());
    // The copy's FX would revalidate as the destination.
    scene.host.switchToProject(PanelScene::kCopy);
    // With the refusal lifted, the plug-in cannot be what makes the retry fail below; a write that
    // got through would show in the values.
    scene.host.fxInstance("F2").refusesApply = false;
    const fake::FakeHostAdapter::ProjectValues copyBefore =
        scene.host.projectValues(PanelScene::kCopy);
    // Cleared after the setup and the switch, so the logs hold only what the two commands do.
    scene.host.calls.clear();
    scene.host.writes.clear();

    EXPECT_FALSE(scene.panel->retryFxTargetPresetRestore());
    EXPECT_EQ(scene.access().presetState().status, paneltext::kProjectSwitchBlocked);
    // Confirmed with true, which in the owning tab ends the recovery, and still refused here.
    EXPECT_FALSE(scene.panel->acceptFxTargetPresetCurrentState(true));
    EXPECT_EQ(scene.access().presetState().status, paneltext::kProjectSwitchBlocked);

    // An ASSERT, since the next line dereferences the recovery.
    ASSERT_TRUE(scene.panel->fxTargetPresetRecoveryActive());
    EXPECT_EQ(failuresOf(scene.access().presets().loadRecovery()), failures);
    EXPECT_EQ(scene.host.projectValues(PanelScene::kCopy), copyBefore);
    EXPECT_TRUE(scene.host.writes.empty());
    // Neither command gets as far as asking for the FX: a revalidation would succeed in the copy
    // and so could not stop them.
    EXPECT_EQ(scene.host.callCount("applyFxProcessorState"), 0u);
    EXPECT_EQ(scene.host.callCount("revalidateFxInstance"), 0u);
}

TEST(ReaperProbePanelPresetRecovery, InTheOwningTabARetryRestoresAndEndsRecovery) {
    PanelScene scene;
    scene.open();
    scene.enterPresetRecovery();
    // F2 still refuses at this point. The failed retry has to leave the recovery usable, because
    // the second retry below completes it.
    EXPECT_FALSE(scene.panel->retryFxTargetPresetRestore());
    EXPECT_EQ(scene.access().presetState().status,
              "FX Target Preset Load Recovery restore is still incomplete");
    scene.host.fxInstance("F2").refusesApply = false;
    EXPECT_TRUE(scene.panel->retryFxTargetPresetRestore());
    EXPECT_EQ(scene.access().presetState().status,
              "FX Target Preset Load Recovery restored prior state");
    EXPECT_FALSE(scene.panel->fxTargetPresetRecoveryActive());
}

TEST(ReaperProbePanelPresetRecovery, InTheOwningTabAConfirmedAcceptEndsRecovery) {
    PanelScene scene;
    scene.open();
    scene.enterPresetRecovery();
    // The argument is the confirmation. Nothing else changes between the two calls, so the
    // different outcome comes from it alone.
    EXPECT_FALSE(scene.panel->acceptFxTargetPresetCurrentState(false));
    EXPECT_EQ(scene.access().presetState().status,
              "Accept Current State requires revalidation and confirmation");
    EXPECT_TRUE(scene.panel->acceptFxTargetPresetCurrentState(true));
    EXPECT_EQ(scene.access().presetState().status, "Current FX and project target state accepted");
    EXPECT_FALSE(scene.panel->fxTargetPresetRecoveryActive());
}

} // namespace
} // namespace tonvik
