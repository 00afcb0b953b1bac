#pragma once

#include "rows/PanelLayoutPolicy.h"

#include <cstdint>

namespace tonvik {

// The vertical regions of the Adjust panel. From the top: banner, status lines, target rows,
// 8 points of space, toolbar, preflight band, then 20 points per bottom line and 64 more.
struct AdjustPanelRegionLayout {
    PanelRect preflightBounds;
    PanelRect toolbarBounds;
    PanelRect rowsBounds;
    PanelRect statusBounds;
    PanelRect bannerBounds; // all zero when no banner is shown

    bool operator==(const AdjustPanelRegionLayout&) const = default;
};

AdjustPanelRegionLayout adjustPanelRegionLayoutForSize(std::int32_t width, std::int32_t height,
                                                       bool preflightExpanded,
                                                       std::int32_t bottomLines,
                                                       std::int32_t statusLines, bool bannerShown,
                                                       bool compactToolbar);

} // namespace tonvik
