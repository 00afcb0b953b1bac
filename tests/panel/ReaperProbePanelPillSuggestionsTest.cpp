// Pill suggestions on the rows: a preview shown as ghost pills on one row at a time, taken or
// undone as one undoable change, and nothing stored when the ground moves under the proposal.

#include "model/AdjustTargetText.h"
#include "model/VoteHistogramText.h"
#include "tests/panel/PanelScene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace tonvik {
namespace {

using fixture::PanelScene;
using Suggestion = TargetRowSnapshot::Suggestion;

// The tests compare these names exactly with what undoEnds() returns, so a change of the panel's
// wording has to be made here too.
constexpr const char* kAccepted = "Tonvik: Accept suggested pills";
constexpr const char* kUndone = "Tonvik: Undo suggested pills";

// Gain searched continuously, Mode over three pills; both have votes.
struct SuggestionScene : PanelScene {
    // The discrete Mode setup and the votes go into the project before open(), so the panel finds
    // them there when it starts. Gain has its vote entry at 0.25 and Mode at 0.9. A test that
    // wants other votes has to store them before the panel opens.
    SuggestionScene() {
        storeDiscreteMode();
        VoteHistogramMap sites;
        sites[gainId()] = {{0.25, 2, 1, 0, std::nullopt}};
        sites[modeId()] = {{0.9, 3, 0, 0, std::nullopt}};
        host.activeProject().storedHistogramsText = serializeVoteHistograms(sites);
        open();
    }

    // Asks the panel for a new set of snapshots on each call, so the result shows the row as it is
    // now and a copy taken earlier does not follow later changes. The call also counts as a look
    // at the row by the panel, which some tests below depend on.
    TargetRowSnapshot row(const std::string& id) {
        const std::vector<TargetRowSnapshot> rows = panel->adjustTargetRowSnapshots();
        const auto found = std::find_if(
            rows.begin(), rows.end(), [&](const TargetRowSnapshot& r) { return r.stableId == id; });
        // EXPECT is used because an ASSERT cannot return from a function that has a result. The
        // next line therefore has to handle the missing row itself and gives back a default one,
        // so end() is not dereferenced.
        EXPECT_NE(found, rows.end()) << id;
        return found == rows.end() ? TargetRowSnapshot{} : *found;
    }
    // The row's setup as the project stores it.
    TargetSearchSetup storedSetup(const std::string& id) {
        // Reads the text held by the host and not the panel's own list, so a change the panel made
        // in memory but did not save would show up as a difference.
        const AdjustTargetList stored =
            deserializeAdjustTargets(host.storedAdjustTargetsText().value_or(""));
        for (const CapturedTarget& target : stored.targets) {
            if (target.stableId == id && target.searchSetup) {
                return *target.searchSetup;
            }
        }
        // Reached both when the id is missing from the stored list and when its target has no
        // search setup. The test is marked as failed and goes on with a default setup.
        ADD_FAILURE() << "nothing stored for " << id;
        return {};
    }
    // A setup as the project would store it on the row.
    std::string textOf(const std::string& id, const TargetSearchSetup& setup) {
        // Wraps the setup in a list of one target and serializes it. Both sides of a comparison
        // use the same capture, so a difference in the text can come only from the setups, and
        // both setups are compared in the form in which storage keeps them.
        AdjustTargetList list;
        list.targets.push_back(host.control(id).capture);
        list.targets[0].searchSetup = setup;
        return serializeAdjustTargets(list);
    }
    // Presses the row's button as if it showed Available. It answers false when the row shows
    // something else, for example when it is already previewing.
    bool preview(const std::string& id) {
        return panel->activatePillSuggestion(id, Suggestion::Available);
    }
    // The reference points into the panel's own state and at() throws if the row has no entry. A
    // test that needs the proposal after taking it must copy the entry first, because accepting or
    // hiding changes the stored one.
    const ReaperProbePanel::SuggestedEdit& entry(const std::string& id) {
        return access().rows().suggestedEdits.at(id);
    }
    std::vector<std::pair<std::string, bool>> undoEnds() const { return fixture::undoEnds(host); }
};

// A press carries the state the button showed, and the panel compares it with the row's present
// state before it acts. The three states tried first are those the row is not in while it shows
// Available; after the preview starts, Available itself becomes a wrong one.
TEST(ReaperProbePanelPillSuggestions, APressOfAStateTheRowNoLongerShowsChangesNothing) {
    SuggestionScene scene;
    ReaperProbePanel& panel = *scene.panel;
    ASSERT_EQ(scene.row(PanelScene::modeId()).suggestion, Suggestion::Available);
    for (const Suggestion pressed :
         {Suggestion::Previewing, Suggestion::Committed, Suggestion::None}) {
        EXPECT_FALSE(panel.activatePillSuggestion(PanelScene::modeId(), pressed));
    }
    EXPECT_TRUE(scene.access().rows().suggestedEdits.empty());
    ASSERT_TRUE(scene.preview(PanelScene::modeId()));
    EXPECT_FALSE(scene.preview(PanelScene::modeId())); // it shows Previewing now
    EXPECT_FALSE(panel.activatePillSuggestion(PanelScene::modeId(), Suggestion::Committed));
    EXPECT_EQ(scene.row(PanelScene::modeId()).suggestion, Suggestion::Previewing);
    // Starting a preview is a matter for the panel alone: it ends no undo block and writes nothing
    // to the host, so there is nothing to take back if it is dropped.
    EXPECT_TRUE(scene.undoEnds().empty());
    EXPECT_TRUE(scene.host.writes.empty());
}

// Gain is previewed first and Mode second, without hiding Gain in between. The second press has to
// clear the first preview by itself.
TEST(ReaperProbePanelPillSuggestions, PreviewingOneRowHidesThePreviewOfAnother) {
    SuggestionScene scene;
    ReaperProbePanel& panel = *scene.panel;
    ASSERT_TRUE(scene.preview(PanelScene::gainId()));
    const TargetRowSnapshot gain = scene.row(PanelScene::gainId());
    EXPECT_EQ(gain.suggestion, Suggestion::Previewing);
    EXPECT_FALSE(gain.ghostPills.empty());
    // The row shows the ghosts kept in the entry, so the pillId of a ghost on screen is one that
    // acceptPillSuggestion can find.
    EXPECT_EQ(gain.ghostPills, scene.entry(PanelScene::gainId()).ghostPills);

    ASSERT_TRUE(scene.preview(PanelScene::modeId()));
    // The row that loses its preview goes back to Available and not to None, so its suggestion can
    // be previewed again.
    EXPECT_EQ(scene.row(PanelScene::gainId()).suggestion, Suggestion::Available);
    EXPECT_TRUE(scene.row(PanelScene::gainId()).ghostPills.empty());
    EXPECT_EQ(scene.row(PanelScene::modeId()).suggestion, Suggestion::Previewing);
    // Gain's entry is removed and not merely hidden: after two previews the map holds one entry,
    // Mode's.
    EXPECT_EQ(scene.access().rows().suggestedEdits.size(), 1u);
    // Hiding it is the button's other state.
    EXPECT_TRUE(panel.activatePillSuggestion(PanelScene::modeId(), Suggestion::Previewing));
    EXPECT_TRUE(scene.access().rows().suggestedEdits.empty());
    EXPECT_TRUE(scene.undoEnds().empty());
}

// Clicks the first and the last ghost in turn, each in a scene of its own because a taken layout
// cannot be taken again. With three ghosts the clicked indexes would be 0 and 2, and both must
// store the same complete proposal.
TEST(ReaperProbePanelPillSuggestions, AnyGhostPillTakesTheWholeProposedLayout) {
    // Counts the ghosts in a scene that is then thrown away. The loop uses this count as an index
    // in new scenes, so it relies on equal votes and setups giving an equal number of ghosts.
    const std::size_t ghosts = [] {
        SuggestionScene scene;
        EXPECT_TRUE(scene.preview(PanelScene::modeId()));
        return scene.entry(PanelScene::modeId()).ghostPills.size();
    }();
    // With one ghost both passes would click the same pill, and with none the unsigned ghosts - 1
    // would wrap round to a huge index.
    ASSERT_GE(ghosts, 2u);
    for (const std::size_t clicked : {std::size_t{0}, ghosts - 1}) {
        SCOPED_TRACE(clicked);
        SuggestionScene scene;
        ReaperProbePanel& panel = *scene.panel;
        ASSERT_TRUE(scene.preview(PanelScene::modeId()));
        // A copy, because the entry is compared with the stored setup after the accept has changed
        // the panel's state.
        const ReaperProbePanel::SuggestedEdit proposed = scene.entry(PanelScene::modeId());
        // An unknown ghost id is refused without ending the preview, as the accept further down
        // still succeeds.
        EXPECT_FALSE(panel.acceptPillSuggestion(PanelScene::modeId(), "no such ghost"));
        // The second argument chooses the direction: true asks for the undo, false for the accept.
        // There is nothing to undo while the layout is still a preview.
        EXPECT_FALSE(panel.commitPillSuggestion(PanelScene::modeId(), true)); // not taken yet
        EXPECT_TRUE(
            panel.acceptPillSuggestion(PanelScene::modeId(), proposed.ghostPills[clicked].pillId));
        // The stored setup must equal the whole proposal whichever ghost was clicked; storing just
        // the clicked pill would fail here.
        EXPECT_EQ(scene.textOf(PanelScene::modeId(), scene.storedSetup(PanelScene::modeId())),
                  scene.textOf(PanelScene::modeId(), proposed.proposedSetup));
        // However many pills the layout has, the accept ends one undo block, so one undo in the
        // host takes it back.
        EXPECT_EQ(scene.undoEnds(), (std::vector<std::pair<std::string, bool>>{{kAccepted, true}}));
        const TargetRowSnapshot row = scene.row(PanelScene::modeId());
        EXPECT_EQ(row.suggestion, Suggestion::Committed);
        EXPECT_TRUE(row.ghostPills.empty());
        // A taken layout cannot be taken twice.
        EXPECT_FALSE(
            panel.acceptPillSuggestion(PanelScene::modeId(), proposed.ghostPills[clicked].pillId));
        // The direct commit in the accept direction is refused as well, and the next line shows
        // that neither refused attempt added an undo block.
        EXPECT_FALSE(panel.commitPillSuggestion(PanelScene::modeId(), false));
        EXPECT_EQ(scene.undoEnds().size(), 1u);
    }
}

// Taking pills on a continuous row switches its active mode but keeps the range in the setup. The
// undo then puts the whole earlier setup back, not just the mode.
TEST(ReaperProbePanelPillSuggestions, AContinuousRowTurnsDiscreteAndItsUndoReturnsToTheRange) {
    SuggestionScene scene;
    ReaperProbePanel& panel = *scene.panel;
    const TargetSearchSetup before = scene.storedSetup(PanelScene::gainId());
    ASSERT_EQ(before.activeMode, TargetSearchMode::continuous);
    ASSERT_TRUE(scene.preview(PanelScene::gainId()));
    EXPECT_EQ(scene.row(PanelScene::gainId()).suggestionLabel, "Switch to Discrete");
    const std::string ghost = scene.entry(PanelScene::gainId()).ghostPills.at(0).pillId;
    ASSERT_TRUE(panel.acceptPillSuggestion(PanelScene::gainId(), ghost));
    const TargetSearchSetup taken = scene.storedSetup(PanelScene::gainId());
    EXPECT_EQ(taken.activeMode, TargetSearchMode::discrete);
    // The range is carried over unchanged next to the new pills. Losing it here would leave the
    // user no range to go back to when switching the mode by hand.
    EXPECT_EQ(taken.continuous, before.continuous);
    ASSERT_TRUE(taken.discrete);

    ASSERT_EQ(scene.row(PanelScene::gainId()).suggestion, Suggestion::Committed);
    EXPECT_TRUE(panel.activatePillSuggestion(PanelScene::gainId(), Suggestion::Committed));
    // Compares the complete setup, so pills left behind in the discrete part would fail the test
    // even though the active mode is continuous again.
    EXPECT_EQ(scene.storedSetup(PanelScene::gainId()), before);
    // The undo is a second change with its own name and does not remove the first from the host's
    // list, so the list holds the accept and then the undo.
    EXPECT_EQ(scene.undoEnds(),
              (std::vector<std::pair<std::string, bool>>{{kAccepted, true}, {kUndone, true}}));
    EXPECT_TRUE(scene.access().rows().suggestedEdits.empty());
    // The votes are still there after the undo, so the same row offers a suggestion again at once.
    EXPECT_EQ(scene.row(PanelScene::gainId()).suggestion, Suggestion::Available);
}

// The panel's undo offer holds while the row's value stays as it was after the accept. Once the
// value has moved, the row goes back to Available and both ways of asking for the undo are
// refused.
TEST(ReaperProbePanelPillSuggestions, TheUndoOfferEndsOnceTheRowsValueChanges) {
    SuggestionScene scene;
    ReaperProbePanel& panel = *scene.panel;
    ASSERT_TRUE(scene.preview(PanelScene::modeId()));
    ASSERT_TRUE(panel.acceptPillSuggestion(
        PanelScene::modeId(), scene.entry(PanelScene::modeId()).ghostPills.at(0).pillId));
    ASSERT_EQ(scene.row(PanelScene::modeId()).suggestion, Suggestion::Committed);
    // Set directly on the fake host, as a move made outside the panel. The panel gets no notice
    // and has to find the new value when it next builds the row.
    scene.host.control(PanelScene::modeId()).value = 0.55;
    EXPECT_EQ(scene.row(PanelScene::modeId()).suggestion, Suggestion::Available);
    EXPECT_FALSE(panel.activatePillSuggestion(PanelScene::modeId(), Suggestion::Committed));
    EXPECT_FALSE(panel.commitPillSuggestion(PanelScene::modeId(), true));
    // Still the accept alone: the two refused undo requests opened no block of their own.
    EXPECT_EQ(scene.undoEnds().size(), 1u);
}

TEST(ReaperProbePanelPillSuggestions, AProjectSwitchInsideTheProposalStoresNothing) {
    SuggestionScene scene;
    ReaperProbePanel& panel = *scene.panel;
    // The proposal for the continuous row samples its range through the host, after the
    // press has built the rows once.
    const std::size_t before = scene.host.callCount("resolveTargetSearchValue");
    // Called for its count alone. It measures how many times one build of the rows resolves a
    // value, so that the hook below can skip those calls.
    scene.panel->adjustTargetRowSnapshots();
    const std::size_t perBuild = scene.host.callCount("resolveTargetSearchValue") - before;
    // The hook counts from the scene's start. One build has been spent on the measurement and the
    // press makes another, so the first call after both belongs to the proposal. If opening had
    // made 4 calls and a build made 2, the measurement would end at 6, the press's build at 8, and
    // the switch would follow call 9.
    scene.host.afterNamedCall("resolveTargetSearchValue", before + 2 * perBuild + 1,
                              [&scene] { scene.host.switchToProject(PanelScene::kOther); });
    // The press is refused although it began in the right project: the proposal was worked out
    // while the project changed, so it may not be kept.
    EXPECT_FALSE(scene.preview(PanelScene::gainId()));
    EXPECT_TRUE(scene.access().rows().suggestedEdits.empty());
    // The refusal is silent, so the project now in front gets no message about a row of the other
    // one.
    EXPECT_EQ(panel.searchSetupEditStatus(), "");
}

TEST(ReaperProbePanelPillSuggestions, ARowWithNoOtherLayoutSaysSo) {
    SuggestionScene scene;
    ReaperProbePanel& panel = *scene.panel;
    // Once the votes' layout is taken and the undo offer has lapsed (the value moved away and
    // back), there is nothing new to propose.
    ASSERT_TRUE(scene.preview(PanelScene::modeId()));
    ASSERT_TRUE(panel.acceptPillSuggestion(
        PanelScene::modeId(), scene.entry(PanelScene::modeId()).ghostPills.at(0).pillId));
    scene.host.control(PanelScene::modeId()).value = 0.5;
    // This read is a needed step and not just a check. It lets the panel see the moved value and
    // drop the undo offer; if the value went to 0.5 and back to 0.3 with no look in between, the
    // panel would have nothing to notice.
    ASSERT_EQ(scene.row(PanelScene::modeId()).suggestion, Suggestion::Available);
    scene.host.control(PanelScene::modeId()).value = 0.3;
    // The proposal is worked out and equals the setup already stored, so the press is refused with
    // a message instead of showing a preview that would change nothing.
    EXPECT_FALSE(scene.preview(PanelScene::modeId()));
    EXPECT_EQ(panel.searchSetupEditStatus(),
              "No different pill layout is available for this range.");
    EXPECT_TRUE(scene.access().rows().suggestedEdits.empty());
}

// The change is saved either way; the row then says the search adaptation did not follow.
TEST(ReaperProbePanelPillSuggestions, EachAcceptAndUndoRebasesTheRowsAdaptation) {
    // The first sentence tells the user that the change itself is stored, the second gives the
    // reason why the adaptation did not follow. The same text is expected for the accept and for
    // the undo.
    const std::string notRebased =
        "Target settings were saved, but Search Adaptation could not be updated. "
        "Target setting change could not resolve the edited search setup.";
    for (const bool undo : {false, true}) {
        SCOPED_TRACE(undo ? "undo" : "accept");
        SuggestionScene scene;
        ReaperProbePanel& panel = *scene.panel;
        ASSERT_TRUE(scene.preview(PanelScene::modeId()));
        const ReaperProbePanel::SuggestedEdit edit = scene.entry(PanelScene::modeId());
        // Arms a single failure: after the next save the control loses its value. The save is
        // therefore already done, and the rebase that follows meets a control it cannot resolve.
        // The count is taken when the lambda runs, so it must be called directly before the
        // command that is meant to fail.
        const auto loseMapping = [&scene] {
            fake::FakeHostAdapter& host = scene.host;
            host.afterNamedCall(
                "saveAdjustTargets", host.callCount("saveAdjustTargets") + 1,
                [&host] { host.control(PanelScene::modeId()).value = std::nullopt; });
        };
        // In the accept pass the failure is armed here. In the undo pass the accept must first go
        // through undisturbed, so arming waits until it is done.
        if (!undo) {
            loseMapping();
        }
        const bool accepted =
            panel.acceptPillSuggestion(PanelScene::modeId(), edit.ghostPills.at(0).pillId);
        // The loop variable serves as the expected answer: the accept pass (undo is false) must
        // answer false, and the undo pass (undo is true) needs an accept that succeeded.
        EXPECT_EQ(accepted, undo);
        if (undo) {
            loseMapping();
            EXPECT_FALSE(panel.commitPillSuggestion(PanelScene::modeId(), true));
        }
        EXPECT_EQ(panel.searchSetupEditStatus(), notRebased);
        // Despite the false answer the store holds the new state: the proposed setup after the
        // accept, the previous one after the undo. textOf reads the control's capture and not its
        // value, so it still works with the value gone.
        EXPECT_EQ(
            scene.textOf(PanelScene::modeId(), scene.storedSetup(PanelScene::modeId())),
            scene.textOf(PanelScene::modeId(), undo ? edit.previousSetup : edit.proposedSetup));
    }
}

} // namespace
} // namespace tonvik
