// The panel reads each adjust target once for its rows, its Listen preflight and its counts,
// and not at all while nothing it read can have moved. Over the REAPER side on the simulated
// REAPER: a quiet refresh reads no target, and after each change the next refresh shows what a
// full read shows (the full read forced by an edit elsewhere that moves REAPER's change count).

#include "tests/panel/ReaperProbePanelTestAccess.h"
#include "tests/support/SimulatedReaperPanel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace tonvik {
namespace {

using fixture::SimulatedReaperPanel;

// Everything the views read of the targets at a refresh.
struct Shown {
    std::vector<TargetRowSnapshot> rows;
    ListenTargetReadinessFacts readiness; // what the preflight gathered of the targets
    std::vector<ListenPreflightIssue> issues;
    std::string summary;
    std::int32_t varying = 0;
    AppliedLevelTargetFacts levelTarget; // the Norm Gain stage the preflight found

    bool operator==(const Shown&) const = default;
};

Shown shown(ReaperProbePanel& panel) {
    const ListenPreflightSnapshot preflight = panel.listenPreflightSnapshot();
    return {panel.adjustTargetRowSnapshots(),
            preflight.targets,
            preflight.issues,
            panel.automationPreflightSummary(),
            panel.varyingTargetCount(),
            preflight.appliedLevelTarget};
}

// The static stage on the master, as the extension inserts it.
MediaTrack* withNormGainStage(SimulatedReaperPanel& s) {
    MediaTrack* master = s.owning->master;
    s.reaper.appendFx(master, s.reaper.newStaticNormGain());
    return master;
}

// The calls that read one target's control: its value, its label or its automation.
std::size_t targetReads(const standin::ReaperStandin& reaper) {
    const std::vector<std::string>& log = reaper.callLog();
    return static_cast<std::size_t>(std::count_if(log.begin(), log.end(), [](const auto& call) {
        return call.starts_with("TrackFX_GetParam") || call.starts_with("TrackFX_FormatParam") ||
               call == "GetFXEnvelope";
    }));
}

TEST(ReaperProbePanelTargetReads, AQuietRefreshReadsNoTarget) {
    SimulatedReaperPanel scene;
    ReaperProbePanel& panel = scene.open();
    const Shown first = shown(panel);
    ASSERT_EQ(first.rows.size(), 2u);
    EXPECT_GT(targetReads(scene.reaper), 0u);

    scene.reaper.clearCallLog();
    EXPECT_EQ(shown(panel), first);
    EXPECT_EQ(targetReads(scene.reaper), 0u);
}

struct Change {
    const char* what;
    std::function<void(SimulatedReaperPanel&)> apply;
    bool shows = true; // the rows show something else after it
};

std::vector<Change> changes() {
    return {
        {"value moved by the user",
         [](SimulatedReaperPanel& s) {
             s.vocals->fx.at(0).parameters.at(0).value = 0.75;
             s.reaper.touch(s.owning);
         }},
        {"value moved by automation while playing",
         [](SimulatedReaperPanel& s) {
             TrackEnvelope* envelope = s.reaper.addFxEnvelope(s.vocals, 0, 0);
             envelope->points = {{.time = 0.0, .value = 0.2}, {.time = 10.0, .value = 0.8}};
             s.reaper.touch(s.owning);
             (void)shown(*s.panel); // read at the start, then the play position moves on
             s.reaper.playState = 1;
             s.reaper.playPosition = 5.0;
         }},
        {"track deleted", [](SimulatedReaperPanel& s) { s.reaper.deleteTrack(s.vocals); }},
        {"FX moved",
         [](SimulatedReaperPanel& s) {
             s.vocals->fx.insert(s.vocals->fx.begin(),
                                 s.reaper.newFx("Comp", {{"Ratio", "ratio", 0.5}}));
             s.reaper.touch(s.owning);
         },
         false},
        {"FX removed",
         [](SimulatedReaperPanel& s) {
             s.vocals->fx.erase(s.vocals->fx.begin());
             s.reaper.touch(s.owning);
         }},
        {"project switched", [](SimulatedReaperPanel& s) { s.reaper.selectProject(s.copy); }},
        {"project switched during a read of every target",
         [](SimulatedReaperPanel& s) {
             s.reaper.touch(s.owning);
             s.reaper.switchProjectAfterCall("TrackFX_GetParamNormalized", 2, s.copy);
             (void)shown(*s.panel);
         }},
        {"project switched away and back during a read of every target",
         [](SimulatedReaperPanel& s) {
             s.reaper.touch(s.owning);
             s.reaper.switchProjectAfterCall("TrackFX_GetParamNormalized", 1, s.copy);
             s.reaper.switchProjectAfterCall("TrackFX_GetParamNormalized", 2, s.owning);
             s.vocals->fx.at(0).parameters.at(1).value = 0.7;
             (void)shown(*s.panel);
         }},
        {"Norm Gain stage inserted", [](SimulatedReaperPanel& s) { withNormGainStage(s); }},
        {"Norm Gain stage moved to a track",
         [](SimulatedReaperPanel& s) {
             MediaTrack* master = withNormGainStage(s);
             (void)shown(*s.panel);
             s.guitar->fx.push_back(master->fx.back());
             master->fx.pop_back();
             s.reaper.touch(s.owning);
         }},
        {"Norm Gain stage's track renamed",
         [](SimulatedReaperPanel& s) {
             s.guitar->fx.push_back(s.reaper.newStaticNormGain());
             s.reaper.touch(s.owning);
             (void)shown(*s.panel);
             s.reaper.renameTrack(s.guitar, "Lead");
         }},
        {"Norm Gain stage switched off",
         [](SimulatedReaperPanel& s) {
             MediaTrack* master = withNormGainStage(s);
             (void)shown(*s.panel);
             master->fx.back().enabled = false;
         }},
    };
}

TEST(ReaperProbePanelTargetReads, EachChangeIsShownByTheNextRefreshAsAFullReadShowsIt) {
    for (const Change& change : changes()) {
        SimulatedReaperPanel scene;
        ReaperProbePanel& panel = scene.open();
        const Shown before = shown(panel);
        change.apply(scene);
        const Shown next = shown(panel);
        EXPECT_EQ(next != before, change.shows) << change.what;
        // An edit elsewhere in the active project makes every target be read again; a panel
        // that forgot what it read reads and builds every row from nothing.
        scene.reaper.touch(scene.reaper.resolveProject(nullptr));
        EXPECT_EQ(next, shown(panel)) << change.what;
        ReaperProbePanelTestAccess(panel).forgetTargetReads();
        EXPECT_EQ(next, shown(panel)) << change.what;
    }
}

} // namespace
} // namespace tonvik
