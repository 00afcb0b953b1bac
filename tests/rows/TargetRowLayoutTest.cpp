/*
 * Checks target row layout by comparing computed rectangles, read-outs, handles and ghost pills
 * with numbers worked out from a row's insets and gaps. Snapshots come from the row fixtures, pass
 * through a layout call with a width, a top and, where it matters, the previous frame, and the
 * geometry that comes back is compared field by field or as a whole. Three ways of laying out a
 * frame must agree: fresh, over reused storage, and again from remembered rows. Over has to run
 * before From, because it is the call that fills the memory From reads. The spreading of crowded
 * positions is tested on its own as well.
 */
#include "rows/TargetRowLayout.h"
#include "rows/ContinuousTargetRowLayout.h"
#include "rows/SeparatedPositions.h"
#include "rows/TargetOutcomeWave.h"
#include "tests/rows/RowGeometryFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace tonvik {

// Lets a failed expectation print a rectangle's numbers. It stays outside the unnamed namespace so
// that the test library's templates can find it through the argument's namespace.
inline std::ostream& operator<<(std::ostream& out, const TargetRowRect& r) {
    return out << "{" << r.x << ", " << r.y << ", " << r.width << ", " << r.height << "}";
}

namespace {

using fixture::continuousRow;
using fixture::discreteRow;
using fixture::labelled;
using fixture::pillAt;

// NaN compares unequal even to itself, so it serves here as an input and is not used as an
// expected value.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// Compares within 1e-9 because text columns come from fractions such as 0.34 of a width, which
// doubles don't hold exactly. Each check prints both whole rectangles, so one wrong coordinate can
// be judged beside the others.
void expectRect(const TargetRowRect& actual, const TargetRowRect& expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-9) << actual << " vs " << expected;
    EXPECT_NEAR(actual.y, expected.y, 1e-9) << actual << " vs " << expected;
    EXPECT_NEAR(actual.width, expected.width, 1e-9) << actual << " vs " << expected;
    EXPECT_NEAR(actual.height, expected.height, 1e-9) << actual << " vs " << expected;
}

// Lays out the continuous part alone, from inputs the test chooses rather than those a whole row
// would derive. The part starts empty and stays empty when the row has no continuous data, so
// callers check it before they dereference it.
TargetRowPart<ContinuousTargetRowGeometry>
continuousPart(const TargetRowSnapshot& row, const ContinuousTargetRowLayoutInputs& inputs) {
    TargetRowPart<ContinuousTargetRowGeometry> part;
    layoutContinuousTargetRow(part, row, inputs);
    return part;
}

// The minimum width is 240. Smaller, negative and non-finite widths must give exactly the geometry
// of 240, so positive infinity falls back to the minimum too instead of counting as very wide.
// Both kinds of row are tried collapsed and expanded.
TEST(TargetRowLayout, WidthsBelowTheMinimumOrNotFiniteLayOutAsTheMinimum) {
    std::vector<TargetRowSnapshot> rows{continuousRow("c", 0.2, 0.5, 0.8),
                                        discreteRow("d", {pillAt("pill-1", 0.3)})};
    // The standard requires push_back to cope with an element of the same vector, so the copy is
    // sound even if the storage moves.
    rows.push_back(rows[0]);
    rows.back().expanded = true;
    rows.push_back(rows[1]);
    rows.back().expanded = true;
    for (const TargetRowSnapshot& row : rows) {
        const TargetRowGeometry reference = layoutTargetRow(row, 240.0, 8.0, nullptr);
        for (const double width : {100.0, 0.0, -5.0, nan, inf, -inf}) {
            EXPECT_EQ(layoutTargetRow(row, width, 8.0, nullptr), reference)
                << row.stableId << " at width " << width;
        }
    }
}

// The switch to Wide happens at exactly 720, so 719.9 and 720.0 pin both sides of it. An available
// suggestion widens the column by 22 in either layout: 116 becomes 138 and 139 becomes 161.
TEST(TargetRowLayout, NarrowBelow720WithTheNarrowerReadOutColumn) {
    const struct {
        double width;
        bool suggests;
        TargetRowStructuralLayout layout;
        double column;
    } cases[] = {
        {719.9, false, TargetRowStructuralLayout::Narrow, 116.0},
        {720.0, false, TargetRowStructuralLayout::Wide, 139.0},
        {719.9, true, TargetRowStructuralLayout::Narrow, 138.0},
        {720.0, true, TargetRowStructuralLayout::Wide, 161.0},
    };
    for (const auto& c : cases) {
        TargetRowSnapshot row = continuousRow("c", 0.2, 0.5, 0.8);
        if (c.suggests) {
            row.suggestion = TargetRowSnapshot::Suggestion::Available;
        }
        const TargetRowGeometry geometry = layoutTargetRow(row, c.width, 0.0, nullptr);
        EXPECT_EQ(geometry.structuralLayout, c.layout) << c.width;
        EXPECT_EQ(targetRowStructuralLayoutForWidth(c.width), c.layout);
        // The read-out slot is the column at the right end of a collapsed row.
        const TargetRowRect slot = geometry.continuous->readOnlyField->rect;
        // The extra 22 points belong to the suggestion button, so the read-out slot itself stays
        // as wide as without a suggestion: 138 - 22 = 116.
        const double slotWidth = c.suggests ? c.column - 22.0 : c.column;
        expectRect(slot, {c.width - 10.0 - c.column, 38.0, slotWidth, 26.0});
        // The 18 is the left inset of 10 plus a gap of 8 before the column. At 720 without a
        // suggestion the body is 720 - 10 - 139 - 18 = 553 wide and ends at 563, and the slot
        // starts at 571.
        EXPECT_DOUBLE_EQ(geometry.bodyRect.width, c.width - 10.0 - c.column - 18.0);
    }
    // NaN has no place on either side of 720; it must come out as Narrow, in line with the minimum
    // width a row falls back to.
    EXPECT_EQ(targetRowStructuralLayoutForWidth(nan), TargetRowStructuralLayout::Narrow);
}

TEST(TargetRowLayout, HeaderOfACollapsedAndAnExpandedRow) {
    TargetRowSnapshot row = continuousRow("row-7", 0.0, 0.5, 1.0);
    // The row's top is 10, not 0, so a rectangle that forgets to add the top shows up in the
    // checks below.
    const TargetRowGeometry collapsed = layoutTargetRow(row, 240.0, 10.0, nullptr);
    expectRect(collapsed.bounds, {0, 10, 240, 72});
    expectRect(collapsed.disclosureRect, {10, 15, 24, 22});
    expectRect(collapsed.disclosureGlyphRect, {16, 20, 12, 12});
    EXPECT_EQ(collapsed.disclosureGlyphLineWidth, 2.0);
    EXPECT_EQ(collapsed.disclosureToolTip, "Expand target row");
    EXPECT_EQ(collapsed.disclosureAccessibilityLabel, "Expand Gain target row");
    // Right edge 230: texts in 178 points, a third of it for the title.
    expectRect(collapsed.titleRect, {40, 17, 60.52, 20});
    // The subtitle starts 6 after the title, 40 + 60.52 + 6 = 106.52, and takes what is left up to
    // 230. With no detail parts the detail rectangle shrinks to zero width at that right edge.
    expectRect(collapsed.subtitleRect, {106.52, 17, 123.48, 17});
    expectRect(collapsed.detailRect, {230, 17, 0, 17});
    expectRect(collapsed.bodyRect, {10, 44, 96, 34});
    // Controls that a collapsed row doesn't offer keep an empty rectangle at the origin; they
    // aren't moved to the row's top.
    EXPECT_EQ(collapsed.hideRect, TargetRowRect{});
    EXPECT_EQ(collapsed.setupMenuRect, TargetRowRect{});
    EXPECT_FALSE(collapsed.varyRect);
    EXPECT_FALSE(collapsed.expanded || collapsed.setupVisible);

    row.expanded = true;
    row.varyControlShown = true; // offered only when expanded
    // With an empty primary label the accessibility label falls back to the row's id, which is why
    // "row-7" appears in it below.
    row.primaryLabel.clear();
    row.detailParts = {"FX 2", "automated"};
    const TargetRowGeometry expanded = layoutTargetRow(row, 720.0, 0.0, nullptr);
    EXPECT_EQ(expanded.disclosureToolTip, "Collapse target row");
    EXPECT_EQ(expanded.disclosureAccessibilityLabel, "Collapse row-7 target row");
    // Controls are placed from the right: hide ends at the inset, 710, vary ends 6 before it at
    // 652, and the texts end another 6 before that at 580.
    expectRect(expanded.hideRect, {658, 4, 52, 24});
    ASSERT_TRUE(expanded.varyRect);
    expectRect(*expanded.varyRect, {586, 4, 66, 24});
    // Right edge 580: 528 points of text, split 0.34 / 0.42 / the rest.
    expectRect(expanded.titleRect, {40, 7, 179.52, 20});
    expectRect(expanded.subtitleRect, {225.52, 7, 221.76, 17});
    expectRect(expanded.detailRect, {453.28, 7, 126.72, 17});
    expectRect(expanded.bodyRect, {10, 34, 700, 64});
    // The pop-up starts 4 below the body, 34 + 64 + 4 = 102. The read-out follows it after a gap
    // of 6, at 10 + 160 + 6 = 176, and fills the line up to 710.
    expectRect(expanded.setupMenuRect, {10, 102, 160, 26});
    expectRect(expanded.continuous->readOnlyField->rect, {176, 102, 534, 26});
    // The track is inset by 14 at both ends of the body and centred in its height: 34 + (64 - 20)
    // / 2 = 56.
    expectRect(expanded.continuous->track, {24, 56, 672, 20});
    EXPECT_TRUE(expanded.expanded && expanded.setupVisible);

    // Without the vary control its space goes back to the texts, so the detail ends 6 before the
    // hide button: 658 - 6 = 652.
    row.varyControlShown = false;
    EXPECT_DOUBLE_EQ(layoutTargetRow(row, 720.0, 0.0, nullptr).detailRect.x +
                         layoutTargetRow(row, 720.0, 0.0, nullptr).detailRect.width,
                     652.0);
}

// An expanded row is 138 high, or 143 with a one-line notice; a second line adds 17 and a
// suggestion on a continuous row adds 20. The same short text takes one line at 280 points and two
// at 279, so the line count isn't a matter of the text alone. Rectangles in the table are for a
// row whose top is 0.
TEST(TargetRowLayout, RowHeightsWithAndWithoutTheAutomationNotice) {
    const struct {
        const char* name;
        bool discrete;
        bool expanded;
        const char* notice;
        double width;
        bool excluded;
        bool suggests;
        double height;
        TargetRowRect noticeRect;
    } cases[] = {
        {"collapsed", false, false, "", 300, false, false, 72, {}},
        {"collapsed ignores the notice", false, false, "Automated", 300, false, false, 72, {}},
        {"expanded", false, true, "", 300, false, false, 138, {}},
        {"continuous notice", false, true, "Automated", 300, false, false, 143, {10, 88, 280, 17}},
        {"continuous notice, two lines",
         false,
         true,
         "Automated",
         299,
         false,
         false,
         160,
         {10, 88, 279, 34}},
        {"continuous notice below the suggestion",
         false,
         true,
         "Automated",
         300,
         false,
         true,
         163,
         {10, 108, 280, 17}},
        {"discrete notice, two lines",
         true,
         true,
         "Automated",
         280,
         false,
         false,
         180,
         {10, 108, 260, 34}},
        {"discrete notice, excluded",
         true,
         true,
         "Automated",
         280,
         true,
         false,
         163,
         {10, 108, 260, 17}},
    };
    for (const auto& c : cases) {
        TargetRowSnapshot row =
            c.discrete ? discreteRow("r", {pillAt("pill-1", 0.5)}) : continuousRow("r", 0, 0.5, 1);
        row.expanded = c.expanded;
        row.automationNotice = c.notice;
        // Exclusion changes the line count: the discrete notice, 260 wide in both cases, takes two
        // lines normally and one when excluded, so the row drops from 180 to 163.
        row.automatedExcluded = c.excluded;
        if (c.suggests) {
            row.suggestion = TargetRowSnapshot::Suggestion::Available;
        }
        const TargetRowGeometry geometry = layoutTargetRow(row, c.width, 20.0, nullptr);
        EXPECT_DOUBLE_EQ(geometry.bounds.height, c.height) << c.name;
        // The table's rectangle is moved down to the row's top of 20. An absent notice must stay
        // the empty rectangle at the origin, so it isn't moved.
        const TargetRowRect notice = c.noticeRect.height > 0
                                         ? TargetRowRect{c.noticeRect.x, c.noticeRect.y + 20.0,
                                                         c.noticeRect.width, c.noticeRect.height}
                                         : TargetRowRect{};
        expectRect(geometry.noticeRect, notice);
        // A collapsed row has no pop-up to place, so the distance from the bottom is checked for
        // expanded rows only. For the plain expanded row the pop-up is at 20 + 138 - 36 = 122.
        if (c.expanded) {
            // The pop-up and the read-out sit 36 points above the row's bottom.
            EXPECT_DOUBLE_EQ(geometry.setupMenuRect.y, 20.0 + c.height - 36.0) << c.name;
        }
    }
}

// Dragging a bound swaps the collapsed read-out to that bound's value and captions it. Dragging
// the centre or the target leaves it as at rest: the centre value without a caption.
TEST(TargetRowLayout, ContinuousReadOutFollowsTheActiveHandle) {
    const struct {
        std::optional<ContinuousTargetGesture> active;
        const char* label;
        const char* value;
    } cases[] = {
        {std::nullopt, "", "middle"},
        {ContinuousTargetGesture::Minimum, "MIN", "low"},
        {ContinuousTargetGesture::Maximum, "MAX", "high"},
        {ContinuousTargetGesture::Center, "", "middle"},
        {ContinuousTargetGesture::Target, "", "middle"},
    };
    for (const auto& c : cases) {
        TargetRowSnapshot row = continuousRow("c", 0.0, 0.5, 1.0);
        row.activeContinuousGesture = c.active;
        const ContinuousTargetRowGeometry part =
            *layoutTargetRow(row, 240.0, 0.0, nullptr).continuous;
        ASSERT_TRUE(part.readOnlyField);
        EXPECT_EQ(part.readOnlyField->label, c.label);
        EXPECT_EQ(part.readOnlyField->value, c.value);
        // The read-out slot stands in for the separate labels here, so none of them may show as
        // well, whichever handle is active.
        EXPECT_FALSE(part.showsCenterLabel || part.showsMinimumField || part.showsMaximumField);
    }
    // Slot {114, 38, 116, 26}: a caption column of 28, the value after a gap of 4.
    TargetRowSnapshot row = continuousRow("c", 0.0, 0.5, 1.0);
    row.activeContinuousGesture = ContinuousTargetGesture::Minimum;
    // The field is copied by value because the geometry is a temporary that ends with this
    // statement; a reference into it would dangle.
    const TargetRowReadOnlyFieldGeometry field =
        *layoutTargetRow(row, 240.0, 0.0, nullptr).continuous->readOnlyField;
    // Contents are inset by 5 at the sides and 3 at the top and bottom. The caption starts at 114
    // + 5 = 119, the value at 119 + 28 + 4 = 151, and the value ends at 230 - 5 = 225, which makes
    // it 74 wide.
    expectRect(field.labelRect, {119, 41, 28, 20});
    expectRect(field.valueRect, {151, 41, 74, 20});
    row.activeContinuousGesture.reset();
    const TargetRowReadOnlyFieldGeometry plain =
        *layoutTargetRow(row, 240.0, 0.0, nullptr).continuous->readOnlyField;
    EXPECT_EQ(plain.labelRect, TargetRowRect{});
    // With no caption the value takes the whole inner width, 116 - 2 * 5 = 106.
    expectRect(plain.valueRect, {119, 41, 106, 20});
}

TEST(TargetRowLayout, AContinuousModeRowWithoutItsContinuousPartGetsNoTrack) {
    TargetRowSnapshot row = discreteRow("r", {pillAt("pill-1", 0.5)});
    // The mode decides which part is laid out, not the data the snapshot happens to hold. The
    // discrete data is still there, but it must not be drawn for a continuous row.
    row.searchSetup.activeMode = TargetSearchMode::continuous;
    // A preview and a ghost are set so that the checks below show them being left out; they have
    // no track to belong to.
    row.suggestion = TargetRowSnapshot::Suggestion::Previewing;
    row.ghostPills = {{"pill-2", 0.4, std::nullopt, "Add"}};
    const TargetRowGeometry geometry = layoutTargetRow(row, 400.0, 0.0, nullptr);
    EXPECT_FALSE(geometry.continuous);
    EXPECT_FALSE(geometry.discrete);
    EXPECT_FALSE(geometry.suggestionButtonRect);
    EXPECT_TRUE(geometry.ghostPills.empty());
    EXPECT_FALSE(continuousPart(row, {}));
}

// Handles are 14 wide and need 2 more between them, so neighbouring centres stay at least 16
// apart. Three handles at 0 would share x = 24; they spread about it to 8, 24 and 40. At 1 they
// share 92 and spread to 108, which is why the ends may be passed by 16.
TEST(TargetRowLayout, HandlesKeepTheirOrderAndAHandleAndGapApart) {
    // Collapsed at 240: track {24, 41, 68, 20}, centre line 51; handles may pass its ends by 16.
    const struct {
        double minimum, center, maximum;
        double xs[3];
    } cases[] = {
        {0.0, 0.0, 0.0, {8, 24, 40}},  {1.0, 1.0, 1.0, {76, 92, 108}},
        {0.5, 0.5, 0.5, {42, 58, 74}}, {0.0, 0.5, 1.0, {24, 58, 92}},
        {nan, inf, -inf, {8, 24, 40}}, // non-finite coordinates count as 0
        {1.0, 0.5, 0.0, {92, 58, 24}}, // a range given backwards keeps each handle's place
    };
    for (const auto& c : cases) {
        TargetRowSnapshot row = continuousRow("c", c.minimum, c.center, c.maximum);
        // The centre is fixed while the maximum is being dragged, so the draggable and active
        // flags have to come out different for different handles.
        row.centerDraggable = false;
        row.activeContinuousGesture = ContinuousTargetGesture::Maximum;
        const ContinuousTargetRowGeometry part =
            *layoutTargetRow(row, 240.0, 0.0, nullptr).continuous;
        EXPECT_EQ(part.handleOverhang, 16.0);
        ASSERT_EQ(part.handles.size(), 3u);
        const ContinuousTargetGesture roles[] = {ContinuousTargetGesture::Minimum,
                                                 ContinuousTargetGesture::Center,
                                                 ContinuousTargetGesture::Maximum};
        const double heights[] = {22, 28, 22};
        for (int i = 0; i < 3; ++i) {
            const ContinuousTargetHandleGeometry& handle = part.handles[i];
            EXPECT_EQ(handle.role, roles[i]);
            EXPECT_DOUBLE_EQ(handle.x, c.xs[i]) << c.minimum << " handle " << i;
            EXPECT_EQ(handle.centerY, 51.0);
            // The drawn handle follows the separated x, not the raw coordinate, and the centre
            // handle is taller than the bounds: 28 against 22.
            expectRect(handle.rect, {c.xs[i] - 7, 51 - heights[i] / 2, 14, heights[i]});
            // The area that takes the pointer is 24 by 32 for all three roles, so it doesn't
            // depend on the drawn height. Its top is 51 - 16 = 35.
            expectRect(handle.hitRect, {c.xs[i] - 12, 35, 24, 32});
            EXPECT_EQ(handle.draggable, i != 1);
            EXPECT_EQ(handle.active, i == 2);
        }
        // The label is centred on the centre handle after separation, 32 to either side, so it
        // moves along when crowding pushes that handle.
        expectRect(part.centerLabelRect, {c.xs[1] - 32, 35, 64, 0});
        EXPECT_EQ(part.centerLabel, "middle");
    }
}

// Inputs out of range are replaced piece by piece: a negative height counts as 0, and a hit size
// of 0 or less is worked out from the padding and the handle's own size.
TEST(TargetRowLayout, ContinuousPartFromItsOwnInputs) {
    TargetRowSnapshot row = continuousRow("c", 0.0, 0.5, 1.0);
    ContinuousTargetRowLayoutInputs inputs;
    inputs.track = {0, 0, 100, -4}; // a negative height counts as 0
    inputs.minimumFieldRect = {0, 50, 80, 26};
    inputs.hitWidth = 0;   // the padding decides instead: 2 * 5 + 14
    inputs.hitHeight = -1; // 2 * 5 + 22 for a bound handle
    inputs.centerHandleHeight = -3;
    const ContinuousTargetRowGeometry part = *continuousPart(row, inputs);
    expectRect(part.track, {0, 0, 100, 0});
    expectRect(part.handles[0].hitRect, {-12, -16, 24, 32});
    expectRect(part.handles[1].rect, {43, 0, 14, 0});
    // The centre handle's height of -3 counts as 0, so its hit height is the padding alone, 2 * 5
    // + 0 = 10, centred on the track's line at y = 0. Its width is still 2 * 5 + 14 = 24.
    expectRect(part.handles[1].hitRect, {38, -5, 24, 10});
    EXPECT_EQ(part.minimumField.label, "MIN");
    EXPECT_EQ(part.minimumField.value, "low");
    expectRect(part.minimumField.labelRect, {5, 53, 28, 20});
    // The value fills what the caption leaves of the 80 points: from 5 + 28 + 4 = 37 to 80 - 5 =
    // 75.
    expectRect(part.minimumField.valueRect, {37, 53, 38, 20});
    EXPECT_EQ(part.maximumField.label, "MAX");
    EXPECT_TRUE(part.showsCenterLabel);
    // The fields' labels and values are filled in even when they aren't shown, so code that draws
    // them must test these flags rather than look for empty geometry.
    EXPECT_FALSE(part.showsMinimumField || part.showsMaximumField);
    EXPECT_FALSE(part.readOnlyField);
    row.activeContinuousGesture = ContinuousTargetGesture::Maximum;
    EXPECT_TRUE(continuousPart(row, inputs)->showsMaximumField);
    // The maximum is still the active handle here, so it is the expansion that brings up the
    // minimum field.
    row.expanded = true;
    EXPECT_TRUE(continuousPart(row, inputs)->showsMinimumField);
}

// Frames laid out over the frame before, and again from what was remembered of it, equal frames
// laid out afresh, while rows change mode, id, expansion, pills, ghosts, action bars and
// read-outs between them.
TEST(TargetRowLayout, FramesIntoReusedStorageEqualFreshFrames) {
    // This row fills as many optional pieces as it can, so that storage reused from it has
    // something to leave behind wherever a later, plainer row fails to clear it.
    TargetRowSnapshot busy = discreteRow("a", {pillAt("pill-1", 0.2), pillAt("pill-2", 0.21),
                                               pillAt("pill-3", 0.6), pillAt("pill-4", 0.9)});
    busy.expanded = busy.varyControlShown = true;
    busy.hoveredPillId = "pill-3";
    busy.automationNotice = "Automated: excluded from the search";
    busy.suggestion = TargetRowSnapshot::Suggestion::Previewing;
    busy.ghostPills = {{"pill-5", 0.4, std::nullopt, "Add"}, {"pill-6", 0.41, 0.9, "Move"}};
    busy.discrete->automationOverriddenValue = labelled(0.7, "held");
    TargetRowSnapshot dragged = continuousRow("b", 0.1, 0.5, 0.9);
    dragged.activeContinuousGesture = ContinuousTargetGesture::Minimum;
    dragged.suggestion = TargetRowSnapshot::Suggestion::Available;
    dragged.detailParts = {"EQ", "Band 2"};
    // It has the same id as the busy row but the other mode, so a row matched by id must replace
    // its discrete part instead of keeping it.
    TargetRowSnapshot busyAsContinuous = continuousRow("a", 0.3, 0.4, 0.5);
    TargetRowSnapshot previewing = discreteRow("b", {pillAt("pill-1", 0.5)});
    previewing.discrete->pillPreviewValue = labelled(0.25, "new");
    // Differs from the busy row only in the hover, which makes a hover left over from the frame
    // before visible as a mismatch.
    TargetRowSnapshot busyAtRest = busy;
    busyAtRest.hoveredPillId.reset();
    // The row count goes 3, 2, 5, 1, 3, 2, 2, so the reused vector both grows and shrinks, and ids
    // move between slots. The fifth frame repeats the first after other rows have used its
    // storage.
    const std::vector<std::vector<TargetRowSnapshot>> frames = {
        {busy, dragged, continuousRow("c", 0.0, 0.5, 1.0)},
        {busyAsContinuous, previewing},
        {dragged, busy, previewing, busyAsContinuous, discreteRow("e", {})},
        {continuousRow("c", 0.2, 0.2, 0.2)},
        {busy, dragged, continuousRow("c", 0.0, 0.5, 1.0)},
        {previewing, busy},
        {busyAtRest, previewing},
    };
    std::vector<TargetRowGeometry> last;
    std::vector<TargetRowGeometry> shown; // each frame laid out over the one before
    // Kept across the whole loop, like the shown frame, so entries left from an earlier and longer
    // frame would be found out too.
    TargetRowFrameMemory memory;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        SCOPED_TRACE(i);
        const std::vector<TargetRowGeometry>* previous = i == 0 ? nullptr : &last;
        const std::vector<TargetRowGeometry> fresh =
            layoutTargetRows(frames[i], 420.0, 8.0, 6.0, previous);
        // Remembers the rows in the shown frame before writing over them. On the first pass that
        // frame is empty, which matches the null previous frame given to the fresh layout.
        layoutTargetRowsOver(shown, frames[i], 420.0, 8.0, 6.0, memory);
        EXPECT_TRUE(shown == fresh);
        // Again from what was remembered of the frame before, as when a pill preview appears.
        layoutTargetRowsFrom(shown, frames[i], 420.0, 8.0, 6.0, memory);
        EXPECT_TRUE(shown == fresh);
        // The next round's previous frame is the fresh result rather than the reused one, so an
        // error in reused storage can't find its way into the expected frame.
        last = fresh;
    }
}

// A row's part lives out of line: a copied or assigned geometry holds a part of its own, and
// geometries compare by what their parts hold.
TEST(TargetRowLayout, CopiedGeometriesHoldPartsOfTheirOwn) {
    const std::vector<TargetRowGeometry> frame = layoutTargetRows(
        {discreteRow("a", {pillAt("pill-1", 0.2)}), continuousRow("b", 0.1, 0.5, 0.9)}, 420.0, 8.0,
        6.0, nullptr);
    std::vector<TargetRowGeometry> copy = frame;
    ASSERT_TRUE(copy == frame);
    // Changes one value in each kind of part. If a copy shared its parts with the source, the lane
    // in the source would change with it and the rows would still compare equal.
    copy[0].discrete->pills[0].lane = 1;
    copy[1].continuous->handles[1].x += 1.0;
    EXPECT_EQ(frame[0].discrete->pills[0].lane, 0);
    EXPECT_FALSE(copy[0] == frame[0]);
    EXPECT_FALSE(copy[1] == frame[1]);
    copy[0] = frame[1]; // a discrete row's geometry takes a continuous one's, and back
    EXPECT_TRUE(copy[0] == frame[1] && !copy[0].discrete);
    copy[0] = frame[0];
    EXPECT_TRUE(copy[0] == frame[0] && !copy[0].continuous);
    copy[1].continuous = std::nullopt;
    EXPECT_FALSE(copy[1] == frame[1]);
}

// Lists that keep their order, break it part way, repeat ids or change them: each row takes the
// previous geometry of the first row with its id, as a plain search of the previous frame finds
// it. Every previous row carries a wave of its own, so the wave shows which one a row took.
TEST(TargetRowLayout, EachRowTakesThePreviousGeometryAPlainSearchFinds) {
    // The seed is fixed and the standard prescribes this engine's output, so a failing round
    // number names the same case on each run. Plain remainders are used because the library's
    // distributions may differ between implementations.
    std::mt19937 random(3200);
    const auto randomIds = [&](std::size_t count) {
        std::vector<std::string> ids;
        for (std::size_t i = 0; i < count; ++i) {
            // Only six ids exist while a list holds up to eight, so lists of seven or eight must
            // repeat one and shorter ones often do.
            ids.push_back(std::string(1, static_cast<char>('a' + random() % 6)));
        }
        return ids;
    };
    const auto rowsOf = [](const std::vector<std::string>& ids) {
        std::vector<TargetRowSnapshot> rows;
        for (const std::string& id : ids) {
            // Kinds alternate by position, not by id, so a row that moves by an odd number of
            // places takes its previous geometry from a row of the other kind.
            rows.push_back(rows.size() % 2 == 0 ? continuousRow(id, 0.1, 0.5, 0.9)
                                                : discreteRow(id, {pillAt("pill-1", 0.4)}));
            // A row without outcome sites drops the wave it would have carried over, and then
            // nothing would show which previous row was taken.
            rows.back().outcomeSites = {{0.5, 1, 0, 0, std::nullopt}};
        }
        return rows;
    };
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(round);
        const std::vector<std::string> previousIds = randomIds(random() % 9);
        std::vector<std::string> ids = previousIds;
        // The cases cover an unrelated list, one changed id, a list cut short or extended, and the
        // same list. In the second the ids agree again after the change, so the matching has to
        // recover there.
        switch (random() % 4) {
        case 0:
            ids = randomIds(random() % 9);
            break;
        case 1:
            if (!ids.empty()) {
                ids[random() % ids.size()] = std::string(1, static_cast<char>('a' + random() % 6));
            }
            break;
        case 2:
            // Padding uses "f", which is also one of the random ids, so an extended list can
            // repeat an id that the previous frame holds once.
            ids.resize(random() % 9, "f");
            break;
        default:
            break; // the same list
        }
        std::vector<TargetRowGeometry> previous =
            layoutTargetRows(rowsOf(previousIds), 420.0, 8.0, 6.0, nullptr);
        for (TargetRowGeometry& row : previous) {
            // The waves have equal contents; what tells them apart is the pointer, since each row
            // gets an object of its own.
            row.outcomeWave = std::make_shared<const TargetOutcomeWave>();
        }
        const std::vector<TargetRowSnapshot> rows = rowsOf(ids);
        // The expected frame is built one row at a time with a linear search. It depends on no
        // matching order, so it can stand as the reference for the frame functions.
        std::vector<TargetRowGeometry> plain;
        double y = 8.0;
        for (const TargetRowSnapshot& row : rows) {
            const auto first =
                std::find_if(previous.begin(), previous.end(), [&](const TargetRowGeometry& p) {
                    return p.stableId == row.stableId;
                });
            plain.push_back(
                layoutTargetRow(row, 420.0, y, first == previous.end() ? nullptr : &*first));
            // The next top needs the height of the row just laid out, so this has to follow the
            // push.
            y += 6.0 + plain.back().bounds.height;
        }
        EXPECT_TRUE(layoutTargetRows(rows, 420.0, 8.0, 6.0, &previous) == plain);
        // Laid out over the frame before, each row remembers it before it is overwritten.
        std::vector<TargetRowGeometry> over = previous;
        TargetRowFrameMemory memory;
        layoutTargetRowsOver(over, rows, 420.0, 8.0, 6.0, memory);
        EXPECT_TRUE(over == plain);
        // Every previous row is remembered, including those with a repeated id, so which duplicate
        // wins is settled in the search and not by dropping entries.
        EXPECT_EQ(memory.size(), previous.size());
        // By now the storage holds the new frame, so the old waves can only come from the memory.
        // The result must not change however often the frame is laid out from it.
        layoutTargetRowsFrom(over, rows, 420.0, 8.0, 6.0, memory);
        EXPECT_TRUE(over == plain);
    }
}

TEST(SeparatedPositions, KeepsNeighboursApartWithinTheRange) {
    const struct {
        const char* name;
        std::vector<double> positions;
        double gap, low, high;
        std::vector<double> expected;
    } cases[] = {
        {"empty", {}, 10, 0, 100, {}},
        {"one inside", {30}, 10, 0, 100, {30}},
        {"one below", {-5}, 10, 0, 100, {0}},
        {"apart already", {0, 20, 40}, 10, 0, 100, {0, 20, 40}},
        {"gap wider than the range", {0, 0, 0}, 10, 0, 4, {0, 2, 4}},
        {"merged blocks", {0, 1, 10, 11}, 4, -100, 100, {-1.5, 2.5, 8.5, 12.5}},
        {"against the top", {10, 10}, 4, 0, 10, {6, 10}},
        {"negative gap", {1, 3}, -5, 0, 10, {1, 3}},
        {"empty range", {5, 5}, 4, 3, 3, {3, 3}},
    };
    for (const auto& c : cases) {
        const std::vector<double> separated = separatedPositions(c.positions, c.gap, c.low, c.high);
        // The size is asserted, not just expected, because the loop indexes the expected list by
        // the result's length.
        ASSERT_EQ(separated.size(), c.expected.size()) << c.name;
        for (std::size_t i = 0; i < separated.size(); ++i) {
            EXPECT_NEAR(separated[i], c.expected[i], 1e-12) << c.name << " at " << i;
        }
    }
}

TEST(TargetRowLayout, GhostPillsAndTheSuggestionButton) {
    TargetRowSnapshot row = discreteRow("r", {pillAt("pill-1", 0.9)});
    row.suggestion = TargetRowSnapshot::Suggestion::Previewing;
    // A ghost has an id, its coordinate, an optional coordinate it moves from, and a description.
    // Three share 0.5 to force overlaps, and the last lies past the end of the track.
    row.ghostPills = {{"g1", 0.5, std::nullopt, "Add one"},
                      {"g2", 0.5, 0.25, "Move to"},
                      {"g3", 0.5, std::nullopt, "Add three"},
                      {"g4", 1.5, std::nullopt, "beyond the end"}};
    // At 240 with a suggestion: read-out column 138 from x 92, body 74 wide, track {20, 62, 54, 4}.
    const TargetRowGeometry geometry = layoutTargetRow(row, 240.0, 0.0, nullptr);
    ASSERT_TRUE(geometry.suggestionButtonRect);
    // The button starts where the read-out slot ends, 92 + 116 = 208.
    expectRect(*geometry.suggestionButtonRect, {208, 39, 21, 24});
    const TargetRowReadOnlyFieldGeometry& field = *geometry.discrete->readOnlyField;
    expectRect(field.rect, {92, 38, 116, 26});
    EXPECT_EQ(field.label, "CURRENT");
    expectRect(field.labelRect, {97, 41, 57, 20});
    // The caption takes 57 points here, so the value runs from 97 + 57 + 4 = 158 to 208 - 5 = 203.
    expectRect(field.valueRect, {158, 41, 45, 20});

    ASSERT_EQ(geometry.ghostPills.size(), 4u);
    // Ghosts are 16 wide and centred on their coordinate: 20 + 0.5 * 54 = 47, less 8, is 39.
    expectRect(geometry.ghostPills[0].rect, {39, 33, 16, 16});
    // The second drops once below the first; the third drops too and covers the second.
    expectRect(geometry.ghostPills[1].rect, {39, 44, 16, 16});
    expectRect(geometry.ghostPills[2].rect, {39, 44, 16, 16});
    // The centre is 20 + 1.5 * 54 = 101, which is beyond the track's end at 74.
    expectRect(geometry.ghostPills[3].rect, {93, 33, 16, 16}); // not clamped to the track
    EXPECT_EQ(geometry.ghostPills[1].ghostId, "g2");
    EXPECT_EQ(geometry.ghostPills[1].description, "Move to");
    // The starting point goes through the same mapping as the ghost itself: 20 + 0.25 * 54 = 33.5.
    // A ghost that only adds a pill has no such point.
    EXPECT_DOUBLE_EQ(*geometry.ghostPills[1].fromX, 33.5);
    EXPECT_FALSE(geometry.ghostPills[0].fromX);
    // The anchor is the middle of the track's height, 62 + 4 / 2 = 64.
    EXPECT_DOUBLE_EQ(geometry.ghostPills[0].anchorY, 64.0);

    row.expanded = true;
    const TargetRowGeometry expanded = layoutTargetRow(row, 240.0, 0.0, nullptr);
    // A dropped ghost moves down by 14 in an expanded row, against 11 in a collapsed one (44 -
    // 33).
    EXPECT_DOUBLE_EQ(expanded.ghostPills[1].rect.y, 34.0 + 4.0 + 14.0);
}

// The expansion control describes what pressing it will do, so true, for expanded rows, gives the
// collapse texts.
TEST(TargetRowLayout, FixedTexts) {
    EXPECT_EQ(
        targetRowsExpansionControlPresentation(true),
        (TargetRowsExpansionControlPresentation{"≡⌃", "Collapse all target rows",
                                                "Collapse all target rows; presentation only"}));
    EXPECT_EQ(targetRowsExpansionControlPresentation(false),
              (TargetRowsExpansionControlPresentation{
                  "≡⌄", "Expand all target rows", "Expand all target rows; presentation only"}));
    using S = TargetRowSnapshot::Suggestion;
    // Compared as C strings, by content; comparing the pointers would test addresses instead.
    EXPECT_STREQ(pillSuggestionActionLabel(S::Committed), "Undo suggested setup");
    EXPECT_STREQ(pillSuggestionActionLabel(S::Previewing), "Hide ghost preview");
    EXPECT_STREQ(pillSuggestionActionLabel(S::Available), "Preview ghost pills");
    EXPECT_STREQ(pillSuggestionActionLabel(S::None), "Preview ghost pills");
    // A value outside the enumeration gets the same label as Available and None, so the function
    // has text to return for any input.
    EXPECT_STREQ(pillSuggestionActionLabel(static_cast<S>(42)), "Preview ghost pills");
}

// Tops add up as height plus spacing: 8, then 8 + 72 + 8 = 88, then 88 + 138 + 8 = 234, since the
// middle row is expanded. A wave is carried over only when the row's id is found in the previous
// frame and the row still has outcome sites.
TEST(TargetRowLayout, RowsStackAndCarryTheirWaveByRowId) {
    std::vector<TargetRowSnapshot> rows{continuousRow("a", 0, 0.5, 1),
                                        continuousRow("b", 0, 0.5, 1),
                                        continuousRow("c", 0, 0.5, 1)};
    rows[1].expanded = true;
    rows[0].outcomeSites = rows[1].outcomeSites = {{0.5, 1, 0, 0, std::nullopt}};
    // "c" has no outcome sites: a wave it had is dropped.
    std::vector<TargetRowGeometry> previous = layoutTargetRows(rows, 300.0, 8.0, 8.0, nullptr);
    const auto first = std::make_shared<const TargetOutcomeWave>();
    const auto second = std::make_shared<const TargetOutcomeWave>();
    const auto third = std::make_shared<const TargetOutcomeWave>();
    previous[0].outcomeWave = first;
    previous[2].outcomeWave = third;
    previous.push_back(previous[0]); // a duplicate id: the first one wins
    previous.back().outcomeWave = second;
    // Renaming the previous middle row leaves "b" without a match, although a row is still there
    // in the same position.
    previous[1].stableId = "gone";

    const std::vector<TargetRowGeometry> laidOut =
        layoutTargetRows(rows, 300.0, 8.0, 8.0, &previous);
    ASSERT_EQ(laidOut.size(), 3u);
    EXPECT_EQ(laidOut[0].bounds.y, 8.0);
    EXPECT_EQ(laidOut[1].bounds.y, 88.0);
    EXPECT_EQ(laidOut[2].bounds.y, 234.0);
    // Shared pointers compare by address, so this proves that the very wave of the first "a" was
    // carried over, not the one of its duplicate.
    EXPECT_EQ(laidOut[0].outcomeWave, first);
    EXPECT_EQ(laidOut[1].outcomeWave, nullptr);
    EXPECT_EQ(laidOut[2].outcomeWave, nullptr);
    EXPECT_EQ(layoutTargetRows(rows, 300.0, 8.0, 8.0, nullptr)[0].outcomeWave, nullptr);

    // A negative spacing stacks the rows without a gap.
    const std::vector<TargetRowGeometry> tight = layoutTargetRows(rows, 300.0, 0.0, -20.0, nullptr);
    // The spacing of -20 counts as 0, so the second row starts right at the first one's bottom.
    EXPECT_EQ(tight[1].bounds.y, 72.0);
    EXPECT_TRUE(layoutTargetRows({}, 300.0, 0.0, 8.0, &previous).empty());
}

// A read-out that needs more than its row's fixed height grows the row at its bottom, to the
// whole point; the row is otherwise laid out as without the reach, and every row below, with
// its controls, handles and pills, as laid out that much lower.
TEST(TargetRowLayout, ARowGrowsAtItsBottomByWhatItsReadOutNeeds) {
    // The rows mix both kinds, and only the first needs more room, so growth has to carry through
    // to the rows after it.
    std::vector<TargetRowSnapshot> rows{
        discreteRow("long", {pillAt("pill-1", 0.5)}), continuousRow("short", 0, 0.5, 1),
        discreteRow("below", {pillAt("pill-1", 0.2)}), continuousRow("strange", 0, 0.5, 1)};
    for (TargetRowSnapshot& row : rows) {
        row.expanded = true;
        row.suggestion = TargetRowSnapshot::Suggestion::Available;
    }
    rows[0].discrete->currentValue.label = "a value of three lines";
    rows[2].expanded = false;
    rows[3].continuous->center.label = "not a number";
    std::vector<std::pair<TargetRowRect, TargetRowReadOnlyFieldGeometry>> asked;
    // Reports the y down to which a read-out needs room, in the same coordinates as the row. The
    // bounds and the field are stored as copies, so the record doesn't depend on geometry that the
    // layout goes on to change.
    const TargetRowReadOutReach reach = [&asked](const TargetRowGeometry& row,
                                                 const TargetRowReadOnlyFieldGeometry& field) {
        asked.emplace_back(row.bounds, field);
        if (field.value == "a value of three lines") {
            return field.rect.y + 42.6;
        }
        // A reach of 10 lies within the slot's 26 points and asks for no growth. NaN must be
        // ignored as well; let into the height, it would spoil the top of each row below.
        return field.value == "not a number" ? nan : field.rect.y + 10.0;
    };
    const std::vector<TargetRowGeometry> fixed = layoutTargetRows(rows, 336.0, 8.0, 8.0, nullptr);
    const std::vector<TargetRowGeometry> grown =
        layoutTargetRows(rows, 336.0, 8.0, 8.0, nullptr, reach);
    ASSERT_EQ(grown.size(), 4u);
    // Asked of each row as laid out with its fixed height, with its read-out as drawn: narrowed
    // by the suggestion button.
    ASSERT_EQ(asked.size(), 4u);
    expectRect(asked[0].first, fixed[0].bounds);
    EXPECT_EQ(asked[0].second, *fixed[0].discrete->readOnlyField);
    // The slot loses 26 to the two insets and the gap after the pop-up, 160 to the pop-up and 22
    // to the suggestion button, which leaves 128.
    EXPECT_DOUBLE_EQ(asked[0].second.rect.width, 336.0 - 26.0 - 160.0 - 22.0);

    // 102 + 42.6 below the row's top: the row ends at 145, 7 below its fixed bottom.
    TargetRowGeometry first = grown[0];
    EXPECT_DOUBLE_EQ(first.bounds.height, 145.0);
    // With the height put back, the rest must equal the fixed layout exactly, which shows that
    // growth moves nothing inside the row.
    first.bounds.height = fixed[0].bounds.height;
    EXPECT_EQ(first, fixed[0]);
    // Rows whose read-out fits, or whose reach is not a number, keep their fixed heights, and
    // the rows below them are laid out as they would be at their new tops.
    for (std::size_t i = 1; i < rows.size(); ++i) {
        EXPECT_DOUBLE_EQ(grown[i].bounds.height, fixed[i].bounds.height) << rows[i].stableId;
        EXPECT_DOUBLE_EQ(grown[i].bounds.y, fixed[i].bounds.y + 7.0) << rows[i].stableId;
        // Laying the row out alone at its new top gives the same geometry, so moving a row down
        // must reach all its nested rectangles and not just its bounds.
        EXPECT_EQ(grown[i], layoutTargetRow(rows[i], 336.0, grown[i].bounds.y, nullptr))
            << rows[i].stableId;
    }
    EXPECT_EQ(grown[2].discrete->pills.front().hitRect.y,
              fixed[2].discrete->pills.front().hitRect.y + 7.0);
    EXPECT_EQ(grown[1].continuous->handles[1].hitRect.y,
              fixed[1].continuous->handles[1].hitRect.y + 7.0);

    // The same over reused storage; a single row alike.
    std::vector<TargetRowGeometry> over = fixed;
    TargetRowFrameMemory memory;
    // This call and the next use the same callback and add to its record, so the checks on that
    // record have to come before them.
    layoutTargetRowsOver(over, rows, 336.0, 8.0, 8.0, memory, reach);
    EXPECT_EQ(over, grown);
    EXPECT_EQ(layoutTargetRow(rows[0], 336.0, 8.0, nullptr, reach), grown[0]);
}

} // namespace
} // namespace tonvik
