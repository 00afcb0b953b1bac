// The panel's preparation over the simulated REAPER with the ground moving after its sampled
// calls.

#include "tests/panel/SimulatedRunSweep.h"

#include <gtest/gtest.h>

#include <cctype>
#include <vector>

namespace tonvik {
namespace {

using fixture::SweepMove;

const fixture::SweptRunCommand kPreparation{
    "preparation", [](fixture::SimulatedRunPanel&) { return true; },
    [](fixture::SimulatedRunPanel& s) { return s.prepare(); }, false};

// The target's track or plug-in is deleted right after the preparation's first candidate
// write: the value went with it, so the run ends and the panel takes new work.
TEST(ReaperProbePanelPreparationCut, ARunLetsGoOfADeletedTarget) {
    fixture::expectDeletedTargetLetGo(kPreparation);
}

// REAPER's undo takes the audition tracks while the render places a candidate: the render
// holds those tracks, and never hands REAPER one that is gone.
TEST(ReaperProbePanelPreparationCut, AnAuditionTrackTakenDuringTheRenderIsNeverUsed) {
    for (const int nth : {1, 2, 3, 4}) {
        SCOPED_TRACE(nth);
        fixture::SimulatedRunPanel s;
        ReaperProbePanel& panel = s.openOnManualClock();
        fixture::prepareForSweepMove(s, SweepMove::reaperUndo);
        s.reaper.afterCall("AddTakeToMediaItem", nth, [&s, saved = s.reaper.saveProject(s.owning)] {
            fixture::moveGround(s, SweepMove::reaperUndo, saved);
        });
        (void)s.prepare();
        s.reaper.clearCallFaults();
        EXPECT_EQ(s.reaper.deletedTrackUses(), 0);
        EXPECT_EQ(s.reaper.closedProjectUses(), 0);
        (void)panel.endListenRun();
        EXPECT_TRUE(panel.requireNewWork()) << s.snapshot().statusText;
        EXPECT_EQ(fixture::openUndoBlocks(s), 0);
    }
}

class ReaperProbePanelPreparationSweep : public ::testing::TestWithParam<SweepMove> {};

TEST_P(ReaperProbePanelPreparationSweep, AnsweredAsItStandsInTheProject) {
    fixture::sweepRunCommand(kPreparation, GetParam(), 61);
}

INSTANTIATE_TEST_SUITE_P(EachMove, ReaperProbePanelPreparationSweep,
                         ::testing::ValuesIn(fixture::kRunSweepMoves), fixture::runSweepMoveName);

} // namespace
} // namespace tonvik
