// Over REAPER: the user deletes the target of a held restore the ordinary way (its track or its
// plug-in). There is nothing left to give back to: the restore is let go with a status naming
// the target, and the panel takes new work. While the target stands, the restore stays held.

#include "tests/support/SimulatedReaperPanel.h"

#include <gtest/gtest.h>

#include <string>

namespace tonvik {
namespace {

enum class Delete { nothing, track, plugin };

void deleteTarget(fixture::SimulatedReaperPanel& s, MediaTrack* track, Delete deleted) {
    if (deleted == Delete::track) {
        s.reaper.deleteTrack(track);
    } else if (deleted == Delete::plugin) {
        track->fx.erase(track->fx.begin());
        s.reaper.touch(s.owning);
    }
}

void expectLetGo(ReaperProbePanel& panel, const std::string& name) {
    EXPECT_TRUE(panel.newWorkAvailable());
    EXPECT_TRUE(panel.requireNewWork()) << panel.searchSetupEditStatus();
    EXPECT_NE(panel.searchSetupEditStatus().find("\"" + name), std::string::npos)
        << panel.searchSetupEditStatus();
    EXPECT_NE(panel.searchSetupEditStatus().find("is gone from the project"), std::string::npos);
}

TEST(ReaperProbePanelGoneTarget, AHeldRestoreWhoseTargetIsDeletedIsLetGo) {
    for (const Delete deleted : {Delete::nothing, Delete::track, Delete::plugin}) {
        SCOPED_TRACE(static_cast<int>(deleted));
        fixture::SimulatedReaperPanel s;
        ReaperProbePanel& panel = s.open();
        ASSERT_TRUE(panel.setTouchedTargetCaptureEnabled(true));
        (void)panel.tickTargetCaptureForAdjust();
        s.reaper.touchParameter(s.guitar, 0, 0);
        for (int nth = 2; nth <= 8; ++nth) {
            s.reaper.failCall("TrackFX_SetParamNormalized", nth);
        }
        (void)panel.tickTargetCaptureForAdjust();
        ASSERT_FALSE(panel.newWorkAvailable());
        // The write back fails at every try from here on, as it would for a gone target.
        s.reaper.clearCallFaults();
        for (int nth = 1; nth <= 40; ++nth) {
            s.reaper.failCall("TrackFX_SetParamNormalized", nth);
        }
        deleteTarget(s, s.guitar, deleted);
        // One failed call in the lookup after the failed write back never lets it go: there,
        // the walk of the tracks cannot get the guitar's.
        s.reaper.afterCall("TrackFX_SetParamNormalized", 1, [&] {
            s.reaper.touch(s.owning);
            s.reaper.failCall("GetTrack", 2);
        });
        const bool free = panel.requireNewWork();
        s.reaper.clearCallFaults();
        if (deleted == Delete::nothing) {
            EXPECT_FALSE(free);
            EXPECT_NE(panel.searchSetupEditStatus().find("could not restore the target value"),
                      std::string::npos)
                << panel.searchSetupEditStatus();
            continue;
        }
        EXPECT_TRUE(free) << panel.searchSetupEditStatus();
        expectLetGo(panel, "Guitar");
        EXPECT_EQ(s.reaper.deletedTrackUses(), 0);
    }
}

} // namespace
} // namespace tonvik
