// What the panel's commands answer when the ground moves under them on the simulated REAPER:
// true where the change is stored in the owning tab, and a false that always says why.

#include "reaper/projectstate/ReaperProjectState.h"
#include "tests/support/SimulatedReaperPanel.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace tonvik {
namespace {

using fixture::SimulatedReaperPanel;
using Scene = SimulatedReaperPanel;

std::string storedTargets(const Scene& s) {
    const auto stored = s.owning->extState.find({kExtensionSection, kAdjustTargetsKey});
    return stored == s.owning->extState.end() ? std::string() : stored->second;
}

// A lifecycle event arrives right after the list's write: the change is in the owning tab, so
// the command answers true, whatever the run could not follow after it.
TEST(ReaperProbePanelCutAnswers, AChangeStoredBeforeTheGroundMovedAnswersTrue) {
    struct Edit {
        const char* name;
        std::function<bool(Scene&)> run;
    };
    const std::vector<Edit> edits = {
        {"centre move", [](Scene& s) { return s.panel->moveAdjustTargetCenter(0, 0.6); }},
        {"range minimum",
         [](Scene& s) { return s.panel->setAdjustTargetContinuousMinimum(0, 0.2); }},
        {"hide",
         [](Scene& s) { return s.panel->setAdjustTargetRowHidden(s.gainId(), true, true); }},
        {"participation",
         [](Scene& s) { return s.panel->setAdjustTargetRowParticipation(s.gainId(), false); }},
        {"automation policy",
         [](Scene& s) {
             return s.panel->setAdjustTargetAutomationPolicy(
                 0, AutomationTargetPolicy::writeListenWindow);
         }},
    };
    for (const Edit& edit : edits) {
        SCOPED_TRACE(edit.name);
        Scene s;
        ReaperProbePanel& panel = s.open();
        const std::string before = storedTargets(s);
        s.reaper.afterCall("SetProjExtState", 1, [&] { ++panel.hostAdapter().generation; });
        EXPECT_TRUE(edit.run(s)) << panel.searchSetupEditStatus();
        EXPECT_NE(storedTargets(s), before);
        // The moved value is the stored one: nothing is held to be given back.
        EXPECT_TRUE(panel.newWorkAvailable()) << panel.searchSetupEditStatus();
    }
}

// A refusal that stopped before any change still says what moved and what to do.
TEST(ReaperProbePanelCutAnswers, AnEditStoppedByAMovedGroundSaysWhy) {
    struct Cut {
        const char* name;
        std::function<void(Scene&)> arm;
        std::function<bool(Scene&)> run;
        const char* says;
    };
    // Raised while the edit reads the target's value, before it writes anything.
    const auto raise = [](Scene& s) {
        s.reaper.afterCall("TrackFX_GetParamNormalized", 1,
                           [&s] { ++s.panel->hostAdapter().generation; });
    };
    const auto switchAway = [](Scene& s) { s.reaper.switchProjectAfterCall("", 1, s.copy); };
    const std::vector<Cut> cuts = {
        {"row pill select, generation", raise,
         [](Scene& s) { return s.panel->selectAdjustTargetRowPill(s.modeId(), "pill-3"); },
         "Try the edit again"},
        {"nudge, tab switched", switchAway,
         [](Scene& s) { return s.panel->nudgeTopAdjustTarget(0.05); },
         "Return to the source project"},
    };
    for (const Cut& cut : cuts) {
        SCOPED_TRACE(cut.name);
        Scene s;
        ReaperProbePanel& panel = s.open();
        const std::vector<double> before = Scene::values(s.owning);
        cut.arm(s);
        EXPECT_FALSE(cut.run(s));
        EXPECT_NE(panel.searchSetupEditStatus().find(cut.says), std::string::npos)
            << panel.searchSetupEditStatus();
        EXPECT_EQ(Scene::values(s.owning), before);
    }
}

// The panel follows a tab switch that came during a drag: the start is given back, and the
// release that finds no drag says the drag was discarded.
TEST(ReaperProbePanelCutAnswers, ADragDiscardedByAProjectChangeSaysSo) {
    Scene s;
    ReaperProbePanel& panel = s.open();
    const std::vector<double> before = Scene::values(s.owning);
    ASSERT_TRUE(panel.beginAdjustTargetRowGesture(s.gainId(), ContinuousTargetGesture::Center));
    ASSERT_TRUE(panel.updateAdjustTargetRowGesture(0.6));
    s.reaper.selectProject(s.copy);
    EXPECT_FALSE(panel.completeAdjustTargetRowGesture());
    EXPECT_EQ(panel.searchSetupEditStatus(),
              "The project changed during the target drag; the drag was discarded.");
    EXPECT_EQ(Scene::values(s.owning), before);
}

// A touch whose capture met a moving ground, or one failed REAPER call, becomes a row at the
// next tick. The tick reads the touched track once to name the touch, then again to capture.
TEST(ReaperProbePanelCutAnswers, ATouchCutOnceIsCapturedByTheNextTick) {
    const std::vector<std::pair<const char*, std::function<void(Scene&)>>> cuts = {
        {"generation raised",
         [](Scene& s) {
             s.reaper.afterCall("CSurf_TrackFromID", 2,
                                [&s] { ++s.panel->hostAdapter().generation; });
         }},
        {"call fails", [](Scene& s) { s.reaper.failCall("CSurf_TrackFromID", 2); }},
    };
    for (const auto& [name, arm] : cuts) {
        SCOPED_TRACE(name);
        Scene s;
        ReaperProbePanel& panel = s.open();
        panel.setTouchedTargetCaptureEnabled(true);
        (void)panel.tickTargetCaptureForAdjust();
        s.reaper.touchParameter(s.guitar, 0, 0);
        const std::string touched = stableTargetId(s.fxParameter(s.guitar, 0));
        arm(s);
        (void)panel.tickTargetCaptureForAdjust();
        s.reaper.clearCallFaults();
        (void)panel.tickTargetCaptureForAdjust();
        EXPECT_NE(storedTargets(s).find(touched), std::string::npos);
    }
}

} // namespace
} // namespace tonvik
