// The presets sheet's line for one target row.

#include "panel/ReaperProbePanel.h"

#include <string>

namespace tonvik {

std::string ReaperProbePanel::fxTargetPresetTargetRowLabel(std::size_t row) const {
    const std::vector<CapturedTarget>& rows = adjustTargets_.targets;
    if (row >= rows.size()) {
        return "Missing target";
    }
    return targetRowDisplay(rows[row]).title;
}

} // namespace tonvik
