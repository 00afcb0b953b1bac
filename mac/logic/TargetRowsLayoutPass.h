#pragma once

// The rows view's layout pass: fresh snapshots marked with the view's hover, focus and
// gesture, laid out at the view's width, with the add-pill preview under the pointer.

#include "mac/logic/TargetRowsViewState.h"

#include <cstddef>
#include <cstdint>
#include <optional>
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
// Forgets the panel's row revisions: the caller notes them where the frame was laid out from
// the panel's last answer.
void adoptTargetRowsFrame(TargetRowsViewState& state, TargetRowsFrame frame);
void notePanelTargetRowRevisions(TargetRowsViewState& state, const ReaperProbePanel& panel);

// What a relayout of the changed rows did to the frame the view holds.
struct TargetRowsRelayout {
    std::vector<std::size_t> changed;   // positions laid out anew, in order
    std::vector<std::size_t> relabeled; // of those, the rows whose spoken text changed
    bool controlsKept = true;           // every changed row's native controls stay as planned
};

// The pass for snapshots of a frame whose other layout inputs stand (the caller checks): only
// the rows whose snapshot differs from the one shown, the view's marks aside, are laid out
// anew, in place over state, and the others are kept as they are, which is what the whole pass
// would lay out for them. Answers nothing, with state untouched, where the whole pass must run:
// rows came, went or moved, a row id repeats, a hover or a focus would be pruned, an add preview
// may be asked, a changed row's height moved, or more than 8 rows and a quarter of them changed.
// A relayout leaves state.previousRows as it was: only a whole pass reads it. Where snapshots
// are the panel's last answer itself and state noted its revisions, a row whose revision
// stands is taken as unchanged without comparing it.
std::optional<TargetRowsRelayout>
relayoutChangedTargetRows(const ReaperProbePanel& panel, TargetRowsViewState& state,
                          const std::vector<TargetRowSnapshot>& snapshots, double width);

struct TargetRowsLayoutInputs;

// The pass for a pointer move over the frame the view holds, laid out from `from`, to `now`,
// the inputs read after the move: only the rows the pointer was or is over, or a hover mark
// leaves or reaches, are marked anew, and of those only the ones whose marked snapshot changed
// are laid out anew, in place over state; the others are kept as they are, which is what the
// whole pass would lay out for them. A move that changes no row's look lays out nothing.
// Answers nothing, with state untouched, where the whole pass must run: more than the pointer
// and the hover moved between the inputs, or a changed row's height moved.
std::optional<TargetRowsRelayout> relayoutTargetRowsUnderPointer(const ReaperProbePanel& panel,
                                                                 TargetRowsViewState& state,
                                                                 const TargetRowsLayoutInputs& from,
                                                                 const TargetRowsLayoutInputs& now);

// What a layout pass reads besides the frame it lays out over: while it stands, a pass would
// lay out the frame the view holds once more, and the view keeps it.
struct TargetRowsLayoutInputs {
    std::uint64_t snapshotsRevision = 0; // the panel's, of the snapshots laid out
    double width = 0.0;
    std::optional<ContinuousTargetGestureOwner> gestureOwner;
    std::optional<ContinuousTargetRowHit> hoveredContinuous;
    std::optional<DiscreteTargetRowHit> hoveredPill;
    std::optional<DiscreteTargetRowHit> focusedPill;
    std::optional<TargetRowPoint> pointer;
    bool discretePressPending = false;
    bool panelGestureActive = false;

    bool operator==(const TargetRowsLayoutInputs&) const = default;
};
// Read after a pass, once it pruned the hover and the focus.
TargetRowsLayoutInputs targetRowsLayoutInputs(const ReaperProbePanel& panel,
                                              const TargetRowsViewState& state,
                                              std::uint64_t snapshotsRevision, double width);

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
