// Adding targets: the capture tick and its switch, and the project target browser.

#include "model/TargetDiscovery.h"
#include "tests/panel/PanelScene.h"
#include "tests/support/SimulatedReaperPanel.h"

#include <gtest/gtest.h>

#include <functional>

namespace tonvik {
namespace {

using fixture::PanelScene;
using fixture::parameterOf;
using fixture::wetOf;

// The id is made from track T2, plug-in F2 and parameter index 3. The scene's two opening rows do
// not include this control, so touching it or ticking its leaf has to add a third row.
std::string guitarGainId() {
    return stableTargetId(parameterOf("T2", "F2", 3));
}

// Vocals' volume, legal from 0 to 4 (+12 dB), at unity.
fake::FakeControl& addVocalsVolume(PanelScene& scene) {
    fake::FakeControl& volume = scene.host.addTrackControl(TargetKind::trackVolume, "T1", "Vocals");
    // A ceiling of 4.0 leaves room above unity for the later moves to 2.0 and 2.5.
    volume.capabilities.legalMaximum = 4.0;
    volume.value = 1.0;
    return volume;
}

// The pointer leads into the panel's own list and is null when no row has the id. A change to the
// list can leave it dangling, so look the row up again after a command instead of keeping it.
const CapturedTarget* rowOf(ReaperProbePanel& panel, const std::string& id) {
    for (const CapturedTarget& target : panel.adjustTargets().targets) {
        if (target.stableId == id) {
            return &target;
        }
    }
    return nullptr;
}

// The steps share one scene and build on each other: the row count goes 2, 3, 3, 4, 4, 4, 4, 3.
// Moving, adding or dropping a step changes what the later ones start from, including which
// control was touched last.
TEST(ReaperProbePanelCapture, EachCaptureStatusGetsItsReaction) {
    PanelScene scene;
    // The volume exists before the panel opens but is not one of its rows, so the step that moves
    // it can expect a new row.
    const std::string volumeId = addVocalsVolume(scene).capture.stableId;
    ReaperProbePanel& panel = scene.open();
    ASSERT_TRUE(panel.setTouchedTargetCaptureEnabled(true));
    ASSERT_FALSE(panel.tickTargetCaptureForAdjust()); // the watch begins
    // One action followed by one tick. "changed" is the answer expected from that tick,
    // "presentationReset" says whether the row loses its expanded mark, and "rows" is the length
    // of the whole list afterwards, hidden and left-out rows included.
    struct Step {
        const char* name;
        std::function<void()> act;
        bool changed;
        std::string revealed; // empty: none
        bool presentationReset;
        std::size_t rows;
    };
    const std::string gain = PanelScene::gainId();
    const std::string mode = PanelScene::modeId();
    const std::vector<Step> steps = {
        {"nothing touched", [] {}, false, "", false, 2},
        {"a new target", [&] { scene.host.touch(guitarGainId()); }, true, guitarGainId(), true, 3},
        {"a row touched again", [&] { scene.host.touch(gain); }, true, gain, false, 3},
        {"a new mixer control", [&] { scene.host.userMovesControl(volumeId, 2.0); }, true, volumeId,
         true, 4},
        {"its range re-initialised", [&] { scene.host.userMovesControl(volumeId, 2.5); }, true,
         volumeId, false, 4},
        {"a hidden row shown again",
         [&] {
             // Hiding keeps the row in the list, which is why the count stays at 4 when the touch
             // shows it again.
             ASSERT_TRUE(panel.setAdjustTargetRowHidden(mode, true, false));
             scene.host.touch(mode);
         },
         true, mode, true, 4},
        {"a left-out row taking part again",
         [&] {
             // The step before ended on a touch of Mode. A touch of Gain with a tick of its own
             // comes in between, so that the touch of Mode is again a change of control. The
             // reveal list is still expected to hold Mode alone.
             ASSERT_TRUE(panel.setAdjustTargetRowParticipation(mode, false));
             scene.host.touch(gain);
             ASSERT_TRUE(panel.tickTargetCaptureForAdjust());
             scene.host.touch(mode);
         },
         true, mode, false, 4},
        {"a gone control's row removed", [&] { scene.host.removeTrack("T2"); }, true, "", false, 3},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        (void)panel.takeAdjustTargetRowRevealIds();
        step.act();
        // A step that reveals nothing still needs a row whose expanded mark can be checked, and
        // Gain stays in the list through all the steps.
        const std::string expandedId = step.revealed.empty() ? gain : step.revealed;
        // The mark is set before the tick so that its loss can be seen. For a new target the id
        // has no row yet and the call must still answer true. Rows that are added or shown again
        // come out collapsed; a row already on view keeps its mark.
        ASSERT_TRUE(panel.setAdjustTargetRowExpanded(expandedId, true));
        // An old status is planted to show which ticks clear it: those that reveal a row do, while
        // an idle tick or one that merely removes rows leaves it standing.
        panel.reportSearchSetupInputError("an older status");
        EXPECT_EQ(panel.tickTargetCaptureForAdjust(), step.changed);
        EXPECT_EQ(panel.adjustTargets().targets.size(), step.rows);
        const std::vector<std::string> revealed = panel.takeAdjustTargetRowRevealIds();
        EXPECT_EQ(revealed, step.revealed.empty() ? std::vector<std::string>{}
                                                  : std::vector<std::string>{step.revealed});
        EXPECT_EQ(scene.access().rows().presentation.isExpanded(expandedId),
                  !step.presentationReset);
        EXPECT_EQ(panel.searchSetupEditStatus(), step.revealed.empty() ? "an older status" : "");
        // Collapsing the row again keeps this step's mark out of the next one.
        panel.setAdjustTargetRowExpanded(expandedId, false);
    }
    EXPECT_TRUE(rowOf(panel, mode) && !rowOf(panel, mode)->hidden &&
                rowOf(panel, mode)->participates);
    // Guitar's Gain, added in the second step, went away together with track T2.
    EXPECT_EQ(rowOf(panel, guitarGainId()), nullptr);

    // A refused capture says why and adds nothing: a probe that cannot put the control back.
    scene.host.control(PanelScene::gainId()).writable = false;
    // Without Vocals the rows that are left belong to a missing track. The next tick has to remove
    // them, and doing that in a tick of its own keeps their removal apart from the refused
    // capture.
    scene.host.removeTrack("T1");
    scene.host.addTrack("T3", "Keys");
    fake::FakeControl& keys = scene.host.addFxParameter("T3", "F3", 2, "Drive", "Amp");
    keys.writable = false;
    ASSERT_TRUE(panel.tickTargetCaptureForAdjust()); // Vocals' rows go first
    scene.host.touch(keys.capture.stableId);
    panel.reportSearchSetupInputError("an older status");
    // The answer is true although no row was added: the refusal replaces the older status, and the
    // view has to show that.
    EXPECT_TRUE(panel.tickTargetCaptureForAdjust());
    EXPECT_EQ(panel.searchSetupEditStatus(), kTargetProbeRestoreFailedMessage);
    EXPECT_EQ(rowOf(panel, keys.capture.stableId), nullptr);
    EXPECT_TRUE(panel.takeAdjustTargetRowRevealIds().empty());
}

// The captured row is kept in both rounds, even though the run cannot take it in. What differs is
// the run: its candidates are dropped, except while it still has a recovery to carry out.
TEST(ReaperProbePanelCapture,
     ACaptureTheRunCannotFollowClearsItsCandidatesUnlessARecoveryIsPending) {
    for (const bool recoveryPending : {false, true}) {
        SCOPED_TRACE(recoveryPending ? "recovery pending" : "no recovery");
        PanelScene scene;
        ReaperProbePanel& panel = scene.open();
        ASSERT_TRUE(panel.setTouchedTargetCaptureEnabled(true));
        // The opening tick starts the watch, so the touch made further down counts as new.
        ASSERT_FALSE(panel.tickTargetCaptureForAdjust());
        scene.prepareRun();
        if (recoveryPending) {
            scene.host.audition.staleRecoveryRequired = true;
            // The resume has to fail here: the stale recovery in the host is what moves the run
            // into its recovery phase, which the next line confirms.
            ASSERT_FALSE(scene.panel->resumeAuditionProbe());
            ASSERT_EQ(scene.access().run().snapshot(false).phase, ListenRunPhase::recoveryPending);
        }
        // Once the touch is read, Mode becomes unreadable: the run cannot map the new list.
        scene.host.afterNamedCall("captureLastTouchedTarget", 1, [&] {
            scene.host.control(PanelScene::modeId()).value = std::nullopt;
        });
        scene.host.touch(guitarGainId());
        EXPECT_TRUE(panel.tickTargetCaptureForAdjust());
        ASSERT_NE(rowOf(panel, guitarGainId()), nullptr);
        // The run must be idle in the round without a recovery and must not be idle in the other.
        // Ending it there would lose the recovery that is still owed.
        EXPECT_EQ(scene.access().run().snapshot(false).phase == ListenRunPhase::idle,
                  !recoveryPending);
        EXPECT_EQ(panel.searchSetupEditStatus(),
                  "Target setting change refused: host mapping is unavailable.");
        EXPECT_TRUE(panel.takeAdjustTargetRowRevealIds().empty());
    }
}

TEST(ReaperProbePanelCapture, TheTickWaitsForTheHostAndReportsAHandledProjectChangeOnly) {
    PanelScene scene;
    ReaperProbePanel& panel = scene.open();
    ASSERT_TRUE(panel.setTouchedTargetCaptureEnabled(true));
    {
        // While the scope is alive the host counts as busy. The tick must then answer false
        // without a single host call, so the call log is cleared inside the scope. The closing
        // brace ends the busy state before the project switch.
        const HostAdapter::OperationDepthScope busy(scene.host);
        scene.host.calls.clear();
        EXPECT_FALSE(panel.tickTargetCaptureForAdjust());
        EXPECT_TRUE(scene.host.calls.empty());
    }
    scene.host.switchToProject(PanelScene::kCopy);
    panel.notifyProjectLifecycleChange();
    ASSERT_TRUE(panel.refreshProjectStateIfChanged(false));
    // The refresh that handles the project change leaves this flag for the tick. The next tick
    // uses it up: it answers true for the change, does not look at the touched control, and clears
    // the flag.
    ASSERT_TRUE(scene.access().captureState().skipNextCaptureTick);
    // A touch is waiting on purpose, so the two zero call counts below show that the tick passed
    // it over and not that there was nothing to read.
    scene.host.touch(guitarGainId());
    scene.host.calls.clear();
    EXPECT_TRUE(panel.tickTargetCaptureForAdjust());
    EXPECT_EQ(scene.host.callCount("currentTouchedTargetStableId"), 0U);
    EXPECT_EQ(scene.host.callCount("captureLastTouchedTarget"), 0U);
    EXPECT_FALSE(scene.access().captureState().skipNextCaptureTick);
}

// An undo or redo notice reloads the rows on the next tick, and the tick says so, whether
// touched-target capture is on or off: the view shows the undone list at once.
TEST(ReaperProbePanelCapture, TheTickAfterAnUndoNoticeReportsTheReloadedRows) {
    for (const bool capture : {false, true}) {
        SCOPED_TRACE(capture ? "capture on" : "capture off");
        PanelScene scene;
        ReaperProbePanel& panel = scene.open();
        panel.setTouchedTargetCaptureEnabled(capture);
        ASSERT_EQ(panel.touchedTargetCaptureEnabled(), capture);
        // The tick before the notice answers false, so the later true can be put down to the undo
        // alone.
        EXPECT_FALSE(panel.tickTargetCaptureForAdjust());
        ASSERT_EQ(panel.adjustTargets().targets.size(), 2u);
        // This changes the list stored in the project behind the panel's back; the panel still
        // holds two rows until the notice makes it read the list again.
        scene.storeTargets({PanelScene::gainId()}); // the state the undo went back to
        panel.notifyProjectUndo();
        EXPECT_TRUE(panel.tickTargetCaptureForAdjust());
        EXPECT_EQ(panel.adjustTargets().targets.size(), 1u);
        EXPECT_FALSE(panel.tickTargetCaptureForAdjust()) << "handled once";
    }
}

// The touch made during the preview must not become a row. After the tick capture is off, and a
// request to switch it on is refused for as long as the preview runs.
TEST(ReaperProbePanelCapture, ALivePreviewSwitchesCaptureOffAndCaptureCannotComeBackOn) {
    PanelScene scene;
    ReaperProbePanel& panel = scene.open();
    ASSERT_TRUE(panel.setTouchedTargetCaptureEnabled(true));
    scene.prepareRun();
    ASSERT_TRUE(
        scene.panel->performPreviewAction(NativePanelPreviewAction::previewCandidate, false));
    scene.host.touch(guitarGainId());
    panel.tickTargetCaptureForAdjust();
    EXPECT_FALSE(panel.touchedTargetCaptureEnabled());
    EXPECT_EQ(rowOf(panel, guitarGainId()), nullptr);
    EXPECT_FALSE(panel.setTouchedTargetCaptureEnabled(true));
    EXPECT_FALSE(panel.touchedTargetCaptureEnabled());
}

TEST(ReaperProbePanelCapture, CaptureSwitchesOnOnlyInAdjustModeAndOffAlways) {
    {
        PanelScene scene;
        ReaperProbePanel& panel = scene.open();
        EXPECT_TRUE(panel.setTouchedTargetCaptureEnabled(true));
        EXPECT_TRUE(panel.setTouchedTargetCaptureEnabled(false));
        EXPECT_FALSE(panel.touchedTargetCaptureEnabled());
        // Leaving Adjust mode is enough to have the request refused; nothing else about the scene
        // has changed since capture was accepted above.
        ASSERT_TRUE(panel.setSelectedModeSegment(1));
        EXPECT_FALSE(panel.setTouchedTargetCaptureEnabled(true));
        EXPECT_FALSE(panel.touchedTargetCaptureEnabled());
    }
    // Off stays possible while the panel refuses new work, as long as capture is in Adjust.
    PanelScene blocked;
    ReaperProbePanel& other = blocked.open();
    ASSERT_TRUE(other.setTouchedTargetCaptureEnabled(true));
    // From here the panel refuses new work. Switching on counts as new work and is refused, while
    // switching off must still go through, or the user could not stop a capture that is already
    // on.
    blocked.blockInOther();
    EXPECT_FALSE(other.setTouchedTargetCaptureEnabled(true));
    EXPECT_TRUE(other.setTouchedTargetCaptureEnabled(false));
}

TEST(ReaperProbePanelCapture, ABrowserLeafTickedBecomesARowAndUntickedHidesIt) {
    PanelScene scene;
    ReaperProbePanel& panel = scene.open();
    // The policy is chosen before the leaf is ticked because the new row takes over the one in
    // force at that moment, as checked on the row below.
    ASSERT_TRUE(panel.setAutomationTargetPolicy(AutomationTargetPolicy::writeListenWindow));
    ASSERT_TRUE(panel.refreshProjectTargetBrowser());
    ASSERT_FALSE(panel.projectTargetBrowserItems().empty());
    const std::string leaf = guitarGainId();
    EXPECT_TRUE(panel.setProjectTargetBrowserLeafChecked(leaf, true));
    const CapturedTarget* added = rowOf(panel, leaf);
    ASSERT_NE(added, nullptr);
    // A ticked leaf goes to the front of the list, ahead of the two rows that were there before.
    EXPECT_EQ(panel.adjustTargets().targets.front().stableId, leaf);
    EXPECT_EQ(added->automationPolicy, AutomationTargetPolicy::writeListenWindow);
    EXPECT_TRUE(added->participates && !added->hidden && added->searchSetup);
    EXPECT_EQ(panel.takeAdjustTargetRowRevealIds(), std::vector<std::string>{leaf});
    // What the host stored reads back as the panel's list.
    EXPECT_EQ(serializeAdjustTargets(scene.host.loadAdjustTargets()),
              serializeAdjustTargets(panel.adjustTargets()));

    // Unticking hides the row instead of deleting it, so ticking the leaf again brings the same
    // row back and the count stays at 3.
    EXPECT_TRUE(panel.setProjectTargetBrowserLeafChecked(leaf, false));
    EXPECT_TRUE(rowOf(panel, leaf)->hidden);
    EXPECT_TRUE(panel.setProjectTargetBrowserLeafChecked(leaf, true));
    EXPECT_FALSE(rowOf(panel, leaf)->hidden);
    EXPECT_EQ(panel.adjustTargets().targets.size(), 3U); // no second row
    // An id that is not among the leaves is refused in both directions, even for unticking, where
    // there would be nothing to hide.
    EXPECT_FALSE(panel.setProjectTargetBrowserLeafChecked("no such leaf", true));
    EXPECT_FALSE(panel.setProjectTargetBrowserLeafChecked("no such leaf", false));
}

TEST(ReaperProbePanelCapture, ALeafTheHostCannotInitializeAddsNothingAndSaysWhy) {
    struct Case {
        const char* name;
        // The function makes the host fail and returns the leaf to tick. It is called after the
        // browser has been filled, so the refusal comes from setting up the target and not from
        // listing it.
        std::function<std::string(PanelScene&)> leaf;
        bool wet;
    };
    const std::vector<Case> cases = {
        {"an unreadable parameter",
         [](PanelScene& s) {
             s.host.failing.insert("resolveTargetSearchValue");
             return guitarGainId();
         },
         false},
        {"a Wet control",
         [](PanelScene& s) {
             s.host.failing.insert("resolveTargetSearchValue");
             return stableTargetId(wetOf("T2", "F2"));
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PanelScene scene;
        ReaperProbePanel& panel = scene.open();
        ASSERT_TRUE(panel.refreshProjectTargetBrowser());
        const std::string leaf = c.leaf(scene);
        // A copy is taken because the comparison after the refusal needs the list as it stood
        // before.
        const AdjustTargetList before = panel.adjustTargets();
        EXPECT_FALSE(panel.setProjectTargetBrowserLeafChecked(leaf, true));
        EXPECT_EQ(panel.adjustTargets(), before);
        if (c.wet) {
            CapturedTarget wet = scene.host.control(leaf).capture;
            // A Wet control has a refusal text of its own, built from the captured target; other
            // parameters get the general one.
            EXPECT_EQ(panel.searchSetupEditStatus(), fxWetDiscoveryRefusalMessage(wet));
        } else {
            EXPECT_EQ(panel.searchSetupEditStatus(),
                      "Target could not be initialized from authoritative host state");
        }
    }
}

// Finding a parameter's range writes it; the next tick takes none of that for a touch, whether
// or not the target could be initialised.
TEST(ReaperProbePanelCapture, ARangeProbeOfATickedLeafIsNotCapturedAsATouch) {
    for (const bool probeFails : {false, true}) {
        SCOPED_TRACE(probeFails ? "the probe fails" : "the probe succeeds");
        PanelScene scene;
        fake::FakeControl& volume =
            scene.host.addTrackControl(TargetKind::trackVolume, "T2", "Guitar");
        volume.value = 0.5;
        // A control that cannot be written makes the range probe fail, which gives the second
        // round its refused leaf.
        scene.host.control(guitarGainId()).writable = !probeFails;
        ReaperProbePanel& panel = scene.open();
        ASSERT_TRUE(panel.setTouchedTargetCaptureEnabled(true));
        ASSERT_FALSE(panel.tickTargetCaptureForAdjust());
        ASSERT_TRUE(panel.refreshProjectTargetBrowser());
        EXPECT_EQ(panel.setProjectTargetBrowserLeafChecked(guitarGainId(), true), !probeFails);
        // This demands at least one write when the probe succeeds. When it fails the condition
        // holds whatever was written.
        EXPECT_FALSE(scene.host.writes.empty() && !probeFails);
        // The volume moves from 0.5 to 0.8 between the probe and the next tick, through a host
        // write like the probe's own. With capture on, a tick that still compared against the old
        // values would take this as a touch and add a row.
        ASSERT_TRUE(scene.host.setTargetValue(volume.capture.identity, 0.8));
        panel.tickTargetCaptureForAdjust();
        EXPECT_EQ(rowOf(panel, volume.capture.stableId), nullptr);
    }
}

// The fake host's browser is laid out as REAPER's adapter lays it out.
TEST(ReaperProbePanelCapture, TheFakeBrowserFilesEachLeafAsTheHostDoes) {
    PanelScene scene;
    addVocalsVolume(scene);
    // The send is listed under the track it leaves, Vocals, with the receiving track's name as the
    // level below.
    scene.host.addSendControl(TargetKind::sendPan, "T1", "T2").value = 0.0;
    std::vector<std::string> paths;
    for (const ProjectTargetBrowserLeaf& leaf : scene.host.enumerateProjectTargetBrowser().leaves) {
        std::string path;
        for (const ProjectTargetBrowserAncestor& ancestor : leaf.ancestors) {
            path += ancestor.label + " > ";
        }
        paths.push_back(path + leaf.target.controlDetail);
    }
    // The order matters as well as the paths: tracks in project order, and within a track its own
    // controls, then its sends, then its plug-ins, each with Wet ahead of the parameters.
    EXPECT_EQ(paths, (std::vector<std::string>{
                         "Vocals > Track controls > Track volume",
                         "Vocals > Sends > Guitar > Send pan",
                         "Vocals > Channel EQ > Channel EQ / Wet",
                         "Vocals > Channel EQ > Channel EQ / Gain",
                         "Vocals > Channel EQ > Channel EQ / Mode",
                         "Guitar > Channel EQ > Channel EQ / Wet",
                         "Guitar > Channel EQ > Channel EQ / Gain",
                         "Guitar > Channel EQ > Channel EQ / Mode",
                     }));
}

TEST(ReaperProbePanelCapture, TheBrowserRebuildsOnlyWhenTheHostRevisionMoves) {
    PanelScene scene;
    scene.host.activeProject().targetBrowserRevision = 7;
    ReaperProbePanel& panel = scene.open();
    EXPECT_TRUE(panel.refreshProjectTargetBrowser());
    EXPECT_TRUE(panel.refreshProjectTargetBrowser());
    // Two refreshes at revision 7 cost one listing. The move to 8 brings the second, and without a
    // revision each refresh has to list again, so two more make 4.
    EXPECT_EQ(scene.host.callCount("enumerateProjectTargetBrowser"), 1U);
    scene.host.activeProject().targetBrowserRevision = 8;
    EXPECT_TRUE(panel.refreshProjectTargetBrowser());
    EXPECT_EQ(scene.host.callCount("enumerateProjectTargetBrowser"), 2U);
    scene.host.activeProject().targetBrowserRevision.reset(); // a host without revisions
    EXPECT_TRUE(panel.refreshProjectTargetBrowser());
    EXPECT_TRUE(panel.refreshProjectTargetBrowser());
    EXPECT_EQ(scene.host.callCount("enumerateProjectTargetBrowser"), 4U);
    ASSERT_TRUE(panel.setSelectedModeSegment(1));
    // Outside Adjust mode the refresh is refused before the host is asked, so the count stays at
    // 4.
    EXPECT_FALSE(panel.refreshProjectTargetBrowser());
    EXPECT_EQ(scene.host.callCount("enumerateProjectTargetBrowser"), 4U);
}

// Over REAPER: the range probe of a touched control writes it to both ends. When the tab moves
// away right after the probe's first write, or the write that puts it back fails, the owning
// tab's control is given back, or its restore is held with a message and done once the user
// is back; the copy tab is never written.
TEST(ReaperProbePanelCapture, AProbeThatCannotPutTheTouchedControlBackHoldsItsRestore) {
    enum class Cut { switchAfterFirstWrite, writesFailAfterTheFirst };
    for (const Cut cut : {Cut::switchAfterFirstWrite, Cut::writesFailAfterTheFirst}) {
        SCOPED_TRACE(static_cast<int>(cut));
        fixture::SimulatedReaperPanel s;
        ReaperProbePanel& panel = s.open();
        ASSERT_TRUE(panel.setTouchedTargetCaptureEnabled(true));
        (void)panel.tickTargetCaptureForAdjust();
        // Both tabs are recorded before the touch: the owning tab must differ from this after the
        // probe and match it again at the end, while the copy must match throughout.
        const std::vector<double> owningBefore = fixture::SimulatedReaperPanel::values(s.owning);
        const std::vector<double> copyBefore = fixture::SimulatedReaperPanel::values(s.copy);
        s.reaper.touchParameter(s.guitar, 0, 0);
        if (cut == Cut::switchAfterFirstWrite) {
            s.reaper.switchProjectAfterCall("TrackFX_SetParamNormalized", 1, s.copy);
        } else {
            // The first write succeeds and moves the control; the second to the eighth fail, which
            // covers the attempts to put it back.
            for (int nth = 2; nth <= 8; ++nth) {
                s.reaper.failCall("TrackFX_SetParamNormalized", nth);
            }
        }
        (void)panel.tickTargetCaptureForAdjust();
        // The faults are lifted before the user comes back, since the held restore needs working
        // writes.
        s.reaper.clearCallFaults();
        EXPECT_NE(fixture::SimulatedReaperPanel::values(s.owning), owningBefore);
        // While a restore is owed the panel takes no new work, so nothing can build on a value
        // that is still wrong.
        EXPECT_FALSE(panel.newWorkAvailable());
        EXPECT_NE(panel.searchSetupEditStatus().find("could not restore the target value"),
                  std::string::npos)
            << panel.searchSetupEditStatus();

        s.reaper.selectProject(s.owning);
        panel.notifyProjectLifecycleChange();
        panel.refreshProjectStateIfChanged(true);
        // Once the owning tab is active again, new work is allowed only with the restore done,
        // which the values compared next confirm.
        EXPECT_TRUE(panel.requireNewWork()) << panel.searchSetupEditStatus();
        EXPECT_EQ(fixture::SimulatedReaperPanel::values(s.owning), owningBefore);
        EXPECT_EQ(fixture::SimulatedReaperPanel::values(s.copy), copyBefore);
    }
}

// The REAPER calls of the capture tick after a target's value moved in its plug-in window, in the
// scene's project with that many other tracks, each with a send.
std::size_t tickCallsAfterAnEdit(int otherTracks, bool capture) {
    fixture::SimulatedReaperPanel scene;
    for (int k = 0; k < otherTracks; ++k) {
        scene.reaper.addSend(scene.reaper.addTrack(scene.owning, "Other"), scene.vocals);
    }
    ReaperProbePanel& panel = scene.open();
    panel.setTouchedTargetCaptureEnabled(capture);
    // This tick takes in the opening state. Its calls are not counted, because the log is cleared
    // just before the second one.
    panel.tickTargetCaptureForAdjust();
    // The value is set directly in the simulated project, and the touch after it marks the project
    // as changed. Without that mark the tick would have no edit to notice.
    scene.vocals->fx.at(0).parameters.at(0).value = 0.6;
    scene.reaper.touch(scene.owning);
    scene.reaper.clearCallLog();
    panel.tickTargetCaptureForAdjust();
    return scene.reaper.callLogSize();
}

// With capture off the tick reads the tracks that hold targets and no other; with capture on it
// watches every mixer control of the project.
TEST(ReaperProbePanelCapture, WithCaptureOffATickAfterAnEditReadsNoOtherTrack) {
    EXPECT_EQ(tickCallsAfterAnEdit(40, false), tickCallsAfterAnEdit(0, false));
    // With 40 more tracks the tick must make over 240 more calls, more than six for each added
    // track. This keeps the equality above meaningful: the extra tracks do cost calls when they
    // are watched.
    EXPECT_GT(tickCallsAfterAnEdit(40, true), tickCallsAfterAnEdit(0, true) + 40 * 6);
}

} // namespace
} // namespace tonvik
