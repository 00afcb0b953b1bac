// Over REAPER: the track or plug-in of a target whose value the run holds to give back is
// deleted while the run renders or cancels. The value went with it: the run lets the value go,
// and the text of the command that let it go names the target as its row does.

#include "tests/panel/SimulatedRunSweep.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace tonvik {
namespace {

using fixture::SimulatedRunPanel;
using fixture::SweepMove;

constexpr const char* kCandidateLost = "\" is gone from the project; the value the candidate "
                                       "moved can no longer be restored.";
constexpr const char* kWinnerLost = "\" is gone from the project; the value the winner moved "
                                    "can no longer be restored.";

// Runs the move right after the next call of the function.
void moveAfterNext(SimulatedRunPanel& s, const char* function, SweepMove move) {
    s.reaper.afterCall(function, 1, [&s, move, saved = s.reaper.saveProject(s.owning)] {
        fixture::moveGround(s, move, saved);
    });
}

std::string firstRowTitle(ReaperProbePanel& panel) {
    return targetRowDisplay(panel.adjustTargets().targets.at(0), false, std::nullopt).title;
}

void expectNamed(SimulatedRunPanel& s, const std::string& title, const char* lost) {
    const std::string text = s.snapshot().statusText;
    EXPECT_NE(text.find("The target \"" + title + lost), std::string::npos) << text;
}

// The target goes right after the render's first candidate write: the render gives back the
// rest, and the preparation's own text names what it let go.
TEST(ReaperProbePanelRunGoneTarget, ARenderNamesTheTargetItLetGo) {
    for (const SweepMove move : {SweepMove::trackDeleted, SweepMove::fxDeleted}) {
        SCOPED_TRACE(fixture::sweepMoveName(move));
        SimulatedRunPanel s;
        ReaperProbePanel& panel = s.openOnManualClock();
        const std::string title = firstRowTitle(panel);
        s.reaper.afterCall("Undo_BeginBlock2", 1,
                           [&s, move] { moveAfterNext(s, "TrackFX_SetParamNormalized", move); });
        (void)s.prepare();
        s.reaper.clearCallFaults();
        expectNamed(s, title, kCandidateLost);
        EXPECT_TRUE(panel.endListenRun()) << s.snapshot().statusText;
        EXPECT_TRUE(panel.requireNewWork());
    }
}

// The candidates' values stay held after a restore that failed; the target goes while the
// cancel runs: the cancel lets the value go and says so.
TEST(ReaperProbePanelRunGoneTarget, ACancelNamesTheTargetItLetGo) {
    for (const SweepMove move : {SweepMove::trackDeleted, SweepMove::fxDeleted}) {
        SCOPED_TRACE(fixture::sweepMoveName(move));
        SimulatedRunPanel s;
        ReaperProbePanel& panel = s.openOnManualClock();
        const std::string title = firstRowTitle(panel);
        for (int nth = 2; nth <= 40; ++nth) {
            s.reaper.failCall("TrackFX_SetParamNormalized", nth);
        }
        EXPECT_FALSE(s.prepare());
        s.reaper.clearCallFaults();
        moveAfterNext(s, "", move);
        EXPECT_TRUE(panel.endListenRun()) << s.snapshot().statusText;
        s.reaper.clearCallFaults();
        expectNamed(s, title, kCandidateLost);
        EXPECT_TRUE(panel.requireNewWork());
    }
}

// A winner, or a kept preview, whose rollback could not finish leaves it pending; the target
// goes while the cancel or the preview's restore retries it: that command's own text names it.
TEST(ReaperProbePanelRunGoneTarget, ARetriedWinnerRollbackNamesTheTargetItLetGo) {
    struct Retry {
        const char* name;
        std::function<bool(SimulatedRunPanel&)> arrange; // and the winner left pending
        std::function<bool(SimulatedRunPanel&)> retry;
        bool endsTheRun;
    };
    const auto failWritesAfterTheFirst = [](SimulatedRunPanel& s) {
        for (int nth = 2; nth <= 40; ++nth) {
            s.reaper.failCall("TrackFX_SetParamNormalized", nth);
        }
    };
    const std::vector<Retry> retries = {
        {"cancel",
         [&](SimulatedRunPanel& s) {
             if (!s.prepare() || !s.voteToResult()) {
                 return false;
             }
             failWritesAfterTheFirst(s);
             return !s.panel->applyAuditionWinner(true, false);
         },
         [](SimulatedRunPanel& s) { return s.panel->endListenRun(); }, true},
        {"preview restore",
         [&](SimulatedRunPanel& s) {
             if (!s.prepare() || !s.panel->resumeAuditionProbe() ||
                 !s.panel->enterCurrentCandidatePreview()) {
                 return false;
             }
             failWritesAfterTheFirst(s);
             return !s.panel->applyPreviewCandidate(true);
         },
         [](SimulatedRunPanel& s) { return s.panel->restoreProbeCandidate(); }, false},
    };
    for (const Retry& retry : retries) {
        for (const SweepMove move : {SweepMove::trackDeleted, SweepMove::fxDeleted}) {
            SCOPED_TRACE(std::string(retry.name) + ", " + fixture::sweepMoveName(move));
            SimulatedRunPanel s;
            // A preview that moves the audition level needs the Norm Gain stage.
            s.reaper.appendFx(s.owning->master, s.reaper.newStaticNormGain());
            ReaperProbePanel& panel = s.openOnManualClock();
            const std::string title = firstRowTitle(panel);
            ASSERT_TRUE(retry.arrange(s)) << s.snapshot().statusText;
            s.reaper.clearCallFaults();
            ASSERT_EQ(s.snapshot().recoveryKind, ListenRunRecoveryKind::winnerRollbackPending);
            moveAfterNext(s, "", move);
            const bool retried = retry.retry(s);
            s.reaper.clearCallFaults();
            expectNamed(s, title, kWinnerLost);
            if (retry.endsTheRun) {
                EXPECT_TRUE(retried) << s.snapshot().statusText;
                EXPECT_TRUE(panel.requireNewWork());
            }
        }
    }
}

} // namespace
} // namespace tonvik
