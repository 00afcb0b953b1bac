#pragma once

// The steps of the product surface's placement, shared by its two source files.

#include "mac/logic/ProductPanelPlacement.h"

#include <cstdint>
#include <string>

namespace tonvik::mac::placement {

// The view's size and the conversions from the surface's (x, d, width, height) frames, where d
// is the distance from the lower edge of the top strip down to the control's upper edge.
struct Bounds {
    double width = 0;
    double height = 0;
    double top = 0; // height less the 26-point top strip

    // A frame whose upper edge is d below the strip.
    DrawRect fromTop(double x, double d, double frameWidth, double frameHeight) const;
    // A frame whose lower edge is bottom above the view's lower edge.
    DrawRect fromBottom(double x, double bottom, double frameWidth, double frameHeight) const;
};

struct Context {
    const ProductPanelState& state;
    const ProductDerivedState& derived;
    Bounds bounds;
    const ProductTextMeasurer& measure;
    ProductFonts fonts;
    bool outputStatusFits = false;
    bool contextualButtonShown = false;
    std::string statusText; // productStatusText
    bool runStatusShown = false;
};

// A size in whole points for the shared layouts: truncated, 0 for NaN or less, capped.
std::int32_t wholePoints(double value);

// The surface's width left of the logo button.
double leftOfLogo(double width);
// The left edge of the action caption.
double captionLeft(double width);

// Each step places its controls and, where it stacks, returns the cursor after its region.
void placeHeaderBand(const Context& context, ProductPanelPlacement& placement);
double placeAdjustToolbar(const Context& context, ProductPanelPlacement& placement);
void placeAdjustRows(const Context& context, double rowsStart, ProductPanelPlacement& placement);
double placePrepareRegion(const Context& context, double d, ProductPanelPlacement& placement);
double placeDecisionAndAudition(const Context& context, double d, ProductPanelPlacement& placement);
double placeRunButtons(const Context& context, double d, ProductPanelPlacement& placement);
void placeRunStatus(const Context& context, double d, ProductPanelPlacement& placement);

} // namespace tonvik::mac::placement
