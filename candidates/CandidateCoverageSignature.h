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

// The coverage tokens of a list of records under one set of plans, each record's found once,
// when first asked for: they answer whether a record's signature with some targets left out
// would be a given one, as candidateCoverageSignature answers, without building every earlier
// record's signature again for each candidate. The list may grow between questions; its
// records must not change.
class CandidateCoverageTokenCache {
  public:
    CandidateCoverageTokenCache(const std::vector<CandidateTargetPlan>& plans,
                                const std::vector<CandidateRecord>& records);

    // Whether the signature of some record of the list, under these omitted targets, is
    // `signature`.
    bool anyHasSignature(const CandidateCoverageSignature& signature,
                         const std::vector<std::string>& omittedTargetIds);

  private:
    const std::vector<CandidateTargetPlan>& plans_;
    const std::vector<CandidateRecord>& records_;
    std::vector<std::size_t> slots_;
    // Per record, per plan: the token of its value; empty where it has none or it cannot be
    // keyed, and for an inactive plan.
    std::vector<std::vector<std::optional<std::string>>> tokens_;
};

// The token of one active plan's value (null: the candidate has none); empty when the value
// cannot be keyed.
std::optional<std::string> candidateCoverageToken(const CandidateTargetPlan& plan,
                                                  const CandidateTargetValue* value);

// The number of coverage cells (each at most 0.01 of the search axis) of a range; 0 when the
// range has no usable width.
std::int32_t continuousCoverageCellCount(const ContinuousSearchSetup& setup);

} // namespace tonvik
