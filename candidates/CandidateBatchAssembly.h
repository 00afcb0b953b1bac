#pragma once

#include "candidates/CandidateMarginalPlan.h"
#include "candidates/CandidatePreparationRequest.h"
#include "candidates/CandidateRecord.h"

#include <cstdint>
#include <set>
#include <vector>

namespace tonvik {

struct CandidateBatchAssembly {
    std::vector<CandidateRecord> records; // the chosen batch, in batch order, without signatures
    std::int32_t collisions = 0;          // of the chosen batch
};

// Deals each plan's frozen values to the batch's records, one permutation per plan: every
// combination when that is small enough, else the best of several shuffles improved by swaps.
CandidateBatchAssembly
assembleBatch(const CandidatePreparationRequest& request, const CandidateMarginalPlan& marginal,
              const std::set<CandidateCoverageSignature>& existingSignatures);

} // namespace tonvik
