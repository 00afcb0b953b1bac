// The rows the panel shows: read-only rows while new work is refused, pill suggestions kept
// only while they still fit the row, preview statuses, the one-line display and the finish
// that every row command ends with.

#include "model/AdjustTargetText.h"
#include "model/VoteHistogramText.h"
#include "tests/panel/PanelScene.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace tonvik {
namespace {

using fixture::PanelScene;
using Suggestion = TargetRowSnapshot::Suggestion;

// The reference points into the vector passed in, so that vector has to outlive its use. Tests
// that pass a fresh snapshot therefore read one field within the same expression or copy the whole
// row; a reference is kept only into a named vector such as open. The id must belong to a row in
// the list.
const TargetRowSnapshot& rowOf(const std::vector<TargetRowSnapshot>& rows, const std::string& id) {
    const auto found = std::find_if(
        rows.begin(), rows.end(), [&](const TargetRowSnapshot& row) { return row.stableId == id; });
    EXPECT_NE(found, rows.end()) << id;
    return *found;
}

// Gives a reference into the panel's own target list, not a copy, so a test that wants to alter
// the target first copies it. The two iterators come from separate adjustTargets() calls, which
// works because both calls refer to the same list. The id must be in that list.
const CapturedTarget& targetOf(ReaperProbePanel& panel, const std::string& id) {
    return *std::find_if(panel.adjustTargets().targets.begin(), panel.adjustTargets().targets.end(),
                         [&](const CapturedTarget& target) { return target.stableId == id; });
}

// A pending suggestion made for the row as it stands now.
ReaperProbePanel::SuggestedEdit suggestionFor(PanelScene& scene, ReaperProbePanel& panel,
                                              const std::string& id) {
    // The edit records what the row looked like when the suggestion was made: its serialized
    // target, its host value and its votes. The panel keeps a suggestion while these still match
    // the row, so a test that wants it dropped changes one of them.
    ReaperProbePanel::SuggestedEdit edit;
    // The text covers this one target alone, so it is serialized from a list holding nothing else;
    // a change to another row would not alter it.
    AdjustTargetList one;
    one.targets.push_back(targetOf(panel, id));
    edit.targetText = serializeAdjustTargets(one);
    // The control must hold a value here, since the optional is read without a check.
    edit.hostValue = *scene.host.control(id).value;
    edit.outcomeSites = rowOf(panel.adjustTargetRowSnapshots(), id).outcomeSites;
    // The proposal starts out equal to the row's present setup. Tests that care about the proposed
    // layout replace its discrete part afterwards.
    edit.proposedSetup = *one.targets[0].searchSetup;
    return edit;
}

// Follows one drag through a refused restore: the rows start out open, lock while the restore is
// pending, and open again once the cancel succeeds in the project where the drag began.
TEST(ReaperProbePanelRowDisplay, RowsAreReadOnlyAndOfferNothingWhileAGestureRestoreIsPending) {
    PanelScene scene;
    scene.storeDiscreteMode();
    ReaperProbePanel& panel = scene.open();
    // Kept for the whole test: gain refers into this vector, and the locked rows are later
    // compared with it.
    const std::vector<TargetRowSnapshot> open = panel.adjustTargetRowSnapshots();
    const TargetRowSnapshot& gain = rowOf(open, PanelScene::gainId());
    ASSERT_TRUE(gain.varyEnabled && gain.hideEnabled && gain.setupEnabled && gain.centerDraggable);
    ASSERT_TRUE(rowOf(open, PanelScene::modeId()).discrete->pillActionsEnabled);
    ASSERT_EQ(gain.suggestion, Suggestion::Available);

    // A drag still running when REAPER shows another project cannot be put back there.
    ASSERT_TRUE(
        panel.beginAdjustTargetRowGesture(PanelScene::gainId(), ContinuousTargetGesture::Center));
    scene.host.switchToProject(PanelScene::kOther);
    EXPECT_FALSE(panel.cancelAdjustTargetRowGesture());
    EXPECT_EQ(panel.searchSetupEditStatus(),
              "Return to the source project before restoring the target gesture.");
    scene.host.switchToProject(PanelScene::kOwning);
    // Coming back to the source project does not finish the restore by itself. The pending flag
    // stays set and new work stays refused until a cancel succeeds here.
    EXPECT_TRUE(scene.access().rows().gestureRestorePending);
    EXPECT_FALSE(panel.newWorkAvailable());
    EXPECT_FALSE(panel.requireNewWork());

    for (const TargetRowSnapshot& row : panel.adjustTargetRowSnapshots()) {
        SCOPED_TRACE(row.stableId);
        EXPECT_FALSE(row.varyEnabled || row.hideEnabled || row.setupEnabled ||
                     row.minimumDraggable || row.maximumDraggable || row.centerDraggable);
        // Locking disables the vary control but must not make it vanish, so whether it is shown is
        // compared with the row from before the drag.
        EXPECT_EQ(row.varyControlShown, rowOf(open, row.stableId).varyControlShown);
        // Gain offered a suggestion before the drag; while new work is refused that offer is
        // withdrawn as well.
        EXPECT_EQ(row.suggestion, Suggestion::None);
        if (row.discrete) {
            EXPECT_FALSE(row.discrete->pillActionsEnabled);
            for (const DiscreteTargetPillSnapshot& pill : row.discrete->pills) {
                EXPECT_FALSE(pill.valueEditable || pill.weightEditable || pill.removable);
            }
        }
    }
    // Back where the drag began, the cancel restores it and the rows open again.
    EXPECT_TRUE(panel.cancelAdjustTargetRowGesture());
    EXPECT_TRUE(rowOf(panel.adjustTargetRowSnapshots(), PanelScene::gainId()).varyEnabled);
}

// Blocked in another tab, the owning project's rows cannot be read there (a twin would answer
// with its own values): no rows are shown, and the counts over them say the same.
TEST(ReaperProbePanelRowDisplay, BlockedInAnotherTabTheRowsAndTheirCountAgree) {
    // Both an unrelated project and the copy are tried. The copy matters most, because its twin
    // targets could be read without an error and yield values that belong to the wrong project.
    for (const std::uint64_t elsewhere : {PanelScene::kOther, PanelScene::kCopy}) {
        SCOPED_TRACE(elsewhere);
        PanelScene scene;
        ReaperProbePanel& panel = scene.open();
        ASSERT_EQ(panel.varyingTargetCount(), 2);
        scene.prepareRun();
        // With activation of the owning project refused, the panel cannot go back to it on its
        // own, so the prepared run leaves it blocked in the other tab. This has to be set before
        // the switch.
        scene.host.refusedActivation = PanelScene::kOwning;
        scene.host.switchToProject(elsewhere);
        panel.notifyProjectLifecycleChange();
        ASSERT_TRUE(panel.refreshProjectStateIfChanged(false));
        ASSERT_TRUE(panel.projectSwitchBlocked());
        const std::vector<TargetRowSnapshot> rows = panel.adjustTargetRowSnapshots();
        const auto varying = std::count_if(rows.begin(), rows.end(), [](const auto& row) {
            return row.variation == TargetRowVariation::Varying;
        });
        EXPECT_TRUE(rows.empty());
        // The count must agree with the rows actually shown: two before the switch, and zero here
        // because the row list is empty.
        EXPECT_EQ(panel.varyingTargetCount(), varying);

        // Once activation is allowed again, the return succeeds and both rows and their count come
        // back, so being blocked lost nothing.
        scene.host.refusedActivation.reset();
        ASSERT_TRUE(panel.returnToSourceProject());
        EXPECT_EQ(panel.adjustTargetRowSnapshots().size(), 2U);
        EXPECT_EQ(panel.varyingTargetCount(), 2);
    }
}

// Puts a hand-made suggestion on a row and checks the label, ghosts and state the row derives from
// it. The label depends on the kind of row and on the number of pills before and after.
TEST(ReaperProbePanelRowDisplay, APendingSuggestionShowsWhatItProposes) {
    struct Case {
        const char* name;
        bool discreteRow;
        std::vector<GhostPill> ghosts;
        std::size_t proposedPills;
        bool committed;
        Suggestion suggestion;
        const char* label;
    };
    // A moved ghost names an existing pill and carries a value in its third field; an added one
    // has none there.
    const GhostPill moved{"pill-2", 0.6, 0.5, "moved"};
    const GhostPill added{"pill-4", 0.8, std::nullopt, "added"};
    const GhostPill alsoAdded{"pill-5", 0.9, std::nullopt, "added"};
    // The discrete row has three pills. Three proposed pills therefore leave the count alone and
    // read as a move, while five give "3 → 5". On a continuous row the label names the switch to
    // discrete instead, and a committed edit has no label.
    const std::vector<Case> cases = {
        {"moves and weights only",
         true,
         {moved},
         3,
         false,
         Suggestion::Previewing,
         "Move + weight"},
        {"adds pills",
         true,
         {moved, added, alsoAdded},
         5,
         false,
         Suggestion::Previewing,
         "3 \u2192 5"},
        {"continuous row", false, {added}, 3, false, Suggestion::Previewing, "Switch to Discrete"},
        {"accepted", true, {}, 5, true, Suggestion::Committed, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PanelScene scene;
        scene.storeDiscreteMode();
        ReaperProbePanel& panel = scene.open();
        const std::string id = c.discreteRow ? PanelScene::modeId() : PanelScene::gainId();
        ReaperProbePanel::SuggestedEdit edit = suggestionFor(scene, panel, id);
        edit.ghostPills = c.ghosts;
        edit.committed = c.committed;
        DiscreteSearchSetup proposed;
        // Only the number of pills matters to the label, so the pills themselves stay
        // default-constructed.
        proposed.pills.resize(c.proposedPills);
        edit.proposedSetup.discrete = proposed;
        scene.access().putSuggestedEdit(id, edit);
        const TargetRowSnapshot row = rowOf(panel.adjustTargetRowSnapshots(), id);
        EXPECT_EQ(row.suggestion, c.suggestion);
        EXPECT_EQ(row.suggestionLabel, c.label);
        EXPECT_EQ(row.ghostPills, c.committed ? std::vector<GhostPill>{} : c.ghosts);
        // Building the rows must leave a fitting suggestion stored; reading it does not use it up.
        EXPECT_TRUE(scene.access().rows().suggestedEdits.contains(id));
    }
}

// Each case breaks one of the three things a suggestion is matched on: the live host value, the
// target text or the votes. Building the rows then both hides the suggestion and erases it from
// the stored edits.
TEST(ReaperProbePanelRowDisplay, ASuggestionNoLongerFittingTheRowIsDropped) {
    struct Case {
        const char* name;
        std::function<void(PanelScene&, ReaperProbePanel::SuggestedEdit&)> change;
    };
    const std::vector<Case> cases = {
        {"the live value moved",
         [](PanelScene& s, ReaperProbePanel::SuggestedEdit&) {
             // Here the edit itself stays as it was and the host moves away from the recorded
             // value.
             s.host.userMovesControl(PanelScene::gainId(), 0.6);
         }},
        {"made for another setup",
         [](PanelScene&, ReaperProbePanel::SuggestedEdit& edit) { edit.targetText += " "; }},
        {"made over other votes",
         [](PanelScene&, ReaperProbePanel::SuggestedEdit& edit) {
             // at(0) needs at least one vote site, which is why votes for this row are stored
             // before the panel opens.
             edit.outcomeSites.at(0).green += 1;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PanelScene scene;
        VoteHistogramMap sites;
        sites[PanelScene::gainId()] = {{0.25, 2, 1, 0, std::nullopt}};
        scene.host.activeProject().storedHistogramsText = serializeVoteHistograms(sites);
        ReaperProbePanel& panel = scene.open();
        ReaperProbePanel::SuggestedEdit edit = suggestionFor(scene, panel, PanelScene::gainId());
        ASSERT_EQ(edit.outcomeSites, sites[PanelScene::gainId()]);
        scene.access().putSuggestedEdit(PanelScene::gainId(), edit);
        // Proves that the suggestion fits before the change, so the drop that follows can be put
        // down to that change alone.
        ASSERT_EQ(rowOf(panel.adjustTargetRowSnapshots(), PanelScene::gainId()).suggestion,
                  Suggestion::Previewing);
        // The change is made to a copy of the stored edit, which is then put back under the same
        // id.
        ReaperProbePanel::SuggestedEdit changed =
            scene.access().rows().suggestedEdits.at(PanelScene::gainId());
        c.change(scene, changed);
        scene.access().putSuggestedEdit(PanelScene::gainId(), changed);
        const TargetRowSnapshot row = rowOf(panel.adjustTargetRowSnapshots(), PanelScene::gainId());
        // The row falls back to offering a new suggestion rather than none, since it still has
        // room for another layout.
        EXPECT_EQ(row.suggestion, Suggestion::Available);
        EXPECT_TRUE(row.ghostPills.empty());
        EXPECT_FALSE(scene.access().rows().suggestedEdits.contains(PanelScene::gainId()));
    }
}

TEST(ReaperProbePanelRowDisplay, RowsWithoutRoomForAnotherLayoutOfferNoSuggestion) {
    PanelScene scene;
    AdjustTargetList list = deserializeAdjustTargets(*scene.host.activeProject().storedTargetsText);
    ContinuousSearchSetup& gain = *list.targets.at(0).searchSetup->continuous;
    // Minimum, center and maximum end up equal, so the range has no width and no other layout can
    // fit in it.
    gain.maximum = gain.minimum;
    gain.center = gain.minimum;
    scene.host.activeProject().storedTargetsText = serializeAdjustTargets(list);
    scene.host.control(PanelScene::modeId()).automated = true; // excluded by its policy
    ReaperProbePanel& panel = scene.open();
    for (const TargetRowSnapshot& row : panel.adjustTargetRowSnapshots()) {
        SCOPED_TRACE(row.stableId);
        EXPECT_EQ(row.suggestion, Suggestion::None);
    }
}

// The panel's display is checked against the free targetRowDisplay function, which is given the
// expected value text directly.
TEST(ReaperProbePanelRowDisplay, TheDisplayJoinsItsPartsAndShowsAnAutomatedRowsAppliedValue) {
    PanelScene scene;
    // The label turns a value into a whole percentage, so 0.4 reads "40%" and 0.7 reads "70%",
    // which tells the host's value from the applied one.
    scene.host.control(PanelScene::gainId()).label = [](double value) {
        return std::to_string(static_cast<int>(value * 100)) + "%";
    };
    ReaperProbePanel& panel = scene.open();
    const CapturedTarget gain = targetOf(panel, PanelScene::gainId());
    const TargetRowDisplayText display = panel.targetRowDisplay(gain);
    const TargetRowDisplayText plain = targetRowDisplay(gain, false, std::string("40%"));
    EXPECT_EQ(display.title, plain.title);
    // The panel adds the search setup summary after the plain detail, with " | " between them.
    EXPECT_EQ(display.detail, plain.detail + " | " + panel.targetSearchSetupSummary(gain));

    // A value applied to an automated row stands for what the host reads.
    scene.host.control(PanelScene::gainId()).automated = true;
    // The policy is changed on a copy, so gain keeps its own policy and serves below as the
    // excluded case.
    CapturedTarget written = gain;
    written.automationPolicy = AutomationTargetPolicy::writeListenWindow;
    scene.access().setAutomatedTargetAppliedValue(gain.stableId, 0.7);
    EXPECT_EQ(panel.targetRowDisplay(written).title,
              targetRowDisplay(written, false, std::string("70%")).title);
    // Excluded, it shows no value at all.
    EXPECT_EQ(panel.targetRowDisplay(gain).title, targetRowDisplay(gain, true, std::nullopt).title);
}

// Calls the finish directly after a command that worked and after one that failed, and checks that
// the panel's status is the command object's last status in the first case and its last error in
// the second.
TEST(ReaperProbePanelRowDisplay, TheRowCommandFinishReportsAndKeepsTheRunInLine) {
    PanelScene scene;
    ReaperProbePanel& panel = scene.open();
    const AdjustTargetRowCommands& rows = scene.access().rowCommands();
    // The command finishes once; a second finish reports alike.
    ASSERT_TRUE(panel.setAdjustTargetRowParticipation(PanelScene::gainId(), false));
    // The finish returns the success flag it was given, here and in the refused case below.
    EXPECT_TRUE(panel.finishAdjustTargetRowCommand(true, PanelScene::gainId()));
    EXPECT_EQ(panel.searchSetupEditStatus(), rows.lastStatus());

    ASSERT_FALSE(panel.setAdjustTargetRowParticipation("no such row", false));
    EXPECT_FALSE(panel.finishAdjustTargetRowCommand(false, "no such row"));
    EXPECT_EQ(panel.searchSetupEditStatus(), rows.lastError());
    EXPECT_FALSE(rows.lastError().empty());
}

// The same unmappable fill is run twice. Without a pending recovery the run falls back to idle and
// its candidates go; with one pending the run must stay, as the recovery still needs it, and the
// status reports a refusal instead.
TEST(ReaperProbePanelRowDisplay, AFillTheRunCannotMapClearsItsCandidatesUnlessARecoveryIsPending) {
    for (const bool recoveryPending : {false, true}) {
        SCOPED_TRACE(recoveryPending ? "recovery pending" : "no recovery");
        PanelScene scene;
        ReaperProbePanel& panel = scene.open();
        scene.prepareRun();
        if (recoveryPending) {
            scene.host.audition.staleRecoveryRequired = true;
            // The resume is refused, and that attempt is what moves the run into its
            // recoveryPending phase.
            ASSERT_FALSE(scene.panel->resumeAuditionProbe());
            ASSERT_EQ(scene.access().run().snapshot(false).phase, ListenRunPhase::recoveryPending);
        }
        scene.host.control(PanelScene::modeId()).value = std::nullopt; // the run cannot map it
        // The row edit itself is stored: the answer says so, the status what the run lost.
        EXPECT_TRUE(panel.finishAdjustTargetRowCommand(true, "a row the list lacks"));
        const ListenRunSnapshot run = scene.access().run().snapshot(false);
        if (recoveryPending) {
            EXPECT_EQ(panel.searchSetupEditStatus(),
                      "Target setting change refused: host mapping is unavailable.");
            EXPECT_NE(run.phase, ListenRunPhase::idle);
        } else {
            EXPECT_EQ(panel.searchSetupEditStatus(), "Target row edit cleared candidates because "
                                                     "compatible history could not be mapped");
            EXPECT_EQ(run.phase, ListenRunPhase::idle);
        }
    }
}

TEST(ReaperProbePanelRowDisplay, ACandidatePreviewLocksVaryAndHideAndLeadsWithItsStatus) {
    PanelScene scene;
    ReaperProbePanel& panel = scene.open();
    scene.prepareRun();
    // The label and the detail are taken before the preview starts, as the baseline for showing
    // that the status is put in front of them.
    const std::string before =
        rowOf(panel.adjustTargetRowSnapshots(), PanelScene::gainId()).accessibilityLabel;
    const std::string detail = panel.targetRowDisplay(targetOf(panel, PanelScene::gainId())).detail;
    ASSERT_TRUE(
        scene.panel->performPreviewAction(NativePanelPreviewAction::previewCandidate, false));
    const ListenRunSnapshot run = scene.access().run().snapshot(false);
    // Exactly two targets are needed below, where the gain entry is picked as index 0 if its id
    // matches and as index 1 otherwise.
    ASSERT_EQ(run.preview.targets.size(), 2U);
    const std::string label(
        ReaperProbePanel::previewValueStatusLabel(run.preview.targets[0].valueSource));
    ASSERT_FALSE(label.empty());
    for (const TargetRowSnapshot& row : panel.adjustTargetRowSnapshots()) {
        SCOPED_TRACE(row.stableId);
        EXPECT_FALSE(row.varyEnabled || row.hideEnabled);
        ASSERT_FALSE(row.detailParts.empty());
    }
    const TargetRowSnapshot gain = rowOf(panel.adjustTargetRowSnapshots(), PanelScene::gainId());
    // Preview targets need not come in row order, so the expected status is looked up by target
    // id.
    EXPECT_EQ(gain.detailParts.front(),
              ReaperProbePanel::previewValueStatusLabel(
                  run.preview.targets[run.preview.targets[0].targetId == gain.stableId ? 0 : 1]
                      .valueSource));
    // The status leads the text the row had without it.
    EXPECT_EQ(gain.accessibilityLabel.rfind(gain.detailParts.front() + ", Gain, ", 0), 0U);
    // rfind with position 0 tests for a prefix: 0 means the text starts with it. Before the
    // preview the label began with the row's title.
    EXPECT_EQ(before.rfind("Gain, ", 0), 0U);
    EXPECT_EQ(panel.targetRowDisplay(targetOf(panel, PanelScene::gainId()))
                  .detail.rfind(gain.detailParts.front() + " | ", 0),
              0U);
    // The detail from before the preview must not already start with the status, or the check
    // above would prove nothing.
    EXPECT_NE(detail.rfind(gain.detailParts.front(), 0), 0U);
}

// Rows read before a preview must not be served again once it starts. The rows are read beforehand
// on purpose, so that anything the panel keeps from that read is in place when the preview begins.
TEST(ReaperProbePanelRowDisplay, RowsBuiltBeforeACandidatePreviewShowItAsFreshRowsDo) {
    PanelScene scene;
    ReaperProbePanel& panel = scene.open();
    scene.prepareRun();
    const std::vector<TargetRowSnapshot> before = panel.adjustTargetRowSnapshots();
    ASSERT_TRUE(
        scene.panel->performPreviewAction(NativePanelPreviewAction::previewCandidate, false));
    const std::vector<TargetRowSnapshot> previewed = panel.adjustTargetRowSnapshots();
    EXPECT_NE(previewed, before);
    // Dropping the kept target reads forces the next snapshot to be built anew; it has to equal
    // the one built on top of them.
    scene.access().forgetTargetReads();
    EXPECT_EQ(previewed, panel.adjustTargetRowSnapshots());
}

// Expansion is tried first in adjust mode, then in another mode, where both commands must refuse
// and leave nothing expanded.
TEST(ReaperProbePanelRowDisplay, ExpansionWorksOnlyInAdjustMode) {
    PanelScene scene;
    ReaperProbePanel& panel = scene.open();
    EXPECT_FALSE(panel.anyAdjustTargetRowExpanded());
    EXPECT_TRUE(panel.setAdjustTargetRowExpanded(PanelScene::gainId(), true));
    EXPECT_TRUE(panel.anyAdjustTargetRowExpanded());
    EXPECT_TRUE(rowOf(panel.adjustTargetRowSnapshots(), PanelScene::gainId()).expanded);
    EXPECT_TRUE(panel.toggleAllAdjustTargetRows()); // one is open: all close
    EXPECT_FALSE(panel.anyAdjustTargetRowExpanded());

    // Selecting segment 1 leaves adjust mode. All rows were closed just before, so any row found
    // expanded afterwards would come from the refused calls.
    ASSERT_TRUE(panel.setSelectedModeSegment(1));
    EXPECT_FALSE(panel.setAdjustTargetRowExpanded(PanelScene::gainId(), true));
    EXPECT_FALSE(panel.toggleAllAdjustTargetRows());
    EXPECT_FALSE(panel.anyAdjustTargetRowExpanded());
    // The stored presentation is asked directly, so a refused expansion cannot be merely hidden
    // now and turn up on the return to adjust mode.
    EXPECT_FALSE(scene.access().rows().presentation.isExpanded(PanelScene::gainId()));
}

} // namespace
} // namespace tonvik
