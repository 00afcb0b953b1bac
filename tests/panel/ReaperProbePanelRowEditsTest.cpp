// The row commands as the panel runs them: the gate and Adjust mode, capture suppressed around
// its own live writes, hiding with the prepared-set confirmation, participation, automation
// policies and the pill preview.

#include "model/AdjustTargetText.h"
#include "tests/panel/PanelScene.h"

#include <gtest/gtest.h>

#include <functional>

namespace tonvik {
namespace {

using fixture::PanelScene;

// Looks the row up by stable id on each call and answers a pointer into the panel's own list, or
// nullptr when no row has that id. A command that saves replaces that list, so the tests ask again
// after each command instead of keeping the pointer.
const CapturedTarget* rowOf(ReaperProbePanel& panel, const std::string& id) {
    for (const CapturedTarget& target : panel.adjustTargets().targets) {
        if (target.stableId == id) {
            return &target;
        }
    }
    return nullptr;
}

// One panel command with its ids already bound, so that a test can run a whole table of them in a
// loop. The call answers whether the panel took the command.
struct Forwarder {
    const char* name;
    std::function<bool(ReaperProbePanel&)> call;
    // Read by the capture test alone: true when a foreign write right after the command must not
    // add a row. The tables further down fill it with false as a placeholder, even for commands
    // marked true here.
    bool suppressesCapture;
};

// The ids are captured by value because the lambdas outlive this function. The Mode commands name
// pills such as pill-2 and pill-3, so a scene has to call storeDiscreteMode before it opens the
// panel.
std::vector<Forwarder> forwarders() {
    const std::string gain = PanelScene::gainId();
    const std::string mode = PanelScene::modeId();
    return {
        {"setup", [=](auto& p) { return p.applyAdjustTargetRowSetup(gain, {}); }, false},
        {"select pill", [=](auto& p) { return p.selectAdjustTargetRowPill(mode, "pill-2"); }, true},
        {"add pill", [=](auto& p) { return p.addAdjustTargetRowPill(mode, 0.9, 1.0); }, true},
        {"pill weight",
         [=](auto& p) { return p.setAdjustTargetRowPillWeight(mode, "pill-2", 2.0); }, false},
        {"remove pill",
         [=](auto& p) { return p.removeAdjustTargetRowPill(mode, "pill-3", std::nullopt); }, false},
        {"participation", [=](auto& p) { return p.setAdjustTargetRowParticipation(gain, false); },
         false},
        {"begin range drag",
         [=](auto& p) {
             // Beginning a range drag leaves the control alone, so capture stays awake, unlike the
             // press on a pill further down, which already writes the pill's value live.
             return p.beginAdjustTargetRowGesture(gain, ContinuousTargetGesture::Minimum);
         },
         false},
        {"centre drag",
         [=](auto& p) {
             // The press alone is not enough here: the move to 0.6 is the live write whose
             // suppression is expected, and it runs only if the press was accepted.
             return p.beginAdjustTargetRowGesture(gain, ContinuousTargetGesture::Center) &&
                    p.updateAdjustTargetRowGesture(0.6);
         },
         true},
        {"begin pill drag",
         [=](auto& p) { return p.beginAdjustTargetRowPillValueGesture(mode, "pill-2"); }, true},
        {"begin weight drag",
         [=](auto& p) { return p.beginAdjustTargetRowPillWeightGesture(mode, "pill-2"); }, false},
    };
}

// Guitar's volume, no row: a write the tick takes for a touch adds it.
std::string addGuitarVolume(PanelScene& scene) {
    // The control is added to the host and not to the stored targets, so a row with this id can
    // come only from capture.
    fake::FakeControl& volume = scene.host.addTrackControl(TargetKind::trackVolume, "T2", "Guitar");
    volume.value = 0.5;
    return volume.capture.stableId;
}

// Each command gets its own scene. After it, Guitar's volume is moved from 0.5 to 0.8 behind the
// panel's back and capture ticks once. After "pill weight" the volume must have become a row;
// after "select pill" the same write must be passed over, since the panel cannot tell it from the
// echo of its own write.
TEST(ReaperProbePanelRowEdits, CaptureIgnoresTheNextWritesExactlyAfterTheCommandsThatWriteLive) {
    for (const Forwarder& forwarder : forwarders()) {
        SCOPED_TRACE(forwarder.name);
        PanelScene scene;
        scene.storeDiscreteMode();
        const std::string volumeId = addGuitarVolume(scene);
        ReaperProbePanel& panel = scene.open();
        ASSERT_TRUE(panel.setTouchedTargetCaptureEnabled(true));
        // A tick before anything is touched has to take nothing; otherwise a row found at the end
        // could not be put down to the 0.8 write.
        ASSERT_FALSE(panel.tickTargetCaptureForAdjust());
        EXPECT_TRUE(forwarder.call(panel)) << panel.searchSetupEditStatus();
        // Several commands leave a drag running, so it is ended before the foreign write. The
        // answer is not checked because the other commands have no drag to cancel.
        panel.cancelAdjustTargetRowGesture();
        // Written straight to the host, not through the panel, so it looks like the user moving
        // the fader.
        ASSERT_TRUE(scene.host.setTargetValue(scene.host.control(volumeId).capture.identity, 0.8));
        panel.tickTargetCaptureForAdjust();
        // Compares two booleans, so both directions are checked: no row where suppression is
        // expected, and a row where it is not. A panel that ignored capture after every command
        // would fail here too.
        EXPECT_EQ(rowOf(panel, volumeId) == nullptr, forwarder.suppressesCapture);
    }
}

// Every command runs in two blocked situations, each in a fresh scene. A refusal must be complete:
// the answer is false, no project value has moved and no drag is left half begun.
TEST(ReaperProbePanelRowEdits, EveryForwarderRefusesOutsideAdjustModeAndBehindTheGate) {
    for (const bool blind : {true, false}) {
        for (const Forwarder& forwarder : forwarders()) {
            SCOPED_TRACE(forwarder.name);
            PanelScene scene;
            scene.storeDiscreteMode();
            ReaperProbePanel& panel = scene.open();
            if (blind) {
                // Selecting segment 1 leaves Adjust mode, so the refusal comes from the mode.
                ASSERT_TRUE(panel.setSelectedModeSegment(1));
            } else {
                // Adjust mode stays selected in this branch, which leaves the gate as the reason
                // for the refusal.
                scene.blockInOther();
            }
            const std::uint64_t project = scene.host.currentProjectIdentity();
            // Taken after the scene is blocked, so that whatever the blocking did is not counted
            // against the command.
            const fake::FakeHostAdapter::ProjectValues before = scene.host.projectValues(project);
            EXPECT_FALSE(forwarder.call(panel));
            EXPECT_EQ(scene.host.projectValues(project), before);
            // Matters for the entries that begin a drag: a refused press that still left a drag
            // active would block later edits of the targets.
            EXPECT_FALSE(panel.adjustTargetRowGestureActive());
        }
    }
}

// With a prepared run, a hide request made with false as its last argument answers false and is
// remembered instead of carried out. The test follows one request being replaced by another,
// confirmed, and later dropped by an unhide.
TEST(ReaperProbePanelRowEdits, AHideOfPreparedTargetsWaitsForItsConfirmation) {
    PanelScene scene;
    ReaperProbePanel& panel = scene.open();
    scene.prepareRun();
    const std::string gain = PanelScene::gainId();
    const std::string mode = PanelScene::modeId();
    EXPECT_FALSE(panel.setAdjustTargetRowHidden(gain, true, false));
    EXPECT_TRUE(panel.preparedTargetHideConfirmationPending());
    // rfind with position 0 finding the text at 0 is a prefix check; the rest of the detail may
    // vary.
    EXPECT_EQ(panel.preparedTargetHideConfirmationDetail().rfind(
                  "These targets vary in the current Prepared Candidate Set.", 0),
              0U);
    // The request is pending at this point, so the row must still be shown.
    EXPECT_FALSE(rowOf(panel, gain)->hidden);
    // A newer request replaces it; the confirmation hides exactly the remembered rows.
    EXPECT_FALSE(panel.clearAdjustTargets(false));
    // Had the first request survived, confirming would hide Gain alone. Both rows being hidden
    // afterwards shows that the later clear took its place.
    EXPECT_TRUE(panel.confirmPreparedTargetHide());
    EXPECT_FALSE(panel.preparedTargetHideConfirmationPending());
    EXPECT_TRUE(rowOf(panel, gain)->hidden && rowOf(panel, mode)->hidden);
    // The undo label belongs to the remembered command: a confirmed clear is named as a clear, not
    // as a hide.
    EXPECT_EQ(scene.host.undoBlocks.back(), "Tonvik: Clear Targets");
    EXPECT_EQ(panel.adjustTargets().targets.size(), 2U); // cleared rows stay in the list
    EXPECT_FALSE(panel.clearAdjustTargets(false));       // nothing shown to clear
    // The clear just before found no shown row and so left no request behind; there is nothing to
    // confirm.
    EXPECT_FALSE(panel.confirmPreparedTargetHide());

    // Unhiding never asks; it shows the rows taking part, reveals them and drops a pending hide.
    ASSERT_TRUE(panel.setAdjustTargetsHidden({gain}, false, false, false));
    // Gain was hidden and shown again, yet hiding it still has to ask, because the prepared set
    // still varies it.
    EXPECT_FALSE(panel.setAdjustTargetRowHidden(gain, true, false));
    ASSERT_TRUE(panel.preparedTargetHideConfirmationPending());
    (void)panel.takeAdjustTargetRowRevealIds();
    EXPECT_TRUE(panel.setAdjustTargetsHidden({mode}, false, false, false));
    // The pending request was for Gain and the unhide was for Mode: showing any row here withdraws
    // the whole request.
    EXPECT_FALSE(panel.preparedTargetHideConfirmationPending());
    EXPECT_EQ(panel.preparedTargetHideConfirmationDetail(), "");
    EXPECT_FALSE(rowOf(panel, mode)->hidden);
    EXPECT_TRUE(rowOf(panel, mode)->participates);
    // Unhiding Gain had queued a reveal as well. The take before this unhide emptied the list, so
    // Mode must stand here alone.
    EXPECT_EQ(panel.takeAdjustTargetRowRevealIds(), std::vector<std::string>{mode});
    EXPECT_EQ(scene.host.undoBlocks.back(), "Tonvik: Unhide Target");
    // Compared as serialized text, which covers the whole list instead of the few fields checked
    // above.
    EXPECT_EQ(serializeAdjustTargets(scene.host.loadAdjustTargets()),
              serializeAdjustTargets(panel.adjustTargets()));
}

// Taking a row out that the prepared set varies changes what the run stands for, so the command
// has to reach the run as well as the row. Putting it back goes the way of an ordinary row edit.
TEST(ReaperProbePanelRowEdits, LeavingOutAPreparedTargetGoesToTheRun) {
    PanelScene scene;
    ReaperProbePanel& panel = scene.open();
    scene.prepareRun();
    // Makes sure Gain really varies in the prepared set; without that the command would be a plain
    // row edit and the checks below would mean nothing.
    ASSERT_FALSE(panel.preparedVariationTargetIds({PanelScene::gainId()}).empty());
    const bool left = panel.setAdjustTargetRowParticipation(PanelScene::gainId(), false);
    // The run is read right after the command, before any other panel call could change it.
    const ListenRunSnapshot run = scene.access().run().snapshot(false);
    EXPECT_TRUE(left);
    EXPECT_FALSE(rowOf(panel, PanelScene::gainId())->participates);
    // The engine's own answer: the prepared set no longer stands for the rows.
    EXPECT_EQ(panel.searchSetupEditStatus(), "Target/search settings synchronized.");
    EXPECT_TRUE(run.preparedSetStale);
    // The panel gives the same reason for a row left out as for a hidden one.
    EXPECT_TRUE(panel.preparedSetStaleBecauseHiddenTargets());
    // Back in, it finishes as any row edit does.
    EXPECT_TRUE(panel.setAdjustTargetRowParticipation(PanelScene::gainId(), true))
        << panel.searchSetupEditStatus();
    EXPECT_TRUE(rowOf(panel, PanelScene::gainId())->participates);
}

// Starts with a control whose automation the host cannot write, then makes it writable. The
// policies are addressed by row index: 0 is Gain.
TEST(ReaperProbePanelRowEdits, RowAutomationPoliciesFollowWhatTheHostCanWrite) {
    PanelScene scene;
    fake::FakeControl& gain = scene.host.control(PanelScene::gainId());
    gain.automated = true;
    // With 2 here both writing policies are refused; with 0, set further down, writeListenWindow
    // is accepted.
    gain.automationWriteCapability = 2;
    ReaperProbePanel& panel = scene.open();
    const int saves = scene.host.activeProject().targetSaves;
    EXPECT_FALSE(
        panel.setAdjustTargetAutomationPolicy(0, AutomationTargetPolicy::writeListenWindow));
    EXPECT_FALSE(
        panel.setAdjustTargetAutomationPolicy(0, AutomationTargetPolicy::replaceAutomation));
    // The scene has two rows, so index 9 is out of range and has to be refused rather than read.
    EXPECT_FALSE(
        panel.setAdjustTargetAutomationPolicy(9, AutomationTargetPolicy::excludeAutomated));
    // One count covers all three refusals: none of them may have saved the list.
    EXPECT_EQ(scene.host.activeProject().targetSaves, saves);

    // A writable automated row taking part leaves the run when it is excluded again.
    gain.automationWriteCapability = 0;
    // The control changed after the panel was opened, so acceptance shows that the panel asks the
    // host again for each request.
    ASSERT_TRUE(
        panel.setAdjustTargetAutomationPolicy(0, AutomationTargetPolicy::writeListenWindow));
    scene.prepareRun();
    EXPECT_TRUE(panel.setAdjustTargetAutomationPolicy(0, AutomationTargetPolicy::excludeAutomated));
    // Excluding the row while a run is prepared with it drops the run to idle; it must not go on
    // with a target it may no longer write.
    EXPECT_EQ(scene.access().run().snapshot(false).phase, ListenRunPhase::idle);
    EXPECT_EQ(scene.host.loadAdjustTargets().targets.at(0).automationPolicy,
              AutomationTargetPolicy::excludeAutomated);
    // The policy excludes automated targets, and the control still is one, so the row counts as
    // left out.
    EXPECT_TRUE(panel.targetExcludedByAutomation(panel.adjustTargets().targets.at(0)));
}

TEST(ReaperProbePanelRowEdits, APillPreviewNeedsAShownDiscreteRowAndAFreePlace) {
    PanelScene scene;
    scene.storeDiscreteMode();
    ReaperProbePanel& panel = scene.open();
    const std::string mode = PanelScene::modeId();
    const std::optional<ResolvedTargetValue> free =
        panel.resolveAdjustTargetRowPillPreview(mode, 0.9);
    ASSERT_TRUE(free);
    // The answer keeps the requested 0.9 and does not pull it to a neighbouring pill.
    EXPECT_DOUBLE_EQ(free->value, 0.9);
    EXPECT_FALSE(panel.resolveAdjustTargetRowPillPreview(mode, 0.5)); // a pill sits there
    // Gain is a continuous row and has no pills, so even a free value such as 0.9 gives no
    // preview.
    EXPECT_FALSE(panel.resolveAdjustTargetRowPillPreview(PanelScene::gainId(), 0.9));
    ASSERT_TRUE(panel.setAdjustTargetRowHidden(mode, true, false));
    // The same 0.9 was answered above, so hiding the row is the one thing that can turn it into a
    // refusal. No run is prepared here, which is why the hide goes through without asking.
    EXPECT_FALSE(panel.resolveAdjustTargetRowPillPreview(mode, 0.9));
}

TEST(ReaperProbePanelRowEdits, TheRangeFollowsCenterSwitchSavesOnlyAChange) {
    PanelScene scene;
    ReaperProbePanel& panel = scene.open();
    const int saves = scene.host.activeProject().targetSaves;
    EXPECT_TRUE(panel.setAdjustRangeFollowsCenter(false));
    // The switch is already off in a new scene: asking for off succeeds but must not save.
    EXPECT_EQ(scene.host.activeProject().targetSaves, saves);
    EXPECT_TRUE(panel.setAdjustRangeFollowsCenter(true));
    EXPECT_TRUE(scene.host.loadAdjustTargets().rangeFollowsCenter);
    ASSERT_TRUE(panel.setSelectedModeSegment(1));
    // The switch is on already, and an unchanged value was accepted above. The refusal therefore
    // shows that the mode is checked before the no-change answer.
    EXPECT_FALSE(panel.setAdjustRangeFollowsCenter(true));
}

// Runs the three kinds of drag from press to release and checks that the release stores the result
// once and leaves nothing open.
TEST(ReaperProbePanelRowEdits, ACompletedDragIsSavedAndForgotten) {
    struct Case {
        const char* name;
        std::function<bool(ReaperProbePanel&)> drag;
        // Called twice per case: the first call must finish the drag, the second must find none.
        std::function<bool(ReaperProbePanel&)> complete;
    };
    const std::string gain = PanelScene::gainId();
    const std::string mode = PanelScene::modeId();
    const std::vector<Case> cases = {
        {"minimum",
         [=](auto& p) {
             return p.beginAdjustTargetRowGesture(gain, ContinuousTargetGesture::Minimum) &&
                    p.updateAdjustTargetRowGesture(0.3);
         },
         [](auto& p) { return p.completeAdjustTargetRowGesture(); }},
        {"pill value",
         [=](auto& p) {
             return p.beginAdjustTargetRowPillValueGesture(mode, "pill-3") &&
                    p.updateAdjustTargetRowPillValueGesture(0.8);
         },
         [](auto& p) { return p.completeAdjustTargetRowPillValueGesture(); }},
        {"pill weight",
         [=](auto& p) {
             return p.beginAdjustTargetRowPillWeightGesture(mode, "pill-3") &&
                    p.updateAdjustTargetRowPillWeightGesture(0.5);
         },
         [](auto& p) { return p.completeAdjustTargetRowPillWeightGesture(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PanelScene scene;
        scene.storeDiscreteMode();
        ReaperProbePanel& panel = scene.open();
        // A copy of the text, not a reference, because the release replaces what the project
        // stores.
        const std::string storedBefore = *scene.host.activeProject().storedTargetsText;
        ASSERT_TRUE(c.drag(panel)) << panel.searchSetupEditStatus();
        // One question answers for all three kinds of drag, the pill drags included.
        EXPECT_TRUE(panel.adjustTargetRowGestureActive());
        EXPECT_TRUE(c.complete(panel)) << panel.searchSetupEditStatus();
        EXPECT_FALSE(panel.adjustTargetRowGestureActive());
        EXPECT_FALSE(c.complete(panel)); // nothing left to complete
        EXPECT_NE(*scene.host.activeProject().storedTargetsText, storedBefore);
        EXPECT_EQ(serializeAdjustTargets(scene.host.loadAdjustTargets()),
                  serializeAdjustTargets(panel.adjustTargets()));
        // A block left open would swallow the user's next actions into the undo step of this drag.
        EXPECT_EQ(scene.host.openUndoBlocks(), 0);
        // New work is accepted again, so no restore of the control is still being held.
        EXPECT_TRUE(panel.requireNewWork());
    }
}

// A view may hand over ids that live in the panel's own list, which each of these commands
// replaces when it saves: the ids must outlive the replacement (the sanitizer sees a use after
// free otherwise).
TEST(ReaperProbePanelRowEdits, IdsThatLiveInThePanelsListOutliveTheEditThatReplacesIt) {
    // The return type is spelled out because a lambda would otherwise answer a copy, and the ids
    // handed over would no longer live in the panel's list.
    const auto modeRow = [](ReaperProbePanel& p) -> const CapturedTarget& {
        return p.adjustTargets().targets.at(1);
    };
    // Answers a reference for the same reason. It reads the discrete setup without checking for
    // one, so storeDiscreteMode has to have run.
    const auto pill = [&](ReaperProbePanel& p, std::size_t n) -> const std::string& {
        return modeRow(p).searchSetup->discrete->pills.at(n).id;
    };
    const std::vector<Forwarder> edits = {
        {"setup", [&](auto& p) { return p.applyAdjustTargetRowSetup(modeRow(p).stableId, {}); },
         false},
        {"select pill",
         [&](auto& p) { return p.selectAdjustTargetRowPill(modeRow(p).stableId, pill(p, 1)); },
         false},
        {"add pill",
         [&](auto& p) { return p.addAdjustTargetRowPill(modeRow(p).stableId, 0.9, 1.0); }, false},
        {"pill weight",
         [&](auto& p) {
             return p.setAdjustTargetRowPillWeight(modeRow(p).stableId, pill(p, 1), 2.0);
         },
         false},
        {"remove pill",
         [&](auto& p) {
             // The hardest case: the id passed in belongs to the very pill being removed, so the
             // string's owner goes away during the command.
             return p.removeAdjustTargetRowPill(modeRow(p).stableId, pill(p, 2), std::nullopt);
         },
         false},
        {"participation",
         [&](auto& p) { return p.setAdjustTargetRowParticipation(modeRow(p).stableId, false); },
         false},
        {"hide",
         [&](auto& p) { return p.setAdjustTargetRowHidden(modeRow(p).stableId, true, true); },
         false},
    };
    for (const Forwarder& edit : edits) {
        SCOPED_TRACE(edit.name);
        PanelScene scene;
        scene.storeDiscreteMode();
        ReaperProbePanel& panel = scene.open();
        EXPECT_TRUE(edit.call(panel)) << panel.searchSetupEditStatus();
        // An id read after its storage was replaced could also edit the wrong row or none, so the
        // outcome is compared with the saved list.
        EXPECT_EQ(serializeAdjustTargets(scene.host.loadAdjustTargets()),
                  serializeAdjustTargets(panel.adjustTargets()));
    }
}

// While a row drag runs, no other edit of the targets is taken: the drag's own end decides,
// and afterwards the panel's rows are the project's stored list.
TEST(ReaperProbePanelRowEdits, NoOtherTargetEditIsTakenWhileARowDragRuns) {
    const std::string mode = PanelScene::modeId();
    // A parameter that is not among the rows, so that checking it in the browser would be a real
    // addition.
    const std::string guitarGain = stableTargetId(fixture::parameterOf("T2", "F2", 3));
    // Most entries aim at Mode while the drag holds Gain, so the refusal covers the whole list and
    // not just the dragged row. Turning "range follows centre" off would change nothing, yet it is
    // refused too.
    const std::vector<Forwarder> edits = {
        {"search mode",
         [](auto& p) { return p.setAdjustTargetSearchMode(1, TargetSearchMode::continuous); },
         false},
        {"range end", [](auto& p) { return p.setAdjustTargetContinuousMinimum(1, 0.2); }, false},
        {"pill add", [](auto& p) { return p.addAdjustTargetPill(1, 0.9, 1.0); }, false},
        {"pill select", [](auto& p) { return p.selectAdjustTargetPill(1, "pill-2"); }, false},
        {"row pill select", [=](auto& p) { return p.selectAdjustTargetRowPill(mode, "pill-3"); },
         false},
        {"hide", [=](auto& p) { return p.setAdjustTargetRowHidden(mode, true, true); }, false},
        {"clear", [](auto& p) { return p.clearAdjustTargets(true); }, false},
        {"participation", [=](auto& p) { return p.setAdjustTargetRowParticipation(mode, false); },
         false},
        {"range follows centre", [](auto& p) { return p.setAdjustRangeFollowsCenter(false); },
         false},
        {"automation policy",
         [](auto& p) {
             return p.setAdjustTargetAutomationPolicy(1, AutomationTargetPolicy::writeListenWindow);
         },
         false},
        {"browser add",
         [=](auto& p) {
             // The browser is refreshed first so that the leaf can be found; the attempt to check
             // it is the edit that must be refused.
             return p.refreshProjectTargetBrowser() &&
                    p.setProjectTargetBrowserLeafChecked(guitarGain, true);
         },
         false},
    };
    // Both ends are tried for each edit, since a refused edit must leave neither the cancel nor
    // the release with a mixed list.
    for (const bool cancel : {true, false}) {
        for (const Forwarder& edit : edits) {
            SCOPED_TRACE(std::string(edit.name) + (cancel ? ", then cancel" : ", then complete"));
            PanelScene scene;
            scene.storeDiscreteMode();
            ReaperProbePanel& panel = scene.open();
            const std::string stored = *scene.host.activeProject().storedTargetsText;
            ASSERT_TRUE(panel.beginAdjustTargetRowGesture(PanelScene::gainId(),
                                                          ContinuousTargetGesture::Minimum));
            ASSERT_TRUE(panel.updateAdjustTargetRowGesture(0.3));
            EXPECT_FALSE(edit.call(panel));
            // Tells this refusal apart from an edit that failed for a reason of its own.
            EXPECT_EQ(panel.searchSetupEditStatus(), "Finish or cancel the target drag first.");
            // Covers the drag as well: its move to 0.3 has happened, but nothing is stored before
            // the release.
            EXPECT_EQ(*scene.host.activeProject().storedTargetsText, stored);
            EXPECT_TRUE(cancel ? panel.cancelAdjustTargetRowGesture()
                               : panel.completeAdjustTargetRowGesture());
            // After a cancel the panel has to be back at the stored list; after a release the
            // stored list has to have caught up with the panel.
            EXPECT_EQ(serializeAdjustTargets(scene.host.loadAdjustTargets()),
                      serializeAdjustTargets(panel.adjustTargets()));
        }
    }
}

} // namespace
} // namespace tonvik
