#pragma once

#include "candidates/CandidateRecord.h"

#include <cstddef>
#include <set>
#include <vector>

namespace tonvik {

// The distinct coverage signatures some records have taken, in signature order. They are read
// where they lie, never copied: late in a run there are many, each a token per target. The
// records (or the set) they come from must outlive them.
class TakenCoverageSignatures {
  public:
    using const_iterator = std::vector<const CandidateCoverageSignature*>::const_iterator;

    TakenCoverageSignatures() = default;
    // The records' signatures; records without one take none.
    explicit TakenCoverageSignatures(const std::vector<CandidateRecord>& records);
    explicit TakenCoverageSignatures(const std::set<CandidateCoverageSignature>& signatures);

    bool contains(const CandidateCoverageSignature& signature) const;
    std::size_t size() const { return sorted_.size(); }
    bool empty() const { return sorted_.empty(); }
    const_iterator begin() const { return sorted_.begin(); }
    const_iterator end() const { return sorted_.end(); }

  private:
    std::vector<const CandidateCoverageSignature*> sorted_;
};

} // namespace tonvik
