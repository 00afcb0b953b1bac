/*
 * Stacks the Adjust panel's regions from both ends: the preflight band and toolbar are placed
 * upward from the bottom edge, the banner and status lines downward from the top, and the rows get
 * what is left between them. The sums use 64-bit integers so that extreme 32-bit sizes or line
 * counts do not overflow.
 */
#include "rows/AdjustPanelRegionLayout.h"

#include "rows/AdjustToolbarGeometry.h"

#include <algorithm>

namespace tonvik {

AdjustPanelRegionLayout adjustPanelRegionLayoutForSize(std::int32_t width, std::int32_t height,
                                                       bool preflightExpanded,
                                                       std::int32_t bottomLines,
                                                       std::int32_t statusLines, bool bannerShown,
                                                       bool compactToolbar) {
    const std::int64_t w = width;
    const PanelDensity density = panelDensityForSize(width, height);
    const std::int64_t preflight = preflightHeight(preflightExpanded, density);
    const std::int64_t toolbar =
        adjustToolbarGeometryForWidth(width, density, compactToolbar).height;
    const std::int64_t preflightTop =
        std::int64_t{height} - 20 * std::int64_t{std::max(bottomLines, 0)} - preflight - 64;
    const std::int64_t statusTop = bannerShown ? 48 : 18;
    // With a banner and two status lines, status is 20 * 2 + 12 = 52 and rowsTop is 52 + 48 = 100.
    const std::int64_t status = statusLines > 0 ? 20 * std::int64_t{statusLines} + 12 : 0;
    const std::int64_t rowsTop = std::max<std::int64_t>(status + statusTop, bannerShown ? 40 : 0);

    AdjustPanelRegionLayout layout;
    layout.preflightBounds = panelRect(18, preflightTop, w - 36, preflight);
    layout.toolbarBounds = panelRect(0, preflightTop - toolbar, w, toolbar);
    // In a panel too short for everything the rows shrink to height 0, never below it.
    layout.rowsBounds = panelRect(18, rowsTop, w - 36,
                                  std::max<std::int64_t>(preflightTop - toolbar - rowsTop - 8, 0));
    layout.statusBounds = panelRect(18, statusTop, w - 36, status);
    if (bannerShown) {
        layout.bannerBounds = panelRect(8, 8, w - 16, 32);
    }
    return layout;
}

} // namespace tonvik
