// Over REAPER: the track or plug-in of a target a live Candidate Preview moved is deleted. Its
// value went with it: the preview's restore lets it go, names the target as its row does, gives
// back the rest, and the panel takes new work.

#include "tests/panel/SimulatedRunSweep.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace tonvik {
namespace {

using fixture::SimulatedRunPanel;
using fixture::SweepMove;

constexpr const char* kPreviewLost = "\" is gone from the project; the value the preview moved "
                                     "can no longer be restored.";

ReaperProbePanel& openWithLivePreview(SimulatedRunPanel& s) {
    // A preview that moves the audition level needs the Norm Gain stage.
    s.reaper.appendFx(s.owning->master, s.reaper.newStaticNormGain());
    ReaperProbePanel& panel = s.openOnManualClock();
    EXPECT_TRUE(s.prepare() && panel.resumeAuditionProbe() && panel.enterCurrentCandidatePreview())
        << s.snapshot().statusText;
    EXPECT_TRUE(s.snapshot().preview.liveApplyActive);
    return panel;
}

TEST(ReaperProbePanelPreviewGoneTarget, TheRestoreLetsTheGoneTargetGoAndNamesIt) {
    struct Command {
        const char* name;
        std::function<bool(ReaperProbePanel&)> run;
    };
    const std::vector<Command> commands = {
        {"restore baseline", [](ReaperProbePanel& p) { return p.restoreProbeCandidate(); }},
        {"cancel run", [](ReaperProbePanel& p) { return p.endListenRun(); }},
    };
    for (const Command& command : commands) {
        for (const SweepMove move : {SweepMove::trackDeleted, SweepMove::fxDeleted}) {
            SCOPED_TRACE(std::string(command.name) + ", " + fixture::sweepMoveName(move));
            SimulatedRunPanel s;
            ReaperProbePanel& panel = openWithLivePreview(s);
            const std::string title =
                targetRowDisplay(panel.adjustTargets().targets.at(0), false, std::nullopt).title;
            fixture::moveGround(s, move, s.reaper.saveProject(s.owning));
            EXPECT_TRUE(command.run(panel)) << s.snapshot().statusText;
            const std::string text = s.snapshot().statusText;
            EXPECT_NE(text.find("The target \"" + title + kPreviewLost), std::string::npos) << text;
            EXPECT_FALSE(s.snapshot().preview.liveApplyActive);
            EXPECT_TRUE(panel.endListenRun()) << s.snapshot().statusText;
            EXPECT_TRUE(panel.requireNewWork());
        }
    }
}

// A write the host refuses while every target still resolves lets nothing go.
TEST(ReaperProbePanelPreviewGoneTarget, AFailedWriteToAPresentTargetStaysPending) {
    SimulatedRunPanel s;
    ReaperProbePanel& panel = openWithLivePreview(s);
    for (int nth = 1; nth <= 40; ++nth) {
        s.reaper.failCall("TrackFX_SetParamNormalized", nth);
    }
    EXPECT_FALSE(panel.restoreProbeCandidate());
    s.reaper.clearCallFaults();
    const std::string text = s.snapshot().statusText;
    EXPECT_NE(text.find("Preview Restore Snapshot recovery remains active."), std::string::npos)
        << text;
    EXPECT_EQ(text.find("is gone from the project"), std::string::npos) << text;
    EXPECT_TRUE(s.snapshot().preview.liveApplyActive);
    EXPECT_TRUE(panel.restoreProbeCandidate()) << s.snapshot().statusText;
    EXPECT_TRUE(panel.endListenRun()) << s.snapshot().statusText;
}

} // namespace
} // namespace tonvik
