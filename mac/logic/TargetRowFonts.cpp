/*
 * Sets a row's four fonts by adding the panel policy's point deltas to base sizes of 9 or 11.
 */
#include "mac/logic/TargetRowFonts.h"

#include "rows/PanelLayoutPolicy.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace tonvik::mac {

TargetRowFonts targetRowFonts(double contentWidth, double contentHeight,
                              TextWidthMeasurer fieldWidths) {
    const PanelTypographyPolicy policy = panelTypographyPolicyForSize(
        static_cast<std::int32_t>(contentWidth), static_cast<std::int32_t>(contentHeight));
    TargetRowFonts fonts;
    fonts.title = {"", policy.labelPointDelta + 11, DrawFontWeight::regular, false};
    fonts.secondary = {"", policy.bodyPointDelta + 11, DrawFontWeight::regular, false};
    // Badge and field sizes are capped: a captionPointDelta of 2 would give 11 and 13 but yields
    // 10 and 12.
    fonts.badge = {"", std::min(policy.captionPointDelta + 9, 10.0), DrawFontWeight::bold, false};
    fonts.field = {"", std::min(policy.captionPointDelta + 11, 12.0), DrawFontWeight::regular,
                   false};
    fonts.fieldWidths = std::move(fieldWidths);
    return fonts;
}

} // namespace tonvik::mac
