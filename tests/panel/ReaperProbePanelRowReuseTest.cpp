// The panel answers its row snapshots again without building them while nothing they show can
// have moved, over the REAPER side on the simulated REAPER: after each change, of the host or of
// the panel's own state, the next answer is what a fresh build from fresh reads shows.

#include "tests/panel/ReaperProbePanelTestAccess.h"
#include "tests/support/SimulatedReaperPanel.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace tonvik {
namespace {

using fixture::SimulatedReaperPanel;

std::vector<TargetRowSnapshot> freshRows(ReaperProbePanel& panel) {
    ReaperProbePanelTestAccess(panel).forgetTargetReads();
    return panel.adjustTargetRowSnapshots();
}

TEST(ReaperProbePanelRowReuse, AQuietRefreshAnswersTheRowsBuiltBefore) {
    SimulatedReaperPanel scene;
    ReaperProbePanel& panel = scene.open();
    const std::vector<TargetRowSnapshot> first = panel.adjustTargetRowSnapshots();
    ASSERT_EQ(first.size(), 2u);
    const std::uint64_t revision = panel.adjustTargetRowSnapshotsRevision();
    EXPECT_EQ(panel.adjustTargetRowSnapshots(), first);
    EXPECT_EQ(panel.adjustTargetRowSnapshotsRevision(), revision);
    EXPECT_EQ(&panel.lastAdjustTargetRowSnapshots(), &panel.adjustTargetRowSnapshots());
}

struct Change {
    const char* what;
    std::function<void(SimulatedReaperPanel&)> apply;
    // Done before the rows that the change is shown against are read.
    std::function<void(SimulatedReaperPanel&)> prepare = [](SimulatedReaperPanel&) {};
};

void previewSuggestion(SimulatedReaperPanel& s) {
    ASSERT_TRUE(
        s.panel->activatePillSuggestion(s.gainId(), TargetRowSnapshot::Suggestion::Available));
}

std::vector<Change> changes() {
    return {
        {"value moved by the user",
         [](SimulatedReaperPanel& s) {
             s.vocals->fx.at(0).parameters.at(0).value = 0.75;
             s.reaper.touch(s.owning);
         }},
        {"value moved by automation while playing",
         [](SimulatedReaperPanel& s) {
             s.reaper.playState = 1;
             s.reaper.playPosition = 5.0;
         },
         [](SimulatedReaperPanel& s) {
             TrackEnvelope* envelope = s.reaper.addFxEnvelope(s.vocals, 0, 0);
             envelope->points = {{.time = 0.0, .value = 0.2}, {.time = 10.0, .value = 0.8}};
             s.reaper.touch(s.owning);
         }},
        {"setup edited",
         [](SimulatedReaperPanel& s) {
             ASSERT_TRUE(s.panel->setAdjustTargetContinuousMinimum(0, 0.2));
         }},
        {"row expanded",
         [](SimulatedReaperPanel& s) {
             ASSERT_TRUE(s.panel->setAdjustTargetRowExpanded(s.gainId(), true));
         }},
        {"suggestion previewed", previewSuggestion},
        {"suggestion hidden",
         [](SimulatedReaperPanel& s) { ASSERT_TRUE(s.panel->dismissPillSuggestion()); },
         previewSuggestion},
        {"new work refused",
         [](SimulatedReaperPanel& s) {
             ReaperProbePanelTestAccess(*s.panel).setGestureRestorePending(true);
         }},
        {"project change pending",
         [](SimulatedReaperPanel& s) { s.panel->notifyProjectLifecycleChange(); }},
        {"project change handled",
         [](SimulatedReaperPanel& s) { (void)s.panel->refreshProjectStateIfChanged(false); },
         [](SimulatedReaperPanel& s) { s.panel->notifyProjectLifecycleChange(); }},
        {"project switched", [](SimulatedReaperPanel& s) { s.reaper.selectProject(s.copy); }},
        {"project switched back", [](SimulatedReaperPanel& s) { s.reaper.selectProject(s.owning); },
         [](SimulatedReaperPanel& s) { s.reaper.selectProject(s.copy); }},
    };
}

TEST(ReaperProbePanelRowReuse, EachChangeIsShownByTheNextRowsAsAFreshBuildShowsIt) {
    for (const Change& change : changes()) {
        SimulatedReaperPanel scene;
        ReaperProbePanel& panel = scene.open();
        (void)panel.adjustTargetRowSnapshots();
        change.prepare(scene);
        const std::vector<TargetRowSnapshot> before = panel.adjustTargetRowSnapshots();
        change.apply(scene);
        const std::vector<TargetRowSnapshot> next = panel.adjustTargetRowSnapshots();
        EXPECT_NE(next, before) << change.what << ": the change shows nothing";
        EXPECT_EQ(next, freshRows(panel)) << change.what;
    }
}

} // namespace
} // namespace tonvik
