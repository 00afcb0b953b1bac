#include "mac/logic/TargetRowsLayoutPass.h"

#include "panel/ReaperProbePanel.h"
#include "rows/TargetRowLayout.h"

#include <algorithm>
#include <utility>

namespace tonvik::mac {
namespace {

const TargetRowSnapshot* rowWithId(const std::vector<TargetRowSnapshot>& snapshots,
                                   const std::string& rowId) {
    for (const TargetRowSnapshot& snapshot : snapshots) {
        if (snapshot.stableId == rowId) {
            return &snapshot;
        }
    }
    return nullptr;
}

bool pillStillThere(const std::vector<TargetRowSnapshot>& snapshots,
                    const DiscreteTargetRowHit& hit) {
    const TargetRowSnapshot* row = rowWithId(snapshots, hit.stableId);
    if (!row || !row->discrete) {
        return false;
    }
    const auto& pills = row->discrete->pills;
    return std::any_of(pills.begin(), pills.end(), [&](const DiscreteTargetPillSnapshot& pill) {
        return pill.pillId == hit.localId;
    });
}

void pruneHoverAndFocus(TargetRowsViewState& state,
                        const std::vector<TargetRowSnapshot>& snapshots) {
    if (state.hoveredPill && !pillStillThere(snapshots, *state.hoveredPill)) {
        state.hoveredPill.reset();
    }
    if (!state.focusedPill || pillStillThere(snapshots, *state.focusedPill)) {
        return;
    }
    const TargetRowSnapshot* row = rowWithId(snapshots, state.focusedPill->stableId);
    std::optional<DiscreteTargetRowHit> moved;
    if (row && row->discrete) {
        for (const DiscreteTargetPillSnapshot& pill : row->discrete->pills) {
            if (pill.current) {
                moved =
                    DiscreteTargetRowHit{row->stableId, pill.pillId, DiscreteTargetRowRegion::Pill};
                break;
            }
        }
    }
    state.focusedPill = std::move(moved);
}

void markSnapshots(const TargetRowsViewState& state, std::vector<TargetRowSnapshot>& snapshots) {
    for (TargetRowSnapshot& snapshot : snapshots) {
        if (state.gestureOwner && state.gestureOwner->stableId == snapshot.stableId) {
            snapshot.activeContinuousGesture = state.gestureOwner->role;
        } else if (state.hoveredContinuous &&
                   state.hoveredContinuous->stableId == snapshot.stableId) {
            snapshot.activeContinuousGesture = state.hoveredContinuous->role;
        }
        if (state.focusedPill && state.focusedPill->stableId == snapshot.stableId) {
            snapshot.focusedPillId = state.focusedPill->localId;
        }
        if (state.hoveredPill && state.hoveredPill->stableId == snapshot.stableId) {
            snapshot.hoveredPillId = state.hoveredPill->localId;
        }
    }
}

// Writes the add preview into the snapshots of the rows whose empty track lies under the
// pointer; true when any row got one.
bool addPillPreview(const ReaperProbePanel& panel, const TargetRowsViewState& state,
                    std::vector<TargetRowSnapshot>& snapshots,
                    const std::vector<TargetRowGeometry>& rows) {
    if (!state.pointer || state.gestureOwner || state.pendingDiscretePress ||
        panel.adjustTargetRowGestureActive()) {
        return false;
    }
    const TargetRowPoint& pointer = *state.pointer;
    bool any = false;
    for (std::size_t i = 0; i < snapshots.size() && i < rows.size(); ++i) {
        TargetRowSnapshot& snapshot = snapshots[i];
        const TargetRowGeometry& row = rows[i];
        if (!snapshot.discrete || !row.discrete || !row.ghostPills.empty() ||
            !row.bodyRect.contains(pointer) || hitTestDiscreteTargetRow(*row.discrete, pointer)) {
            continue;
        }
        snapshot.discrete->pillPreviewValue = panel.resolveAdjustTargetRowPillPreview(
            snapshot.stableId, discreteTargetCoordinateAtPoint(*row.discrete, pointer));
        any = any || snapshot.discrete->pillPreviewValue.has_value();
    }
    return any;
}

} // namespace

TargetRowsFrame layoutTargetRowsPass(const ReaperProbePanel& panel, TargetRowsViewState& state,
                                     std::vector<TargetRowSnapshot> snapshots, double width) {
    pruneHoverAndFocus(state, snapshots);
    markSnapshots(state, snapshots);
    const double laidOutWidth = std::max(width, kTargetRowsMinimumWidth);
    TargetRowsFrame frame{std::move(snapshots), std::move(state.rows)};
    state.rows.clear();
    layoutTargetRowsOver(frame.rows, frame.snapshots, laidOutWidth, kTargetRowsTop,
                         kTargetRowsSpacing, state.previousRows, state.readOutReach);
    if (addPillPreview(panel, state, frame.snapshots, frame.rows)) {
        layoutTargetRowsFrom(frame.rows, frame.snapshots, laidOutWidth, kTargetRowsTop,
                             kTargetRowsSpacing, state.previousRows, state.readOutReach);
    }
    return frame;
}

void adoptTargetRowsFrame(TargetRowsViewState& state, TargetRowsFrame frame) {
    state.snapshots = std::move(frame.snapshots);
    state.rows = std::move(frame.rows);
}

TargetRowsLayoutInputs targetRowsLayoutInputs(const ReaperProbePanel& panel,
                                              const TargetRowsViewState& state,
                                              std::uint64_t snapshotsRevision, double width) {
    return {snapshotsRevision,
            std::max(width, kTargetRowsMinimumWidth),
            state.gestureOwner,
            state.hoveredContinuous,
            state.hoveredPill,
            state.focusedPill,
            state.pointer,
            state.pendingDiscretePress.has_value(),
            panel.adjustTargetRowGestureActive()};
}

double targetRowsContentHeight(const std::vector<TargetRowGeometry>& rows) {
    if (rows.empty()) {
        return 1.0;
    }
    const TargetRowRect& last = rows.back().bounds;
    return last.y + last.height + kTargetRowsSpacing;
}

TargetRowsFrameSize targetRowsFrameSize(const std::vector<TargetRowGeometry>& rows,
                                        double visibleWidth, double visibleHeight) {
    return {std::max(visibleWidth, kTargetRowsMinimumWidth),
            std::max(visibleHeight, targetRowsContentHeight(rows))};
}

} // namespace tonvik::mac
