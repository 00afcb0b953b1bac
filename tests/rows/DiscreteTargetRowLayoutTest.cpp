/*
 * Checks how a row of discrete pills is laid out: position and lane of each pill, its stem, the
 * action bar of the hovered pill, emphasis, preview and read-out. The tests build a row snapshot,
 * change a few fields, and go through discretePart to the layout function. The layout takes its
 * state from its arguments; the one thing carried from one refresh to the next is the earlier
 * geometry, which is passed back in so that pills keep their lanes. Expected numbers follow from
 * the row width, mostly 240 or 264, through the track it gives.
 */
#include "rows/TargetRowLayout.h"
#include "tests/rows/RowGeometryFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace tonvik {
namespace {

using fixture::discreteRow;
using fixture::labelled;
using fixture::pillAt;

void expectRect(const TargetRowRect& a, const TargetRowRect& e, const std::string& what = {}) {
    EXPECT_NEAR(a.x, e.x, 1e-9) << what;
    EXPECT_NEAR(a.y, e.y, 1e-9) << what;
    EXPECT_NEAR(a.width, e.width, 1e-9) << what;
    EXPECT_NEAR(a.height, e.height, 1e-9) << what;
}

// Works only for discrete rows, since the discrete part is read without a check. It is returned by
// value, so it outlives the temporary row geometry.
DiscreteTargetRowGeometry discretePart(const TargetRowSnapshot& row, double width,
                                       const TargetRowGeometry* previous = nullptr) {
    return *layoutTargetRow(row, width, 0.0, previous).discrete;
}

std::vector<std::int32_t> lanesOf(const DiscreteTargetRowGeometry& part) {
    std::vector<std::int32_t> lanes;
    for (const DiscreteTargetPillGeometry& pill : part.pills) {
        lanes.push_back(pill.lane);
    }
    return lanes;
}

// Ids count from pill-1 in the order of the coordinates. Up to nine pills, sorting by id keeps
// that order; pill-10 would sort before pill-2.
std::vector<DiscreteTargetPillSnapshot> pillsAt(const std::vector<double>& coordinates) {
    std::vector<DiscreteTargetPillSnapshot> pills;
    for (std::size_t i = 0; i < coordinates.size(); ++i) {
        pills.push_back(pillAt("pill-" + std::to_string(i + 1), coordinates[i]));
    }
    return pills;
}

TEST(DiscreteTargetRowLayout, EqualPillsStandTenApartInIdOrder) {
    // Collapsed at 240: track {20, 62, 76, 4}, lanes centred at 40 and 29.
    const DiscreteTargetRowGeometry part =
        discretePart(discreteRow("r", {pillAt("pill-b", 0.5), pillAt("pill-a", 0.5)}), 240.0);
    // A coordinate of 0.5 lies at 20 + 38 = 58. The pills are 15 wide and centred at 53 and 63,
    // five to each side of it, and pill-a comes first although it was passed second.
    expectRect(part.track, {20, 62, 76, 4});
    ASSERT_EQ(part.pills.size(), 2u);
    const DiscreteTargetPillGeometry& a = part.pills[0];
    const DiscreteTargetPillGeometry& b = part.pills[1];
    EXPECT_EQ(a.pillId, "pill-a");
    EXPECT_EQ(b.pillId, "pill-b");
    EXPECT_EQ(lanesOf(part), (std::vector<std::int32_t>{0, 1}));
    EXPECT_EQ(part.laneCount, 2);
    expectRect(a.rect, {45.5, 32.5, 15, 15});
    expectRect(b.rect, {55.5, 21.5, 15, 15});
    // Both stems stand at the true position, one point wide since the pills coincide.
    expectRect(a.stemRect, {57.5, 46.5, 1, 15.5});
    expectRect(b.stemRect, {57.5, 35.5, 1, 26.5});
    // The hit area reaches 2 points beyond the pill on the left, right and top, and 2 below the
    // stem's foot at 62: 30.5 + 33.5 = 64.
    expectRect(a.hitRect, {43.5, 30.5, 19, 33.5});
    expectRect(b.hitRect, {53.5, 19.5, 19, 44.5});
    // Nothing is hovered, focused or current here, so there is no bar and no front pill.
    EXPECT_FALSE(a.actionBar);
    EXPECT_FALSE(part.frontPillId);
    EXPECT_FALSE(part.expanded);
}

TEST(DiscreteTargetRowLayout, TickWidthFollowsTheNearestNeighbour) {
    // At 264 the collapsed track is {20, 62, 100, 4}: a coordinate step of 0.01 is one point.
    const struct {
        std::vector<double> coordinates;
        std::vector<double> widths;
    } cases[] = {
        {{0.5}, {2}},
        {{0.5, 0.51}, {1, 1}},
        {{0.5, 0.52}, {1.6, 1.6}},
        {{0.2, 0.5, 0.51}, {2, 1, 1}},
        {{0.2, 0.6}, {2, 2}},
    };
    for (const auto& c : cases) {
        const DiscreteTargetRowGeometry part =
            discretePart(discreteRow("r", pillsAt(c.coordinates)), 264.0);
        ASSERT_EQ(part.pills.size(), c.widths.size());
        for (std::size_t i = 0; i < c.widths.size(); ++i) {
            const TargetRowRect& stem = part.pills[i].stemRect;
            EXPECT_NEAR(stem.width, c.widths[i], 1e-9) << c.coordinates[i];
            // The stem is centred on the true coordinate, even where the pills themselves are
            // pushed apart.
            EXPECT_NEAR(stem.x + stem.width / 2, 20 + 100 * c.coordinates[i], 1e-9);
        }
    }
}

TEST(DiscreteTargetRowLayout, LanesTakeTheFirstWithRoomElseTheLeftmostLast) {
    // In the first case the pills at 20 and 22 fill both collapsed lanes. The third, at 24, has
    // room in neither and joins lane 0, whose last pill is further left. An expanded row has a
    // third lane to give it. With four equal pills the third sees one pill in each lane and takes
    // lane 0, and the fourth then takes lane 1.
    const struct {
        std::vector<double> coordinates;
        bool expanded;
        std::vector<std::int32_t> lanes;
    } cases[] = {
        // True x 20, 22, 24 collapsed; 20, 24.48, 28.96 expanded.
        {{0.0, 0.02, 0.04}, false, {0, 1, 0}},
        {{0.0, 0.02, 0.04}, true, {0, 1, 2}},
        {{0.0, 0.2, 0.4}, false, {0, 0, 0}},
        {{0.5, 0.5, 0.5, 0.5}, false, {0, 1, 0, 1}}, // equal last x: the lane with fewer pills
        {{0.5, 0.5, 0.5, 0.5}, true, {0, 1, 2, 0}},
    };
    for (const auto& c : cases) {
        TargetRowSnapshot row = discreteRow("r", pillsAt(c.coordinates));
        row.expanded = c.expanded;
        const DiscreteTargetRowGeometry part = discretePart(row, 264.0);
        EXPECT_EQ(lanesOf(part), c.lanes)
            << c.coordinates.size() << (c.expanded ? " expanded" : "");
        // The lane count is the highest lane in use plus one.
        EXPECT_EQ(part.laneCount, *std::max_element(c.lanes.begin(), c.lanes.end()) + 1);
    }
}

TEST(DiscreteTargetRowLayout, PillsKeepTheirPreviousLane) {
    // Lays out the same row for real and then overwrites lanes and row id, so the earlier geometry
    // differs from a true one only in what the case is about. There must be no more lanes given
    // than the row has pills.
    const auto previousWith = [](const TargetRowSnapshot& row, std::vector<std::int32_t> lanes,
                                 const std::string& id) {
        TargetRowGeometry previous = layoutTargetRow(row, 264.0, 0.0, nullptr);
        for (std::size_t i = 0; i < lanes.size(); ++i) {
            previous.discrete->pills[i].lane = lanes[i];
        }
        previous.stableId = id;
        return previous;
    };
    // A collapsed row keeps an earlier lane even when pills overlap in it, while an expanded row
    // keeps it only with room: of two equal pills in lane 1, the first stays and the second goes
    // to lane 0.
    const struct {
        const char* name;
        std::vector<double> coordinates;
        bool expanded;
        std::vector<std::int32_t> previousLanes;
        const char* previousId;
        std::vector<std::int32_t> lanes;
    } cases[] = {
        {"collapsed keeps lane 1", {0.5}, false, {1}, "r", {1}},
        {"collapsed keeps it without room", {0.5, 0.5}, false, {1, 1}, "r", {1, 1}},
        {"expanded keeps it with room", {0.5}, true, {1}, "r", {1}},
        {"expanded leaves it without room", {0.5, 0.5}, true, {1, 1}, "r", {1, 0}},
        {"lane 2 is beyond a collapsed row", {0.5}, false, {2}, "r", {0}},
        {"a negative lane is ignored", {0.5}, false, {-1}, "r", {0}},
        {"another row's lanes are ignored", {0.5}, false, {1}, "other", {0}},
    };
    for (const auto& c : cases) {
        TargetRowSnapshot row = discreteRow("r", pillsAt(c.coordinates));
        row.expanded = c.expanded;
        const TargetRowGeometry previous = previousWith(row, c.previousLanes, c.previousId);
        EXPECT_EQ(lanesOf(discretePart(row, 264.0, &previous)), c.lanes) << c.name;
    }

    // Across refreshes: when the lower of two stacked pills is removed, the other stays up.
    TargetRowSnapshot row = discreteRow("r", {pillAt("pill-1", 0.5), pillAt("pill-2", 0.5)});
    const std::vector<TargetRowGeometry> first = layoutTargetRows({row}, 264.0, 0.0, 8.0, nullptr);
    EXPECT_EQ(lanesOf(*first[0].discrete), (std::vector<std::int32_t>{0, 1}));
    // The remaining pill moves to index 0, where the earlier geometry holds the removed pill in
    // lane 0. Staying in lane 1 shows that pills are matched by id, not by position.
    row.discrete->pills.erase(row.discrete->pills.begin());
    const std::vector<TargetRowGeometry> second = layoutTargetRows({row}, 264.0, 0.0, 8.0, &first);
    EXPECT_EQ(lanesOf(*second[0].discrete), (std::vector<std::int32_t>{1}));
}

// One hovered pill and the bar expected for it. An x without a value means that control must be
// absent from the bar.
struct BarCase {
    const char* name;
    double coordinate;
    bool expanded;
    bool suggests;
    bool grip;
    double barX;
    std::optional<double> weightX, gripX, removeX;
};

// With a grip, the bar is placed so that the grip is centred on the pill, and the orders are tried
// as the case names list them. At 0.1 the pill is at 40 and the grip spans 29 to 51. Weight first
// would start at 29 - 44 = -15, outside the row, so remove goes first and the bar starts at 7.
// When no order fits, the first one is kept: pill at 47, grip from 36, bar from 36 - 44 = -8.
TEST(DiscreteTargetRowLayout, ActionBarTriesItsFourOrdersThenSlidesOrCrosses) {
    // Expanded at 240: track {20, 92, 200, 4}, bounds 0 to 240, bar row 53.
    // Collapsed at 240: track {20, 62, 76, 4}, right bound the read-out slot at 114, bar row 29;
    // with a suggestion the slot starts at 92 and the track is 54 wide.
    const BarCase cases[] = {
        {"weight, grip, remove", 0.5, true, false, true, 65, 65, 109, 131},
        {"remove, grip, weight", 0.1, true, false, true, 7, 51, 29, 7},
        {"grip, weight, remove", 0.0, true, false, true, 9, 31, 9, 75},
        {"weight, remove, grip", 1.0, true, false, true, 143, 143, 209, 187},
        {"nothing fits: crosses the left bound", 0.5, false, true, true, -8, -8, 36, 58},
        {"no grip, clamped right", 1.0, false, false, false, 48, 48, std::nullopt, 92},
        {"no grip, clamped left", 0.0, false, false, false, 0, 0, std::nullopt, 44},
    };
    for (const BarCase& c : cases) {
        TargetRowSnapshot row = discreteRow("r", {pillAt("pill-1", c.coordinate)});
        row.discrete->pills[0].valueEditable = c.grip;
        row.expanded = c.expanded;
        row.hoveredPillId = "pill-1";
        if (c.suggests) {
            row.suggestion = TargetRowSnapshot::Suggestion::Available;
        }
        const DiscreteTargetPillGeometry pill = discretePart(row, 240.0).pills[0];
        const double top = c.expanded ? 53.0 : 29.0;
        // Weight is 44 wide, grip and remove 22 each. Without a grip the 66 wide bar is centred on
        // the pill and then pushed inside the bounds: at 1.0 the pill is at 96, the bar would span
        // 63 to 129, and it slides left to 48 to end at 114.
        const double width = c.grip ? 88.0 : 66.0;
        ASSERT_TRUE(pill.actionBar) << c.name;
        const DiscretePillActionBarGeometry& bar = *pill.actionBar;
        expectRect(bar.rect, {c.barX, top, width, 22}, c.name);
        const auto expectControl = [&](const std::optional<TargetRowRect>& rect,
                                       std::optional<double> x, double w) {
            // Presence is compared first, so an unexpected or absent control is reported and its
            // rectangle is not read. The ASSERT leaves only this lambda.
            ASSERT_EQ(rect.has_value(), x.has_value()) << c.name;
            if (x) {
                expectRect(*rect, {*x, top, w, 22}, c.name);
            }
        };
        expectControl(bar.weightRect, c.weightX, 44);
        expectControl(bar.gripRect, c.gripX, 22);
        expectControl(bar.removeRect, c.removeX, 22);
        EXPECT_EQ(bar.weightText, "100%");
    }
}

TEST(DiscreteTargetRowLayout, ActionBarNeedsAControlAndEnabledActions) {
    TargetRowSnapshot row = discreteRow("r", {pillAt("pill-1", 0.5)});
    row.hoveredPillId = "pill-1";
    // Editable weights give the weight control, an editable value gives the grip, and a removable
    // pill gives the remove button. With the first two off, just the remove button is left and the
    // weight text is empty.
    row.discrete->weightsEditable = false;
    row.discrete->pills[0].valueEditable = false;
    const DiscreteTargetPillGeometry pill = discretePart(row, 240.0).pills[0];
    ASSERT_TRUE(pill.actionBar);
    const DiscretePillActionBarGeometry& onlyRemove = *pill.actionBar;
    ASSERT_TRUE(onlyRemove.removeRect);
    expectRect(*onlyRemove.removeRect, {58, 29, 22, 22});
    EXPECT_FALSE(onlyRemove.weightRect || onlyRemove.gripRect);
    EXPECT_EQ(onlyRemove.weightText, "");

    row.discrete->pills[0].removable = false;
    EXPECT_FALSE(discretePart(row, 240.0).pills[0].actionBar);
    row.discrete->pills[0].removable = true;
    // Turning the pill actions off hides the bar even though the pill could be removed.
    row.discrete->pillActionsEnabled = false;
    EXPECT_FALSE(discretePart(row, 240.0).pills[0].actionBar);
}

TEST(DiscreteTargetRowLayout, PillsUnderTheActionBarMoveAside) {
    // Expanded at 240: lanes centred at 64, 47 and 30; the hovered pill's bar spans 65 to 153
    // and rows 53 to 75, so lane 1 is never clear of it and a covered pill goes to lane 2.
    TargetRowSnapshot row = discreteRow("r", pillsAt({0.5, 0.6}));
    row.expanded = true;
    row.hoveredPillId = "pill-1";
    DiscreteTargetRowGeometry part = discretePart(row, 240.0);
    EXPECT_EQ(lanesOf(part), (std::vector<std::int32_t>{0, 2}));
    // Lane 1 is empty but still counted, since the count follows from the highest lane used.
    EXPECT_EQ(part.laneCount, 3);

    // Pills at 140, 141 and 142 separate to 131, 141 and 151 in lanes 0, 1 and 2. The one at
    // 131 goes to lane 2 (151 is 20 away); the one at 141 finds lane 2 taken and stays.
    row.discrete->pills = pillsAt({0.5, 0.6, 0.605, 0.61});
    part = discretePart(row, 240.0);
    EXPECT_EQ(lanesOf(part), (std::vector<std::int32_t>{0, 2, 1, 2}));

    // Collapsed, a covered pill takes the other lane.
    row.expanded = false;
    // At 264 the pills lie at 70 and 90. The bar of the first spans 15 to 103, so it covers the
    // second, which would otherwise have room in lane 0.
    row.discrete->pills = pillsAt({0.5, 0.7});
    EXPECT_EQ(lanesOf(discretePart(row, 264.0)), (std::vector<std::int32_t>{0, 1}));
    row.discrete->pills = pillsAt({0.5, 0.5, 0.7});
    row.hoveredPillId = "pill-2"; // in lane 1: the covered pills go to lane 0
    EXPECT_EQ(lanesOf(discretePart(row, 264.0)), (std::vector<std::int32_t>{0, 1, 0}));
}

TEST(DiscreteTargetRowLayout, EmphasisFrontPillAndWeightShare) {
    TargetRowSnapshot row = discreteRow(
        "r", {pillAt("pill-1", 0.2, 1.0), pillAt("pill-2", 0.5, 7.0), pillAt("pill-3", 0.8, -5.0)});
    // Two pills are current, so that the front pill has to be chosen between them: the first one
    // wins.
    row.discrete->pills[0].current = true;
    row.discrete->pills[2].current = true;
    const auto emphasis = [&] {
        std::vector<std::int32_t> values;
        for (const DiscreteTargetPillGeometry& pill : discretePart(row, 400.0).pills) {
            values.push_back(pill.emphasis);
        }
        return values;
    };
    // The values are 0 for a plain pill, 1 for current, 2 for focused and 3 for hovered, and the
    // highest that applies is reported. The front pill follows the same ranking.
    EXPECT_EQ(emphasis(), (std::vector<std::int32_t>{1, 0, 1}));
    EXPECT_EQ(discretePart(row, 400.0).frontPillId, "pill-1");
    row.focusedPillId = "pill-3";
    EXPECT_EQ(emphasis(), (std::vector<std::int32_t>{1, 0, 2}));
    EXPECT_EQ(discretePart(row, 400.0).frontPillId, "pill-3");
    row.hoveredPillId = "pill-1";
    EXPECT_EQ(emphasis(), (std::vector<std::int32_t>{3, 0, 2}));
    EXPECT_EQ(discretePart(row, 400.0).frontPillId, "pill-1");
    // A hovered id that matches no pill is passed over, and the focused pill is in front again.
    row.hoveredPillId = "missing";
    EXPECT_EQ(discretePart(row, 400.0).frontPillId, "pill-3");

    // Shares of 1 + 7 (a negative weight counts as 0), halves rounded up.
    const struct {
        const char* hovered;
        const char* text;
    } shares[] = {{"pill-1", "13%"}, {"pill-2", "88%"}, {"pill-3", "0%"}};
    // 1 of 8 is 12.5%, shown as 13%, and 7 of 8 is 87.5%, shown as 88%. Only the hovered pill has
    // a bar, so for the others an empty text is expected.
    for (const auto& s : shares) {
        row.hoveredPillId = s.hovered;
        const DiscreteTargetRowGeometry part = discretePart(row, 400.0);
        for (const DiscreteTargetPillGeometry& pill : part.pills) {
            EXPECT_EQ(pill.actionBar ? pill.actionBar->weightText : "",
                      pill.pillId == s.hovered ? s.text : "")
                << s.hovered;
        }
    }
    // With all weights at zero there is no total to divide by, and the share must read 0%.
    for (DiscreteTargetPillSnapshot& pill : row.discrete->pills) {
        pill.weight = 0.0;
    }
    row.hoveredPillId = "pill-2";
    const DiscreteTargetPillGeometry hovered = discretePart(row, 400.0).pills[1];
    ASSERT_TRUE(hovered.actionBar);
    EXPECT_EQ(hovered.actionBar->weightText, "0%");
}

TEST(DiscreteTargetRowLayout, PreviewOverriddenRingAndReadOut) {
    TargetRowSnapshot row = discreteRow("r", {pillAt("pill-1", 0.5)});
    // The step number matters for the preview cases further down, where it outranks the
    // coordinate.
    row.discrete->pills[0].value.stepIdentity = 4;
    row.discrete->pillPreviewValue = labelled(0.25, "quarter");
    row.discrete->automationOverriddenValue = labelled(0.5, "held");
    DiscreteTargetRowGeometry part = discretePart(row, 240.0);
    ASSERT_TRUE(part.pillPreview);
    EXPECT_EQ(part.pillPreview->value.label, "quarter");
    // The preview is drawn like a pill in lane 0: 0.25 lies at 20 + 19 = 39, and 39 - 7.5 = 31.5.
    // The overridden value's ring is centred on its own coordinate, 58.
    expectRect(part.pillPreview->rect, {31.5, 32.5, 15, 15});
    expectRect(part.pillPreview->hitRect, {29.5, 30.5, 19, 19});
    ASSERT_TRUE(part.overriddenValueRect);
    expectRect(*part.overriddenValueRect, {52, 52, 12, 20});
    EXPECT_EQ(part.readOnlyField->label, "");
    EXPECT_EQ(part.readOnlyField->value, "quarter");

    // A hovered pill takes the read-out over from the preview, so the hover is cleared again
    // before the next cases.
    row.hoveredPillId = "pill-1";
    EXPECT_EQ(discretePart(row, 240.0).readOnlyField->value, "value pill-1");
    row.hoveredPillId.reset();

    // A preview equal to a pill (by step identity when both have one) shows nothing new.
    const struct {
        ResolvedTargetValue preview;
        bool shown;
    } previews[] = {
        {labelled(0.5, "same place"), false},
        {labelled(0.5000001, "a little off"), true},
        {labelled(0.9, "same step", 4), false},
        {labelled(0.5, "other step", 5), true},
    };
    for (const auto& p : previews) {
        row.discrete->pillPreviewValue = p.preview;
        part = discretePart(row, 240.0);
        EXPECT_EQ(part.pillPreview.has_value(), p.shown) << p.preview.label;
        EXPECT_EQ(part.readOnlyField->label, p.shown ? "" : "CURRENT") << p.preview.label;
        EXPECT_EQ(part.readOnlyField->value, p.shown ? p.preview.label : "now");
    }
    row.discrete->pillPreviewValue = labelled(0.25, "quarter");
    // A preview that would be shown disappears once pill actions are disabled.
    row.discrete->pillActionsEnabled = false;
    EXPECT_FALSE(discretePart(row, 240.0).pillPreview);
}

} // namespace
} // namespace tonvik
