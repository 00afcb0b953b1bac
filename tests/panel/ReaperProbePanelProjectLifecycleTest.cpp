// Which project the panel belongs to: switches with and without state held in the owning tab,
// blocks and the way back, undo, and what a reload takes from the project.

#include "panel/ReaperProbePanelTexts.h"
#include "tests/panel/PanelScene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace tonvik {
namespace {

using fixture::PanelScene;

// Keeps the order of the panel's rows, so comparing the result with a list checks which rows there
// are and how they are ordered. Only ids are taken: a change of a row's value or range goes unseen
// here.
std::vector<std::string> rowIds(const ReaperProbePanel& panel) {
    std::vector<std::string> ids;
    for (const CapturedTarget& target : panel.adjustTargets().targets) {
        ids.push_back(target.stableId);
    }
    return ids;
}

// The single row the tests expect once the panel has adopted kOther, so finding it alone shows
// that no row of the tab left behind was carried over.
const std::string kOtherRow = stableTargetId(fixture::parameterOf("T9", "F9", 1));

// REAPER switched tabs and said so.
void switchTab(PanelScene& scene, std::uint64_t project) {
    // The host moves first and the panel is told second. The notification does not do the
    // switching work: that waits for refreshProjectStateIfChanged, which is why tests can still
    // arm callbacks or refusals after this call.
    scene.host.switchToProject(project);
    scene.panel->notifyProjectLifecycleChange();
}

// A prepared run has to be ended in the tab it belongs to, so the panel makes a round trip: the
// user is in kOther, the panel activates kOwning, ends the run there, then activates kOther again
// and adopts it.
TEST(ReaperProbePanelLifecycle, ASwitchWithAPreparedRunEndsItInTheOwningTabThenAdoptsTheChosen) {
    PanelScene scene;
    ReaperProbePanel& panel = scene.open();
    scene.prepareRun();
    // Leaves the default segment, so that the 0 expected after the adoption shows a reset and not
    // a value that was never touched.
    ASSERT_TRUE(panel.setSelectedModeSegment(1));
    switchTab(scene, PanelScene::kOther);
    std::vector<std::uint64_t> activeAfterActivation;
    std::vector<bool> runHeldAtActivation;
    for (std::size_t k = 1; k <= 2; ++k) {
        // Armed after the user's own switch and counted per call of activateProject. Call 1 should
        // be the trip back to kOwning and call 2 the trip on to kOther; k is passed by value while
        // the callback only records which tab is active by then.
        scene.host.afterNamedCall("activateProject", k, [&] {
            activeAfterActivation.push_back(scene.host.currentProjectIdentity());
        });
    }
    // A second callback on the same call 2, beside the one from the loop. It samples the run at
    // the moment kOther becomes active, which the checks after the refresh could not tell from a
    // run ended later.
    scene.host.afterNamedCall("activateProject", 2, [&] {
        runHeldAtActivation.push_back(scene.access().run().hasResumableRun());
    });

    EXPECT_TRUE(panel.refreshProjectStateIfChanged(true));
    // Checks order and number together: a missing second activation would leave one entry, and a
    // reversed trip would swap them.
    EXPECT_EQ(activeAfterActivation,
              (std::vector<std::uint64_t>{PanelScene::kOwning, PanelScene::kOther}));
    EXPECT_EQ(runHeldAtActivation, std::vector<bool>{false}); // ended before leaving the tab
    EXPECT_FALSE(panel.projectSwitchBlocked());
    EXPECT_EQ(scene.access().lifecycle().owningProject, PanelScene::kOther);
    EXPECT_EQ(panel.selectedModeSegment(), 0);
    EXPECT_EQ(rowIds(panel), std::vector<std::string>{kOtherRow});
    EXPECT_EQ(scene.access().run().snapshot(false).phase, ListenRunPhase::idle);
    EXPECT_EQ(scene.access().editStatus(), "");
    EXPECT_EQ(scene.host.operationDepth, 0);
}

TEST(ReaperProbePanelLifecycle, AnOwningTabThatCannotBeBroughtBackBlocksUntilTheWayBack) {
    // Two ways for the same failure to show. In the second the answer alone looks like success, so
    // the panel has to compare the tab that is really active before it touches anything held for
    // the owning one.
    const std::vector<std::pair<std::string, std::function<void(fake::FakeHostAdapter&)>>>
        refusals = {
            {"activation refused",
             [](fake::FakeHostAdapter& h) { h.refusedActivation = PanelScene::kOwning; }},
            {"activation answers true but stays",
             [](fake::FakeHostAdapter& h) { h.activationKeepsActiveProject = true; }},
        };
    for (const auto& [name, refuse] : refusals) {
        SCOPED_TRACE(name);
        PanelScene scene;
        ReaperProbePanel& panel = scene.open();
        scene.prepareRun();
        // Set before the switch, yet the user still lands in kOther: the refusal bears on the
        // panel's activations, not on switchToProject.
        refuse(scene.host);
        switchTab(scene, PanelScene::kOther);
        // True here does not mean that the switch went through. It is also the answer when the
        // handling ends in a block, and again below while the block merely lasts.
        EXPECT_TRUE(panel.refreshProjectStateIfChanged(true));
        EXPECT_TRUE(panel.projectSwitchBlocked());
        // The blocked project is the tab the panel is stuck in, while the owning project stays the
        // one it wants to return to.
        EXPECT_EQ(scene.access().lifecycle().blockedProject, PanelScene::kOther);
        // The handling raised the depth and lowered it again on its way out.
        EXPECT_EQ(scene.host.operationDepth, 0);
        EXPECT_EQ(panel.activeSafetyStatus(), paneltext::kProjectSwitchBlocked);
        // While blocked, commands answer false and leave the held state alone; the run must
        // survive them so that it can still be dealt with in its own tab.
        EXPECT_FALSE(panel.setSelectedModeSegment(1));
        EXPECT_FALSE(panel.endListenRun());
        EXPECT_TRUE(panel.refreshProjectStateIfChanged(true)); // stays blocked
        EXPECT_TRUE(scene.access().run().hasResumableRun());

        // Both refusals are lifted whichever case set one, so the way back can now really activate
        // kOwning.
        scene.host.refusedActivation.reset();
        scene.host.activationKeepsActiveProject = false;
        EXPECT_TRUE(panel.returnToSourceProject());
        EXPECT_FALSE(panel.projectSwitchBlocked());
        EXPECT_EQ(scene.host.currentProjectIdentity(), PanelScene::kOwning);
        EXPECT_EQ(scene.access().lifecycle().owningProject, PanelScene::kOwning);
        EXPECT_EQ(scene.host.operationDepth, 0);
    }
}

// A closed owning tab never comes back: whatever the panel held for it (a drag, a prepared
// run, a preset load to recover), the panel lets go of it, says so and adopts the tab shown,
// at the first check after the close or, when the close left it blocked, at the way back.
TEST(ReaperProbePanelLifecycle, AClosedOwningTabLetsGoOfWhatItHeldAndAdoptsTheTabShown) {
    struct Held {
        const char* name;
        std::function<void(PanelScene&)> enter;
        bool wayBack = false; // the user asks to return to the closed tab
    };
    // ASSERT_TRUE needs a function returning void, and a failure leaves only this lambda: the loop
    // body that called it goes on.
    const auto drag = [](PanelScene& s) {
        ASSERT_TRUE(s.panel->beginAdjustTargetRowGesture(PanelScene::gainId(),
                                                         ContinuousTargetGesture::Center));
        ASSERT_TRUE(s.panel->updateAdjustTargetRowGesture(0.7));
    };
    // The last two entries enter the same blocked state and differ only in wayBack, so they
    // compare the two exits from it: an ordinary check and the user's request to return.
    const std::vector<Held> held = {
        {"drag", drag},
        {"prepared run", [](PanelScene& s) { s.prepareRun(); }},
        {"preset recovery", [](PanelScene& s) { s.enterPresetRecovery(); }},
        {"blocked, then a check", [](PanelScene& s) { s.blockInOther(); }},
        {"blocked, then the way back", [](PanelScene& s) { s.blockInOther(); }, true},
    };
    for (const Held& h : held) {
        SCOPED_TRACE(h.name);
        PanelScene scene;
        ReaperProbePanel& panel = scene.open();
        h.enter(scene);
        // Lifts any refusal the setup left behind, so what follows comes from the close alone and
        // not from an activation that was turned down.
        scene.host.refusedActivation.reset();
        scene.host.closeProject(PanelScene::kOwning, PanelScene::kOther);
        // A copy taken after the close but before the panel hears of it. Comparing it at the end
        // shows that nothing held for the closed tab, such as a drag's start value, was written
        // into the tab now shown.
        const fake::FakeHostAdapter::ProjectValues other =
            scene.host.projectValues(PanelScene::kOther);
        panel.notifyProjectLifecycleChange();
        if (h.wayBack) {
            // False because there is no tab left to return to. The call still does the letting go,
            // so the checks below hold for both branches.
            EXPECT_FALSE(panel.returnToSourceProject());
        } else {
            EXPECT_TRUE(panel.refreshProjectStateIfChanged(true));
        }
        EXPECT_FALSE(panel.projectSwitchBlocked());
        EXPECT_EQ(scene.access().lifecycle().owningProject, PanelScene::kOther);
        EXPECT_EQ(panel.searchSetupEditStatus(),
                  "The source project was closed; its comparison, target drag and restore "
                  "state were dropped.");
        EXPECT_EQ(rowIds(panel), std::vector<std::string>{kOtherRow});
        EXPECT_FALSE(panel.adjustTargetRowGestureActive());
        EXPECT_FALSE(panel.hasResumableListenRun());
        EXPECT_FALSE(panel.fxTargetPresetRecoveryActive());
        EXPECT_TRUE(panel.requireNewWork());
        EXPECT_EQ(scene.host.projectValues(PanelScene::kOther), other);
        EXPECT_EQ(scene.host.operationDepth, 0);
    }
}

TEST(ReaperProbePanelLifecycle, NotificationsFromThePanelsOwnActivationsAreNotTakenAsNewChanges) {
    PanelScene scene;
    ReaperProbePanel& panel = scene.open();
    scene.prepareRun();
    switchTab(scene, PanelScene::kOther);
    // Each of the panel's two activations, to kOwning and back to kOther, sends a notification
    // from inside the call. If these counted as user switches, a change would still be pending
    // after the handling and the next check would start over.
    for (std::size_t k = 1; k <= 2; ++k) {
        scene.host.afterNamedCall("activateProject", k,
                                  [&] { panel.notifyProjectLifecycleChange(); });
    }
    EXPECT_TRUE(panel.refreshProjectStateIfChanged(true));
    EXPECT_FALSE(panel.projectSwitchBlocked());
    EXPECT_FALSE(scene.access().lifecycle().lifecycleChangePending);
    EXPECT_EQ(scene.access().lifecycle().owningProject, PanelScene::kOther);
    // Empties the call record so that the count below covers the second check alone, which must
    // find nothing to do.
    scene.host.calls.clear();
    EXPECT_FALSE(panel.refreshProjectStateIfChanged(false));
    EXPECT_EQ(scene.host.callCount("activateProject"), 0u);
}

TEST(ReaperProbePanelLifecycle, ARequestedTabThatCannotBeSelectedIsReportedAfterTheComparisonEnds) {
    PanelScene scene;
    ReaperProbePanel& panel = scene.open();
    scene.prepareRun();
    // Only the second leg fails: kOwning can be activated and the run ended there, then kOther
    // refuses. The panel is left in the tab it owns, so this is a status message and not a block.
    scene.host.refusedActivation = PanelScene::kOther;
    switchTab(scene, PanelScene::kOther);
    EXPECT_TRUE(panel.refreshProjectStateIfChanged(true));
    EXPECT_FALSE(panel.projectSwitchBlocked());
    EXPECT_EQ(scene.host.currentProjectIdentity(), PanelScene::kOwning);
    EXPECT_EQ(scene.access().lifecycle().owningProject, PanelScene::kOwning);
    EXPECT_EQ(scene.access().editStatus(),
              "Comparison ended; the requested project could not be selected.");
    EXPECT_FALSE(scene.access().run().hasResumableRun());
}

TEST(ReaperProbePanelLifecycle, WithNothingHeldTheChosenTabIsAdoptedAtOnce) {
    PanelScene scene;
    ReaperProbePanel& panel = scene.open();
    scene.host.switchToProject(PanelScene::kOther); // not even notified yet
    EXPECT_TRUE(panel.refreshProjectStateIfChanged(false));
    // Nothing has to be ended or restored in the old tab, so the round trip through it is skipped.
    EXPECT_EQ(scene.host.callCount("activateProject"), 0u);
    EXPECT_FALSE(panel.projectSwitchBlocked());
    EXPECT_EQ(scene.access().lifecycle().owningProject, PanelScene::kOther);
    EXPECT_EQ(rowIds(panel), std::vector<std::string>{kOtherRow});
    EXPECT_EQ(scene.access().editStatus(), "");
    EXPECT_TRUE(scene.access().captureState().skipNextCaptureTick);
    EXPECT_TRUE(panel.requireNewWork());
}

TEST(ReaperProbePanelLifecycle, UndoDuringPresetRecoveryBlocksInTheOwningTabUntilTheWayBack) {
    PanelScene scene;
    ReaperProbePanel& panel = scene.open();
    scene.enterPresetRecovery();
    panel.notifyProjectUndo();
    EXPECT_TRUE(panel.refreshProjectStateIfChanged(false));
    EXPECT_TRUE(panel.projectSwitchBlocked());
    // A block does not imply a foreign tab: here the blocked and the owning project are the same,
    // and what stands in the way is the unfinished preset restore.
    EXPECT_EQ(scene.access().lifecycle().blockedProject, PanelScene::kOwning);
    EXPECT_TRUE(panel.refreshProjectStateIfChanged(true)); // stays blocked in its own tab
    EXPECT_FALSE(panel.requireNewWork());

    // Once F2 accepts values again, the way back can complete the restore and lift the block.
    scene.host.fxInstance("F2").refusesApply = false;
    EXPECT_TRUE(panel.returnToSourceProject());
    EXPECT_FALSE(panel.projectSwitchBlocked());
    EXPECT_FALSE(panel.fxTargetPresetRecoveryActive());
    EXPECT_EQ(scene.access().lifecycle().owningProject, PanelScene::kOwning);
}

// REAPER's undo during a drag edits the owning project, not the tab: nothing asks the user to
// return anywhere; the drag is discarded, its start given back and its undo block closed, and
// the list the undo brought back is taken in.
TEST(ReaperProbePanelLifecycle, AnUndoDuringADragDiscardsTheDragAndTakesInTheList) {
    PanelScene scene;
    ReaperProbePanel& panel = scene.open();
    // Read before the drag and later compared exactly, without a tolerance: the discard has to put
    // back this very value.
    const double start = *scene.host.control(PanelScene::gainId()).value;
    ASSERT_TRUE(
        panel.beginAdjustTargetRowGesture(PanelScene::gainId(), ContinuousTargetGesture::Center));
    ASSERT_TRUE(panel.updateAdjustTargetRowGesture(0.6));
    // Stands in for REAPER's effect and so comes before the notification. The list holds only the
    // mode row, which means the gain's start must be restored although gain is no longer among the
    // rows to be taken in.
    scene.storeTargets({PanelScene::modeId()}); // what the undo state held
    panel.notifyProjectUndo();
    EXPECT_TRUE(panel.refreshProjectStateIfChanged(true));
    EXPECT_FALSE(panel.projectSwitchBlocked());
    EXPECT_NE(panel.activeSafetyStatus(), paneltext::kProjectSwitchBlocked);
    EXPECT_FALSE(panel.adjustTargetRowGestureActive());
    EXPECT_NE(panel.searchSetupEditStatus().find("the drag was discarded"), std::string::npos);
    EXPECT_EQ(*scene.host.control(PanelScene::gainId()).value, start);
    EXPECT_EQ(scene.host.openUndoBlocks(), 0);
    EXPECT_TRUE(panel.requireNewWork());
    EXPECT_EQ(rowIds(panel), std::vector<std::string>{PanelScene::modeId()});
}

TEST(ReaperProbePanelLifecycle, TheProductSurfaceLevelTargetIsAnExactLoudnessInRange) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    using Mode = CandidateAppliedGainMode;
    struct Case {
        std::string name;
        CandidateAppliedGainRequest stored;
        bool kept;
    };
    // The cases pin the accepted span from inside at -35 and -3 and from below at -36. A range, a
    // NaN and an unset target are turned down as well, whatever numbers they carry.
    const std::vector<Case> cases = {
        {"range", {Mode::lufsIRange, std::nullopt, -30.0, -10.0, std::nullopt}, false},
        {"exact -36", {Mode::lufsIExact, -36.0, std::nullopt, std::nullopt, std::nullopt}, false},
        {"exact not a number",
         {Mode::lufsIExact, nan, std::nullopt, std::nullopt, std::nullopt},
         false},
        {"off", {}, false},
        {"exact -3", {Mode::lufsIExact, -3.0, std::nullopt, std::nullopt, std::nullopt}, true},
        {"exact -35", {Mode::lufsIExact, -35.0, std::nullopt, std::nullopt, std::nullopt}, true},
    };
    // What the panel uses in place of a target it turns down: an exact -18.
    CandidateAppliedGainRequest exact18;
    exact18.mode = Mode::lufsIExact;
    exact18.lufsIExactTarget = -18.0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PanelScene scene;
        // Stored before open(), so the panel meets the value when it first loads the project.
        scene.host.activeProject().levelTarget = c.stored;
        ReaperProbePanel& panel = scene.open();
        EXPECT_EQ(panel.optimizerLevelTarget(), c.kept ? c.stored : exact18);
        // The replacement lives in the panel only; opening a project must not rewrite what it
        // stores.
        EXPECT_EQ(scene.host.callCount("saveOptimizerLevelTarget"), 0u);
        const CandidateAppliedGainRequest& stored = scene.host.activeProject().levelTarget;
        // Compared field by field, with the exact target left out: a stored NaN would not equal
        // even itself.
        EXPECT_EQ(stored.mode, c.stored.mode);
        EXPECT_EQ(stored.lufsIRangeMinimum, c.stored.lufsIRangeMinimum);
    }
}

TEST(ReaperProbePanelLifecycle, AReloadResetsThePresentationOfRowsThatBecameVisibleOnly) {
    PanelScene scene;
    AdjustTargetList stored =
        deserializeAdjustTargetsChecked(*scene.host.activeProject().storedTargetsText).value();
    stored.targets[0].hidden = true; // Gain
    scene.host.activeProject().storedTargetsText = serializeAdjustTargets(stored);
    ReaperProbePanel& panel = scene.open();
    // A reference, not a copy, so the checks after the reload read the panel's current state.
    const AdjustTargetRowPresentation& presentation = scene.access().rows().presentation;
    // Gain is still hidden at this point and the answer is not checked, unlike that for the
    // visible mode row.
    panel.setAdjustTargetRowExpanded(PanelScene::gainId(), true);
    ASSERT_TRUE(panel.setAdjustTargetRowExpanded(PanelScene::modeId(), true));

    // Gain goes from hidden to visible while mode is visible before and after. The reload must
    // therefore collapse gain and leave mode expanded.
    stored.targets[0].hidden = false;
    scene.host.activeProject().storedTargetsText = serializeAdjustTargets(stored);
    panel.reloadAdjustTargetsFromProject();
    EXPECT_FALSE(presentation.isExpanded(PanelScene::gainId()));
    EXPECT_TRUE(presentation.isExpanded(PanelScene::modeId()));
}

} // namespace
} // namespace tonvik
