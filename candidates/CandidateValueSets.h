#pragma once

#include "candidates/CandidateRecord.h"
#include "candidates/CandidateTargetPlan.h"

#include <string>
#include <vector>

namespace tonvik {

// Same targets with exactly the same host values (and the same pills where both name one).
// Statuses are not compared.
bool candidateValueSetsEqual(const std::vector<CandidateTargetValue>& a,
                             const std::vector<CandidateTargetValue>& b);

// True when the candidate is Before in every target it was not omitted from.
bool candidateValueSetEqualsBaseline(const CandidateRecord& record,
                                     const std::vector<CandidateTargetPlan>& plans);

// Keeps stored records usable when targets change: a target a record lacks, or one named in
// targetIds, gets its Before value as unconfirmed; signatures are computed again. Empty
// records (id 0) and omitted targets are left alone.
void compatibilityFillCandidateRecords(std::vector<CandidateRecord>& records,
                                       const std::vector<CandidateTargetPlan>& plans,
                                       const std::vector<std::string>& targetIds);

} // namespace tonvik
