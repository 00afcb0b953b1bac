#pragma once

#include "model/AdjustTargetList.h"
#include "model/LiveCandidateValue.h"
#include "model/TargetKind.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tonvik {

class HostAdapter;

// The values of a candidate as a list to write, one per target in row order, each looked up by
// the target's stable id; none as soon as one taken target has no value (never a partial list).
// This one takes every target with its own policy.
std::optional<std::vector<LiveCandidateValue>>
liveCandidateValuesForTargets(const AdjustTargetList& targets,
                              const std::map<std::string, double>& values);

// Takes only targets that participate, are not hidden and are not automated targets excluded by
// their policy. Reads the host only.
std::optional<std::vector<LiveCandidateValue>>
liveCandidateValuesForVaryingTargets(HostAdapter& adapter, const AdjustTargetList& targets,
                                     const std::map<std::string, double>& values);

// As the varying targets, with one policy in place of each target's own.
std::optional<std::vector<LiveCandidateValue>> liveCandidateValuesForTargetsWithAutomationPolicy(
    HostAdapter& adapter, const AdjustTargetList& targets,
    const std::map<std::string, double>& values, AutomationTargetPolicy policy);

// True when a value would replace target automation ("Replace automation").
bool winnerValuesRequireReplaceAutomationConfirmation(
    const std::vector<LiveCandidateValue>& values);

// True when a "Replace automation" value meets writable automation now, or when the project or
// generation moved during the check (the answer can no longer be trusted).
bool winnerValuesRequireReplaceAutomationConfirmation(
    HostAdapter& adapter, const std::vector<LiveCandidateValue>& values);

// Why these values cannot be previewed live, or empty text when they can. A live preview writes
// plain values only, so an automated target whose render relied on its envelope is refused.
std::string
temporaryLiveCandidatePreviewUnavailableReason(HostAdapter& adapter,
                                               const std::vector<LiveCandidateValue>& values);

// "id=label, id=label" in list order, with the host's labels.
std::string liveCandidateValueSummary(HostAdapter& adapter,
                                      const std::vector<LiveCandidateValue>& values);

} // namespace tonvik
