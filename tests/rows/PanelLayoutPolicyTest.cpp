/*
 * Checks the integer sizing rules of the panel: the density chosen from width and height, the
 * metrics and type sizes that follow from it, and the rectangles of the mode strip and mode
 * toggle. The tables probe both sides of each boundary and the ends of the 32-bit range, where
 * results must clamp instead of wrapping.
 */
#include "rows/PanelLayoutPolicy.h"

#include <gtest/gtest.h>

#include <limits>

namespace tonvik {
namespace {

constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

// Width and height must both reach a threshold: 560 by 340 for Regular, 760 by 520 for Large. So
// 759x520 and 760x519 both stay Regular.
TEST(PanelLayoutPolicy, UsableSizesAndDensityBoundaries) {
    EXPECT_TRUE(isUsablePanelContentSize({390, 450}));
    EXPECT_FALSE(isUsablePanelContentSize({389, 450}));
    EXPECT_FALSE(isUsablePanelContentSize({390, 449}));

    const struct {
        std::int32_t width;
        std::int32_t height;
        PanelDensity density;
    } cases[] = {
        {559, 600, PanelDensity::Small},   {560, 339, PanelDensity::Small},
        {560, 340, PanelDensity::Regular}, {760, 519, PanelDensity::Regular},
        {759, 520, PanelDensity::Regular}, {760, 520, PanelDensity::Large},
        {kMin, kMax, PanelDensity::Small}, {kMax, kMax, PanelDensity::Large},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(panelDensityForSize(c.width, c.height), c.density) << c.width << "x" << c.height;
    }
}

TEST(PanelLayoutPolicy, MetricsAndTypeFollowTheDensity) {
    const struct {
        std::int32_t width;
        std::int32_t height;
        PanelLayoutPolicy policy;
        double typeDelta;
        std::int32_t controlHeight;
        std::int32_t expandedPreflight;
        std::int32_t collapsedPreflight;
    } cases[] = {
        {500, 600, {PanelDensity::Small, 3, 36, 92, 56, 52}, 0.0, 24, 56, 24},
        {600, 400, {PanelDensity::Regular, 5, 44, 110, 76, 82}, 2.0, 24, 56, 24},
        {800, 600, {PanelDensity::Large, 8, 52, 130, 120, 104}, 3.5, 26, 60, 28},
    };
    for (const auto& c : cases) {
        const PanelLayoutPolicy policy = panelLayoutPolicyForSize(c.width, c.height);
        EXPECT_EQ(policy, c.policy) << c.width << "x" << c.height;
        const PanelTypographyPolicy type = panelTypographyPolicyForSize(c.width, c.height);
        EXPECT_EQ(type, (PanelTypographyPolicy{c.typeDelta, c.typeDelta, c.typeDelta}));
        EXPECT_EQ(panelControlHeight(policy.density), c.controlHeight);
        EXPECT_EQ(preflightHeight(true, policy.density), c.expandedPreflight);
        EXPECT_EQ(preflightHeight(false, policy.density), c.collapsedPreflight);
    }
}

// From the width, capped at 360, come off two margins and a gap of 8 each. For 301 that leaves
// 277, split into 139 and 138, with the right half at 8 + 139 + 8 = 155. Rows are 24 apart, so row
// 2 starts at 56, and a negative row counts as row 0.
TEST(PanelLayoutPolicy, ModeStripSplitsAtMost360PointsWithTheOddPointLeft) {
    const struct {
        std::int32_t width;
        std::int32_t row;
        PanelModeStripBounds bounds;
    } cases[] = {
        {301, 0, {{8, 8, 139, 24}, {155, 8, 138, 24}}},
        {360, 0, {{8, 8, 168, 24}, {184, 8, 168, 24}}},
        {2000, 2, {{8, 56, 168, 24}, {184, 56, 168, 24}}},
        {300, -3, {{8, 8, 138, 24}, {154, 8, 138, 24}}},
        {25, 0, {{8, 8, 1, 24}, {17, 8, 0, 24}}},
        // No room at all: the halves come out negative, as wide as the missing room.
        {10, 0, {{8, 8, -7, 24}, {9, 8, -7, 24}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(panelModeStripBoundsForWidth(c.width, c.row), c.bounds) << c.width;
    }
}

// The label starts at 80 and keeps 8 free on the right, so its width is the panel width less 88,
// held within 0 to 120: 100 gives 12.
TEST(PanelLayoutPolicy, ModeToggleLabelTakesTheRoomUpTo120) {
    const struct {
        std::int32_t width;
        std::int32_t labelWidth;
    } cases[] = {{kMin, 0}, {87, 0}, {88, 0}, {100, 12}, {207, 119}, {208, 120}, {kMax, 120}};
    for (const auto& c : cases) {
        EXPECT_EQ(panelModeToggleGeometryForWidth(c.width, 1),
                  (PanelModeToggleGeometry{{8, 32, 64, 48}, {80, 32, c.labelWidth, 48}}))
            << c.width;
    }
}

// The sums need more than 32 bits on the way. kMin - 24 is below the range, yet its half,
// -1073741836, fits again; 8 + 24 * kMax does not fit and is held at kMax.
TEST(PanelLayoutPolicy, ExtremeRowsStayWithin32Bits) {
    EXPECT_EQ(panelModeStripBoundsForWidth(kMin, kMax).leftBounds,
              (PanelRect{8, kMax, -1'073'741'836, 24}));
    EXPECT_EQ(panelModeToggleGeometryForWidth(kMax, kMax).buttonBounds,
              (PanelRect{8, kMax, 64, 48}));
    // panelRect takes wider coordinates and clamps x and y to the nearest 32-bit limit.
    EXPECT_EQ(panelRect(-5'000'000'000, 5'000'000'000, 1, 2), (PanelRect{kMin, kMax, 1, 2}));
}

} // namespace
} // namespace tonvik
