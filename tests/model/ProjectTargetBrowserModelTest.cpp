/*
 * Checks the tree from which a user picks targets. A refresh takes a flat list of leaves, each
 * with its path of ancestors, and the model turns it into branches and rows; expansion, search
 * text, selection and focus then decide what visibleItems returns. The fixtures describe two
 * tracks with FX, groups and sends, and outline turns the rows into indented text so that a whole
 * tree can be compared at once. Expansion and focus are kept by id across refreshes, so several
 * tests refresh twice and look at what survived.
 */
#include "model/ProjectTargetBrowserModel.h"
#include "tests/support/ModelFixtures.h"

#include <gtest/gtest.h>

namespace tonvik {
namespace {

// A leaf target as the host offers it: keyed by its identity, named by its control.
CapturedTarget offered(TargetIdentity identity, std::string name, std::string detail = {}) {
    CapturedTarget target;
    target.identity = std::move(identity);
    // Computed from the identity already stored in the target, since the parameter has been moved
    // from by now.
    target.stableId = stableTargetId(target.identity);
    target.controlName = std::move(name);
    target.controlDetail = std::move(detail);
    return target;
}

CapturedTarget fxTarget(TargetKind kind, FxParameterAddress address, std::string name) {
    TargetIdentity identity;
    identity.kind = kind;
    identity.fxParameter = std::move(address);
    return offered(std::move(identity), std::move(name));
}

CapturedTarget trackTarget(TargetKind kind, std::string guid, std::string name) {
    return offered(fixture::trackIdentity(kind, std::move(guid)), std::move(name));
}

// Sends are labelled by their description, as the host gives them no control name.
CapturedTarget sendTarget(std::string source, std::string destination, std::string detail) {
    return offered(
        fixture::sendIdentity(TargetKind::sendVolume, std::move(source), std::move(destination), 0),
        {}, std::move(detail));
}

// Id, label and a number that is not the depth: the sends branch carries 3 and yet is shown
// directly under its track.
const ProjectTargetBrowserAncestor trackA{"track:A", "Lead Vox", 0};
const ProjectTargetBrowserAncestor trackB{"track:B", "Drums", 0};
const ProjectTargetBrowserAncestor trackC{"track:C", "Bass", 0};
const ProjectTargetBrowserAncestor eqA{"fx:A:EQ", "Console EQ Seven", 1};
const ProjectTargetBrowserAncestor bandA{"group:A:EQ:1", "Band 1", 2};
const ProjectTargetBrowserAncestor sends{"sends", "Sends", 3}; // the same id under each track

const CapturedTarget volumeA = trackTarget(TargetKind::trackVolume, "A", "Volume");
const CapturedTarget panA = trackTarget(TargetKind::trackPan, "A", "Pan");
const CapturedTarget gainA = fxTarget(TargetKind::fxParameter, {"A", "EQ", 0, 0, 0}, "Gain");
const CapturedTarget frequencyA =
    fxTarget(TargetKind::fxParameter, {"A", "EQ", 0, 1, 0}, "Frequency");
// Belongs to the FX as a whole, so it has neither a slot nor a parameter number and is found by
// the FX GUID.
const CapturedTarget wetA = fxTarget(TargetKind::fxWet, {"A", "EQ", -1, -1, 0}, "Wet");
const CapturedTarget sendAB = sendTarget("A", "B", "Send to Drums");
const CapturedTarget volumeB = trackTarget(TargetKind::trackVolume, "B", "Volume");
const CapturedTarget sendBA = sendTarget("B", "A", "Send to Lead Vox");
const CapturedTarget volumeC = trackTarget(TargetKind::trackVolume, "C", "Volume");

// Two tracks, met in interleaved order, so roots and children keep the order first met.
ProjectTargetBrowserTopology twoTracks() {
    // Gain comes before Pan here, so Console EQ Seven takes its place between Volume and Pan. Wet
    // arrives after Frequency and thus follows the whole Band 1 branch.
    return {{
        {{trackA}, volumeA},
        {{trackB}, volumeB},
        {{trackA, eqA, bandA}, gainA},
        {{trackA}, panA},
        {{trackA, eqA, bandA}, frequencyA},
        {{trackA, eqA}, wetA},
        {{trackA, sends}, sendAB},
        {{trackB, sends}, sendBA},
    }};
}

// Each row as its label indented by depth, "+" for an expanded branch, "-" for a collapsed one.
std::vector<std::string> outline(const ProjectTargetBrowserModel& model) {
    std::vector<std::string> lines;
    for (const ProjectTargetBrowserVisibleItem& row : model.visibleItems()) {
        std::string line(static_cast<std::size_t>(row.depth) * 2, ' ');
        // Leaves get no marker, so a target can be told from a branch in the expected texts.
        if (!row.isTarget) {
            line += row.expanded ? "+ " : "- ";
        }
        lines.push_back(line + row.label);
    }
    return lines;
}

using Lines = std::vector<std::string>;

// The position of a line is also the row number used by the tests below: Gain is row 4 and Drums
// row 10. Adding or moving a line here shifts those numbers.
const Lines fullTree{
    "+ Lead Vox",
    "  Volume",
    "  + Console EQ Seven",
    "    + Band 1",
    "      Gain",
    "      Frequency",
    "    Wet",
    "  Pan",
    "  + Sends",
    "    Send to Drums",
    "+ Drums",
    "  Volume",
    "  + Sends",
    "    Send to Lead Vox",
};

TEST(ProjectTargetBrowserModel, BuildsTheTreeAndExpandsTracksOnTheFirstFill) {
    ProjectTargetBrowserModel model;
    // Only the tracks open on the first fill. Branches below them are listed but start collapsed.
    model.refresh(twoTracks(), {});
    EXPECT_EQ(outline(model), (Lines{"+ Lead Vox", "  Volume", "  - Console EQ Seven", "  Pan",
                                     "  - Sends", "+ Drums", "  Volume", "  - Sends"}));

    // Each track has its own "sends" branch; expansion is kept by id, so both open together.
    model.setExpanded("sends", true);
    EXPECT_EQ(outline(model), (Lines{"+ Lead Vox", "  Volume", "  - Console EQ Seven", "  Pan",
                                     "  + Sends", "    Send to Drums", "+ Drums", "  Volume",
                                     "  + Sends", "    Send to Lead Vox"}));

    model.setExpanded(eqA.id, true);
    model.setExpanded(bandA.id, true);
    EXPECT_EQ(outline(model), fullTree);

    const auto rows = model.visibleItems();
    // ASSERT, because the checks below index into the rows.
    ASSERT_EQ(rows.size(), fullTree.size());
    // Label, depth 3 and the target flag, followed by the expanded, selected and hidden marks and
    // the selected count, all still unset.
    EXPECT_EQ(rows[4], (ProjectTargetBrowserVisibleItem{gainA.stableId, "Gain", 3, true, false,
                                                        false, false, 0}));
    EXPECT_EQ(rows[2].id, eqA.id);
    // A leaf row is identified by its target's stable id, and a branch row by the id of its
    // ancestor entry.
    EXPECT_EQ(rows[9].id, "4:A:send:B");
}

// Each case spoils one thing about a target that would otherwise be listed: an unsupported FX
// chain, a missing address, an empty GUID or an unknown kind.
TEST(ProjectTargetBrowserModel, LeavesOutWhatCannotBeOffered) {
    CapturedTarget noFxAddress = gainA;
    noFxAddress.identity.fxParameter.reset();
    CapturedTarget noDestination = sendAB;
    noDestination.identity.send->destinationTrackGuid.clear();
    CapturedTarget noSource = sendAB;
    noSource.identity.send->trackGuid.clear();
    CapturedTarget noSend = sendAB;
    noSend.identity.send.reset();
    CapturedTarget unknownKind = volumeC;
    // Cast from a number for which the model has no kind, as stored or newer data might contain.
    unknownKind.identity.kind = static_cast<TargetKind>(8);

    const CapturedTarget cases[] = {
        fxTarget(TargetKind::fxParameter, {"C", "EQ", 0, 0, kInputFxChain}, "Gain"),
        fxTarget(TargetKind::fxParameter, {"C", "EQ", 0, 0, kMonitoringFxChain}, "Gain"),
        fxTarget(TargetKind::fxWet, {"C", "", 0, -1, 0}, "Wet"), // a wet control needs its FX
        noFxAddress,
        trackTarget(TargetKind::trackPan, "", "Pan"),
        noDestination,
        noSource,
        noSend,
        unknownKind,
    };
    for (const CapturedTarget& target : cases) {
        ProjectTargetBrowserModel model;
        // A valid track goes with each bad target, so an empty result shows that a refused leaf
        // does not leave its branches behind either.
        model.refresh({{{{trackC}, target}}}, {});
        EXPECT_TRUE(model.visibleItems().empty()) << stableTargetId(target.identity);
    }
}

TEST(ProjectTargetBrowserModel, KeepsTheFirstLeafOfARepeatedTarget) {
    ProjectTargetBrowserTopology topology = twoTracks();
    CapturedTarget again = volumeB;
    again.controlName = "Volume again";
    topology.leaves.push_back({{trackB}, again});
    topology.leaves.push_back({{trackC, sends}, again}); // skipped before its branches exist

    ProjectTargetBrowserModel model;
    model.refresh(topology, {});
    EXPECT_EQ(outline(model), (Lines{"+ Lead Vox", "  Volume", "  - Console EQ Seven", "  Pan",
                                     "  - Sends", "+ Drums", "  Volume", "  - Sends"}));
    // The stored target is the first one as well, not just its label.
    EXPECT_EQ(model.target(volumeB.stableId), volumeB);
}

// Ancestors are added from the outside in, and an entry with an empty id or label ends the walk.
// Bass and Drums were added before their bad entry and remain as empty branches, while the second
// leaf fails at its first ancestor and adds nothing.
TEST(ProjectTargetBrowserModel, AnEmptyAncestorDropsTheLeafButKeepsEarlierBranches) {
    const ProjectTargetBrowserTopology topology{{
        {{trackC, {"fx:C:Comp", "", 1}},
         fxTarget(TargetKind::fxWet, {"C", "Comp", -1, -1, 0}, "Wet")},
        {{{"", "Unnamed", 0}}, trackTarget(TargetKind::trackPan, "C", "Pan")},
        {{trackB, {"", "FX", 1}}, fxTarget(TargetKind::fxWet, {"B", "Comp", -1, -1, 0}, "Wet")},
    }};
    ProjectTargetBrowserModel model;
    model.refresh(topology, {});
    const auto rows = model.visibleItems();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], (ProjectTargetBrowserVisibleItem{trackC.id, "Bass", 0, false, true}));
    EXPECT_EQ(rows[1], (ProjectTargetBrowserVisibleItem{trackB.id, "Drums", 0, false, true}));
    // The dropped leaf cannot be reached by its id either, although its track is shown.
    EXPECT_FALSE(model.target("7:C:fx:Comp:control=:wet"));
}

TEST(ProjectTargetBrowserModel, LaterRefreshesKeepExpansionAndExpandNoNewTrack) {
    ProjectTargetBrowserModel model;
    model.refresh({}, {}); // finds nothing, so the next refresh is still the first fill
    model.refresh(twoTracks(), {});
    model.setExpanded(trackA.id, false);
    model.setExpanded(eqA.id, true);
    model.setExpanded(trackC.id, true); // no such item yet: ignored

    ProjectTargetBrowserTopology withBass = twoTracks();
    withBass.leaves.push_back({{trackC}, volumeC});
    model.refresh(withBass, {});
    // Lead Vox stays collapsed and Drums expanded, as they were. Bass arrives collapsed, both
    // because it is new after the first fill and because the earlier request to expand it was
    // ignored.
    EXPECT_EQ(outline(model), (Lines{"- Lead Vox", "+ Drums", "  Volume", "  - Sends", "- Bass"}));
    model.setExpanded(trackA.id, true);
    // The FX was expanded while its track was collapsed, and shows it only now.
    EXPECT_EQ(outline(model)[2], "  + Console EQ Seven");

    // Ids that go away lose their expansion; coming back, the track and the FX stay collapsed.
    model.refresh({{{{trackA}, volumeA}}}, {});
    model.refresh(twoTracks(), {});
    // Lead Vox never went away and stays open. Drums returns collapsed because the tree was not
    // empty in between, so this is no longer a first fill.
    EXPECT_EQ(outline(model), (Lines{"+ Lead Vox", "  Volume", "  - Console EQ Seven", "  Pan",
                                     "  - Sends", "- Drums"}));
}

// A matching leaf brings only itself and its ancestors, while a matching branch also brings
// everything below it. So "drums" lists one send under Lead Vox but the whole Drums track.
TEST(ProjectTargetBrowserModel, SearchListsMatchesTheirAncestorsAndAllChildren) {
    const struct {
        const char* text;
        Lines expected;
    } cases[] = {
        // Lower case finds capitals in the middle of a label; a matching branch lists all below.
        {"eq",
         {"+ Lead Vox", "  + Console EQ Seven", "    + Band 1", "      Gain", "      Frequency",
          "    Wet"}},
        {"QUENCY", {"+ Lead Vox", "  + Console EQ Seven", "    + Band 1", "      Frequency"}},
        {"volume", {"+ Lead Vox", "  Volume", "+ Drums", "  Volume"}},
        {"drums",
         {"+ Lead Vox", "  + Sends", "    Send to Drums", "+ Drums", "  Volume", "  + Sends",
          "    Send to Lead Vox"}},
        {"nothing", {}},
    };
    for (const auto& c : cases) {
        ProjectTargetBrowserModel model;
        // The FX branches are collapsed after this refresh, yet the search results show them open:
        // a search starts with its branches expanded.
        model.refresh(twoTracks(), {});
        model.setSearchText(c.text);
        EXPECT_EQ(model.searchText(), c.text);
        EXPECT_EQ(outline(model), c.expected) << c.text;
    }
}

TEST(ProjectTargetBrowserModel, CollapsingDuringASearchIsForgottenWhenItEnds) {
    ProjectTargetBrowserModel model;
    model.refresh(twoTracks(), {});
    model.setExpanded(trackB.id, false);
    model.setExpanded(eqA.id, true);
    // Taken with Drums closed and the EQ open, which differs from both a fresh fill and a fully
    // expanded search, so that a wrong restore would show.
    const Lines beforeSearch = outline(model);

    model.setSearchText("eq");
    model.setExpanded(eqA.id, false);
    EXPECT_EQ(outline(model), (Lines{"+ Lead Vox", "  - Console EQ Seven"}));
    model.setSearchText("e"); // another search text keeps the search's own state
    // Row 2 now, because "e" also matches Lead Vox and so lists its Volume first.
    EXPECT_EQ(outline(model)[2], "  - Console EQ Seven");
    // Both changes go against the state from before the search, and neither may leak into it.
    model.setExpanded(trackB.id, true);
    model.setExpanded(bandA.id, false);

    model.setSearchText("");
    EXPECT_EQ(outline(model), beforeSearch);

    // A new search starts with everything expanded again.
    model.setSearchText("gain");
    EXPECT_EQ(outline(model),
              (Lines{"+ Lead Vox", "  + Console EQ Seven", "    + Band 1", "      Gain"}));
}

// A branch counts the visible selected targets below it. A hidden one is marked on its own row but
// adds nothing to the counts above.
TEST(ProjectTargetBrowserModel, CountsSelectedTargetsAndMarksHiddenOnes) {
    CapturedTarget hiddenFrequency = frequencyA;
    hiddenFrequency.hidden = true;
    CapturedTarget hiddenVolumeB = volumeB;
    hiddenVolumeB.hidden = true;
    CapturedTarget renamed = gainA;
    renamed.stableId = "stored id"; // matched by its identity's key
    AdjustTargetList list;
    list.targets = {renamed, hiddenFrequency, hiddenVolumeB, volumeB /* repeat: first wins */};

    ProjectTargetBrowserModel model;
    model.refresh(twoTracks(), list);
    // These three open the complete tree, so the row numbers match fullTree.
    model.setExpanded(eqA.id, true);
    model.setExpanded(bandA.id, true);
    model.setExpanded(sends.id, true);
    const struct {
        std::size_t row;
        bool selected, selectedHidden;
        std::int32_t selectedCount;
    } expected[] = {
        {0, false, false, 1},  // Lead Vox
        {2, false, false, 1},  // Console EQ Seven
        {3, false, false, 1},  // Band 1
        {4, true, false, 1},   // Gain
        {5, false, true, 0},   // Frequency
        {10, false, false, 0}, // Drums: its only selected target is hidden
        {11, false, true, 0},  // Drums volume
    };
    auto rows = model.visibleItems();
    ASSERT_EQ(rows.size(), fullTree.size());
    for (const auto& e : expected) {
        EXPECT_EQ(rows[e.row].selected, e.selected) << rows[e.row].label;
        EXPECT_EQ(rows[e.row].selectedHidden, e.selectedHidden) << rows[e.row].label;
        EXPECT_EQ(rows[e.row].selectedCount, e.selectedCount) << rows[e.row].label;
    }

    list.targets = {gainA, frequencyA, sendBA};
    // Replaces the selection marks without rebuilding the tree, so the branches stay open and the
    // row numbers remain valid.
    model.refreshSelection(list);
    rows = model.visibleItems();
    // Gain and Frequency both count now that Frequency is no longer hidden.
    EXPECT_EQ(rows[0].selectedCount, 2);
    EXPECT_EQ(rows[5].selectedCount, 1);
    EXPECT_FALSE(rows[5].selectedHidden);
    // Comes from the send alone; the volume of Drums has left the list, as row 11 confirms.
    EXPECT_EQ(rows[10].selectedCount, 1);
    EXPECT_EQ(rows[11].selectedCount, 0);
    EXPECT_EQ(rows[12].selectedCount, 1);
}

TEST(ProjectTargetBrowserModel, FocusNamesAnItemOrNothing) {
    ProjectTargetBrowserModel model;
    model.setFocusedItem(trackA.id); // nothing to focus yet
    EXPECT_EQ(model.focusedItem(), "");

    model.refresh(twoTracks(), {});
    model.setFocusedItem(volumeB.stableId);
    EXPECT_EQ(model.focusedItem(), volumeB.stableId);
    // An unknown id is ignored and does not clear the focus. Only an empty id does that, as the
    // last step shows.
    model.setFocusedItem("no such item");
    EXPECT_EQ(model.focusedItem(), volumeB.stableId);

    model.refresh(twoTracks(), {});
    EXPECT_EQ(model.focusedItem(), volumeB.stableId);
    // The focused volume of Drums is gone after this refresh, so the focus must not keep naming
    // it.
    model.refresh({{{{trackA}, volumeA}}}, {});
    EXPECT_EQ(model.focusedItem(), "");

    model.setFocusedItem(trackA.id);
    EXPECT_EQ(model.focusedItem(), trackA.id);
    model.setFocusedItem("");
    EXPECT_EQ(model.focusedItem(), "");
}

TEST(ProjectTargetBrowserModel, GivesTheTargetOfALeafOnly) {
    ProjectTargetBrowserModel model;
    model.refresh(twoTracks(), {});
    EXPECT_EQ(model.target(wetA.stableId), wetA);
    EXPECT_EQ(model.target(sendAB.stableId), sendAB);
    // A branch has an id and a row but no target behind it.
    EXPECT_FALSE(model.target(eqA.id));
    EXPECT_FALSE(model.target("sends"));
    EXPECT_FALSE(model.target("1:Z"));

    // The moved model must still find targets and list rows without help from the one it came
    // from.
    ProjectTargetBrowserModel moved = std::move(model);
    EXPECT_EQ(moved.target(wetA.stableId), wetA);
    EXPECT_EQ(outline(moved).front(), "+ Lead Vox");
}

} // namespace
} // namespace tonvik
