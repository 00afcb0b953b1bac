/*
 * Turns a panel's width and height into layout numbers: the size picks one of three densities, and
 * the density picks a row of fixed metrics and a font delta. The mode strip and the mode toggle
 * are placed from the width and a row number instead, without the density. The functions keep no
 * state, so they can be called in any order.
 */
#include "rows/PanelLayoutPolicy.h"

#include <algorithm>
#include <limits>

namespace tonvik {

namespace {

std::int32_t saturated(std::int64_t value) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(
        value, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

// The rows of the mode strip and the mode toggle are 24 points apart, 8 below the top.
std::int64_t modeRowTop(std::int32_t row) {
    // Widened before the multiplication, so a huge row cannot overflow. A negative row counts as
    // 0; row 2 gives 56.
    return std::int64_t{std::max(row, 0)} * 24 + 8;
}

struct DensityRow {
    PanelLayoutPolicy policy;
    double typeDelta = 0.0;
};

DensityRow densityRow(PanelDensity density) {
    switch (density) {
    case PanelDensity::Small:
        return {{PanelDensity::Small, 3, 36, 92, 56, 52}, 0.0};
    case PanelDensity::Large:
        return {{PanelDensity::Large, 8, 52, 130, 120, 104}, 3.5};
    case PanelDensity::Regular:
        break;
    }
    return {{PanelDensity::Regular, 5, 44, 110, 76, 82}, 2.0};
}

} // namespace

PanelRect panelRect(std::int64_t x, std::int64_t y, std::int64_t width, std::int64_t height) {
    return {saturated(x), saturated(y), saturated(width), saturated(height)};
}

bool isUsablePanelContentSize(const PanelContentSize& size) {
    return size.width >= 390 && size.height >= 450;
}

// One short side is enough for Small, while Large needs both: 559 by 600 is Small, 760 by 519 is
// Regular.
PanelDensity panelDensityForSize(std::int32_t width, std::int32_t height) {
    if (height < 340 || width < 560) {
        return PanelDensity::Small;
    }
    if (height >= 520 && width >= 760) {
        return PanelDensity::Large;
    }
    return PanelDensity::Regular;
}

std::int32_t panelControlHeight(PanelDensity density) {
    return density == PanelDensity::Large ? 26 : 24;
}

std::int32_t preflightHeight(bool expanded, PanelDensity density) {
    const bool large = density == PanelDensity::Large;
    if (expanded) {
        return large ? 60 : 56;
    }
    return large ? 28 : 24;
}

PanelModeStripBounds panelModeStripBoundsForWidth(std::int32_t width, std::int32_t row) {
    const std::int64_t y = modeRowTop(row);
    // The 24 are three gaps of 8. Width 301 leaves 277, split into 139 and 138; the right half
    // runs from 155 to 293.
    const std::int64_t usable = std::int64_t{std::min(width, 360)} - 24;
    const std::int64_t half = usable / 2;
    // An odd point goes to the left half.
    const std::int64_t leftWidth = usable > 0 && usable % 2 != 0 ? half + 1 : half;
    return {panelRect(8, y, leftWidth, 24), panelRect(leftWidth + 16, y, half, 24)};
}

PanelModeToggleGeometry panelModeToggleGeometryForWidth(std::int32_t width, std::int32_t row) {
    const std::int64_t y = modeRowTop(row);
    // The label starts at 80 and stops 8 before the edge: width 150 leaves 62, and 208 or more
    // gives the full 120.
    const std::int64_t labelWidth = std::clamp<std::int64_t>(std::int64_t{width} - 88, 0, 120);
    return {panelRect(8, y, 64, 48), panelRect(80, y, labelWidth, 48)};
}

PanelLayoutPolicy panelLayoutPolicyForSize(std::int32_t width, std::int32_t height) {
    return densityRow(panelDensityForSize(width, height)).policy;
}

PanelTypographyPolicy panelTypographyPolicyForSize(std::int32_t width, std::int32_t height) {
    const double delta = densityRow(panelDensityForSize(width, height)).typeDelta;
    return {delta, delta, delta};
}

} // namespace tonvik
