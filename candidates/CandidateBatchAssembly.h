#pragma once

#include "candidates/CandidateExistingValues.h"
#include "candidates/CandidateMarginalPlan.h"
#include "candidates/CandidatePreparationRequest.h"
#include "candidates/CandidateRecord.h"
#include "candidates/TakenCoverageSignatures.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace tonvik {

struct CandidateBatchAssembly {
    std::vector<CandidateRecord> records; // the chosen batch, in batch order, without signatures
    // Each record's coverage signature, as candidateCoverageSignature gives it with nothing
    // omitted; empty where a value cannot be keyed.
    std::vector<std::optional<CandidateCoverageSignature>> signatures;
    std::int32_t collisions = 0; // of the chosen batch
};

// Deals each plan's frozen values to the batch's records, one permutation per plan: every
// combination when that is small enough, else the best of several shuffles improved by swaps.
CandidateBatchAssembly assembleBatch(const CandidatePreparationRequest& request,
                                     const CandidateMarginalPlan& marginal,
                                     const CandidateExistingValues& existingValues,
                                     const TakenCoverageSignatures& existingSignatures);

} // namespace tonvik
