// How targets with automation take part: the policy new targets get, and each row's own.

#include "panel/ReaperProbePanel.h"

#include <utility>

namespace tonvik {

// The excluding case leaves the switch by break, so it shares the final return with a value
// outside the enum.
std::string_view ReaperProbePanel::automationTargetPolicyName() const {
    switch (rows_.automationPolicy) {
    case AutomationTargetPolicy::replaceAutomation:
        return "Replace automation";
    case AutomationTargetPolicy::writeListenWindow:
        return "Write Listen window";
    case AutomationTargetPolicy::excludeAutomated:
        break;
    }
    return "Exclude automated";
}

// Sets the policy copied into rows ticked in the browser and handed to each capture tick. Existing
// rows carry their own policy and are not rewritten here.
bool ReaperProbePanel::setAutomationTargetPolicy(AutomationTargetPolicy policy) {
    if (!requireNewWork()) {
        return false;
    }
    const HostAdapter::ControlOperation guard(*hostAdapter_);
    // Choosing the current policy again succeeds even while a probe candidate is active, because
    // this test comes before that refusal.
    if (policy == rows_.automationPolicy) {
        return true;
    }
    if (probeCandidateActive() || auditionRoutingHandoffActive()) {
        return false;
    }
    rows_.automationPolicy = policy;
    return true;
}

bool ReaperProbePanel::setAdjustTargetAutomationPolicy(std::size_t row,
                                                       AutomationTargetPolicy policy) {
    if (!requireNewEdit()) {
        return false;
    }
    const HostAdapter::ControlOperation guard(*hostAdapter_);
    if (!targetIdentityChangesAvailable() || row >= adjustTargets_.targets.size() ||
        auditionRoutingHandoffActive()) {
        return false;
    }
    const CapturedTarget& target = adjustTargets_.targets[row];
    const bool automated = hostAdapter_->targetHasAutomation(target.identity);
    const bool excluding = policy == AutomationTargetPolicy::excludeAutomated;
    // Only a writing policy on a target that has automation can be refused here; excluding stays
    // possible whatever the host can write.
    if (!excluding && automated && hostAdapter_->automationWriteCapability(target.identity) == 2) {
        return false;
    }
    if (target.automationPolicy == policy) {
        return true;
    }
    // Worked out before the commit, since target refers into the list being replaced. An automated
    // row going from excludeAutomated to replaceAutomation gives wasIncluded false and nowExcluded
    // false, so its id is sent to be filled. A row without automation counts as included under
    // every policy.
    const bool wasIncluded =
        !automated || target.automationPolicy != AutomationTargetPolicy::excludeAutomated;
    const bool nowExcluded = automated && excluding;
    const std::string id = target.stableId;
    AdjustTargetList edited = adjustTargets_;
    edited.targets[row].automationPolicy = policy;
    if (!commitAdjustTargets(std::move(edited))) {
        return false;
    }
    // A row leaving the search makes the prepared batch stale, so the run is cancelled instead of
    // filled.
    if (wasIncluded && nowExcluded) {
        return clearPreparedCandidateValues();
    }
    std::vector<std::string> ids;
    if (!wasIncluded) {
        ids.push_back(id);
    }
    // Stored and standing: what the run could not follow is told by the status.
    if (!compatibilityFillActiveRun(ids) &&
        runSnapshot().recoveryKind == ListenRunRecoveryKind::none) {
        clearPreparedCandidateValues();
    }
    return true;
}

// The policy alone excludes nothing: a target without automation still takes part.
bool ReaperProbePanel::targetExcludedByAutomation(const CapturedTarget& target) const {
    return target.automationPolicy == AutomationTargetPolicy::excludeAutomated &&
           hostAdapter_->targetHasAutomation(target.identity);
}

std::string ReaperProbePanel::automationPolicyWarning(const CapturedTarget& target) const {
    if (target.automationPolicy == AutomationTargetPolicy::excludeAutomated) {
        return {};
    }
    return hostAdapter_->automationWriteUnsupportedReason(target.identity);
}

} // namespace tonvik
