// The panel's preparation over the simulated REAPER with the ground moving after its sampled
// calls.

#include "tests/panel/SimulatedRunSweep.h"

#include <gtest/gtest.h>

#include <cctype>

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

class ReaperProbePanelPreparationSweep : public ::testing::TestWithParam<SweepMove> {};

TEST_P(ReaperProbePanelPreparationSweep, AnsweredAsItStandsInTheProject) {
    fixture::sweepRunCommand(kPreparation, GetParam(), 61);
}

INSTANTIATE_TEST_SUITE_P(EachMove, ReaperProbePanelPreparationSweep,
                         ::testing::ValuesIn(fixture::kRunSweepMoves), fixture::runSweepMoveName);

} // namespace
} // namespace tonvik
