// The native row controls: when a light refresh keeps them, what each one shows, and the
// weight share a weight drag starts from.

#include "mac/logic/TargetRowControlPlans.h"
#include "mac/logic/TargetRowsControlKeep.h"
#include "tests/mac/TargetRowsScene.h"

#include <gtest/gtest.h>

#include <functional>

namespace tonvik::mac::test {
namespace {

using fixture::PanelScene;

TEST(TargetRowsControlKeep, OneChangedFieldOfOneRowDecides) {
    TargetRowsScene scene;
    const auto& snapshots = scene.state.snapshots;
    const auto& rows = scene.state.rows;
    // Remembers the rows before any change. The loop below passes the same rows again, so a
    // refusal there can only come from the edited snapshot.
    TargetRowFrameMemory old;
    old.remember(rows);
    using SnapshotEdit = std::function<void(TargetRowSnapshot&)>;
    struct Case {
        const char* name;
        SnapshotEdit edit;
        bool kept;
    };
    // No change, a new live value and a new pill weight keep the controls. Each of the other edits
    // touches one field and must be enough by itself to have them rebuilt.
    const Case cases[] = {
        {"nothing", [](auto&) {}, true},
        {"the live value", [](auto& s) { s.currentValueLabel = "other"; }, true},
        {"a pill's weight",
         [](auto& s) {
             if (s.discrete)
                 s.discrete->pills[0].weight = 9;
         },
         true},
        {"row id", [](auto& s) { s.stableId = "x"; }, false},
        {"suggestion", [](auto& s) { s.suggestion = TargetRowSnapshot::Suggestion::Committed; },
         false},
        {"ghost pills", [](auto& s) { s.ghostPills.push_back({}); }, false},
        {"expanded", [](auto& s) { s.expanded = !s.expanded; }, false},
        {"participation", [](auto& s) { s.participates = !s.participates; }, false},
        {"hidden", [](auto& s) { s.hidden = !s.hidden; }, false},
        {"inactive", [](auto& s) { s.tone = TargetRowTone::Inactive; }, false},
        {"setup caption", [](auto& s) { s.automationNotice = "Automated"; }, false},
        {"search mode", [](auto& s) { s.searchSetup.activeMode = TargetSearchMode::continuous; },
         false},
        {"destinations", [](auto& s) { s.setupDestinations.push_back({}); }, false},
        {"vary enabled", [](auto& s) { s.varyEnabled = !s.varyEnabled; }, false},
        {"hide enabled", [](auto& s) { s.hideEnabled = !s.hideEnabled; }, false},
        {"setup enabled", [](auto& s) { s.setupEnabled = !s.setupEnabled; }, false},
        {"discrete part", [](auto& s) { s.discrete.reset(); }, false},
        {"pill actions",
         [](auto& s) { s.discrete->pillActionsEnabled = !s.discrete->pillActionsEnabled; }, false},
        {"pill order", [](auto& s) { std::swap(s.discrete->pills[0], s.discrete->pills[1]); },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case edits its own copy, so edits never add up.
        std::vector<TargetRowSnapshot> changed = snapshots;
        // Several edits use the discrete part without a check and one swaps its first two pills,
        // so the edited row has to be one that has them.
        c.edit(changed[1]); // Mode, the discrete row
        EXPECT_EQ(targetRowsKeepControls(snapshots, old, changed, rows, true), c.kept);
    }
    // With the last argument false the controls are not kept, even though nothing else differs.
    EXPECT_FALSE(targetRowsKeepControls(snapshots, old, snapshots, rows, false));
    std::vector<TargetRowGeometry> narrow = rows;
    // The snapshots are equal here and only the geometry differs from what was remembered, so the
    // layout is compared on its own.
    narrow[0].structuralLayout = TargetRowStructuralLayout::Narrow;
    EXPECT_FALSE(targetRowsKeepControls(snapshots, old, snapshots, narrow, true));
    std::vector<TargetRowGeometry> lost = rows;
    // The snapshot still has its discrete part while the geometry has lost it; that mismatch also
    // rules out keeping the controls.
    lost[1].discrete.reset();
    EXPECT_FALSE(targetRowsKeepControls(snapshots, old, snapshots, lost, true));
    // Fewer rows than before: the remaining one is unchanged, but the set of controls no longer
    // matches.
    EXPECT_FALSE(targetRowsKeepControls(snapshots, old, {snapshots[0]}, {rows[0]}, true));
}

// Gives the first plan of a kind, or null if the row has none. The pointer leads into the vector
// passed in, so that vector must be held in a variable for as long as the plan is used.
const TargetRowControlPlan* planOf(const std::vector<TargetRowControlPlan>& plans,
                                   TargetRowControlKind kind) {
    for (const TargetRowControlPlan& plan : plans) {
        if (plan.kind == kind) {
            return &plan;
        }
    }
    return nullptr;
}

TEST(TargetRowControlPlans, IdentifiersLabelsAndTheSelectedDestination) {
    TargetRowsScene scene;
    ASSERT_TRUE(scene.panel->setAdjustTargetRowExpanded(PanelScene::gainId(), true));
    // The panel has changed, but snapshots and rows follow only after a refresh, so it has to come
    // before the scene is read.
    scene.refresh();
    const TargetRowSnapshot& gain = scene.snapshot(PanelScene::gainId());
    const std::string id = gain.stableId;
    const auto plans = targetRowControlPlans(gain, scene.row(id));
    const auto* disclosure = planOf(plans, TargetRowControlKind::disclosure);
    const auto* vary = planOf(plans, TargetRowControlKind::vary);
    const auto* setup = planOf(plans, TargetRowControlKind::setup);
    const auto* hide = planOf(plans, TargetRowControlKind::hide);
    // Stops here if a plan is missing, since the checks below follow the pointers.
    ASSERT_TRUE(disclosure && vary && setup && hide);
    // An identifier is the control's prefix, a bar and the row's stable id. The prefix tells the
    // controls of one row apart.
    EXPECT_EQ(disclosure->identifier, "tonvik-target-row-disclosure|" + id);
    // An expanded row gives the disclosure state 2, while Vary below uses 1 for on; the two
    // controls do not share one scale.
    EXPECT_EQ(disclosure->state, 2);
    EXPECT_EQ(disclosure->toolTip, "Collapse target row");
    EXPECT_EQ(vary->identifier, "tonvik-target-row-vary|" + id);
    EXPECT_EQ(vary->accessibilityLabel, "Vary " + gain.primaryLabel);
    EXPECT_EQ(vary->state, 1);
    EXPECT_EQ(setup->identifier, "tonvik-target-row-setup|" + id);
    EXPECT_EQ(setup->accessibilityLabel, "Target Setup for " + gain.primaryLabel);
    EXPECT_EQ(hide->identifier, "tonvik-target-row-hide|" + id);
    EXPECT_EQ(hide->title, "Hide");
    EXPECT_EQ(hide->accessibilityLabel, "Hide " + gain.primaryLabel);
    EXPECT_EQ(stableIdForControl(hide->identifier, kTargetRowHidePrefix), id);
    // Reading an identifier with another control's prefix gives an empty string and not the row's
    // id, so a handler can tell that the control is not its own.
    EXPECT_EQ(stableIdForControl(hide->identifier, kTargetRowVaryPrefix), "");

    // Only the flag in the copy changes. The geometry is the same as before, so the new label
    // comes from the snapshot alone.
    TargetRowSnapshot hidden = gain;
    hidden.hidden = true;
    const auto hiddenPlans = targetRowControlPlans(hidden, scene.row(id));
    EXPECT_EQ(planOf(hiddenPlans, TargetRowControlKind::hide)->accessibilityLabel,
              "Unhide " + gain.primaryLabel);

    // The last destination that matches wins; none matching gives 0.
    TargetRowSnapshot menu = gain;
    // A destination matches when its search mode and its automation policy are both the row's own.
    const TargetSetupDestination match{menu.searchSetup.activeMode, menu.automationPolicy, "a"};
    const TargetSetupDestination other{TargetSearchMode::discrete,
                                       AutomationTargetPolicy::replaceAutomation, "b"};
    // Entries 0 and 2 match, and the result is 2. As 0 also stands for no match, the index alone
    // does not prove that the first item fits.
    menu.setupDestinations = {match, other, match, other};
    EXPECT_EQ(selectedTargetSetupItem(menu), 2);
    menu.setupDestinations = {other, other};
    EXPECT_EQ(selectedTargetSetupItem(menu), 0);
    menu.setupDestinations.clear();
    const auto emptyPlans = targetRowControlPlans(menu, scene.row(id));
    const auto* empty = planOf(emptyPlans, TargetRowControlKind::setup);
    // Without destinations the menu still gets one item, so it is never empty.
    EXPECT_EQ(empty->items, std::vector<std::string>{"Target Setup unavailable"});
}

TEST(TargetRowControlPlans, GhostButtonsNameTheirRowAndGhost) {
    TargetRowsScene scene(true);
    // Turns the available suggestion into a preview, which is what gives the row its ghost pills.
    ASSERT_TRUE(scene.panel->activatePillSuggestion(PanelScene::modeId(),
                                                    TargetRowSnapshot::Suggestion::Available));
    scene.refresh();
    const std::string id = PanelScene::modeId();
    const auto plans = targetRowControlPlans(scene.snapshot(id), scene.row(id));
    const auto* button = planOf(plans, TargetRowControlKind::suggestionButton);
    const auto* ghost = planOf(plans, TargetRowControlKind::ghostPill);
    ASSERT_TRUE(button && ghost);
    // The button and the ghost pills share one prefix. The button's ghost id is empty, so its
    // identifier ends with the bar; a ghost's own id follows the bar.
    EXPECT_EQ(button->identifier, "tonvik-target-row-ghost|" + id + "|");
    EXPECT_EQ(button->toolTip, "Hide ghost preview");
    EXPECT_EQ(button->tag, 2);
    EXPECT_TRUE(button->visualActive);
    EXPECT_EQ(ghost->identifier, "tonvik-target-row-ghost|" + id + "|" + ghost->ghostId);
    EXPECT_FALSE(ghost->ghostId.empty());
    // The sentence compared is 29 characters long; what comes before it is not checked here. A tip
    // shorter than that makes substr throw, which also fails the test.
    EXPECT_EQ(ghost->toolTip.substr(ghost->toolTip.size() - 29), ". Accept all suggested pills.");
    EXPECT_EQ(ghost->accessibilityLabel, ghost->toolTip);
    EXPECT_EQ(ghost->rowId, id);
}

TEST(TargetRowControlPlans, TheWeightShareClampsNegativeWeightsAndMissesGiveZero) {
    TargetRowsScene scene;
    // The weights are written straight into the scene's snapshots, so the panel gets no chance to
    // adjust them first.
    auto& pills = scene.state.snapshots[1].discrete->pills;
    pills[0].weight = 1;
    pills[1].weight = -5;
    pills[2].weight = 3;
    const std::string mode = PanelScene::modeId();
    const auto hit = [&](std::string row, std::string pill) {
        return DiscreteTargetRowHit{std::move(row), std::move(pill),
                                    DiscreteTargetRowRegion::Weight};
    };
    // The weights 1, -5 and 3 count as 1, 0 and 3, so pill-3 holds 3 / 4 = 0.75. With the negative
    // weight left in, the sum would be -1 and the share -3.
    EXPECT_DOUBLE_EQ(normalizedWeightShareForHit(scene.state, hit(mode, "pill-3")), 0.75);
    EXPECT_DOUBLE_EQ(normalizedWeightShareForHit(scene.state, hit(mode, "pill-2")), 0.0);
    EXPECT_DOUBLE_EQ(normalizedWeightShareForHit(scene.state, hit(mode, "gone")), 0.0);
    // Gain has no discrete part, so the lookup ends with 0 before it gets to any pill.
    EXPECT_DOUBLE_EQ(normalizedWeightShareForHit(scene.state, hit(PanelScene::gainId(), "pill-1")),
                     0.0);
    // Now no weight is above zero, so the sum is 0 and the share must be 0 instead of the result
    // of a division by zero.
    pills[0].weight = pills[2].weight = 0;
    EXPECT_DOUBLE_EQ(normalizedWeightShareForHit(scene.state, hit(mode, "pill-1")), 0.0);
}

} // namespace
} // namespace tonvik::mac::test
