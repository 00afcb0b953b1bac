#pragma once

// The rows view's layout pass: fresh snapshots marked with the view's hover, focus and
// gesture, laid out at the view's width, with the add-pill preview under the pointer.

#include "mac/logic/TargetRowsViewState.h"

#include <vector>

namespace tonvik {
class ReaperProbePanel;
}

namespace tonvik::mac {

inline constexpr double kTargetRowsMinimumWidth = 240.0;
inline constexpr double kTargetRowsTop = 8.0;
inline constexpr double kTargetRowsSpacing = 8.0;

struct TargetRowsFrame {
    std::vector<TargetRowSnapshot> snapshots;
    std::vector<TargetRowGeometry> rows;
};

// Prunes the hover and moves the focus off pills that went, then lays the snapshots out over
// state.rows, the previous frame, which the result's rows take with their storage (state.rows
// stays empty until the frame is adopted with adoptTargetRowsFrame); state.previousRows keeps
// what the layout took from the previous frame.
TargetRowsFrame layoutTargetRowsPass(const ReaperProbePanel& panel, TargetRowsViewState& state,
                                     std::vector<TargetRowSnapshot> snapshots, double width);
void adoptTargetRowsFrame(TargetRowsViewState& state, TargetRowsFrame frame);

// The bottom of the last row plus the spacing; 1 without rows.
double targetRowsContentHeight(const std::vector<TargetRowGeometry>& rows);

struct TargetRowsFrameSize {
    double width = 0.0;
    double height = 0.0;
    bool operator==(const TargetRowsFrameSize&) const = default;
};
TargetRowsFrameSize targetRowsFrameSize(const std::vector<TargetRowGeometry>& rows,
                                        double visibleWidth, double visibleHeight);

} // namespace tonvik::mac
