// The draw list's own geometry: insets and rounded corners.

#include "mac/logic/DrawList.h"

#include <gtest/gtest.h>

namespace tonvik::mac {
namespace {

TEST(DrawList, ARoundedRectangleInsetPastItsRadiusHasSquareCorners) {
    const DrawRect bounds{0, 0, 40, 20};
    struct Case {
        double radius;
        double inset;
        double expected;
    };
    for (const Case& c : {Case{6, 0.5, 5.5}, Case{6, 4.5, 1.5}, Case{2, 2.5, 0}, Case{0, 4.5, 0}}) {
        SCOPED_TRACE(testing::Message() << "radius " << c.radius << " inset " << c.inset);
        const DrawShape shape = DrawShape::rounded(bounds, c.radius, c.inset);
        EXPECT_EQ(shape.radius, c.expected);
        // An inset moves all four edges in, so each side loses it twice: 4.5 leaves 31 by 11 at
        // (4.5, 4.5).
        EXPECT_EQ(shape.rect, (DrawRect{c.inset, c.inset, 40 - 2 * c.inset, 20 - 2 * c.inset}));
    }
}

// The fraction is the other colour's share: 0.55 towards black keeps 0.45 of each component, and
// blue 119 moved 0.45 towards 255 gives 180.2.
TEST(DrawList, BlendingMovesEachComponentTowardsTheOtherColour) {
    const DrawColor green = DrawColor::rgb(156, 205, 119);
    const DrawColor dark = green.blended(0.55, DrawColor::rgb(0, 0, 0));
    EXPECT_NEAR(dark.red * 255, 156 * 0.45, 1e-9);
    EXPECT_NEAR(dark.green * 255, 205 * 0.45, 1e-9);
    const DrawColor light = green.blended(0.45, DrawColor::rgb(255, 255, 255));
    EXPECT_NEAR(light.blue * 255, 119 + (255 - 119) * 0.45, 1e-9);
    EXPECT_EQ(light.alpha, 1);
}

} // namespace
} // namespace tonvik::mac
