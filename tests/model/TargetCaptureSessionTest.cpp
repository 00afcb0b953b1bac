/*
 * Runs a capture session against a fake host and checks what each tick does to the target list, to
 * the host's controls and to the stored text. A scene owns the host, the session and the list, and
 * hands the list to the session at every tick. Tests touch or move fake controls, tick, and then
 * compare the returned status, the rows and the number of saves. A row counts as captured only
 * once it is both in the list and stored, so refusals are checked on both sides. Some tests first
 * record the host calls of an undisturbed run, then repeat it with a project switch after one call
 * at a time.
 */
#include "model/TargetCaptureSession.h"

#include "model/AdjustTargetText.h"
#include "model/SearchSetupEditing.h"
#include "model/TargetDiscovery.h"
#include "model/TargetSearchSetup.h"

#include "tests/support/FakeHostAdapter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace tonvik {
namespace {

using fake::FakeControl;
using fake::FakeHostAdapter;
using Status = TargetCaptureStatus;

// The policy handed to every capture. It differs from replaceAutomation, which a later test gives
// to a row to see that a refresh does not overwrite it.
constexpr auto kPanelPolicy = AutomationTargetPolicy::writeListenWindow;

// A project with a track volume, a track pan and two FX parameters, the session in Adjust
// mode with capture on.
struct CaptureScene {
    // Declared before the session, which is constructed from it: members are built in this order
    // and destroyed in reverse, so the host outlives the session.
    FakeHostAdapter host;
    TargetCaptureSession session{host};
    AdjustTargetList list;
    // These point at controls the host owns, so tests can change host state behind the session's
    // back. They are used after further controls have been added, so the host must keep the
    // addresses stable.
    FakeControl* volume = nullptr;
    FakeControl* pan = nullptr;
    FakeControl* cutoff = nullptr;
    FakeControl* resonance = nullptr;

    CaptureScene() {
        volume = &host.addTrackControl(TargetKind::trackVolume, "T1", "Drums");
        volume->value = 1.0;
        volume->decibelScale = true;
        volume->capabilities = {true, 0.0, 4.0, -150.0, 12.0};
        pan = &host.addTrackControl(TargetKind::trackPan, "T1", "Drums");
        pan->capabilities = {true, -1.0, 1.0, -1.0, 1.0};
        cutoff = &host.addFxParameter("T1", "F1", 3, "Cutoff", "EQ");
        cutoff->value = 0.5;
        resonance = &host.addFxParameter("T1", "F1", 4, "Resonance", "EQ");
        resonance->value = 0.3;
        // Adjust mode and capture come last, once the controls have their values. The mixer watch
        // begins when capture is turned on, and a mixer control added later is not seen until the
        // watch is based afresh.
        session.enterAdjust();
        session.setCaptureEnabled(true);
    }

    TargetCaptureResult tick() { return session.tick(list, kPanelPolicy); }
    // A second tab holding a copy of the project, so every host call still answers there.
    void addProjectCopy() {
        // Stored texts and save counts are not copied, so a save that lands in the copy shows as a
        // count above 0. In an empty project a misplaced call might simply fail and go unnoticed.
        fake::FakeProject& other = host.addProject(2, "Copy");
        other.tracks = host.project(1).tracks;
        other.trackNames = host.project(1).trackNames;
        other.fx = host.project(1).fx;
        other.controls = host.project(1).controls;
    }
    const std::string& id(const FakeControl* control) const { return control->capture.stableId; }
    // Saves are counted per project, and this reads the active one. Tests that switch projects ask
    // for project 1 or 2 by number instead.
    std::int32_t saves() { return host.activeProject().targetSaves; }
};

TEST(TargetCaptureSession, DoesNothingOutsideAdjustMode) {
    CaptureScene scene;
    // Leaving Adjust mode also turns capture off, as the last line of this test checks. The touch
    // and the move made afterwards must not reach the list.
    scene.session.leaveAdjust();
    scene.host.touch(scene.id(scene.cutoff));
    scene.host.userMovesControl(scene.id(scene.volume), 0.5);
    // Cleared after the touch and the move, so that the record holds only what the tick itself
    // asks of the host.
    scene.host.calls.clear();
    EXPECT_EQ(scene.tick(), TargetCaptureResult{});
    EXPECT_TRUE(scene.host.calls.empty());
    EXPECT_TRUE(scene.list.targets.empty());
    EXPECT_FALSE(scene.session.isCaptureEnabled());
}

TEST(TargetCaptureSession, TouchedParameterLandsAtTheTopWithThePanelPolicy) {
    CaptureScene scene;
    scene.host.touch(scene.id(scene.cutoff));
    EXPECT_EQ(scene.tick(), (TargetCaptureResult{Status::added, scene.id(scene.cutoff)}));
    scene.host.touch(scene.id(scene.resonance));
    EXPECT_EQ(scene.tick(), (TargetCaptureResult{Status::added, scene.id(scene.resonance)}));
    ASSERT_EQ(scene.list.targets.size(), 2u);
    // The newest capture goes in front: cutoff was added first, so resonance is now at index 0 and
    // cutoff at index 1.
    EXPECT_EQ(scene.list.targets[0].stableId, scene.id(scene.resonance));
    EXPECT_EQ(scene.list.targets[0].automationPolicy, kPanelPolicy);
    EXPECT_EQ(scene.list.targets[0].controlDetail, "EQ / Resonance");
    ASSERT_TRUE(scene.list.targets[0].searchSetup);
    EXPECT_EQ(scene.list.targets[0].searchSetup->activeMode, TargetSearchMode::continuous);
    EXPECT_EQ(scene.host.activeProject().storedTargetsText, serializeAdjustTargets(scene.list));
    // The probe's writes were put back and are not captured as the user's.
    EXPECT_EQ(scene.resonance->value, 0.3);
    // Resonance is still the last touched control here, but it has not moved, so the tick neither
    // changes nor stores anything. The two saves are those of the two captures.
    EXPECT_EQ(scene.tick(), TargetCaptureResult{});
    EXPECT_EQ(scene.saves(), 2);
}

// Turning capture on takes the control touched last as already known. The two rounds cover a host
// that drops its touched control and one that goes on reporting it.
TEST(TargetCaptureSession, WhatWasTouchedBeforeCaptureBeganIsNotCaptured) {
    for (const bool hostForgets : {true, false}) {
        CaptureScene scene;
        scene.session.setCaptureEnabled(false);
        scene.host.forgetsTouchedTarget = hostForgets;
        scene.host.touch(scene.id(scene.cutoff));
        scene.session.setCaptureEnabled(true);
        EXPECT_EQ(scene.tick().status, Status::nothing) << hostForgets;
        EXPECT_EQ(scene.tick().status, Status::nothing) << hostForgets;
        // Once the host has forgotten it, touching it is a new touch; else it stays the old one.
        scene.host.touch(scene.id(scene.cutoff));
        EXPECT_EQ(scene.tick().status, hostForgets ? Status::added : Status::nothing)
            << hostForgets;
        scene.host.touch(scene.id(scene.resonance));
        EXPECT_EQ(scene.tick().status, Status::added) << hostForgets;
        // A forgetful host makes the second touch of cutoff count as new, which gives two rows.
        // Otherwise only resonance is captured.
        EXPECT_EQ(scene.list.targets.size(), hostForgets ? 2u : 1u) << hostForgets;
    }
}

TEST(TargetCaptureSession, TouchingAMovedParameterAgainRecentresItsRange) {
    CaptureScene scene;
    scene.host.touch(scene.id(scene.cutoff));
    ASSERT_EQ(scene.tick().status, Status::added);
    // Set to something other than the panel policy, so that a refresh that wrote the panel's
    // policy over the row would show.
    scene.list.targets[0].automationPolicy = AutomationTargetPolicy::replaceAutomation;
    EXPECT_EQ(scene.tick().status, Status::nothing) << "touched again without moving";

    // Another control, then this one again: a new touch, whose range is probed afresh.
    scene.host.touch(scene.id(scene.resonance));
    ASSERT_EQ(scene.tick().status, Status::added);
    scene.host.userMovesControl(scene.id(scene.cutoff), 0.8);
    scene.host.touch(scene.id(scene.cutoff));
    EXPECT_EQ(scene.tick(),
              (TargetCaptureResult{Status::rangeReinitialized, scene.id(scene.cutoff)}));
    // Looked up by id, so the test does not depend on where a refreshed row stands in the list.
    const CapturedTarget& row = *std::find_if(
        scene.list.targets.begin(), scene.list.targets.end(),
        [&](const CapturedTarget& t) { return t.stableId == scene.id(scene.cutoff); });
    EXPECT_DOUBLE_EQ(row.searchSetup->continuous->center.value, 0.8);
    // The probe reaches 0.12 to either side of the value, so around 0.8 the minimum is 0.68. A
    // range left from the first capture would still begin at 0.38.
    EXPECT_DOUBLE_EQ(row.searchSetup->continuous->minimum.value, 0.8 - 0.12);
    EXPECT_EQ(row.automationPolicy, AutomationTargetPolicy::replaceAutomation)
        << "a refreshed row keeps its own policy";
}

// A dragged control, or one under parameter modulation, moves at every tick of one touch.
TEST(TargetCaptureSession, AControlMovingOnInOneTouchIsFollowedWithoutProbingAgain) {
    CaptureScene scene;
    scene.host.touch(scene.id(scene.cutoff));
    ASSERT_EQ(scene.tick().status, Status::added); // probed around 0.5: 0.38 to 0.62
    const ContinuousSearchSetup probed = *scene.list.targets[0].searchSetup->continuous;
    // Counted after the first capture, whose probe writes and save are expected. What is compared
    // below is only what following the control adds.
    const std::size_t writes = scene.host.writes.size();
    const std::int32_t saves = scene.saves();

    // Within the probed range only the center follows; nothing is written or stored.
    for (const double value : {0.45, 0.55, 0.41, 0.6}) {
        scene.host.userMovesControl(scene.id(scene.cutoff), value);
        EXPECT_EQ(scene.tick(), (TargetCaptureResult{Status::refreshed, scene.id(scene.cutoff)}));
        const ContinuousSearchSetup& followed = *scene.list.targets[0].searchSetup->continuous;
        EXPECT_DOUBLE_EQ(followed.center.value, value);
        EXPECT_EQ(followed.minimum, probed.minimum);
        EXPECT_EQ(followed.maximum, probed.maximum);
    }
    EXPECT_EQ(scene.host.writes.size(), writes);
    EXPECT_EQ(scene.saves(), saves);

    // Past its end the probed range goes along with the center, and is stored.
    scene.host.userMovesControl(scene.id(scene.cutoff), 0.9);
    EXPECT_EQ(scene.tick().status, Status::refreshed);
    const ContinuousSearchSetup& moved = *scene.list.targets[0].searchSetup->continuous;
    EXPECT_DOUBLE_EQ(moved.center.value, 0.9);
    EXPECT_NEAR(moved.minimum.value, 0.38 + 0.3, 1e-12);
    EXPECT_NEAR(moved.maximum.value, 0.62 + 0.3, 1e-12);
    EXPECT_EQ(scene.host.writes.size(), writes);
    EXPECT_EQ(scene.saves(), saves + 1);
    EXPECT_EQ(scene.host.activeProject().storedTargetsText, serializeAdjustTargets(scene.list));
}

// A tick that captures a touched parameter, or follows one moved past its probed range, with
// the project switched after each host call that does something: nothing is stored in the
// other project, no control is left changed, and a refused tick keeps the list.
TEST(TargetCaptureSession, ASwitchAfterAnyCallOfATickStoresNothingInTheWrongPlace) {
    // The second scenario makes its capture before the project is copied and the call record is
    // cleared, so only the tick that follows the moved control gets switches placed in it.
    const std::function<void(CaptureScene&)> scenarios[] = {
        [](CaptureScene& scene) { scene.host.touch(scene.id(scene.cutoff)); },
        [](CaptureScene& scene) {
            scene.host.touch(scene.id(scene.cutoff));
            EXPECT_EQ(scene.tick().status, Status::added);
            scene.host.userMovesControl(scene.id(scene.cutoff), 0.9);
        },
    };
    // Compares a project only with its own earlier state, so the order in which the controls are
    // walked does not matter.
    const auto values = [](fake::FakeProject& project) {
        std::vector<std::optional<double>> result;
        for (const auto& [id, control] : project.controls) {
            result.push_back(control.value);
        }
        return result;
    };
    for (std::size_t s = 0; s < std::size(scenarios); ++s) {
        const auto makeScene = [&](CaptureScene& scene) {
            scenarios[s](scene);
            scene.addProjectCopy();
            scene.host.calls.clear();
        };
        // An undisturbed run gives the list of calls whose positions are used below. This relies
        // on every fresh scene making the same calls up to the switch.
        std::vector<std::string> calmCalls;
        {
            CaptureScene calm;
            makeScene(calm);
            ASSERT_NE(calm.tick().status, Status::refused);
            calmCalls = calm.host.calls;
        }
        // Calls are numbered from 1 for the switch, while the record is indexed from 0, hence n -
        // 1.
        for (std::size_t n = 1; n <= calmCalls.size(); ++n) {
            if (calmCalls[n - 1] == "currentProjectIdentity") {
                continue;
            }
            CaptureScene scene;
            makeScene(scene);
            const AdjustTargetList before = scene.list;
            const auto valuesBefore = values(scene.host.project(2));
            scene.host.switchProjectAfterCall(n, 2);
            // A switch that comes late may leave the tick complete, so the list is compared only
            // when the tick was refused. The checks below hold in either case.
            if (scene.tick().status == Status::refused) {
                EXPECT_EQ(scene.list, before) << s << " " << n;
            }
            EXPECT_EQ(scene.host.project(2).targetSaves, 0)
                << s << " " << n << " " << calmCalls[n - 1];
            EXPECT_EQ(values(scene.host.project(2)), valuesBefore) << s << " " << n;
            // A tick cut short must still close every operation it opened on the host.
            EXPECT_EQ(scene.host.operationDepth, 0) << s << " " << n;
        }
    }
}

TEST(TargetCaptureSession, RecapturingARowShowsItAgainOrLetsItTakePartAgain) {
    CaptureScene scene;
    scene.host.userMovesControl(scene.id(scene.pan), 0.2);
    ASSERT_EQ(scene.tick().status, Status::added);
    // A discrete row is refreshed without a fresh range.
    TargetSearchSetup& setup = *scene.list.targets[0].searchSetup;
    ASSERT_TRUE(setActiveSearchMode(setup, TargetSearchMode::discrete, setup.continuous->center,
                                    scene.pan->capabilities, false)
                    .applied);
    // A hidden row that also takes no part reports only shownAgain, but both flags are put right
    // whichever status is returned.
    const struct {
        bool hidden;
        bool participates;
        Status expected;
    } cases[] = {{true, true, Status::shownAgain},
                 {true, false, Status::shownAgain},
                 {false, false, Status::participatesAgain},
                 {false, true, Status::refreshed}};
    double value = 0.2;
    for (const auto& c : cases) {
        scene.list.targets[0].hidden = c.hidden;
        scene.list.targets[0].participates = c.participates;
        // A row is captured again only when its control has moved, so each case needs a new value:
        // 0.3, 0.4, 0.5 and 0.6, within the pan's range of -1 to 1.
        value += 0.1;
        scene.host.userMovesControl(scene.id(scene.pan), value);
        EXPECT_EQ(scene.tick(), (TargetCaptureResult{c.expected, scene.id(scene.pan)}));
        EXPECT_FALSE(scene.list.targets[0].hidden);
        EXPECT_TRUE(scene.list.targets[0].participates);
    }
}

// One tick captures one control. The touched parameter is not lost when the mixer control goes
// first; the next tick picks it up.
TEST(TargetCaptureSession, AMovedMixerControlWinsOverATouchedParameter) {
    CaptureScene scene;
    scene.host.touch(scene.id(scene.cutoff));
    scene.host.userMovesControl(scene.id(scene.volume), 0.5);
    EXPECT_EQ(scene.tick(), (TargetCaptureResult{Status::added, scene.id(scene.volume)}));
    EXPECT_EQ(scene.tick(), (TargetCaptureResult{Status::added, scene.id(scene.cutoff)}));
    EXPECT_EQ(scene.list.targets.size(), 2u);
}

// The call has to come before the program's write. The next tick then takes the present state as
// its new starting point, and that includes the touch of cutoff made in the meantime. The second
// tick shows that both changes were absorbed and not merely put off.
TEST(TargetCaptureSession, TheProgramsOwnWritesAreOnlyRebased) {
    CaptureScene scene;
    scene.session.ignoreNextProgrammaticTargetChanges();
    ASSERT_TRUE(scene.host.setTargetValue(scene.volume->capture.identity, 0.25));
    scene.host.touch(scene.id(scene.cutoff));
    EXPECT_EQ(scene.tick(), TargetCaptureResult{});
    EXPECT_EQ(scene.tick(), TargetCaptureResult{});
    EXPECT_TRUE(scene.list.targets.empty());
    EXPECT_EQ(scene.saves(), 0);
}

TEST(TargetCaptureSession, RowsWhoseControlsAreGoneAreRemovedAndStored) {
    CaptureScene scene;
    scene.host.touch(scene.id(scene.cutoff));
    ASSERT_EQ(scene.tick().status, Status::added);
    FakeControl& other = scene.host.addTrackControl(TargetKind::trackPan, "T2", "Bass");
    scene.host.userMovesControl(other.capture.stableId, 0.4);
    // Mixer watch sees the new track's pan only after it is re-based.
    scene.session.ignoreNextProgrammaticTargetChanges();
    // This tick only sets the new starting point, with the pan at 0.4, so its result is not
    // checked. The later move to 0.6 is then seen as the user's.
    scene.tick();
    scene.host.userMovesControl(other.capture.stableId, 0.6);
    ASSERT_EQ(scene.tick().status, Status::added);
    ASSERT_EQ(scene.list.targets.size(), 2u);

    // Two things are waiting for the same tick, a row whose track is gone and a moved volume.
    // Removal takes the whole tick, and its result carries no id because it may cover several
    // rows.
    scene.host.removeTrack("T2");
    scene.host.userMovesControl(scene.id(scene.volume), 0.5);
    EXPECT_EQ(scene.tick(), (TargetCaptureResult{Status::removed, std::nullopt}));
    ASSERT_EQ(scene.list.targets.size(), 1u);
    EXPECT_EQ(scene.list.targets[0].stableId, scene.id(scene.cutoff));
    EXPECT_EQ(scene.host.activeProject().storedTargetsText, serializeAdjustTargets(scene.list));
    EXPECT_EQ(scene.tick().status, Status::added) << "the moved volume is captured next tick";
}

// A tick asks the host about each track, FX or send once, however many rows it holds; rows of
// an FX that went are removed together.
TEST(TargetCaptureSession, ATickResolvesEachControlOnce) {
    CaptureScene scene;
    // The rows are put into the list directly, so no probe runs and the counts below come only
    // from checking that the controls exist.
    for (const FakeControl* control : {scene.volume, scene.pan, scene.cutoff, scene.resonance}) {
        scene.list.targets.push_back(control->capture);
    }
    scene.host.calls.clear();
    EXPECT_EQ(scene.tick(), TargetCaptureResult{});
    // Cutoff and resonance belong to the same FX, so one lookup answers for both rows.
    EXPECT_EQ(scene.host.callCount("findFxSlotByGuid"), 1u);
    EXPECT_EQ(scene.host.callCount("trackExists"), 2u) << "the track, and the FX's track";

    // Both FX rows go in a single tick, while the volume and pan rows of the same track stay, in
    // their order.
    scene.host.activeProject().fx["T1"].clear(); // the EQ was deleted
    EXPECT_EQ(scene.tick(), (TargetCaptureResult{Status::removed, std::nullopt}));
    ASSERT_EQ(scene.list.targets.size(), 2u);
    EXPECT_EQ(scene.list.targets[0].stableId, scene.id(scene.volume));
    EXPECT_EQ(scene.list.targets[1].stableId, scene.id(scene.pan));
}

// A control that exists but gives no value is not a control that is gone: its row must be neither
// pruned nor reset. The one save is that of the first capture.
TEST(TargetCaptureSession, ARowThatCannotBeReadNowKeepsItsSetup) {
    CaptureScene scene;
    scene.host.touch(scene.id(scene.cutoff));
    ASSERT_EQ(scene.tick().status, Status::added);
    const AdjustTargetList before = scene.list;
    scene.cutoff->value.reset(); // the plug-in failed to load
    scene.host.failing.insert("resolveTargetSearchValue");
    EXPECT_EQ(scene.tick().status, Status::nothing);
    EXPECT_EQ(scene.list, before);
    EXPECT_EQ(scene.saves(), 1);
}

TEST(TargetCaptureSession, PruningStoresNothingWhenTheProjectChangesDuringIt) {
    CaptureScene scene;
    scene.host.touch(scene.id(scene.cutoff));
    ASSERT_EQ(scene.tick().status, Status::added);
    scene.host.addProject(2, "Other");
    scene.host.removeTrack("T1");
    const AdjustTargetList before = scene.list;
    // The count runs from the start of the scene, so one more than the present count means the
    // next trackExists call, the one that finds T1 gone. The switch follows at once, and an answer
    // that spans two projects may not remove a row.
    scene.host.afterNamedCall("trackExists", scene.host.callCount("trackExists") + 1,
                              [&] { scene.host.switchToProject(2); });
    // Nothing was being captured, so the interrupted pruning ends quietly with no refusal. The row
    // stays, and the one save in project 1 is from the capture.
    EXPECT_EQ(scene.tick().status, Status::nothing);
    EXPECT_EQ(scene.list, before);
    EXPECT_EQ(scene.host.project(1).targetSaves, 1);
    EXPECT_EQ(scene.host.project(2).targetSaves, 0);
}

TEST(TargetCaptureSession, AProjectSwitchInTheMiddleOfACaptureRefusesIt) {
    CaptureScene scene;
    // The copy holds the same volume under the same id, so the calls after the switch still
    // succeed. The refusal has to come from noticing that the project changed, not from a failed
    // call.
    scene.addProjectCopy();
    scene.host.userMovesControl(scene.id(scene.volume), 0.5);
    scene.host.afterNamedCall("getTargetValue", 1, [&] { scene.host.switchToProject(2); });
    EXPECT_EQ(scene.tick(), (TargetCaptureResult{Status::refused, scene.id(scene.volume)}));
    EXPECT_EQ(scene.session.lastRefusal(),
              "Touched target capture interrupted by a project or control-context change");
    EXPECT_TRUE(scene.list.targets.empty());
    EXPECT_EQ(scene.host.project(1).targetSaves, 0);
    EXPECT_EQ(scene.host.project(2).targetSaves, 0);
}

// Calls addCapturedTarget directly, without a tick around it. Unlike the tick test above, a switch
// at any of the tried calls must refuse the capture, even once the list has been stored.
TEST(TargetCaptureSession, ASwitchAfterAnyCallOfACaptureStoresNothingInTheWrongPlace) {
    const auto makeScene = [](CaptureScene& scene) {
        scene.addProjectCopy();
        scene.host.calls.clear();
    };
    std::vector<std::string> calmCalls;
    {
        CaptureScene calm;
        makeScene(calm);
        ASSERT_EQ(
            calm.session.addCapturedTarget(calm.list, calm.volume->capture, kPanelPolicy).status,
            Status::added);
        calmCalls = calm.host.calls;
    }
    const auto save = std::find(calmCalls.begin(), calmCalls.end(), "saveAdjustTargets");
    ASSERT_NE(save, calmCalls.end());
    // Counted from 1 like n, so that the two can be compared below.
    const auto saveCall = static_cast<std::size_t>(save - calmCalls.begin()) + 1;
    // A project can only switch inside a host call that does something; reading the project
    // identity does nothing, so no switch is placed there.
    for (std::size_t n = 1; n <= calmCalls.size(); ++n) {
        if (calmCalls[n - 1] == "currentProjectIdentity") {
            continue;
        }
        CaptureScene scene;
        makeScene(scene);
        scene.host.switchProjectAfterCall(n, 2);
        const TargetCaptureResult result =
            scene.session.addCapturedTarget(scene.list, scene.volume->capture, kPanelPolicy);
        EXPECT_EQ(result.status, Status::refused) << n << " " << calmCalls[n - 1];
        EXPECT_TRUE(scene.list.targets.empty()) << n;
        // Capturing a track volume is expected to write no value to any control, so there is
        // nothing to put back after the switch.
        EXPECT_TRUE(scene.host.writes.empty()) << n;
        EXPECT_EQ(scene.host.project(2).targetSaves, 0) << n;
        // From the save call on, the list has already been stored in project 1, where it belongs,
        // and it stays there. The capture is still refused and the list in memory stays empty.
        EXPECT_EQ(scene.host.project(1).targetSaves, n >= saveCall ? 1 : 0) << n;
        EXPECT_EQ(scene.host.operationDepth, 0) << n;
    }
}

TEST(TargetCaptureSession, AProbeThatCannotRestoreIsRefusedOnceAndNotRepeated) {
    CaptureScene scene;
    scene.host.touch(scene.id(scene.cutoff));
    ASSERT_EQ(scene.tick().status, Status::added);
    scene.host.touch(scene.id(scene.resonance));
    ASSERT_EQ(scene.tick().status, Status::added);
    scene.host.userMovesControl(scene.id(scene.cutoff), 0.7);
    scene.host.touch(scene.id(scene.cutoff));
    // The two probe writes land, every restore is refused.
    scene.host.afterNamedCall("setTargetValue", scene.host.callCount("setTargetValue") + 2,
                              [&] { scene.cutoff->writable = false; });
    const AdjustTargetList before = scene.list;
    EXPECT_EQ(scene.tick(), (TargetCaptureResult{Status::refused, scene.id(scene.cutoff)}));
    EXPECT_EQ(scene.session.lastRefusal(), kTargetProbeRestoreFailedMessage);
    EXPECT_EQ(scene.list, before);
    const std::size_t probeWrites = scene.host.callCount("setTargetValue");
    // These moves belong to the same touch as the failed probe. The session must not probe again
    // for them, since each attempt could leave the control displaced once more.
    for (const double value : {0.7, 0.75, 0.8}) {
        scene.host.userMovesControl(scene.id(scene.cutoff), value);
        EXPECT_EQ(scene.tick().status, Status::nothing);
    }
    EXPECT_EQ(scene.host.callCount("setTargetValue"), probeWrites);

    // Touching another control and coming back tries again.
    scene.cutoff->writable = true;
    // Resonance already has a row, so touching it probes its range afresh. It also ends the touch
    // of cutoff, so that coming back counts as a new one.
    scene.host.touch(scene.id(scene.resonance));
    ASSERT_EQ(scene.tick().status, Status::rangeReinitialized);
    scene.host.touch(scene.id(scene.cutoff));
    EXPECT_EQ(scene.tick().status, Status::rangeReinitialized);
}

TEST(TargetCaptureSession, AProvisionalRangeIsFixedFromTheHostWhenThePanelIsFocusedAgain) {
    CaptureScene scene;
    // A plug-in that applies parameter writes late reads back the same at both probe ends.
    scene.cutoff->ignoresWrites = true;
    scene.host.touch(scene.id(scene.cutoff));
    ASSERT_EQ(scene.tick().status, Status::added);
    const TargetSearchSetup provisional = *scene.list.targets[0].searchSetup;
    ASSERT_EQ(provisional.activeMode, TargetSearchMode::continuous);
    ASSERT_TRUE(provisional.discrete) << "the discrete default is kept beside the range";

    // Now the plug-in takes writes, and snaps them to its steps.
    scene.cutoff->ignoresWrites = false;
    // Around 0.5 the probe writes 0.38 and 0.62, which land on the steps 0.4 and 0.6. Those
    // read-back values, not the written ones, become the ends of the range.
    scene.cutoff->steps = {0.0, 0.4, 0.5, 0.6, 1.0};
    EXPECT_EQ(scene.tick().status, Status::nothing) << "not before the panel is focused again";
    scene.session.panelFocusReturned();
    EXPECT_EQ(scene.tick(), (TargetCaptureResult{Status::rangeReinitialized, std::nullopt}));
    const TargetSearchSetup& fixed = *scene.list.targets[0].searchSetup;
    EXPECT_EQ(fixed.activeMode, TargetSearchMode::continuous);
    // Only the range is replaced; the discrete part must come through the second probe unchanged.
    EXPECT_EQ(fixed.discrete, provisional.discrete);
    EXPECT_EQ(fixed.continuous->minimum.value, 0.4);
    EXPECT_EQ(fixed.continuous->maximum.value, 0.6);
    EXPECT_EQ(scene.host.activeProject().storedTargetsText, serializeAdjustTargets(scene.list));
    // The range is no longer provisional, so the return of the focus alone gives no reason to
    // write to the plug-in again.
    scene.session.panelFocusReturned();
    EXPECT_EQ(scene.tick().status, Status::nothing) << "a fixed range is not probed again";
}

// With capture off nothing watches the mixer, even where the program's own probes write: the
// watch walks every track of the project. Capture turned on begins it afresh.
TEST(TargetCaptureSession, WithCaptureOffNoMixerControlIsWatched) {
    CaptureScene scene;
    scene.session.setCaptureEnabled(false);
    // The scene's constructor turned capture on and so began a watch. Clearing the record keeps
    // that call out of the counts below.
    scene.host.calls.clear();
    scene.cutoff->ignoresWrites = true;
    // Adding a target directly works with capture off, and so does the later probe of its
    // provisional range. Neither may begin a watch.
    ASSERT_EQ(
        scene.session.addCapturedTarget(scene.list, scene.cutoff->capture, kPanelPolicy).status,
        Status::added);
    scene.cutoff->ignoresWrites = false;
    scene.cutoff->steps = {0.0, 0.4, 0.5, 0.6, 1.0};
    scene.session.panelFocusReturned();
    ASSERT_EQ(scene.tick().status, Status::rangeReinitialized) << "the range is probed again";
    scene.host.userMovesControl(scene.id(scene.volume), 0.5);
    EXPECT_EQ(scene.tick(), TargetCaptureResult{});
    EXPECT_EQ(scene.host.callCount("beginNativeMixerTargetWatch"), 0u);
    EXPECT_EQ(scene.host.callCount("captureChangedNativeMixerTarget"), 0u);

    // The new watch starts from the volume as it now stands, at 0.5, so the earlier move is not
    // reported. The pan moved afterwards is.
    scene.session.setCaptureEnabled(true);
    EXPECT_EQ(scene.host.callCount("beginNativeMixerTargetWatch"), 1u);
    EXPECT_EQ(scene.tick(), TargetCaptureResult{}) << "a move from before capture began";
    scene.host.userMovesControl(scene.id(scene.pan), 0.25);
    EXPECT_EQ(scene.tick(), (TargetCaptureResult{Status::added, scene.id(scene.pan)}));
}

TEST(TargetCaptureSession, RefusalsAroundTheSaveSayWhatHappened) {
    // The list was stored, but the ground moved while it was.
    CaptureScene scene;
    scene.host.touch(scene.id(scene.cutoff));
    // Raising the generation right after the save stands for a change of control context that
    // leaves the project the same.
    scene.host.afterNamedCall("saveAdjustTargets", 1, [&] { ++scene.host.generation; });
    EXPECT_EQ(scene.tick(), (TargetCaptureResult{Status::refused, scene.id(scene.cutoff)}));
    EXPECT_EQ(scene.session.lastRefusal(),
              "Touched target was saved, but its project or control context changed");
    // The list in memory stays empty although one save went through, so here the stored text is
    // ahead of the list. The refusal message has to say so.
    EXPECT_TRUE(scene.list.targets.empty());
    EXPECT_EQ(scene.saves(), 1);

    // A provisional range fixed from the host cannot be stored.
    CaptureScene pending;
    pending.cutoff->ignoresWrites = true;
    pending.host.touch(pending.id(pending.cutoff));
    ASSERT_EQ(pending.tick().status, Status::added);
    pending.cutoff->ignoresWrites = false;
    pending.cutoff->steps = {0.0, 0.4, 0.5, 0.6, 1.0};
    const AdjustTargetList before = pending.list;
    // The save is made to fail only now, because the first capture had to be stored. The refused
    // tick must also put the provisional range back into the list.
    pending.host.failing.insert("saveAdjustTargets");
    pending.session.panelFocusReturned();
    EXPECT_EQ(pending.tick(), (TargetCaptureResult{Status::refused, std::nullopt}));
    EXPECT_EQ(pending.session.lastRefusal(),
              "Touched target range could not be saved in its original project context");
    EXPECT_EQ(pending.list, before);
}

TEST(TargetCaptureSession, SaveRefusalsLeaveTheListAsItWas) {
    CaptureScene scene;
    // Stays in force for the whole test. The two refusals further down report other reasons, which
    // shows that an unreadable control is turned away before a save is tried.
    scene.host.failing.insert("saveAdjustTargets");
    scene.host.touch(scene.id(scene.cutoff));
    EXPECT_EQ(scene.tick(), (TargetCaptureResult{Status::refused, scene.id(scene.cutoff)}));
    EXPECT_EQ(scene.session.lastRefusal(), "Touched target could not be saved");
    EXPECT_TRUE(scene.list.targets.empty());

    // A wet control without a value gets a message of its own that names the FX. The pan below,
    // equally without a value, gets the general one.
    FakeControl& wet = scene.host.addFxWet("T1", "F1", "EQ");
    wet.value.reset();
    EXPECT_EQ(scene.session.addCapturedTarget(scene.list, wet.capture, kPanelPolicy).status,
              Status::refused);
    EXPECT_EQ(scene.session.lastRefusal(),
              "Wet could not be added — REAPER does not expose a stable Wet control for EQ.");
    scene.pan->value.reset();
    EXPECT_EQ(scene.session.addCapturedTarget(scene.list, scene.pan->capture, kPanelPolicy).status,
              Status::refused);
    EXPECT_EQ(scene.session.lastRefusal(),
              "Touched target could not be initialized from authoritative host state");
}

} // namespace
} // namespace tonvik
