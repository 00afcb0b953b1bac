/*
 * Exercises the scroll arithmetic of the row list: remembering a row while the layout changes,
 * bringing rows into view and converting between scroll position and scrollbar thumb. The row
 * tests start from three rows whose content ends at 306, so with a viewport of 100 the largest
 * scroll top is 206. The scrollbar test works on its own track and feeds the computed geometry
 * back into the inverse function.
 */
#include "rows/TargetRowScrolling.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace tonvik {
namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

TargetRowGeometry rowAt(std::string id, double y, double height) {
    TargetRowGeometry row;
    row.stableId = std::move(id);
    row.bounds = {0, y, 300, height};
    return row;
}

// Three rows stacked from 8 with 8 between them; the content ends at 306.
std::vector<TargetRowGeometry> threeRows() {
    return {rowAt("a", 8, 72), rowAt("b", 88, 138), rowAt("c", 234, 72)};
}

// A row counts while its bottom is greater than the scroll top, and the offset is the scroll top
// minus the row's top. Row a ends at 8 + 72 = 80, so 79.5 still picks a, while 80 picks b with 80
// - 88 = -8. From 306 on there is no row left to hold on to.
TEST(TargetRowScrolling, AnchorIsTheFirstRowBelowTheScrollTop) {
    const std::vector<TargetRowGeometry> rows = threeRows();
    const struct {
        double scrollTop;
        std::optional<TargetRowScrollAnchor> anchor;
    } cases[] = {
        {0, TargetRowScrollAnchor{"a", -8}},
        {79.5, TargetRowScrollAnchor{"a", 71.5}},
        {80, TargetRowScrollAnchor{"b", -8}},
        {100, TargetRowScrollAnchor{"b", 12}},
        {305, TargetRowScrollAnchor{"c", 71}},
        {306, std::nullopt},
        {nan, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(captureTargetRowScrollAnchor(rows, c.scrollTop), c.anchor) << c.scrollTop;
    }
    EXPECT_FALSE(captureTargetRowScrollAnchor({}, 0));
}

// The result is the row's top plus the offset, limited to the range from 0 to content height minus
// viewport. For c that is 234 + 500 = 734, cut to 306 - 100 = 206; a missing row and a NaN offset
// both give 0.
TEST(TargetRowScrolling, RestoredAnchorStaysWithinTheScrollableRange) {
    const std::vector<TargetRowGeometry> rows = threeRows();
    const struct {
        const char* name;
        TargetRowScrollAnchor anchor;
        double viewport;
        double scrollTop;
    } cases[] = {
        {"in place", {"b", 12}, 100, 100},
        {"removed row", {"gone", 12}, 100, 0},
        {"beyond the end", {"c", 500}, 100, 206},
        {"above the start", {"a", -30}, 100, 0},
        {"viewport taller than the content", {"b", 12}, 400, 0},
        {"negative viewport counts as 0", {"c", 500}, -50, 306},
        {"NaN offset", {"b", nan}, 100, 0},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(restoreTargetRowScrollAnchor(rows, c.anchor, c.viewport), c.scrollTop)
            << c.name;
    }
    // After a relayout that removed the first row the anchored row is found where it is now.
    const std::vector<TargetRowGeometry> relaid{rowAt("b", 8, 138), rowAt("c", 154, 72)};
    EXPECT_DOUBLE_EQ(restoreTargetRowScrollAnchor(relaid, {"b", 12}, 100), 20);
    EXPECT_DOUBLE_EQ(restoreTargetRowScrollAnchor({}, {"b", 12}, 100), 0);
}

// Two ids are treated as one block: a and c span 8 to 306, more than the viewport's 100, so the
// view goes to the block's top at 8.
TEST(TargetRowScrolling, RevealMovesAsLittleAsItCan) {
    const std::vector<TargetRowGeometry> rows = threeRows();
    const struct {
        const char* name;
        std::vector<std::string> ids;
        double scrollTop;
        double scrollTo;
    } cases[] = {
        {"already visible", {"a"}, 0, 0},
        {"above: to its top", {"a"}, 50, 8},
        {"below: its bottom to the viewport's", {"c"}, 0, 206},
        {"taller than the viewport: to its top", {"b"}, 0, 88},
        {"several: their union", {"a", "c"}, 150, 8},
        {"unknown ids keep the scroll top", {"gone"}, 50, 50},
        {"no ids keep it, clamped", {}, 900, 206},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(scrollTargetRowsToReveal(rows, c.ids, c.scrollTop, 100), c.scrollTo)
            << c.name;
    }
    EXPECT_DOUBLE_EQ(scrollTargetRowsToReveal({}, {"a"}, 40, 100), 0);
}

TEST(TargetRowScrolling, ScrollbarThumbAndItsInverse) {
    const TargetRowRect track{290, 10, 8, 100};
    const TargetRowScrollbarGeometry exact = layoutTargetRowScrollbar(track, 100, 0, 24);
    EXPECT_FALSE(exact.visible);
    EXPECT_EQ(exact.maxScrollTop, 0);
    EXPECT_EQ(exact.thumb, TargetRowRect{});

    // 1000 high in a 100 high track: the thumb would be 10, the minimum makes it 24.
    const TargetRowScrollbarGeometry tall = layoutTargetRowScrollbar(track, 1000, 450, 24);
    EXPECT_TRUE(tall.visible);
    EXPECT_EQ(tall.maxScrollTop, 900);
    // The thumb can travel 100 - 24 = 76. Scrolled by 450 of 900 it sits halfway, at 10 + 38 = 48,
    // and the inverse turns 48 back into 450.
    EXPECT_EQ(tall.thumb, (TargetRowRect{290, 48, 8, 24}));
    EXPECT_DOUBLE_EQ(targetRowScrollTopForScrollbarThumbTop(tall, 48), 450);
    EXPECT_DOUBLE_EQ(targetRowScrollTopForScrollbarThumbTop(tall, -100), 0);
    EXPECT_DOUBLE_EQ(targetRowScrollTopForScrollbarThumbTop(tall, 500), 900);
    EXPECT_DOUBLE_EQ(targetRowScrollTopForScrollbarThumbTop(tall, nan), 0);
    EXPECT_EQ(layoutTargetRowScrollbar(track, 1000, 5000, 24).thumb.y, 86);
    EXPECT_EQ(layoutTargetRowScrollbar(track, 1000, -20, 24).thumb.y, 10);
    EXPECT_EQ(layoutTargetRowScrollbar(track, 400, 0, 0).thumb.height, 25);

    // A minimum longer than the track: the thumb fills it and cannot travel.
    const TargetRowScrollbarGeometry full = layoutTargetRowScrollbar(track, 1000, 450, 200);
    EXPECT_EQ(full.thumb, (TargetRowRect{290, 10, 8, 100}));
    // With no travel left there is nothing to divide by, so the thumb position maps to 0.
    EXPECT_DOUBLE_EQ(targetRowScrollTopForScrollbarThumbTop(full, 60), 0);

    // A negative width becomes 0 and hides the scrollbar, yet the scroll range 1000 - 100 = 900 is
    // still reported.
    const TargetRowScrollbarGeometry flat = layoutTargetRowScrollbar({0, 0, -8, 100}, 1000, 0, 24);
    EXPECT_FALSE(flat.visible);
    EXPECT_EQ(flat.track, (TargetRowRect{0, 0, 0, 100}));
    EXPECT_EQ(flat.maxScrollTop, 900);
    EXPECT_EQ(targetRowScrollTopForScrollbarThumbTop(flat, 50), 0);
    EXPECT_FALSE(layoutTargetRowScrollbar(track, nan, 0, 24).visible);
}

} // namespace
} // namespace tonvik
