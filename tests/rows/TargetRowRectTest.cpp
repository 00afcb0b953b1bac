/*
 * Checks rectangle geometry with one 30 by 40 rectangle at (10, 20), which therefore spans x from
 * 10 to 40 and y from 20 to 60. Two tables drive the checks, points against contains and other
 * rectangles against overlaps.
 */
#include "rows/TargetRowRect.h"

#include <gtest/gtest.h>

namespace tonvik {
namespace {

TEST(TargetRowRect, ContainsItsEdgesAndOverlapsOnlyInside) {
    const TargetRowRect rect{10.0, 20.0, 30.0, 40.0};
    const struct {
        TargetRowPoint point;
        bool inside;
    } points[] = {
        {{10.0, 20.0}, true},    {{40.0, 60.0}, true},    {{25.0, 60.0}, true},
        {{9.999, 30.0}, false},  {{40.001, 30.0}, false}, {{25.0, 19.999}, false},
        {{25.0, 60.001}, false},
    };
    for (const auto& p : points) {
        EXPECT_EQ(rect.contains(p.point), p.inside) << p.point.x << ", " << p.point.y;
    }
    // A rectangle without area still holds its one edge.
    EXPECT_TRUE((TargetRowRect{5.0, 5.0, 0.0, 0.0}).contains({5.0, 5.0}));

    // Touching is not overlapping: {40, 20, 5, 5} starts exactly at the right edge, 10 + 30 = 40,
    // and must give false, although contains accepts points there.
    const struct {
        TargetRowRect other;
        bool overlaps;
    } others[] = {
        {{39.0, 59.0, 5.0, 5.0}, true},   {{15.0, 25.0, 1.0, 1.0}, true},
        {{40.0, 20.0, 5.0, 5.0}, false},  {{0.0, 20.0, 10.0, 5.0}, false},
        {{10.0, 60.0, 5.0, 5.0}, false},  {{10.0, 10.0, 5.0, 10.0}, false},
        {{0.0, 0.0, 100.0, 100.0}, true},
    };
    for (const auto& o : others) {
        EXPECT_EQ(rect.overlaps(o.other), o.overlaps) << o.other.x << ", " << o.other.y;
        // The answer must not depend on which rectangle is asked.
        EXPECT_EQ(o.other.overlaps(rect), o.overlaps);
    }
}

} // namespace
} // namespace tonvik
