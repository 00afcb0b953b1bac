#pragma once

#include "candidates/CandidateMarginalPlan.h"
#include "candidates/CandidatePreparationRequest.h"
#include "candidates/CandidateRecord.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tonvik {

enum class CandidatePreparationStatus : std::int32_t {
    prepared = 0,         // as many candidates as requested
    boundedShortfall = 1, // fewer, although the search space was not exhausted
    exhausted = 2,        // fewer, because the novel signatures ran out
    onlyBefore = 3,       // the only possible candidate equals Before; no record
    invalidInput = 4,     // the request or the host mapping made generation impossible; no record
};

struct CandidatePreparationResult {
    CandidatePreparationStatus status = CandidatePreparationStatus::invalidInput;
    CandidateMarginalPlan marginalPlan;
    std::int32_t requestedCount = 0;
    std::int32_t preparedCount = 0;       // the planned batch size; count records for what came out
    std::vector<CandidateRecord> records; // the new candidates, in batch order
    std::int32_t collisionCount = 0;      // in the chosen batch, before colliding ones were dropped
    bool searchSpaceExhausted = false;    // fewer novel signatures remained than were requested
    std::string message;                  // empty on full success
};

// Generates the next batch of novel candidates of a run. Holds no state: the same request
// always gives the same result, and the host is reached only through the plans' mappings.
class CandidatePreparationService {
  public:
    CandidatePreparationResult prepare(const CandidatePreparationRequest& request) const;
};

} // namespace tonvik
