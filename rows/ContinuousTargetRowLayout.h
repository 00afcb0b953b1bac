#pragma once

#include "rows/TargetRowGeometry.h"
#include "rows/TargetRowSnapshot.h"

namespace tonvik {

// The track, the three handles (kept at least a handle and a gap apart, and allowed past the
// track ends by the overhang), the centre label and the MIN and MAX fields of a continuous row.
// Nothing unless the row is in continuous mode and its snapshot has the continuous part.
// Built in place, into the storage of a part already there: a refresh lays out many rows.
void layoutContinuousTargetRow(TargetRowPart<ContinuousTargetRowGeometry>& out,
                               const TargetRowSnapshot& snapshot,
                               const ContinuousTargetRowLayoutInputs& inputs);

} // namespace tonvik
