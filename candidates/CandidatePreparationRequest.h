#pragma once

#include "candidates/CandidateRecord.h"
#include "candidates/CandidateTargetPlan.h"

#include <cstdint>
#include <vector>

namespace tonvik {

// What one preparation of a batch is asked for. The first six fields are the fixed head the
// preparation transaction copies from its own input.
struct CandidatePreparationRequest {
    std::uint64_t seed = 0;
    std::int32_t preparationIndex = 0; // hashed into every random stream with the seed
    std::int32_t iteration = 0;        // copied into the records, not hashed
    std::int32_t requestedCount = 0;
    std::uint64_t firstCandidateId = 0;           // the k-th new record gets this + k
    std::int32_t firstCandidateNumber = 0;        // the k-th new record gets this + k
    std::vector<CandidateTargetPlan> plans;       // every target of the run, in target order
    std::vector<CandidateRecord> existingRecords; // taken signatures; the batch keeps its distance
};

} // namespace tonvik
