// A refresh of the views asks the panel many questions of the run and of the targets; while the
// refresh holds its pass, the run's snapshot is built and the targets are read once for all of
// them, and again after a switch of tabs.

#include "reaper/audition/ReaperAuditionRestoreMarker.h"
#include "reaper/projectstate/ReaperProjectState.h"
#include "tests/support/SimulatedReaperPanel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace tonvik {
namespace {

using fixture::SimulatedReaperPanel;

std::size_t callsStartingWith(const standin::ReaperStandin& reaper, const std::string& name) {
    const std::vector<std::string>& log = reaper.callLog();
    return static_cast<std::size_t>(std::count_if(
        log.begin(), log.end(), [&](const std::string& call) { return call.starts_with(name); }));
}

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

// The first target follows an envelope from 0.2 at the start to 0.8 at 10 s.
void automateFirstTarget(SimulatedReaperPanel& scene) {
    TrackEnvelope* envelope = scene.reaper.addFxEnvelope(scene.vocals, 0, 0);
    envelope->points = {{.time = 0.0, .value = 0.2}, {.time = 10.0, .value = 0.8}};
    scene.reaper.touch(scene.owning);
}

TEST(ReaperProbePanelRefreshPass, TheTargetsAreReadOnceAPassAndAgainAfterATabSwitch) {
    SimulatedReaperPanel scene;
    ReaperProbePanel& panel = scene.open();
    // While playing, an automated target follows the play position: outside a pass it is read
    // again whenever the position moved.
    automateFirstTarget(scene);
    scene.reaper.playState = 1;
    const std::size_t varying = panel.varyingTargetCount();
    scene.reaper.advancePlayback(0.5);
    scene.reaper.clearCallLog();
    EXPECT_EQ(panel.varyingTargetCount(), varying);
    ASSERT_GT(callsStartingWith(scene.reaper, "Envelope_Evaluate"), 0u);
    scene.reaper.advancePlayback(0.5);

    ListenTargetReadinessFacts inTheCopy;
    {
        const ReaperProbePanel::RefreshPass pass(panel);
        EXPECT_EQ(panel.varyingTargetCount(), varying);
        const ListenTargetReadinessFacts owning = panel.listenPreflightSnapshot().targets;
        const std::vector<TargetRowSnapshot> rows = panel.adjustTargetRowSnapshots();
        scene.reaper.clearCallLog();
        EXPECT_EQ(panel.varyingTargetCount(), varying);
        EXPECT_EQ(panel.listenPreflightSnapshot().targets, owning);
        EXPECT_EQ(panel.adjustTargetRowSnapshots(), rows);
        EXPECT_EQ(callsStartingWith(scene.reaper, "Envelope_Evaluate"), 0u);
        EXPECT_EQ(callsStartingWith(scene.reaper, "TrackFX_"), 0u);

        // The copy holds the same targets, none of them automated.
        scene.reaper.selectProject(scene.copy);
        inTheCopy = panel.listenPreflightSnapshot().targets;
        EXPECT_NE(inTheCopy, owning);
    }
    EXPECT_EQ(inTheCopy, panel.listenPreflightSnapshot().targets);
}

// An automated target's value moves only with the time automation is read at: the play
// position while playing, else the edit cursor. With neither moved nothing of it is read again;
// once one moved, only its value is, and its row follows.
TEST(ReaperProbePanelRefreshPass, AnAutomatedTargetIsReadAgainOnlyWhenItsTimeMoved) {
    SimulatedReaperPanel scene;
    ReaperProbePanel& panel = scene.open();
    automateFirstTarget(scene);
    const std::vector<TargetRowSnapshot> atStart = panel.adjustTargetRowSnapshots();
    scene.reaper.clearCallLog();
    EXPECT_EQ(panel.adjustTargetRowSnapshots(), atStart);
    EXPECT_EQ(callsStartingWith(scene.reaper, "Envelope_"), 0u);

    const auto movedAfter = [&](const char* what, const std::function<void()>& move) {
        SCOPED_TRACE(what);
        move();
        scene.reaper.clearCallLog();
        const std::vector<TargetRowSnapshot> rows = panel.adjustTargetRowSnapshots();
        EXPECT_GT(callsStartingWith(scene.reaper, "Envelope_Evaluate"), 0u);
        for (const char* unread : {"GetTrackName", "TrackFX_GetFXName", "TrackFX_GetParamName"}) {
            EXPECT_EQ(callsStartingWith(scene.reaper, unread), 0u) << unread;
        }
        EXPECT_NE(rows, atStart);
        return rows;
    };
    movedAfter("the edit cursor", [&] { scene.reaper.cursorPosition = 5.0; });
    const std::vector<TargetRowSnapshot> playing = movedAfter("the play position", [&] {
        scene.reaper.playState = 1;
        scene.reaper.playPosition = 7.5;
    });
    scene.reaper.clearCallLog();
    EXPECT_EQ(panel.adjustTargetRowSnapshots(), playing);
    EXPECT_EQ(callsStartingWith(scene.reaper, "Envelope_"), 0u);
}

} // namespace
} // namespace tonvik
