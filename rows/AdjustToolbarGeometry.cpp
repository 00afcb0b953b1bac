/*
 * Computes where the toolbar's controls lie for a given width, density and compact flag. The entry
 * function builds a frame of width, control height and row pitch and hands it to one of three
 * arrangements. Each starts from an empty toolbar, whose slots are already numbered, and then
 * fills in rectangles, so a control that is not placed keeps its zero bounds. Lookups by control
 * rely on the enum values being the slot indexes.
 */
#include "rows/AdjustToolbarGeometry.h"

#include <algorithm>
#include <cstddef>

namespace tonvik {

namespace {

// The members are 64-bit so that offsets taken from any 32-bit width, such as w - 403, cannot
// overflow.
struct ToolbarFrame {
    std::int64_t width = 0;
    std::int64_t controlHeight = 0;
    std::int64_t pitch = 0; // from one row's top to the next
};

AdjustToolbarGeometry emptyToolbar(const ToolbarFrame& frame, std::int64_t rows) {
    AdjustToolbarGeometry geometry;
    geometry.width = static_cast<std::int32_t>(frame.width);
    // The pitch includes a gap of 4 below each row, and the last row has none: three rows at pitch
    // 28 are 80 high.
    geometry.height = static_cast<std::int32_t>(rows * frame.pitch - 4);
    geometry.rowCount = static_cast<std::int32_t>(rows);
    for (std::size_t i = 0; i < geometry.slots.size(); ++i) {
        geometry.slots[i].control = static_cast<AdjustToolbarControl>(i);
    }
    return geometry;
}

void place(AdjustToolbarGeometry& geometry, AdjustToolbarControl control, std::int64_t x,
           std::int64_t y, std::int64_t width, std::int64_t height) {
    geometry.slots[static_cast<std::size_t>(control)].bounds = panelRect(x, y, width, height);
}

AdjustToolbarGeometry compactToolbar(const ToolbarFrame& frame) {
    const std::int64_t w = frame.width;
    const std::int64_t h = frame.controlHeight;
    // 699 is the first width at which one row keeps a gap of 8 after the count: the count ends at
    // 68 + 220 = 288 and Add Targets starts at 699 - 403 = 296.
    const bool oneRow = w > 698;
    AdjustToolbarGeometry geometry = emptyToolbar(frame, oneRow ? 1 : 2);
    const std::int64_t y2 = oneRow ? 0 : frame.pitch;
    place(geometry, AdjustToolbarControl::AddTargets, oneRow ? w - 403 : w - 123, 0, 105, h);
    place(geometry, AdjustToolbarControl::Capture, oneRow ? w - 290 : w - 291, 0, 160, h);
    // The count grows with the toolbar up to 220, reached at width 418. At width 400 it is 202
    // wide and ends at 270, 8 before Clear at 278.
    place(geometry, AdjustToolbarControl::VaryingCount, 68, y2,
          std::min<std::int64_t>(w, 418) - 198, h);
    place(geometry, AdjustToolbarControl::ClearTargets, w - 122, y2, 104, h);
    place(geometry, AdjustToolbarControl::ExpandCollapseRows, 18, y2, 42, h);
    return geometry;
}

AdjustToolbarGeometry smallToolbar(const ToolbarFrame& frame) {
    const std::int64_t w = frame.width;
    // The row tops 0, 28 and 56 and the height 24 are written out below, while the total height
    // comes from the frame. The two agree when the frame's pitch is 28, so change them together.
    AdjustToolbarGeometry geometry = emptyToolbar(frame, 3);
    place(geometry, AdjustToolbarControl::AddTargets, 18, 0, 105, 24);
    place(geometry, AdjustToolbarControl::FxPreset, 131, 0, 145, 24);
    place(geometry, AdjustToolbarControl::Capture, 18, 28, 165, 24);
    place(geometry, AdjustToolbarControl::RangeFollows, 191, 28, 155, 24);
    place(geometry, AdjustToolbarControl::VaryingCount, 18, 56, w - 198, 24);
    place(geometry, AdjustToolbarControl::ClearTargets, w - 172, 56, 104, 24);
    place(geometry, AdjustToolbarControl::ExpandCollapseRows, w - 60, 56, 42, 24);
    return geometry;
}

// Capture and the Range follows switch share the second row's free width in the ratio
// 234 : 220, and stop growing at width 660.
AdjustToolbarGeometry twoRowToolbar(const ToolbarFrame& frame) {
    const std::int64_t w = frame.width;
    const std::int64_t h = frame.controlHeight;
    const std::int64_t pitch = frame.pitch;
    // v is the width that both controls share, from 2 to 454. The lower limit leaves each at least
    // 1 wide: v = 2 gives c = 234 / 227 = 1 and 1 for the switch.
    const std::int64_t v = std::clamp<std::int64_t>(w, 208, 660) - 206;
    // At width 500, v is 294 and c is 34398 / 227 = 151, rounded down. The switch takes the
    // remaining 143 from 177 to 320, 8 before Clear at 328.
    const std::int64_t c = (v * 234 / 2) / 227;
    // From width 522 the count is 220 wide and moves with the right edge. Below that its left edge
    // stays at 284, 8 after the preset control, and it shrinks: at 400 it is 98 wide and ends at
    // 382.
    const std::int64_t m = std::max<std::int64_t>(w, 522);
    AdjustToolbarGeometry geometry = emptyToolbar(frame, 2);
    place(geometry, AdjustToolbarControl::AddTargets, 18, 0, 105, h);
    place(geometry, AdjustToolbarControl::FxPreset, 131, 0, 145, h);
    place(geometry, AdjustToolbarControl::VaryingCount, m - 238, 0, w - m + 220, h);
    place(geometry, AdjustToolbarControl::Capture, 18, pitch, c, h);
    place(geometry, AdjustToolbarControl::RangeFollows, c + 26, pitch,
          std::max<std::int64_t>(v - c, 1), h);
    place(geometry, AdjustToolbarControl::ClearTargets, w - 172, pitch, 104, h);
    place(geometry, AdjustToolbarControl::ExpandCollapseRows, w - 60, pitch, 42, h);
    return geometry;
}

} // namespace

AdjustToolbarGeometry adjustToolbarGeometryForWidth(std::int32_t width, PanelDensity density,
                                                    bool compact) {
    const std::int64_t h = panelControlHeight(density);
    const ToolbarFrame frame{width, h, h + 4};
    // Compact is tested first, so it overrides the small arrangement; density then still sets the
    // control height.
    if (compact) {
        return compactToolbar(frame);
    }
    if (density == PanelDensity::Small) {
        return smallToolbar(frame);
    }
    return twoRowToolbar(frame);
}

const PanelRect& adjustToolbarControlBounds(const AdjustToolbarGeometry& geometry,
                                            AdjustToolbarControl control) {
    // Static because a reference to it is returned. A negative enum value turns into a huge index
    // in the cast and ends up here as well. Otherwise the reference points into the caller's
    // geometry and lasts no longer than that.
    static const PanelRect none;
    const auto slot = static_cast<std::size_t>(control);
    return slot < geometry.slots.size() ? geometry.slots[slot].bounds : none;
}

} // namespace tonvik
