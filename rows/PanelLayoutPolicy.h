#pragma once

#include <cstdint>

namespace tonvik {

// Panel geometry is in whole points, y measured downwards from the top of the panel's content.
struct PanelRect {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;

    bool operator==(const PanelRect&) const = default;
};

struct PanelContentSize {
    std::int32_t width = 0;
    std::int32_t height = 0;

    bool operator==(const PanelContentSize&) const = default;
};

enum class PanelDensity : std::int32_t {
    Small = 0,
    Regular = 1,
    Large = 2,
};

// The metrics that follow the density: how many targets the panel lists and how far apart,
// the policy column, and the candidate status block, which starts headerHeight + 18 down.
struct PanelLayoutPolicy {
    PanelDensity density = PanelDensity::Regular;
    std::int32_t maxListedTargets = 0;
    std::int32_t listedTargetPitch = 0;
    std::int32_t policyColumnWidth = 0;
    std::int32_t statusHeight = 0;
    std::int32_t headerHeight = 0;

    bool operator==(const PanelLayoutPolicy&) const = default;
};

// Points the views add to their base font sizes.
struct PanelTypographyPolicy {
    double bodyPointDelta = 0.0;
    double labelPointDelta = 0.0;
    double captionPointDelta = 0.0;

    bool operator==(const PanelTypographyPolicy&) const = default;
};

// The two halves of the mode strip.
struct PanelModeStripBounds {
    PanelRect leftBounds;
    PanelRect rightBounds;

    bool operator==(const PanelModeStripBounds&) const = default;
};

// The mode button and the mode name beside it.
struct PanelModeToggleGeometry {
    PanelRect buttonBounds;
    PanelRect labelBounds;

    bool operator==(const PanelModeToggleGeometry&) const = default;
};

// Below this the panel cannot show its content.
bool isUsablePanelContentSize(const PanelContentSize& size);

PanelDensity panelDensityForSize(std::int32_t width, std::int32_t height);
std::int32_t panelControlHeight(PanelDensity density);
std::int32_t preflightHeight(bool expanded, PanelDensity density);

PanelModeStripBounds panelModeStripBoundsForWidth(std::int32_t width, std::int32_t row);
PanelModeToggleGeometry panelModeToggleGeometryForWidth(std::int32_t width, std::int32_t row);

PanelLayoutPolicy panelLayoutPolicyForSize(std::int32_t width, std::int32_t height);
PanelTypographyPolicy panelTypographyPolicyForSize(std::int32_t width, std::int32_t height);

// The panel's rectangles are worked out in 64 bits and kept within 32 bits, so that no size,
// however extreme, overflows.
PanelRect panelRect(std::int64_t x, std::int64_t y, std::int64_t width, std::int64_t height);

} // namespace tonvik
