#pragma once

#include "candidates/CandidateExistingValues.h"
#include "candidates/CandidatePreparationRequest.h"
#include "candidates/CandidateRecord.h"

#include <cstddef>
#include <optional>
#include <vector>

namespace tonvik {

// The values each target contributes to a batch, drawn per target independently and frozen:
// assembling the batch only deals them out.
struct CandidateMarginalPlan {
    std::vector<std::vector<CandidateTargetValue>> targetValues; // per plan, in plan order

    bool operator==(const CandidateMarginalPlan&) const = default;
};

// Draws count values for every plan of the request, given the request's existing records'
// values; empty when a continuous draw does not map to a host value with a distance coordinate.
std::optional<CandidateMarginalPlan>
drawCandidateMarginalPlan(const CandidatePreparationRequest& request,
                          const CandidateExistingValues& existing, std::size_t count);

} // namespace tonvik
