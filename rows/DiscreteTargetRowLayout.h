#pragma once

#include "rows/FirstIdIndex.h"
#include "rows/SeparatedPositions.h"
#include "rows/TargetRowFrameMemory.h"
#include "rows/TargetRowGeometry.h"
#include "rows/TargetRowSnapshot.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace tonvik {

// A pill on its way to its geometry.
struct PendingPill {
    const DiscreteTargetPillSnapshot* pill = nullptr;
    double x = 0.0; // its true position on the track
    double separatedX = 0.0;
    double tickX = 0.0;
    double tickWidth = 2.0;
    std::int32_t lane = 0;
};

// Working storage that a layout of many rows reuses, so that a refresh allocates only the
// geometries themselves.
struct DiscreteRowLayoutScratch {
    std::vector<PendingPill> pending;
    std::vector<double> positions;
    std::vector<PositionBlock> blocks;
    FirstIdIndex previousPills; // the previous geometry's pills by id, built on the first need
};

// Where the discrete part sits in its row.
struct DiscreteRowFrame {
    TargetRowRect body;
    TargetRowRect readOutSlot;
    double actionBarLeft = 0.0; // the horizontal bounds of a hovered pill's action bar
    double actionBarRight = 0.0;
};

// The pills above the track in up to two lanes (three when expanded), the hovered pill's
// action bar with the pills it covers moved out of its way, the new-pill preview, the ring at
// an automation-held value and the read-out. Nothing unless the row is in discrete mode and
// its snapshot has the discrete part. `previous`, the lanes of the same row's pills in the frame
// before, keeps each pill in its lane across refreshes.
// Built in place, into the storage of a part already there: a refresh lays out many rows.
void layoutDiscreteTargetRow(TargetRowPart<DiscreteTargetRowGeometry>& geometry,
                             const TargetRowSnapshot& snapshot, const DiscreteRowFrame& frame,
                             std::span<const TargetRowFrameMemory::Pill> previous,
                             DiscreteRowLayoutScratch& scratch);

} // namespace tonvik
