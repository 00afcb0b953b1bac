/*
 * Pairs a candidate's values with the targets they belong to and judges what the host's automation
 * means for writing them. The three list builders share one row walk and differ in whether an
 * adapter filters the rows and whether one policy replaces each target's own. Lists of that form
 * are what the confirmation checks, the preview check and the summary take. The two checks that
 * query the host look at their ControlOperation after each query, before the answer counts.
 */
#include "candidates/LiveCandidateValues.h"

#include "model/HostAdapter.h"
#include "model/TargetIdentity.h"

namespace tonvik {

namespace {

constexpr const char* kPreviewValidationInterrupted = "Project changed during Preview validation.";
constexpr const char* kAutomationOverrideUnavailable =
    "Tonvik temporarily used automation to render this candidate, but cannot safely keep that "
    "automation override active for manual preview. Continue the audition or choose one of the "
    "available candidate actions.";

std::optional<std::vector<LiveCandidateValue>>
candidateValuesForTargets(HostAdapter* adapter, const AdjustTargetList& targets,
                          const std::map<std::string, double>& values,
                          std::optional<AutomationTargetPolicy> policyOverride) {
    std::vector<LiveCandidateValue> result;
    for (const CapturedTarget& target : targets.targets) {
        const AutomationTargetPolicy policy = policyOverride.value_or(target.automationPolicy);
        // Without an adapter nothing is filtered, so hidden and non-participating rows need a
        // value too.
        if (adapter) {
            if (!target.participates || target.hidden) {
                continue;
            }
            // An override of excludeAutomated drops automated targets whatever their own policy;
            // any other override keeps them.
            if (policy == AutomationTargetPolicy::excludeAutomated &&
                adapter->targetHasAutomation(target.identity)) {
                continue;
            }
        }
        const auto found = values.find(target.stableId);
        // Skipped rows may lack a value, since the filters run first. With a value for a but not
        // for b, a taken b gives nullopt and a skipped b leaves a list holding a alone.
        if (found == values.end()) {
            return std::nullopt;
        }
        result.push_back({target.identity, found->second, policy});
    }
    // When no row is taken this is an empty list, which callers can tell from nullopt.
    return result;
}

} // namespace

std::optional<std::vector<LiveCandidateValue>>
liveCandidateValuesForTargets(const AdjustTargetList& targets,
                              const std::map<std::string, double>& values) {
    return candidateValuesForTargets(nullptr, targets, values, std::nullopt);
}

std::optional<std::vector<LiveCandidateValue>>
liveCandidateValuesForVaryingTargets(HostAdapter& adapter, const AdjustTargetList& targets,
                                     const std::map<std::string, double>& values) {
    return candidateValuesForTargets(&adapter, targets, values, std::nullopt);
}

std::optional<std::vector<LiveCandidateValue>> liveCandidateValuesForTargetsWithAutomationPolicy(
    HostAdapter& adapter, const AdjustTargetList& targets,
    const std::map<std::string, double>& values, AutomationTargetPolicy policy) {
    return candidateValuesForTargets(&adapter, targets, values, policy);
}

// Looks at the policies alone, so a replaceAutomation value counts even where the target has no
// automation.
bool winnerValuesRequireReplaceAutomationConfirmation(
    const std::vector<LiveCandidateValue>& values) {
    for (const LiveCandidateValue& value : values) {
        if (value.automationPolicy == AutomationTargetPolicy::replaceAutomation) {
            return true;
        }
    }
    return false;
}

bool winnerValuesRequireReplaceAutomationConfirmation(
    HostAdapter& adapter, const std::vector<LiveCandidateValue>& values) {
    const HostAdapter::ControlOperation operation(adapter);
    for (const LiveCandidateValue& value : values) {
        if (value.automationPolicy != AutomationTargetPolicy::replaceAutomation) {
            continue;
        }
        const std::int32_t capability = adapter.automationWriteCapability(value.target);
        // A lost operation answers true, so a doubtful check leads to asking the user.
        if (!operation.current() || capability == 1) {
            return true;
        }
    }
    return false;
}

std::string
temporaryLiveCandidatePreviewUnavailableReason(HostAdapter& adapter,
                                               const std::vector<LiveCandidateValue>& values) {
    const HostAdapter::ControlOperation operation(adapter);
    for (const LiveCandidateValue& value : values) {
        if (value.automationPolicy == AutomationTargetPolicy::excludeAutomated) {
            continue;
        }
        const bool automated = adapter.targetHasAutomation(value.target);
        // Tested before the flag is used, since an answer read across a project change may not
        // describe this target.
        if (!operation.current()) {
            return kPreviewValidationInterrupted;
        }
        if (!automated) {
            continue;
        }
        std::string reason = adapter.automationWriteUnsupportedReason(value.target);
        if (!operation.current()) {
            return kPreviewValidationInterrupted;
        }
        // The host's reason wins; the general text stands in when it gives none, because empty
        // text would mean the preview is allowed.
        return reason.empty() ? kAutomationOverrideUnavailable : reason;
    }
    return {};
}

std::string liveCandidateValueSummary(HostAdapter& adapter,
                                      const std::vector<LiveCandidateValue>& values) {
    std::string summary;
    for (const LiveCandidateValue& value : values) {
        if (!summary.empty()) {
            summary += ", ";
        }
        summary += stableTargetId(value.target);
        summary += '=';
        summary += adapter.targetValueLabel(value.target, value.value);
    }
    return summary;
}

} // namespace tonvik
