#pragma once

#include "candidates/CandidateRecord.h"
#include "candidates/CandidateTargetPlan.h"

#include <optional>
#include <span>
#include <vector>

namespace tonvik {

// The ascending plan indices over which candidate distances are measured.
using CandidateDistanceDimensionSet = std::vector<std::size_t>;

// Active plans that can vary, or on which the records (first, then more) disagree.
CandidateDistanceDimensionSet
candidateDistanceDimensions(const std::vector<CandidateTargetPlan>& plans,
                            std::span<const CandidateRecord> records,
                            std::span<const CandidateRecord> moreRecords = {});

// The normalised distance of two candidates in 0..1; empty when some dimension cannot be
// measured.
std::optional<double> candidateValueDistance(const std::vector<CandidateTargetPlan>& plans,
                                             const CandidateDistanceDimensionSet& dimensions,
                                             const CandidateRecord& a, const CandidateRecord& b);

// A record's value for each dimension, in dimension order (null: it has none), found once for
// the many pairs the record is measured in. `slots` are the plans' (candidatePlanValueSlots).
using CandidateDimensionValues = std::vector<const CandidateTargetValue*>;
CandidateDimensionValues candidateDimensionValues(const std::vector<CandidateTargetPlan>& plans,
                                                  const std::vector<std::size_t>& slots,
                                                  const CandidateDistanceDimensionSet& dimensions,
                                                  const CandidateRecord& record);

// The distance of two records from their dimension values, as candidateValueDistance.
std::optional<double> candidateValueDistance(const std::vector<CandidateTargetPlan>& plans,
                                             const CandidateDistanceDimensionSet& dimensions,
                                             const CandidateDimensionValues& a,
                                             const CandidateDimensionValues& b);

// What one dimension adds to the distance of two values (null: the candidate has none).
std::optional<double> candidateDimensionDistance(const CandidateTargetPlan& plan,
                                                 const CandidateTargetValue* a,
                                                 const CandidateTargetValue* b);

} // namespace tonvik
