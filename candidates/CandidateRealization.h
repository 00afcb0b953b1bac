#pragma once

#include "candidates/CandidateRecord.h"
#include "candidates/CandidateTargetPlan.h"
#include "candidates/CandidateValueResolutions.h"
#include "model/ListenWindow.h"
#include "model/LiveCandidateValue.h"
#include "model/ResolvedTargetValue.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace tonvik {

class HostAdapter;

enum class CandidateHostRealizationStatus : std::int32_t {
    realized = 0,           // written, read back, restored and the restoration verified
    notRealized = 1,        // nothing writable, or a write was refused; restored and verified
    readBackUnresolved = 2, // a written value could not be read back; restored and verified
    unsafe = 3,             // the context changed, a rollback was refused or a restore unverified
};

// One candidate's values as the host holds them once written.
struct CandidateHostRealization {
    CandidateHostRealizationStatus status = CandidateHostRealizationStatus::notRealized;
    std::vector<std::string> targetIds; // stableTargetId of each read-back target
    std::vector<ResolvedTargetValue> values;
    std::vector<std::string> skippedTargetIds; // unreadable now; never written
};

enum class CandidateRealizationValidationStatus : std::int32_t {
    accepted = 0,
    outsideRange = 1,
    noEnabledPill = 2,
    duplicateValues = 3,
    repeatedCoverage = 4,
    invalidRealization = 5,
};

struct CandidateRealizationValidation {
    CandidateRealizationValidationStatus status =
        CandidateRealizationValidationStatus::invalidRealization;
    CandidateRecord record; // meaningful only when accepted
};

struct CandidateRealizationRepairResult {
    std::vector<CandidateRecord> accepted;
    std::int32_t attempts = 0;
    bool unsafeRestoration = false;
};

using CandidateRealizer = std::function<CandidateHostRealization(const CandidateRecord&)>;

// Writes the values, reads back what the host holds, and puts every target back, verifying
// each restoration. Every write, read-back and restore is made for the Listen window. Values
// are resolved through `resolutions`, which must belong to the guarded operation the
// realisation runs in (one preparation's candidates share one).
CandidateHostRealization safelyRealizeCandidate(HostAdapter& adapter,
                                                const std::vector<LiveCandidateValue>& values,
                                                const ResolvedListenWindow& window,
                                                CandidateValueResolutions& resolutions);

// The record with the host's own values, or why it is refused.
CandidateRealizationValidation validateCandidateRealization(
    const std::vector<CandidateTargetPlan>& plans, const CandidateRecord& record,
    const CandidateHostRealization& realization, const std::vector<CandidateRecord>& existing,
    const std::vector<CandidateRecord>& accepted);

// Realises candidates in order until maxAccepted are valid or maxAttempts were tried; an
// unsafe restoration stops everything and discards what was accepted.
CandidateRealizationRepairResult
repairCandidateRealizations(const std::vector<CandidateTargetPlan>& plans,
                            std::span<const CandidateRecord> candidates,
                            const std::vector<CandidateRecord>& existing, std::int32_t maxAccepted,
                            std::int32_t maxAttempts, const CandidateRealizer& realize);

} // namespace tonvik
