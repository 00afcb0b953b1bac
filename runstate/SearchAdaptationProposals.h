#pragma once

#include "model/TargetSearchSetup.h"
#include "runstate/LocalOutcomeProfiles.h"
#include "runstate/SearchAdaptationSession.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tonvik {

// A new range on the target's distance scale.
struct ContinuousAdaptationProposal {
    bool changed = false;
    double minimum = 0.0;
    double maximum = 0.0;
    double neighborhood = 0.0;      // in positions on the anchored range
    double edgeStrength = 0.0;      // 0 to 1
    double narrowingStrength = 0.0; // 0 to 1
    std::int32_t edge = 0;          // 0 none, 1 lower, 2 upper

    bool operator==(const ContinuousAdaptationProposal&) const = default;
};

struct DiscretePillWeightProposal {
    std::string id;
    double weight = 0.0; // the anchored weight
    std::int32_t chosen = 0;
    std::int32_t notChosen = 0;
    std::int32_t dropped = 0;
    double support = 0.0;
    double multiplier = 1.0;
    double proposedWeight = 0.0;

    bool operator==(const DiscretePillWeightProposal&) const = default;
};

struct DiscreteAdaptationProposal {
    bool changed = false;
    std::vector<DiscretePillWeightProposal> pills; // one per anchored pill, in anchor order

    bool operator==(const DiscreteAdaptationProposal&) const = default;
};

// Moves the range toward an edge where the chosen values crowd, and narrows it around the
// chosen values that are locally well supported. One proposal at most halves the range.
ContinuousAdaptationProposal
proposeContinuousAdaptation(const TargetAdaptationState& state,
                            const TargetSearchCapabilities& capabilities);

// The same proposal, with the winners' local profiles carried on from the last proposal of the
// same target in `keptProfiles`.
ContinuousAdaptationProposal
proposeContinuousAdaptation(const TargetAdaptationState& state,
                            const TargetSearchCapabilities& capabilities,
                            LocalOutcomeProfiles& keptProfiles);

// Each pill's weight times 2 to the power of its vote support.
DiscreteAdaptationProposal proposeDiscreteAdaptation(const TargetAdaptationState& state);

// Sorted ascending, with every value within kRoundingTolerance of the last one kept dropped.
std::vector<double> distinctCoordinates(std::vector<double> values);

// Twice the (upper) median gap between the distinct positions, limited to 0.1..0.35.
double adaptiveNeighborhood(const std::vector<double>& distinct);

// The outcomes of the observations nearer than the neighbourhood to `at`, weighted by nearness.
LocalOutcomeProfile localProfile(const TargetAdaptationState& state, double anchorMinimum,
                                 double width, double at, double neighborhood);

} // namespace tonvik
