// Apply Winner over the simulated REAPER with the ground moving after its sampled calls.

#include "tests/panel/SimulatedRunSweep.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace tonvik {
namespace {

using fixture::SweepMove;

const fixture::SweptRunCommand kApplyWinner{
    "apply winner", [](fixture::SimulatedRunPanel& s) { return s.prepare() && s.voteToResult(); },
    [](fixture::SimulatedRunPanel& s) { return s.panel->applyAuditionWinner(true, false); }};

// The winner's undo point is made and the tab moves or the engine's generation rises right
// after it: the winner stands in the project, so the answer is that it was applied, with a text
// that says what is left of the cleanup.
TEST(ReaperProbePanelWinnerCut, AWinnerStoredBeforeTheCutAnswersApplied) {
    for (const SweepMove move : {SweepMove::switchToCopy, SweepMove::raiseGeneration}) {
        SCOPED_TRACE(fixture::sweepMoveName(move));
        fixture::SimulatedRunPanel s;
        ReaperProbePanel& panel = s.openOnManualClock();
        ASSERT_TRUE(kApplyWinner.arrange(s));
        const std::vector<double> before = fixture::SimulatedReaperPanel::values(s.owning);
        const std::size_t points = s.owning->undoStates.size();
        s.reaper.afterCall("Undo_EndBlock2", 1, [&s, move] {
            if (move == SweepMove::switchToCopy) {
                s.reaper.selectProject(s.copy);
            } else {
                ++s.panel->hostAdapter().generation;
            }
        });
        const bool answered = panel.applyAuditionWinner(true, false);
        s.reaper.clearCallFaults();
        ASSERT_EQ(s.owning->undoStates.size(), points + 1);
        EXPECT_EQ(s.owning->undoStates.back().description, "Tonvik: Apply winner");
        EXPECT_NE(fixture::SimulatedReaperPanel::values(s.owning), before);
        EXPECT_TRUE(answered) << s.snapshot().statusText;
        EXPECT_FALSE(s.snapshot().statusText.empty());
    }
}

// The target's track or plug-in is deleted right after the apply's first write: the value it
// took went with it, so the rollback of the rest completes and the panel takes new work.
TEST(ReaperProbePanelWinnerCut, AWinnerRollbackLetsGoOfADeletedTarget) {
    fixture::expectDeletedTargetLetGo(kApplyWinner);
}

// The rollback that lets go of a deleted target's entry names the target, as its row does.
TEST(ReaperProbePanelWinnerCut, AGoneTargetLetGoByTheRollbackIsNamed) {
    for (const SweepMove move : {SweepMove::trackDeleted, SweepMove::fxDeleted}) {
        SCOPED_TRACE(fixture::sweepMoveName(move));
        fixture::SimulatedRunPanel s;
        ReaperProbePanel& panel = s.openOnManualClock();
        ASSERT_TRUE(kApplyWinner.arrange(s));
        const std::string title =
            targetRowDisplay(panel.adjustTargets().targets.at(0), false, std::nullopt).title;
        s.reaper.afterCall(
            "TrackFX_SetParamNormalized", 1,
            [&s, move, saved = s.reaper.saveProject(s.owning)] { moveGround(s, move, saved); });
        EXPECT_FALSE(kApplyWinner.run(s));
        s.reaper.clearCallFaults();
        EXPECT_NE(s.snapshot().statusText.find(
                      "The target \"" + title +
                      "\" is gone from the project; the value the winner moved can no longer be "
                      "restored."),
                  std::string::npos)
            << s.snapshot().statusText;
    }
}

class ReaperProbePanelWinnerSweep : public ::testing::TestWithParam<SweepMove> {};

TEST_P(ReaperProbePanelWinnerSweep, AnsweredAsItStandsInTheProject) {
    fixture::sweepRunCommand(kApplyWinner, GetParam(), 7);
}

INSTANTIATE_TEST_SUITE_P(EachMove, ReaperProbePanelWinnerSweep,
                         ::testing::ValuesIn(fixture::kRunSweepMoves), fixture::runSweepMoveName);

} // namespace
} // namespace tonvik
