#include "rows/AdjustPanelRegionLayout.h"

#include <gtest/gtest.h>

#include <limits>

namespace tonvik {
namespace {

TEST(AdjustPanelRegionLayout, RegionsStackFromBannerToPreflight) {
    const struct {
        const char* name;
        std::int32_t width;
        std::int32_t height;
        bool preflightExpanded;
        std::int32_t bottomLines;
        std::int32_t statusLines;
        bool bannerShown;
        bool compactToolbar;
        AdjustPanelRegionLayout layout;
    } cases[] = {
        {"large, banner and status lines",
         800,
         600,
         true,
         2,
         3,
         true,
         false,
         {{18, 436, 764, 60},
          {0, 380, 800, 56},
          {18, 120, 764, 252},
          {18, 48, 764, 72},
          {8, 8, 784, 32}}},
        {"regular, compact toolbar, neither",
         600,
         400,
         false,
         -3,
         0,
         false,
         true,
         {{18, 312, 564, 24}, {0, 260, 600, 52}, {18, 18, 564, 234}, {18, 18, 564, 0}, {}}},
        {"small, banner without status lines",
         400,
         300,
         false,
         1,
         0,
         true,
         false,
         {{18, 192, 364, 24},
          {0, 112, 400, 80},
          {18, 48, 364, 56},
          {18, 48, 364, 0},
          {8, 8, 384, 32}}},
        {"too small for rows",
         100,
         100,
         false,
         0,
         0,
         false,
         false,
         {{18, 12, 64, 24}, {0, -68, 100, 80}, {18, 18, 64, 0}, {18, 18, 64, 0}, {}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(adjustPanelRegionLayoutForSize(c.width, c.height, c.preflightExpanded,
                                                 c.bottomLines, c.statusLines, c.bannerShown,
                                                 c.compactToolbar),
                  c.layout)
            << c.name;
    }
}

TEST(AdjustPanelRegionLayout, ExtremeLineCountsStayWithin32Bits) {
    const AdjustPanelRegionLayout layout =
        adjustPanelRegionLayoutForSize(800, 600, false, 2'000'000'000, 2'000'000'000, false, true);
    EXPECT_EQ(layout.preflightBounds.y, std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(layout.statusBounds.height, std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(layout.rowsBounds.height, 0);
}

} // namespace
} // namespace tonvik
