#pragma once

#include "model/TargetSearchSetup.h"
#include "rows/TargetRowSnapshot.h"

namespace tonvik {

// The discrete part of a row from the row's own copy of the active discrete setup, whose pill
// and current-value labels it first tells apart in place. `editable` is the row's editability.
DiscreteTargetRowSnapshot makeDiscreteTargetRowSnapshot(DiscreteSearchSetup& discrete,
                                                        bool automated, bool editable);

} // namespace tonvik
