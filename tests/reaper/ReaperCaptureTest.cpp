// Adding targets by touching a control: REAPER's last-touched FX parameter, and the mixer
// watch that finds the fader the user moved.

#include "ReaperScene.h"

#include "reaper/NativeOperation.h"
#include "reaper/audition/ReaperAuditionTrack.h"
#include "reaper/targets/ReaperMixerWatch.h"
#include "reaper/targets/ReaperTouchedFxTarget.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <vector>

namespace tonvik::test {
namespace {

class ReaperCaptureTest : public ReaperScene {
  protected:
    MediaTrack* drums = host.addTrack(project, "Drums");
    MediaTrack* bass = host.addTrack(project, "Bass");
    MediaTrack* keys = host.addTrack(project, "Keys");
    int eq = host.addFx(bass, "ReaEQ", {{"Gain", "gain", 0.5}});

    // Why a touch was refused; empty when it was read.
    std::string refusal() {
        std::string diagnostic;
        const auto touched = readTouchedFxTarget(api(), adapter.get(), &diagnostic);
        return touched ? std::string() : diagnostic;
    }
};

TEST_F(ReaperCaptureTest, ATouchedParameterOrWetControlBecomesATarget) {
    EXPECT_FALSE(adapter->captureLastTouchedTarget()); // nothing touched yet

    host.touchParameter(bass, eq, 0);
    const auto gain = adapter->captureLastTouchedTarget();
    ASSERT_TRUE(gain);
    EXPECT_EQ(gain->identity.kind, TargetKind::fxParameter);
    EXPECT_EQ(gain->identity.fxParameter,
              (FxParameterAddress{host.trackGuidText(bass), host.fxGuidText(bass, eq), eq, 0, 0}));
    EXPECT_EQ(gain->stableId, stableTargetId(gain->identity));
    EXPECT_EQ(gain->trackName, "Bass");
    EXPECT_EQ(gain->controlName, "Gain");
    EXPECT_EQ(gain->controlDetail, "ReaEQ / Gain");
    EXPECT_TRUE(gain->participates);
    EXPECT_FALSE(gain->hidden);
    EXPECT_EQ(gain->automationPolicy, AutomationTargetPolicy::excludeAutomated);
    EXPECT_FALSE(gain->searchSetup);
    EXPECT_EQ(adapter->currentTouchedTargetStableId(), gain->stableId);

    host.touchParameter(bass, eq, 1); // the FX's Wet control
    const auto wet = adapter->captureLastTouchedTarget();
    ASSERT_TRUE(wet);
    EXPECT_EQ(wet->identity.kind, TargetKind::fxWet);
    EXPECT_EQ(wet->identity.fxParameter->parameterIndex, -1);
    EXPECT_EQ(wet->controlName, "Wet");
    EXPECT_EQ(wet->controlDetail, "ReaEQ / Wet");

    // Forgetting the touch: the same touch is not captured twice.
    EXPECT_TRUE(adapter->clearCurrentTouchedTarget());
    EXPECT_FALSE(adapter->currentTouchedTargetStableId());
    EXPECT_FALSE(adapter->captureLastTouchedTarget());
    EXPECT_FALSE(adapter->clearCurrentTouchedTarget());
}

TEST_F(ReaperCaptureTest, TouchesOutsideATracksOrdinaryChainAreNotCaptured) {
    const int monitoring = host.addInputFx(project->master, "Room correction", {{"Tilt", "t", 0}});
    const int input = host.addInputFx(drums, "Input trim", {{"Trim", "trim", 0.5}});
    const int stage = host.addFx(keys, "JS: Loudness stage", {{"Gain", "gain", 0.5}},
                                 "Effects/Tonvik_Norm_Gain_Static.jsfx", "JS");
    struct Touch {
        const char* what;
        standin::ReaperStandin::TouchedParameter touched;
        const char* refusal; // empty: read, yet not captured
    };
    const std::vector<Touch> touches = {
        {"take FX", {(1 << 16) | 2, eq, 0}, "not a track FX"},
        {"master monitoring FX", {0, monitoring, 0}, "FX chain location 2"},
        {"input FX", {1, input, 0}, "FX chain location 1"},
        {"Norm Gain stage", {3, stage, 0}, ""},
        {"no such track", {9, 0, 0}, "no such track"},
    };
    for (const Touch& touch : touches) {
        host.lastTouched = touch.touched;
        EXPECT_NE(refusal().find(touch.refusal), std::string::npos) << touch.what << refusal();
        EXPECT_FALSE(adapter->captureLastTouchedTarget()) << touch.what;
    }

    // The Wet control of an FX whose GUID cannot be read has no address.
    bass->fx[0].guidReadable = false;
    host.touchParameter(bass, eq, 1);
    EXPECT_NE(refusal().find("without GUID"), std::string::npos);
    EXPECT_FALSE(adapter->captureLastTouchedTarget());
    host.touchParameter(bass, eq, 0);
    EXPECT_TRUE(adapter->captureLastTouchedTarget()); // a parameter keeps its slot

    host.removeFunction("GetLastTouchedFX");
    EXPECT_FALSE(adapter->currentTouchedTargetStableId());
}

class ReaperMixerWatchTest : public ReaperCaptureTest {
  protected:
    int toDrums = host.addSend(keys, drums);
    int toBass = host.addSend(keys, bass);
};

// With nothing edited a call reads only the key; while the transport plays, automation can
// move a control without an edit, so a call then reads the values of the controls of the
// tracks with an envelope again, and nothing else while the key stands.
TEST_F(ReaperMixerWatchTest, AQuietCallReadsOnlyTheKeyAndAPlayingOneTheValues) {
    host.addTrackEnvelope(drums, "<VOLENV2");
    ASSERT_TRUE(adapter->beginNativeMixerTargetWatch());
    host.clearCallLog();
    EXPECT_FALSE(adapter->captureChangedNativeMixerTarget());
    EXPECT_LE(host.callLog().size(), 12u);
    EXPECT_EQ(std::count(host.callLog().begin(), host.callLog().end(), "GetTrack"), 0);

    host.playState = 1;
    EXPECT_FALSE(adapter->captureChangedNativeMixerTarget());
    drums->info["D_VOL"] = 0.5; // an envelope read at the play position, no edit
    host.clearCallLog();
    const auto moved = adapter->captureChangedNativeMixerTarget();
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->identity.trackGuid, host.trackGuidText(drums));
    const std::vector<std::string> calls = callsAfter(0);
    for (const char* walked :
         {"GetTrack", "CountTracks", "GetTrackNumSends", "GetSetMediaTrackInfo_String"}) {
        EXPECT_EQ(std::count(calls.begin(), calls.end(), walked), 0) << walked;
    }
    // The moved control alone is read again, for its names as they are now.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "GetTrackName"), 1);

    // Only the track automation can move is read: no send, and one track's three controls.
    host.clearCallLog();
    EXPECT_FALSE(adapter->captureChangedNativeMixerTarget());
    const std::vector<std::string>& quiet = host.callLog();
    EXPECT_EQ(std::count(quiet.begin(), quiet.end(), "GetMediaTrackInfo_Value"), 3);
    EXPECT_EQ(std::count(quiet.begin(), quiet.end(), "GetTrackSendInfo_Value"), 0);
}

// A REAPER that cannot count a track's envelopes leaves every control one automation may move.
TEST_F(ReaperMixerWatchTest, WithoutEnvelopeCountsEveryControlIsReadWhilePlaying) {
    host.removeFunction("CountTrackEnvelopes");
    ASSERT_TRUE(adapter->beginNativeMixerTargetWatch());
    host.playState = 1;
    keys->sends[static_cast<std::size_t>(toBass)].info["D_VOL"] = 0.5;
    const auto moved = adapter->captureChangedNativeMixerTarget();
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->identity.kind, TargetKind::sendVolume);
    host.playState = 0;
    bass->info["D_PAN"] = 0.5;
    host.touch(project); // the edit REAPER records
    const auto edited = adapter->captureChangedNativeMixerTarget();
    ASSERT_TRUE(edited);
    EXPECT_EQ(edited->identity.kind, TargetKind::trackPan);
}

// After an edit that left every track and send where it was, a call reads the values and
// finds no control again: a walk's reads of names and GUID texts are not made (the roles are
// read as they stand).
TEST_F(ReaperMixerWatchTest, AnEditThatMovesNoTrackReadsOnlyTheValues) {
    ASSERT_TRUE(adapter->beginNativeMixerTargetWatch());
    host.touch(project);
    host.clearCallLog();
    EXPECT_FALSE(adapter->captureChangedNativeMixerTarget());
    const std::vector<std::string>& calls = host.callLog();
    for (const char* walked : {"GetTrackName", "guidToString"}) {
        EXPECT_EQ(std::count(calls.begin(), calls.end(), walked), 0) << walked;
    }
}

// The first control of a whole walk of the mixer whose value moved by more than a millionth
// since the previous walk.
std::optional<ObservedMixerControl> movedSinceWalk(const std::vector<ObservedMixerControl>& before,
                                                   const std::vector<ObservedMixerControl>& now) {
    for (const ObservedMixerControl& control : now) {
        const auto seen = std::find_if(before.begin(), before.end(), [&](const auto& earlier) {
            return earlier.stableId == control.stableId;
        });
        if (seen != before.end() && std::fabs(seen->value - control.value) > 1e-6) {
            return control;
        }
    }
    return std::nullopt;
}

// While the transport plays, a call under the key of the previous one reads the values again
// and a call under another walks; either captures what a whole walk at every call finds.
TEST_F(ReaperMixerWatchTest, WhilePlayingACallCapturesWhatAWalkWould) {
    const auto walk = [&] {
        const NativeOperation operation(api(), nullptr);
        return snapshotNativeMixerControls(operation).value();
    };
    // Automation moves the controls here without an edit; it can only where an envelope is.
    for (MediaTrack* track : {project->master, keys, drums, bass}) {
        host.addTrackEnvelope(track, "<VOLENV2");
    }
    ASSERT_TRUE(adapter->beginNativeMixerTargetWatch());
    std::vector<ObservedMixerControl> walked = walk();
    host.playState = 1;
    const auto send = [&](MediaTrack* track, int index) -> standin::Send& {
        return track->sends[static_cast<std::size_t>(index)];
    };
    MediaTrack* added = nullptr;
    struct Step {
        const char* what;
        std::function<void()> change;
        bool moves;
    };
    const std::vector<Step> steps = {
        {"nothing", [] {}, false},
        {"a volume", [&] { drums->info["D_VOL"] = 0.5; }, true},
        {"a pan", [&] { bass->info["D_PAN"] = -0.25; }, true},
        {"a phase", [&] { keys->info["B_PHASE"] = 1.0; }, true},
        {"the master's volume", [&] { project->master->info["D_VOL"] = 0.8; }, true},
        {"a send's volume", [&] { send(keys, toBass).info["D_VOL"] = 0.3; }, true},
        {"a send's pan", [&] { send(keys, toDrums).info["D_PAN"] = 0.4; }, true},
        {"a send's phase", [&] { send(keys, toDrums).info["B_PHASE"] = 1.0; }, true},
        {"a rounding move", [&] { drums->info["D_VOL"] += 5e-7; }, false},
        {"a track renamed, then moved",
         [&] {
             host.renameTrack(drums, "Kick");
             drums->info["D_VOL"] = 0.7;
         },
         true},
        {"the renamed track moved again", [&] { drums->info["D_VOL"] = 0.6; }, true},
        {"a track added and moved",
         [&] {
             added = host.addTrack(project, "Pads");
             host.addTrackEnvelope(added, "<PANENV2");
             added->info["D_VOL"] = 0.2;
         },
         false},
        {"the added track moved", [&] { added->info["D_PAN"] = 0.5; }, true},
        {"a send added and moved",
         [&] {
             const int toPads = host.addSend(bass, added);
             send(bass, toPads).info["D_VOL"] = 0.1;
         },
         false},
        {"the added send moved", [&] { send(bass, 0).info["D_PAN"] = -0.5; }, true},
        {"a track deleted, then another moved",
         [&] {
             host.deleteTrack(bass);
             keys->info["D_VOL"] = 0.9;
         },
         true},
        {"a send moved after its destination went", [&] { send(keys, 0).info["D_VOL"] = 0.35; },
         true},
        {"the first track moved after the deleted one", [&] { drums->info["D_PAN"] = 0.1; }, true},
    };
    for (const Step& step : steps) {
        step.change();
        const std::vector<ObservedMixerControl> now = walk();
        const std::optional<ObservedMixerControl> moved = movedSinceWalk(walked, now);
        walked = now;
        const std::optional<CapturedTarget> captured = adapter->captureChangedNativeMixerTarget();
        EXPECT_EQ(moved.has_value(), step.moves) << step.what;
        ASSERT_EQ(captured.has_value(), moved.has_value()) << step.what;
        if (moved) {
            EXPECT_EQ(captured->identity, moved->identity) << step.what;
            EXPECT_EQ(captured->stableId, moved->stableId) << step.what;
            EXPECT_EQ(captured->trackName, moved->trackName) << step.what;
            EXPECT_EQ(captured->controlName, moved->controlName) << step.what;
            EXPECT_EQ(captured->controlDetail, moved->controlDetail) << step.what;
        }
    }
}

TEST_F(ReaperMixerWatchTest, TheFirstMovedControlSinceThePreviousCallIsCaptured) {
    EXPECT_FALSE(adapter->captureChangedNativeMixerTarget()); // no watch yet
    ASSERT_TRUE(adapter->beginNativeMixerTargetWatch());
    EXPECT_FALSE(adapter->captureChangedNativeMixerTarget());

    keys->sends[static_cast<std::size_t>(toBass)].info["D_VOL"] = 0.5;
    host.touch(project); // the edit REAPER records
    const auto send = adapter->captureChangedNativeMixerTarget();
    ASSERT_TRUE(send);
    EXPECT_EQ(send->identity.kind, TargetKind::sendVolume);
    EXPECT_EQ(send->identity.send,
              (SendAddress{{host.trackGuidText(keys), host.trackGuidText(bass), toBass}}));
    EXPECT_EQ(send->trackName, "Keys");
    EXPECT_EQ(send->controlName, "Send volume");
    EXPECT_EQ(send->controlDetail, "Send 2 / Bass");
    EXPECT_EQ(send->stableId, stableTargetId(send->identity));

    // A millionth is rounding; two moves give the one earlier in the walk, then nothing.
    drums->info["D_VOL"] += 5e-7;
    host.touch(project); // the edit REAPER records
    EXPECT_FALSE(adapter->captureChangedNativeMixerTarget());
    bass->info["B_PHASE"] = 1.0;
    host.touch(project); // the edit REAPER records
    project->master->info["D_PAN"] = 0.3;
    host.touch(project); // the edit REAPER records
    const auto first = adapter->captureChangedNativeMixerTarget();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->identity.kind, TargetKind::trackPan);
    EXPECT_EQ(first->identity.trackGuid, host.trackGuidText(project->master));
    EXPECT_EQ(first->trackName, "MASTER");
    EXPECT_EQ(first->controlDetail, "Track pan");
    EXPECT_FALSE(adapter->captureChangedNativeMixerTarget());

    // A track added since, and the audition tracks, are not seen.
    MediaTrack* added = host.addTrack(project, "New");
    added->info["D_VOL"] = 0.25;
    host.touch(project); // the edit REAPER records
    EXPECT_FALSE(adapter->captureChangedNativeMixerTarget());
    MediaTrack* audition = host.addTrack(project, "Audition A");
    audition->strings[kAuditionRoleKey] = "A";
    EXPECT_FALSE(adapter->captureChangedNativeMixerTarget());
    audition->info["D_VOL"] = 0.5;
    host.touch(project); // the edit REAPER records
    EXPECT_FALSE(adapter->captureChangedNativeMixerTarget());

    // A value that is no number is never a move.
    keys->info["D_PAN"] = std::nan("");
    host.touch(project); // the edit REAPER records
    EXPECT_FALSE(adapter->captureChangedNativeMixerTarget());
    keys->info["D_PAN"] = 0.5;
    host.touch(project); // the edit REAPER records
    EXPECT_FALSE(adapter->captureChangedNativeMixerTarget());
}

TEST_F(ReaperMixerWatchTest, SendsWithoutADestinationGuidAreWatchedBySlot) {
    drums->guidReadable = false;
    ASSERT_TRUE(adapter->beginNativeMixerTargetWatch());
    keys->sends[static_cast<std::size_t>(toDrums)].info["D_PAN"] = -0.5;
    host.touch(project); // the edit REAPER records
    const auto send = adapter->captureChangedNativeMixerTarget();
    ASSERT_TRUE(send);
    EXPECT_EQ(send->identity.send->destinationTrackGuid, "");
    EXPECT_EQ(send->controlDetail, "Send 1 / Drums (slot fallback)");

    // Tracks whose GUID cannot be read have no controls to watch.
    drums->info["D_VOL"] = 0.5;
    host.touch(project); // the edit REAPER records
    EXPECT_FALSE(adapter->captureChangedNativeMixerTarget());

    host.removeFunction("GetTrackNumSends");
    EXPECT_FALSE(adapter->beginNativeMixerTargetWatch());
}

} // namespace
} // namespace tonvik::test
