#pragma once

// What the target rows view knows between events: the rows it last laid out and what the
// pointer, the keyboard and a gesture in progress are on. The view keeps one; the layout
// pass, the gesture controller and the drawing read and change it.

#include "model/ResolvedTargetValue.h"
#include "rows/TargetRowFrameMemory.h"
#include "rows/TargetRowGeometry.h"
#include "rows/TargetRowHitTest.h"
#include "rows/TargetRowLayout.h"
#include "rows/TargetRowRect.h"
#include "rows/TargetRowSnapshot.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tonvik::mac {

// A press on a discrete pill that waits for a drag or the release.
struct TonvikPendingDiscretePress {
    DiscreteTargetRowHit hit;
    TargetRowPoint start;
    double startingNormalizedWeightShare = 0.0;
    bool transactionBegun = false; // a pill value or weight gesture was begun on the panel
    std::optional<ResolvedTargetValue> previewValue; // what an add would create
    std::optional<TargetRowRect> previewHitBounds;   // where the release must land for the add
};

struct TargetRowsViewState {
    std::vector<TargetRowSnapshot> snapshots; // with the view's marks applied
    std::vector<TargetRowGeometry> rows;      // same order and count as snapshots
    TargetRowFrameMemory
        previousRows; // what the last whole layout pass took of the frame before it
    std::optional<ContinuousTargetGestureOwner> gestureOwner;
    std::optional<TonvikPendingDiscretePress> pendingDiscretePress;
    std::optional<PillSuggestionHit> ghostPress;
    std::optional<TargetRowPoint> pointer; // empty after the pointer left the view
    std::optional<ContinuousTargetRowHit> hoveredContinuous;
    std::optional<DiscreteTargetRowHit> hoveredPill;
    std::optional<DiscreteTargetRowHit> focusedPill;
    std::optional<std::string> toolTip; // the view's tool tip as the hover last set it
    TargetRowReadOutReach readOutReach; // what rows need for their read-outs in the view's fonts
    // The panel's revision of each row laid out, where the frame holds the panel's answer as it
    // last gave it; empty where the frame came from other snapshots.
    std::vector<std::uint64_t> panelRowRevisions;
};

const TargetRowSnapshot* snapshotWithStableId(const TargetRowsViewState& state,
                                              const std::string& rowId);
// Only rows with a discrete part.
const DiscreteTargetRowGeometry* discreteGeometryWithStableId(const TargetRowsViewState& state,
                                                              const std::string& rowId);

} // namespace tonvik::mac
