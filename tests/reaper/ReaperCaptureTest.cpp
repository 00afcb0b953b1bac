// Adding targets by touching a control: REAPER's last-touched FX parameter, and the mixer
// watch that finds the fader the user moved.

#include "ReaperScene.h"

#include "reaper/audition/ReaperAuditionTrack.h"
#include "reaper/targets/ReaperTouchedFxTarget.h"

#include <algorithm>
#include <cmath>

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
// move a control without an edit, so every call walks the mixer then.
TEST_F(ReaperMixerWatchTest, AQuietCallReadsOnlyTheKeyAndAPlayingOneWalks) {
    ASSERT_TRUE(adapter->beginNativeMixerTargetWatch());
    host.clearCallLog();
    EXPECT_FALSE(adapter->captureChangedNativeMixerTarget());
    EXPECT_LE(host.callLog().size(), 12u);
    EXPECT_EQ(std::count(host.callLog().begin(), host.callLog().end(), "GetTrack"), 0);

    host.playState = 1;
    EXPECT_FALSE(adapter->captureChangedNativeMixerTarget());
    drums->info["D_VOL"] = 0.5; // an envelope read at the play position, no edit
    const auto moved = adapter->captureChangedNativeMixerTarget();
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->identity.trackGuid, host.trackGuidText(drums));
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
