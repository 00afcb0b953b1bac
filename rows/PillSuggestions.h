#pragma once

#include "model/ResolvedTargetValue.h"
#include "model/SearchSetupEditing.h"
#include "model/TargetSearchSetup.h"
#include "model/VoteHistogramMap.h"
#include "rows/TargetRowSnapshot.h"

#include <optional>
#include <vector>

namespace tonvik {

// A proposed discrete pill layout for one row, with a ghost for each pill that would be added
// or moved, in the order of the proposed pills.
struct PillSuggestion {
    DiscreteSearchSetup setup;
    std::vector<GhostPill> ghostPills;

    bool operator==(const PillSuggestion&) const = default;
};

// Proposes where the row's Discrete Value Pills should go and how much each should weigh,
// judged from the row's outcome sites. A discrete row keeps, moves, adds and re-weights pills
// but never loses one; a continuous row gets a discrete layout built afresh over its range.
// `current` is the live value, `resolve` maps a coordinate to the host's value there, and
// `automated` tells whether the target has automation. Nothing when no different layout is
// available, including every failure to resolve a value.
std::optional<PillSuggestion> suggestPills(const TargetSearchSetup& setup,
                                           const ResolvedTargetValue& current,
                                           std::vector<TargetRowOutcomeSite> sites,
                                           const TargetSearchCoordinateResolver& resolve,
                                           bool automated);

} // namespace tonvik
