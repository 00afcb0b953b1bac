#pragma once

#include "rows/PanelLayoutPolicy.h"

#include <array>
#include <cstdint>

namespace tonvik {

// The seven controls of the Adjust toolbar, in slot order.
enum class AdjustToolbarControl : std::int32_t {
    AddTargets = 0,
    FxPreset = 1,     // FX Target Presets
    Capture = 2,      // touched-target capture
    RangeFollows = 3, // the Range follows center switch
    VaryingCount = 4, // the count of varying targets, a label
    ClearTargets = 5,
    ExpandCollapseRows = 6,
};

struct AdjustToolbarSlot {
    AdjustToolbarControl control = AdjustToolbarControl::AddTargets;
    PanelRect bounds; // all zero: the control has no place in this toolbar

    bool operator==(const AdjustToolbarSlot&) const = default;
};

struct AdjustToolbarGeometry {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t rowCount = 0;
    std::array<AdjustToolbarSlot, 7> slots{}; // slot i holds control i

    bool operator==(const AdjustToolbarGeometry&) const = default;
};

// The compact toolbar holds only Add Targets, Capture, the varying count, Clear and the
// expand/collapse button, in one row when the width allows it.
AdjustToolbarGeometry adjustToolbarGeometryForWidth(std::int32_t width, PanelDensity density,
                                                    bool compact);

// The rectangle of the control's slot; an all-zero rectangle for a value outside the enum.
const PanelRect& adjustToolbarControlBounds(const AdjustToolbarGeometry& geometry,
                                            AdjustToolbarControl control);

} // namespace tonvik
