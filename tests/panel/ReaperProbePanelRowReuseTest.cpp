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

// Drops what the panel remembers of its target reads, so the next answer is built from the host
// again. This replaces the rows the panel keeps, so the answer under test must be copied before
// calling it.
std::vector<TargetRowSnapshot> freshRows(ReaperProbePanel& panel) {
    ReaperProbePanelTestAccess(panel).forgetTargetReads();
    return panel.adjustTargetRowSnapshots();
}

TEST(ReaperProbePanelRowReuse, AQuietRefreshAnswersTheRowsBuiltBefore) {
    SimulatedReaperPanel scene;
    ReaperProbePanel& panel = scene.open();
    // A copy on purpose: the panel answers a reference to its own list, and a reference kept here
    // would later be compared with itself.
    const std::vector<TargetRowSnapshot> first = panel.adjustTargetRowSnapshots();
    ASSERT_EQ(first.size(), 2u);
    const std::uint64_t revision = panel.adjustTargetRowSnapshotsRevision();
    EXPECT_EQ(panel.adjustTargetRowSnapshots(), first);
    EXPECT_EQ(panel.adjustTargetRowSnapshotsRevision(), revision);
    // The same address shows that both calls answer the one list the panel keeps.
    EXPECT_EQ(&panel.lastAdjustTargetRowSnapshots(), &panel.adjustTargetRowSnapshots());
}

// Separates reading from building. A change elsewhere forces new reads but must leave all
// revisions alone, while a change to one target must move that row's revision and the list's, and
// not its neighbour's.
TEST(ReaperProbePanelRowReuse, RowsWhoseReadsStandAreKeptWhereTheyStand) {
    SimulatedReaperPanel scene;
    ReaperProbePanel& panel = scene.open();
    const std::vector<TargetRowSnapshot> first = panel.adjustTargetRowSnapshots();
    ASSERT_EQ(first.size(), 2u);
    const std::uint64_t revision = panel.adjustTargetRowSnapshotsRevision();
    // Row revisions go by index: 0 is Gain and 1 is Mode.
    const std::uint64_t gainRow = panel.adjustTargetRowRevision(0);
    const std::uint64_t modeRow = panel.adjustTargetRowRevision(1);

    // An edit elsewhere makes every target be read again: every answer stands.
    scene.reaper.renameTrack(scene.guitar, "Lead");
    EXPECT_EQ(panel.adjustTargetRowSnapshots(), first);
    EXPECT_EQ(panel.adjustTargetRowSnapshotsRevision(), revision);
    EXPECT_EQ(panel.adjustTargetRowRevision(0), gainRow);
    EXPECT_EQ(panel.adjustTargetRowRevision(1), modeRow);

    // One target's value moved: only its row is built again.
    scene.vocals->fx.at(0).parameters.at(0).value = 0.75;
    // The value was set straight in the simulated project, so the change has to be announced
    // separately.
    scene.reaper.touch(scene.owning);
    const std::vector<TargetRowSnapshot> moved = panel.adjustTargetRowSnapshots();
    EXPECT_NE(moved[0], first[0]);
    EXPECT_EQ(moved[1], first[1]);
    EXPECT_NE(panel.adjustTargetRowSnapshotsRevision(), revision);
    EXPECT_NE(panel.adjustTargetRowRevision(0), gainRow);
    // Mode was read again along with Gain, but its answers were the same, so its row was kept.
    EXPECT_EQ(panel.adjustTargetRowRevision(1), modeRow);
    // Comes last because the fresh build discards the reads that the checks above rely on.
    EXPECT_EQ(moved, freshRows(panel));
}

// Runs as prepare, then a snapshot, then apply, although apply is declared first so that prepare
// can be left out of an entry.
struct Change {
    const char* what;
    std::function<void(SimulatedReaperPanel&)> apply;
    // Done before the rows that the change is shown against are read.
    std::function<void(SimulatedReaperPanel&)> prepare = [](SimulatedReaperPanel&) {};
};

// Used both as a change and as the preparation for hiding the suggestion again. A failed ASSERT
// leaves this helper only; the test that called it goes on.
void previewSuggestion(SimulatedReaperPanel& s) {
    ASSERT_TRUE(
        s.panel->activatePillSuggestion(s.gainId(), TargetRowSnapshot::Suggestion::Available));
}

// Votes on both rows, Gain's `gainGreens` times green where Mode's stay as they are.
void storeOutcomeSites(SimulatedReaperPanel& s, std::int32_t gainGreens) {
    VoteHistogramMap sites;
    sites[s.gainId()] = {{0.25, gainGreens, 1, 0, std::nullopt}};
    sites[s.modeId()] = {{0.5, 2, 0, 0, std::nullopt}};
    // Saved through a second adapter on the same simulated REAPER, so the panel is not told.
    // Callers have to announce a project change and refresh before the rows can show the votes.
    ASSERT_TRUE(makeReaperHostAdapter(*s.reaper.api())->saveVoteHistograms(sites));
}

// Covers changes made in the host and changes made to the panel's own state. An entry needs a
// visible effect on the rows, or the test rejects it.
std::vector<Change> changes() {
    return {
        {"value moved by the user",
         [](SimulatedReaperPanel& s) {
             s.vocals->fx.at(0).parameters.at(0).value = 0.75;
             s.reaper.touch(s.owning);
         }},
        {"value moved by automation while playing",
         [](SimulatedReaperPanel& s) {
             // Nothing is touched here: playback alone has to make the rows move. Position 5.0
             // lies between the envelope points at 0 and 10 that the preparation sets.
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
             // Changes how the panel shows the row, with no host value moved, so host reads alone
             // could not reveal it.
             ASSERT_TRUE(s.panel->setAdjustTargetRowExpanded(s.gainId(), true));
         }},
        {"suggestion previewed", previewSuggestion},
        {"suggestion hidden",
         [](SimulatedReaperPanel& s) { ASSERT_TRUE(s.panel->dismissPillSuggestion()); },
         previewSuggestion},
        {"new work refused",
         [](SimulatedReaperPanel& s) {
             // Set directly through the test access, which spares the entry a real drag with a
             // failed restore.
             ReaperProbePanelTestAccess(*s.panel).setGestureRestorePending(true);
         }},
        {"project change pending",
         [](SimulatedReaperPanel& s) { s.panel->notifyProjectLifecycleChange(); }},
        {"project change handled",
         [](SimulatedReaperPanel& s) { (void)s.panel->refreshProjectStateIfChanged(false); },
         [](SimulatedReaperPanel& s) { s.panel->notifyProjectLifecycleChange(); }},
        {"one track renamed",
         [](SimulatedReaperPanel& s) { s.reaper.renameTrack(s.vocals, "Lead Vocals"); }},
        {"automation added to one target",
         [](SimulatedReaperPanel& s) {
             TrackEnvelope* envelope = s.reaper.addFxEnvelope(s.vocals, 0, 1);
             envelope->points = {{.time = 0.0, .value = 0.5}};
             s.reaper.touch(s.owning);
         }},
        {"one row hidden",
         [](SimulatedReaperPanel& s) {
             ASSERT_TRUE(s.panel->setAdjustTargetRowHidden(s.modeId(), true, true));
         }},
        {"the first row hidden",
         [](SimulatedReaperPanel& s) {
             ASSERT_TRUE(s.panel->setAdjustTargetRowHidden(s.gainId(), true, true));
         }},
        {"one row's outcome sites moved",
         [](SimulatedReaperPanel& s) {
             // Gain's green votes go from the 1 stored by the preparation to 3, while Mode's stay
             // at 2, so a single row has something new to show.
             storeOutcomeSites(s, 3);
             s.panel->notifyProjectLifecycleChange();
             (void)s.panel->refreshProjectStateIfChanged(false);
         },
         [](SimulatedReaperPanel& s) {
             storeOutcomeSites(s, 1);
             s.panel->notifyProjectLifecycleChange();
             (void)s.panel->refreshProjectStateIfChanged(false);
         }},
        {"project switched", [](SimulatedReaperPanel& s) { s.reaper.selectProject(s.copy); }},
        {"project switched back", [](SimulatedReaperPanel& s) { s.reaper.selectProject(s.owning); },
         [](SimulatedReaperPanel& s) { s.reaper.selectProject(s.copy); }},
    };
}

// Each change gets its own scene, so none can hide or cause the effect of another.
TEST(ReaperProbePanelRowReuse, EachChangeIsShownByTheNextRowsAsAFreshBuildShowsIt) {
    for (const Change& change : changes()) {
        SimulatedReaperPanel scene;
        ReaperProbePanel& panel = scene.open();
        (void)panel.adjustTargetRowSnapshots();
        change.prepare(scene);
        // Taken after the preparation, so the difference below belongs to the change itself.
        const std::vector<TargetRowSnapshot> before = panel.adjustTargetRowSnapshots();
        change.apply(scene);
        const std::vector<TargetRowSnapshot> next = panel.adjustTargetRowSnapshots();
        // Without this an entry that altered nothing would pass the comparison below even if the
        // panel always answered its old rows.
        EXPECT_NE(next, before) << change.what << ": the change shows nothing";
        // The answer was copied before the fresh build, so a row wrongly kept shows up as a
        // difference.
        EXPECT_EQ(next, freshRows(panel)) << change.what;
    }
}

} // namespace
} // namespace tonvik
