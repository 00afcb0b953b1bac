#pragma once

#include "candidates/CandidateRecord.h"
#include "candidates/CandidateTargetPlan.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tonvik {

// The signature of one candidate: a token per active plan not omitted. Empty when some value
// is missing, unconfirmed or cannot be keyed under the plans.
std::optional<CandidateCoverageSignature>
candidateCoverageSignature(const std::vector<CandidateTargetPlan>& plans,
                           const std::vector<CandidateTargetValue>& values,
                           const std::vector<std::string>& omittedTargetIds);

// The token of one active plan's value (null: the candidate has none); empty when the value
// cannot be keyed.
std::optional<std::string> candidateCoverageToken(const CandidateTargetPlan& plan,
                                                  const CandidateTargetValue* value);

// The number of coverage cells (each at most 0.01 of the search axis) of a range; 0 when the
// range has no usable width.
std::int32_t continuousCoverageCellCount(const ContinuousSearchSetup& setup);

} // namespace tonvik
