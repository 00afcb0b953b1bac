#pragma once

#include "candidates/CandidateRecord.h"
#include "candidates/CandidateTargetPlan.h"

#include <cstdint>
#include <vector>

namespace tonvik {

// One A/B match of a first pass; indexes are positions in the paired record list.
struct CandidatePair {
    std::int32_t indexA = -1;
    std::int32_t indexB = -1;
    double distance = 0.0;
    std::int32_t startSide = 0; // the side heard first: 0 A, 1 B
};

// A failed pairing has no pairs and no bye.
struct CandidatePairing {
    std::vector<CandidatePair> pairs; // largest distance first
    std::int32_t byeIndex = -1;       // the unpaired candidate of an odd count
};

// Pairs candidates so that partners sound as different as possible: the smallest partner
// distance as large as possible, then the next smallest, and so on. Exact up to 20 records,
// greedy above. Sides come from the seed and the two candidate ids alone.
class CandidatePairer {
  public:
    static CandidatePairing pairExact(const std::vector<CandidateRecord>& records,
                                      const std::vector<CandidateTargetPlan>& plans,
                                      std::uint64_t seed, bool allowBye);
};

} // namespace tonvik
