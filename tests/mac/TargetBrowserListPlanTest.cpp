// The project target browser's list: its document, the buttons' frames, titles and
// identifiers, the fingerprint that decides a rebuild, and the titles' font size.

#include "mac/logic/TargetBrowserListPlan.h"
#include "mac/logic/TargetBrowserTitleFont.h"
#include "tests/panel/PanelScene.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tonvik {
namespace {

using fixture::PanelScene;
using mac::TargetBrowserItemKind;

// The expectations below are worked out for a width of 372; a different constant would break their
// numbers.
constexpr double kWidth = mac::kTargetBrowserScrollWidth;

// A selectable target at the given depth, unticked until a test says otherwise.
ProjectTargetBrowserVisibleItem leaf(std::string id, std::string label, std::int32_t depth) {
    return {.id = std::move(id), .label = std::move(label), .depth = depth, .isTarget = true};
}

// A group row at depth 0; isTarget is left at its default, which the plan reads as a branch.
ProjectTargetBrowserVisibleItem branch(std::string id, std::string label, bool expanded,
                                       std::int32_t count) {
    return {.id = std::move(id),
            .label = std::move(label),
            .expanded = expanded,
            .selectedCount = count};
}

// Each item takes 26 points and the list 8 more, with a minimum of 370. Thirteen items need 13 *
// 26 + 8 = 346 and stay at the minimum, fourteen need 372 and are the first to exceed it, twenty
// need 528.
TEST(TargetBrowserListPlan, TheDocumentGrowsPastItsMinimumAndItemsStackFromTheTop) {
    for (const auto& [count, height] : std::vector<std::pair<std::size_t, double>>{
             {0, 370}, {1, 370}, {13, 370}, {14, 372}, {20, 528}}) {
        SCOPED_TRACE(count);
        std::vector<ProjectTargetBrowserVisibleItem> items(count, leaf("p", "Gain", 0));
        const mac::TargetBrowserListPlan plan = mac::targetBrowserListPlan("", items, kWidth);
        EXPECT_EQ(plan.documentWidth, 372);
        EXPECT_EQ(plan.documentHeight, height);
        ASSERT_EQ(plan.buttons.size(), count);
        for (std::size_t n = 0; n < count; ++n) {
            const mac::DrawRect& frame = plan.buttons[n].frame;
            // Frames count y upwards from the document's bottom, so the first item has the largest
            // y: in a 370 high document it sits at 344 and ends at 368, 2 points below the top.
            // Measuring from the top keeps the expectation the same for every height.
            EXPECT_EQ(plan.documentHeight - frame.y, 26.0 * static_cast<double>(n + 1)) << n;
            EXPECT_EQ(frame.height, 24);
            EXPECT_GE(frame.y, 0) << "inside the document";
        }
    }
}

// Each level moves the item 18 points right from 8, and the width is what remains up to 8 points
// before the edge. Depth 15 gives 372 - 278 - 8 = 86; depth 16 would give 68 and is held at 80.
// From there on an item reaches past the document's edge, since its x keeps growing.
TEST(TargetBrowserListPlan, DepthIndentsAndNarrowsDownToEightyPoints) {
    for (const auto& [depth, x, width] :
         std::vector<std::tuple<std::int32_t, double, double>>{{0, 8, 356},
                                                               {1, 26, 338},
                                                               {3, 62, 302},
                                                               {15, 278, 86},
                                                               {16, 296, 80},
                                                               {30, 548, 80}}) {
        const mac::DrawRect frame =
            mac::targetBrowserListPlan("", {leaf("p", "Gain", depth)}, kWidth).buttons[0].frame;
        EXPECT_EQ(frame.x, x) << depth;
        EXPECT_EQ(frame.width, width) << depth;
    }
}

// The document is as wide as the part of the list the user sees: beside a vertical scroller
// every item still ends 8 points inside it.
TEST(TargetBrowserListPlan, EveryItemEndsInsideTheVisibleWidth) {
    for (const double visible : {kWidth, kWidth - 15, kWidth - 19}) {
        // Only shallow depths are used, because the 8 point margin holds only while the 80 point
        // minimum is not reached. The tightest case here, depth 3 at 353 points, still leaves 283.
        for (const std::int32_t depth : {0, 1, 2, 3}) {
            const mac::TargetBrowserListPlan plan =
                mac::targetBrowserListPlan("", {leaf("p", "Gain", depth)}, visible);
            EXPECT_EQ(plan.documentWidth, visible);
            const mac::DrawRect& frame = plan.buttons[0].frame;
            EXPECT_EQ(frame.x + frame.width, visible - 8) << visible << " " << depth;
        }
    }
}

TEST(TargetBrowserListPlan, LeavesAreCheckBoxesAndBranchesShowTheirStateAndCount) {
    ProjectTargetBrowserVisibleItem ticked = leaf("{T1}/fx/3", "Gain", 2);
    ticked.selected = true;
    // A leaf may carry a count as well, but its title must stay plain "Gain"; only branches show
    // the number.
    ticked.selectedCount = 1;
    ProjectTargetBrowserVisibleItem hidden = leaf("{T1}/fx/5", "Mode", 2);
    // Hidden goes into the title and not into the check box: the item below is expected unchecked
    // with " — Hidden" added.
    hidden.selectedHidden = true;
    const std::vector<ProjectTargetBrowserVisibleItem> items = {branch("t1", "Vocals", true, 3),
                                                                branch("t2", "Guitar", false, 0),
                                                                branch("t3", "Bass", false, 2),
                                                                ticked,
                                                                hidden,
                                                                leaf("{T1}/fx/6", "Wet", 2)};
    const mac::TargetBrowserListPlan plan = mac::targetBrowserListPlan("", items, kWidth);
    struct Expected {
        TargetBrowserItemKind kind;
        const char* identifier;
        const char* title;
        bool checked;
        // 1 for an expanded branch, 0 for a collapsed one and for leaves, matching the arrow in
        // the branch's title.
        long tag;
    };
    // The count in brackets appears only above zero, on open and closed branches alike.
    // Identifiers join the kind's prefix and the item's id with a bar, which a click later takes
    // apart again.
    const std::vector<Expected> expected = {
        {TargetBrowserItemKind::branch, "tonvik-browser-branch|t1", "▾ Vocals (3)", false, 1},
        {TargetBrowserItemKind::branch, "tonvik-browser-branch|t2", "▸ Guitar", false, 0},
        {TargetBrowserItemKind::branch, "tonvik-browser-branch|t3", "▸ Bass (2)", false, 0},
        {TargetBrowserItemKind::leaf, "tonvik-browser-leaf|{T1}/fx/3", "Gain", true, 0},
        {TargetBrowserItemKind::leaf, "tonvik-browser-leaf|{T1}/fx/5", "Mode — Hidden", false, 0},
        {TargetBrowserItemKind::leaf, "tonvik-browser-leaf|{T1}/fx/6", "Wet", false, 0},
    };
    ASSERT_EQ(plan.buttons.size(), expected.size());
    for (std::size_t n = 0; n < expected.size(); ++n) {
        SCOPED_TRACE(expected[n].identifier);
        const mac::TargetBrowserButtonPlan& button = plan.buttons[n];
        EXPECT_EQ(button.kind, expected[n].kind);
        EXPECT_EQ(button.identifier, expected[n].identifier);
        EXPECT_EQ(button.title, expected[n].title);
        EXPECT_EQ(button.checked, expected[n].checked);
        EXPECT_EQ(button.tag, expected[n].tag);
    }
}

TEST(TargetBrowserListPlan, TheFingerprintHoldsWhatIsShownButNotTheLeafFlag) {
    ProjectTargetBrowserVisibleItem gain = leaf("g", "Gain", 2);
    gain.selected = true;
    gain.selectedCount = 1;
    ProjectTargetBrowserVisibleItem mode = leaf("m", "Mode", 2);
    mode.selectedHidden = true;
    const std::vector<ProjectTargetBrowserVisibleItem> items = {branch("t1", "Vocals", true, 1),
                                                                gain, mode};
    // The search text comes first, then for each item after a bar: id, label, depth, expanded,
    // selected, hidden and count. "g:Gain:2:0:1:0:1" is a leaf at depth 2, not expanded, ticked,
    // not hidden, count 1. Anything newly shown in the list has to be added here, or its change
    // would not cause a rebuild.
    EXPECT_EQ(mac::targetBrowserFingerprint("eq", items),
              "eq|t1:Vocals:0:1:0:0:1|g:Gain:2:0:1:0:1|m:Mode:2:0:0:1:0");
    EXPECT_EQ(mac::targetBrowserListPlan("eq", items, kWidth).fingerprint,
              mac::targetBrowserFingerprint("eq", items));
    // With no search text and no items there is not even a bar.
    EXPECT_EQ(mac::targetBrowserFingerprint("", {}), "");
    std::vector<ProjectTargetBrowserVisibleItem> asBranch = items;
    // Turning the leaf into a branch changes its kind, yet the fingerprint stays equal, so this
    // flag on its own does not lead to a rebuild.
    asBranch[1].isTarget = false;
    EXPECT_EQ(mac::targetBrowserFingerprint("eq", asBranch),
              mac::targetBrowserFingerprint("eq", items));
}

// Only the first bar separates, so an id may contain bars itself: "{A}|fx|3" comes back whole. The
// leaf prefix must match exactly for the flag to be true; any other text before a bar counts as a
// branch. Without a bar there is no item, while an empty id after one is still returned.
TEST(TargetBrowserListPlan, AClickNamesTheIdAfterTheFirstBar) {
    using Clicked = mac::TargetBrowserClickedItem;
    for (const auto& [identifier, clicked] :
         std::vector<std::pair<std::string, std::optional<Clicked>>>{
             {"tonvik-browser-leaf|{A}|fx|3", Clicked{"{A}|fx|3", true}},
             {"tonvik-browser-branch|t1", Clicked{"t1", false}},
             {"tonvik-browser-branch|", Clicked{"", false}},
             {"tonvik-browser-leaf", std::nullopt},
             {"", std::nullopt},
             {"other|tonvik-browser-leaf|x", Clicked{"tonvik-browser-leaf|x", false}},
         }) {
        EXPECT_EQ(mac::targetBrowserClickedItem(identifier), clicked) << identifier;
    }
}

// Each letter half as wide as the point size; lines 1.2 times as tall.
mac::MeasuredTitle halfWidthLetters(const std::string& title, double size) {
    // Gives widths that are easy to work out by hand: 40 letters at size 16 are 320 points wide
    // and 19.2 high.
    return {0.5 * static_cast<double>(title.size()) * size, 1.2 * size};
}

// The panel's size sets the starting size, here 16.5, 15 or 13, and the title's measured size can
// only lower it. A leaf has 28 points less than its frame for the title, a branch 4 less. Forty
// letters at 16.5 take 330 points: too much for the leaf's 328, so it drops to 16, but fine for
// the branch.
TEST(TargetBrowserTitleFont, TheTitleShrinksToItsRoomButNeverBelowThirteen) {
    const auto button = [](TargetBrowserItemKind kind, std::size_t letters) {
        mac::TargetBrowserButtonPlan plan;
        plan.kind = kind;
        plan.title = std::string(letters, 'x');
        plan.frame = {8, 0, 356, 24};
        return plan;
    };
    // Reports 25 points of height at every size, more than the 24 of the frame, so no size fits
    // and the search must end at the lower limit.
    const auto tall = [](const std::string&, double) { return mac::MeasuredTitle{10, 25}; };
    using Kind = TargetBrowserItemKind;
    struct Case {
        const char* name;
        mac::TargetBrowserButtonPlan button;
        std::int32_t width;
        std::int32_t height;
        mac::TitleMeasurer measure;
        double size;
    };
    const std::vector<Case> cases = {
        {"a short title on a large panel", button(Kind::leaf, 10), 900, 700, halfWidthLetters,
         16.5},
        {"a medium panel", button(Kind::leaf, 10), 700, 500, halfWidthLetters, 15},
        {"a small panel", button(Kind::leaf, 10), 500, 300, halfWidthLetters, 13},
        // 40 letters: 328 points of room fit 16, a branch's 352 fit 16.5.
        {"a leaf leaves room for its box", button(Kind::leaf, 40), 900, 700, halfWidthLetters, 16},
        {"a branch", button(Kind::branch, 40), 900, 700, halfWidthLetters, 16.5},
        {"too wide at any size", button(Kind::leaf, 80), 900, 700, halfWidthLetters, 13},
        {"too tall at any size", button(Kind::branch, 1), 900, 700, tall, 13},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(mac::targetBrowserTitleFontSize(c.button, c.width, c.height, c.measure), c.size)
            << c.name;
    }
}

// The panel's browser through the list: a rebuild only when what it shows changed, and a hidden
// target that reads so until it is ticked again.
TEST(TargetBrowserListPlan, OverThePanelTheListIsRebuiltOnlyForAChange) {
    PanelScene scene;
    ReaperProbePanel& panel = scene.open();
    panel.setProjectTargetBrowserSearchText("Gain");
    ASSERT_TRUE(panel.refreshProjectTargetBrowser());
    // Reads the panel anew at each call, so a plan kept in a variable stays as it was while the
    // panel moves on.
    const auto plan = [&panel] {
        return mac::targetBrowserListPlan(panel.projectTargetBrowserSearchText(),
                                          panel.projectTargetBrowserItems(), kWidth);
    };
    const auto button = [](const mac::TargetBrowserListPlan& list, const std::string& id) {
        for (const mac::TargetBrowserButtonPlan& b : list.buttons) {
            // The optional is dereferenced unchecked, which relies on every planned identifier
            // holding a bar.
            if (mac::targetBrowserClickedItem(b.identifier)->id == id) {
                return b;
            }
        }
        // ASSERT cannot be used in a lambda that returns a value, so a missing button is recorded
        // as a failure and an empty plan is returned for the caller's checks to run on.
        ADD_FAILURE() << "no button for " << id;
        return mac::TargetBrowserButtonPlan{};
    };
    const mac::TargetBrowserListPlan built = plan();
    // The search text leads the fingerprint, so typing a different search forces a rebuild even if
    // it finds the same items.
    ASSERT_TRUE(built.fingerprint.starts_with("Gain|"));
    EXPECT_EQ(button(built, PanelScene::gainId()).title, "Gain");
    EXPECT_TRUE(button(built, PanelScene::gainId()).checked);
    // Refreshing with nothing changed must give the same fingerprint each time; otherwise the list
    // would be rebuilt at every tick.
    for (int tick = 0; tick < 3; ++tick) {
        panel.refreshProjectTargetBrowser();
        EXPECT_FALSE(mac::targetBrowserNeedsRebuild(built.fingerprint, plan().fingerprint));
    }

    // Unticking does not remove the target from the list: it stays, unchecked, and its title says
    // that it is hidden.
    ASSERT_TRUE(panel.setProjectTargetBrowserLeafChecked(PanelScene::gainId(), false));
    panel.refreshProjectTargetBrowser();
    const mac::TargetBrowserListPlan hidden = plan();
    EXPECT_TRUE(mac::targetBrowserNeedsRebuild(built.fingerprint, hidden.fingerprint));
    EXPECT_EQ(button(hidden, PanelScene::gainId()).title, "Gain — Hidden");
    EXPECT_FALSE(button(hidden, PanelScene::gainId()).checked);

    ASSERT_TRUE(panel.setProjectTargetBrowserLeafChecked(PanelScene::gainId(), true));
    panel.refreshProjectTargetBrowser();
    // Compares the entire plan, frames and titles included, so hiding and ticking again must leave
    // no trace.
    EXPECT_EQ(plan(), built);
}

} // namespace
} // namespace tonvik
