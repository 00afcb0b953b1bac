#pragma once

#include "run/SharedVector.h"
#include "runstate/VoteHistogramFromHistory.h"

namespace tonvik {

// One target's vote histogram in a snapshot: the bins are shared by every snapshot built from
// the same history, so a snapshot copies no bin and none of its labels.
class SharedVoteHistogram : public SharedVector<VoteHistogramBin> {
  public:
    using Bins = Items;
    using SharedVector::SharedVector;

    const Bins& bins() const { return items(); }
};

} // namespace tonvik
