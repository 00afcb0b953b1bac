// The panel's preparation over the simulated REAPER with the ground moving after its sampled
// calls.

#include "tests/panel/SimulatedRunSweep.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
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

// REAPER's undo takes the audition tracks while the render sets them up, clears them or places
// a candidate: the render holds those tracks, and never hands REAPER one that is gone.
TEST(ReaperProbePanelPreparationCut, AnAuditionTrackTakenDuringTheRenderIsNeverUsed) {
    std::vector<std::string> log;
    {
        fixture::SimulatedRunPanel calm;
        calm.openOnManualClock();
        fixture::prepareForSweepMove(calm, SweepMove::reaperUndo);
        calm.reaper.clearCallLog();
        ASSERT_TRUE(calm.prepare());
        log = calm.reaper.callLog();
    }
    for (const char* call :
         {"SetMediaTrackInfo_Value", "DeleteTrackMediaItem", "AddTakeToMediaItem"}) {
        const auto calls = static_cast<int>(std::count(log.begin(), log.end(), call));
        for (int nth = 1; nth <= calls; ++nth) {
            SCOPED_TRACE(std::string(call) + " " + std::to_string(nth));
            fixture::SimulatedRunPanel s;
            ReaperProbePanel& panel = s.openOnManualClock();
            fixture::prepareForSweepMove(s, SweepMove::reaperUndo);
            s.reaper.afterCall(call, nth, [&s, saved = s.reaper.saveProject(s.owning)] {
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
}

// The ground moves under the render of the review and the preparation stops: its false answer
// says what is left and what to do. The move lands where the calm render makes the named call:
// the twelfth value formatted is the targets' planning, the last track name read is the panel
// taking in the prepared run before the audition starts.
TEST(ReaperProbePanelPreparationCut, AStoppedPreparationSaysWhatIsLeft) {
    struct Cut {
        const char* name;
        SweepMove move;
        const char* call;
        int occurrence; // 0 for the last
        const char* says;
    };
    const std::vector<Cut> cuts = {
        {"planning, generation raised", SweepMove::raiseGeneration,
         "TrackFX_FormatParamValueNormalized", 12, "none were prepared"},
        {"planning, reloaded", SweepMove::reloaded, "TrackFX_FormatParamValueNormalized", 12,
         "none were prepared"},
        {"audition start, reloaded", SweepMove::reloaded, "GetTrackName", 0, "Try it again"},
    };
    for (const Cut& cut : cuts) {
        SCOPED_TRACE(cut.name);
        std::vector<std::string> log;
        {
            fixture::SimulatedRunPanel calm;
            calm.openOnManualClock();
            ASSERT_TRUE(calm.panel->beginContextualCandidatePreparation());
            calm.reaper.clearCallLog();
            ASSERT_TRUE(calm.panel->renderBlindPreparationReview());
            log = calm.reaper.callLog();
        }
        std::vector<int> calls;
        for (std::size_t n = 0; n < log.size(); ++n) {
            if (log[n] == cut.call) {
                calls.push_back(static_cast<int>(n) + 1);
            }
        }
        ASSERT_GE(calls.size(), static_cast<std::size_t>(cut.occurrence));
        const int nth = cut.occurrence == 0 ? calls.back() : calls[cut.occurrence - 1];
        fixture::SimulatedRunPanel s;
        ReaperProbePanel& panel = s.openOnManualClock();
        ASSERT_TRUE(panel.beginContextualCandidatePreparation());
        s.reaper.clearCallLog();
        fixture::armSweepMove(s, cut.move, nth);
        EXPECT_FALSE(panel.renderBlindPreparationReview());
        s.reaper.clearCallFaults();
        EXPECT_NE(panel.searchSetupEditStatus().find(cut.says), std::string::npos)
            << "[" << panel.searchSetupEditStatus() << "] [" << s.snapshot().statusText << "]";
        // The next command that gets through takes the refusal back.
        EXPECT_TRUE(panel.endListenRun()) << s.snapshot().statusText;
        EXPECT_EQ(panel.searchSetupEditStatus(), "");
        EXPECT_TRUE(panel.requireNewWork()) << panel.activeSafetyStatus();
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
