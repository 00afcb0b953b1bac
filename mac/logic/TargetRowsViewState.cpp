/*
 * Looks up a row by its stable id, front to back, in the view state's snapshots or geometry; the
 * first match wins and null means none. The pointers reach into the state's vectors, so replacing
 * or resizing those invalidates them.
 */
#include "mac/logic/TargetRowsViewState.h"

namespace tonvik::mac {

const TargetRowSnapshot* snapshotWithStableId(const TargetRowsViewState& state,
                                              const std::string& rowId) {
    for (const TargetRowSnapshot& snapshot : state.snapshots) {
        if (snapshot.stableId == rowId) {
            return &snapshot;
        }
    }
    return nullptr;
}

const DiscreteTargetRowGeometry* discreteGeometryWithStableId(const TargetRowsViewState& state,
                                                              const std::string& rowId) {
    for (const TargetRowGeometry& row : state.rows) {
        if (row.stableId == rowId && row.discrete) {
            return &*row.discrete;
        }
    }
    return nullptr;
}

} // namespace tonvik::mac
