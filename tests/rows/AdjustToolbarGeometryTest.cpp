/*
 * Pins the pixel layout of the toolbar for chosen widths and densities, in a compact and a full
 * form selected by the last argument. Each table row gives a width and the expected height, row
 * count and seven rectangles, and expectToolbar compares them all. The widths sit at or next to
 * the points where the layout changes, so a threshold that moves by one point is caught. In all
 * the tables the margin at each side is 18, the gap between controls 8 and the gap between rows 4.
 */
#include "rows/AdjustToolbarGeometry.h"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <limits>

namespace tonvik {
namespace {

using Rects = std::array<PanelRect, 7>; // in slot order

// The slot index doubles as the enum value, so the order of the expected rectangles is the order
// of the enum. Each rectangle is read through the lookup function, which tests that function as
// well as the stored slots.
void expectToolbar(const AdjustToolbarGeometry& geometry, std::int32_t width, std::int32_t height,
                   std::int32_t rows, const Rects& rects) {
    EXPECT_EQ(geometry.width, width);
    EXPECT_EQ(geometry.height, height);
    EXPECT_EQ(geometry.rowCount, rows);
    for (std::size_t i = 0; i < rects.size(); ++i) {
        const auto control = static_cast<AdjustToolbarControl>(i);
        EXPECT_EQ(geometry.slots[i].control, control);
        EXPECT_EQ(adjustToolbarControlBounds(geometry, control), rects[i]) << "slot " << i;
    }
}

TEST(AdjustToolbarGeometry, CompactToolbarTakesOneRowAbove698) {
    // 699 is the exact width one row needs: margins of 18 twice, controls of 42, 220, 105, 160 and
    // 104, and four gaps of 8. At 698 the row splits in two. Slots 1 and 3 are not shown in the
    // compact form and are expected as empty rectangles. At 900 the spare width opens between the
    // varying count, which ends at 288, and the group that ends at 882.
    const struct {
        std::int32_t width;
        PanelDensity density;
        std::int32_t height;
        std::int32_t rows;
        Rects rects;
    } cases[] = {
        {699,
         PanelDensity::Regular,
         24,
         1,
         {{{296, 0, 105, 24},
           {},
           {409, 0, 160, 24},
           {},
           {68, 0, 220, 24},
           {577, 0, 104, 24},
           {18, 0, 42, 24}}}},
        {698,
         PanelDensity::Regular,
         52,
         2,
         {{{575, 0, 105, 24},
           {},
           {407, 0, 160, 24},
           {},
           {68, 28, 220, 24},
           {576, 28, 104, 24},
           {18, 28, 42, 24}}}},
        // The varying count grows with the width only up to 418.
        {417,
         PanelDensity::Small,
         52,
         2,
         {{{294, 0, 105, 24},
           {},
           {126, 0, 160, 24},
           {},
           {68, 28, 219, 24},
           {295, 28, 104, 24},
           {18, 28, 42, 24}}}},
        {900,
         PanelDensity::Large,
         26,
         1,
         {{{497, 0, 105, 26},
           {},
           {610, 0, 160, 26},
           {},
           {68, 0, 220, 26},
           {778, 0, 104, 26},
           {18, 0, 42, 26}}}},
    };
    // The width serves as input, as the expected width of the result and as the label of a
    // failure.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        expectToolbar(adjustToolbarGeometryForWidth(c.width, c.density, true), c.width, c.height,
                      c.rows, c.rects);
    }
}

TEST(AdjustToolbarGeometry, FullToolbarsByDensity) {
    // In the two-row cases the second row has to give up 206 to margins, gaps and the two fixed
    // controls. At 660 that leaves 454, just 234 + 220. At 522 it leaves 316, shared as 162 and
    // 154, and at 400 it leaves 194, shared as 99 and 95. The varying count ends 18 from the right
    // edge, so at 522 its x is 522 - 18 - 220 = 284, which is 8 past the control before it.
    const struct {
        std::int32_t width;
        PanelDensity density;
        std::int32_t height;
        std::int32_t rows;
        Rects rects;
    } cases[] = {
        {500,
         PanelDensity::Small,
         80,
         3,
         {{{18, 0, 105, 24},
           {131, 0, 145, 24},
           {18, 28, 165, 24},
           {191, 28, 155, 24},
           {18, 56, 302, 24},
           {328, 56, 104, 24},
           {440, 56, 42, 24}}}},
        // From 660 on Capture and the Range follows switch keep 234 and 220.
        {660,
         PanelDensity::Regular,
         52,
         2,
         {{{18, 0, 105, 24},
           {131, 0, 145, 24},
           {18, 28, 234, 24},
           {260, 28, 220, 24},
           {422, 0, 220, 24},
           {488, 28, 104, 24},
           {600, 28, 42, 24}}}},
        {522,
         PanelDensity::Regular,
         52,
         2,
         {{{18, 0, 105, 24},
           {131, 0, 145, 24},
           {18, 28, 162, 24},
           {188, 28, 154, 24},
           {284, 0, 220, 24},
           {350, 28, 104, 24},
           {462, 28, 42, 24}}}},
        // Below 522 the varying count stays at x 284 and narrows.
        {400,
         PanelDensity::Regular,
         52,
         2,
         {{{18, 0, 105, 24},
           {131, 0, 145, 24},
           {18, 28, 99, 24},
           {125, 28, 95, 24},
           {284, 0, 98, 24},
           {228, 28, 104, 24},
           {340, 28, 42, 24}}}},
        {208,
         PanelDensity::Regular,
         52,
         2,
         {{{18, 0, 105, 24},
           {131, 0, 145, 24},
           {18, 28, 1, 24},
           {27, 28, 1, 24},
           {284, 0, -94, 24},
           {36, 28, 104, 24},
           {148, 28, 42, 24}}}},
        {800,
         PanelDensity::Large,
         56,
         2,
         {{{18, 0, 105, 26},
           {131, 0, 145, 26},
           {18, 30, 234, 26},
           {260, 30, 220, 26},
           {562, 0, 220, 26},
           {628, 30, 104, 26},
           {740, 30, 42, 26}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        expectToolbar(adjustToolbarGeometryForWidth(c.width, c.density, false), c.width, c.height,
                      c.rows, c.rects);
    }
}

TEST(AdjustToolbarGeometry, NarrowAndExtremeWidths) {
    // At 208 or less both second-row switches are one point wide.
    const AdjustToolbarGeometry narrow =
        adjustToolbarGeometryForWidth(100, PanelDensity::Large, false);
    // At 208 just 2 points are left for both switches, one each; at 100 nothing is left, and the
    // width stays at 1.
    EXPECT_EQ(adjustToolbarControlBounds(narrow, AdjustToolbarControl::Capture).width, 1);
    EXPECT_EQ(adjustToolbarControlBounds(narrow, AdjustToolbarControl::RangeFollows).width, 1);

    // A control placed back from the right edge would need an x below the smallest 32-bit number.
    // The expected x stays at that number instead of wrapping round to a large positive one.
    constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
    const AdjustToolbarGeometry extreme =
        adjustToolbarGeometryForWidth(kMin, PanelDensity::Small, true);
    EXPECT_EQ(adjustToolbarControlBounds(extreme, AdjustToolbarControl::AddTargets).x, kMin);
    EXPECT_EQ(extreme.height, 52);

    // The last slot is 6, so 7 names no control and must give an empty rectangle without reading
    // past the slots.
    EXPECT_EQ(adjustToolbarControlBounds(narrow, static_cast<AdjustToolbarControl>(7)),
              PanelRect{});
}

} // namespace
} // namespace tonvik
