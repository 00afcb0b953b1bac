#pragma once

#include "model/CandidateAppliedGain.h"
#include "model/ResolvedTargetValue.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tonvik {

// Where a candidate's value for one target came from.
enum class CandidateTargetValueStatus : std::int32_t {
    sampled = 0,     // drawn from the target's search setup
    realised = 1,    // a sampled value the host accepted; the value is its read-back
    fixed = 2,       // the setup's only possible value
    before = 3,      // the target does not vary in this candidate
    unconfirmed = 4, // filled in later for a target the candidate was not rendered with
    runBefore = 5,   // the run's own Before value of the target
};

struct CandidateTargetValue {
    std::string targetId;
    ResolvedTargetValue value;
    CandidateTargetValueStatus status = CandidateTargetValueStatus::sampled;
    std::optional<std::string> pillId; // the pill this value stands for; none when continuous

    bool operator==(const CandidateTargetValue&) const = default;
};

// The novelty key of a candidate: one token per varying target, in plan order.
using CandidateCoverageSignature = std::vector<std::string>;

// One candidate of a run.
struct CandidateRecord {
    std::uint64_t candidateId = 0; // unique within a run; 0: empty slot or the Before record
    bool isBefore = false;
    std::vector<CandidateTargetValue> values;   // one per target plan, in plan order
    std::vector<std::string> coverageSignature; // empty while it has none
    std::int32_t preparationIndex = 0;
    std::int32_t iteration = 0;         // 1-based first-pass iteration
    std::int32_t candidateNumber = 0;   // 1-based; the run indexes its records by number - 1
    std::int32_t contenderPosition = 0; // meaningful only while isContender
    bool isContender = false;
    std::optional<std::uint64_t> renderHandle;
    std::uint64_t auditionRevision = 0; // 1 once a render is attached
    std::optional<CandidateAppliedGain> appliedGain;
    std::optional<CandidateAppliedGainMode>
        appliedGainMode; // the mode appliedGain was measured under
    bool finalUnrendered = false;
    std::vector<std::string> variedTargetIds;  // rendered at a value other than Before
    std::vector<std::string> omittedTargetIds; // left out of the render and of the signature

    bool operator==(const CandidateRecord&) const = default;
};

// Values a render has confirmed: realised, fixed, Before and the run's Before.
bool candidateValueIsRenderConfirmedEvidence(const CandidateTargetValue& value);

// The first value of the list for the target, or null.
const CandidateTargetValue*
findCandidateTargetValue(const std::vector<CandidateTargetValue>& values,
                         const std::string& targetId);

// The value of the list for the target, or null, looked for from `slot` back, then on: a record
// holds its values in plan order, less those a render left out, so the value the first lookup
// finds sits at the target's slot (candidatePlanValueSlots) or a few places before it. The same
// value as the first lookup for such a list; it costs the values left out before the slot, not
// the number of targets.
const CandidateTargetValue*
findCandidateTargetValue(const std::vector<CandidateTargetValue>& values,
                         const std::string& targetId, std::size_t slot);

} // namespace tonvik
