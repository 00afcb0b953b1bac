#pragma once

#include "rows/TargetRowGeometry.h"

namespace tonvik {

// A layout over the frame before fills its geometries again and keeps the buffers their
// strings and vectors already hold, so that a steady refresh allocates nothing for them. A
// cleared part equals a default-constructed one, but for a discrete part's pills, which its
// layout overwrites in place; a cleared row does too but for its continuous and discrete
// parts, which stay for the part layouts to clear or drop.
void clearKeepingStorage(TargetRowGeometry& row);
void clearKeepingStorage(ContinuousTargetRowGeometry& part);
void clearKeepingStorage(DiscreteTargetRowGeometry& part);

// The part, cleared when it is there and made when it is not.
template <typename Part> Part& clearedPart(TargetRowPart<Part>& part) {
    if (part) {
        clearKeepingStorage(*part);
        return *part;
    }
    return part.emplace();
}

} // namespace tonvik
