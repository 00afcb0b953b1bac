#pragma once

#include "rows/TargetRowGeometry.h"
#include "rows/TargetRowRect.h"

#include <optional>
#include <string>
#include <vector>

namespace tonvik {

// Keeping the rows steady across a relayout, bringing rows into view, and a scrollbar for the
// rows list. Scroll tops are in the rows' own coordinates.

struct TargetRowScrollAnchor {
    std::string stableId; // the anchored row
    double offset = 0.0;  // scroll top minus the row's top

    bool operator==(const TargetRowScrollAnchor&) const = default;
};

struct TargetRowScrollbarGeometry {
    TargetRowRect track; // width and height at least 0
    TargetRowRect thumb; // all zero unless visible
    double maxScrollTop = 0.0;
    bool visible = false;

    bool operator==(const TargetRowScrollbarGeometry&) const = default;
};

// The first row that reaches below the scroll top, and how far into it the scroll top is.
std::optional<TargetRowScrollAnchor>
captureTargetRowScrollAnchor(const std::vector<TargetRowGeometry>& rows, double scrollTop);

// The scroll top that puts the anchored row back where it was, within the scrollable range;
// 0 when the row is gone.
double restoreTargetRowScrollAnchor(const std::vector<TargetRowGeometry>& rows,
                                    const TargetRowScrollAnchor& anchor, double viewportHeight);

// The scroll top that brings the named rows into view, moving as little as it can; their top
// wins when they do not fit.
double scrollTargetRowsToReveal(const std::vector<TargetRowGeometry>& rows,
                                const std::vector<std::string>& rowIds, double scrollTop,
                                double viewportHeight);

TargetRowScrollbarGeometry layoutTargetRowScrollbar(const TargetRowRect& track,
                                                    double contentHeight, double scrollTop,
                                                    double minimumThumbLength);

// The scroll top for a thumb dragged to `thumbTop`.
double targetRowScrollTopForScrollbarThumbTop(const TargetRowScrollbarGeometry& scrollbar,
                                              double thumbTop);

} // namespace tonvik
