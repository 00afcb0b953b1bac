/*
 * Builds the entries of a row's setup menu, each pairing a search mode with an automation policy,
 * and the texts that name them. One overload asks the host and passes the answers to the other,
 * which decides the entries from its arguments alone. Rows that already hold the host's answers
 * call the second directly, so both routes give the same menu.
 */
#include "rows/TargetSetupDestination.h"

#include "model/HostAdapter.h"
#include "rows/TargetParticipation.h"

namespace tonvik {

namespace {

std::string_view modeName(TargetSearchMode mode) {
    return mode == TargetSearchMode::discrete ? "Discrete" : "Continuous";
}

} // namespace

std::string_view automationPolicyMenuName(AutomationTargetPolicy policy) {
    switch (policy) {
    case AutomationTargetPolicy::excludeAutomated:
        return "Exclude Automated Target";
    case AutomationTargetPolicy::writeListenWindow:
        return "Write Listen Window Automation";
    case AutomationTargetPolicy::replaceAutomation:
        return "Replace Target Automation";
    }
    // Reached only by a value that is none of the enumerators above.
    return "Automation Policy";
}

std::string setupLabel(TargetSearchMode mode, AutomationTargetPolicy policy) {
    std::string label(modeName(mode));
    label += " / ";
    label += automationPolicyMenuName(policy);
    return label;
}

std::vector<TargetSetupDestination> completeTargetSetupDestinations(const CapturedTarget& target,
                                                                    HostAdapter& host) {
    const bool unavailable = targetIsUnavailable(target, host);
    if (unavailable) {
        return {};
    }
    const bool automated = host.targetHasAutomation(target.identity);
    const bool continuousCapable = host.targetSearchCapabilities(target.identity).continuousCapable;
    return completeTargetSetupDestinations(
        target, false, automated, continuousCapable,
        automated ? host.automationWriteCapability(target.identity) : 0);
}

std::vector<TargetSetupDestination>
completeTargetSetupDestinations(const CapturedTarget& target, bool unavailable, bool automated,
                                bool continuousCapable, std::int32_t automationWriteCapability) {
    std::vector<TargetSetupDestination> menu;
    if (unavailable) {
        return menu;
    }
    // Without automation there is no policy to choose: the entries keep the target's own and are
    // named by mode alone.
    std::vector<AutomationTargetPolicy> policies{target.automationPolicy};
    if (automated) {
        TargetSearchMode mode =
            continuousCapable ? TargetSearchMode::continuous : TargetSearchMode::discrete;
        // Excluding keeps the active mode, so choosing it does not switch the setup; the
        // capability decides only when there is no setup.
        if (target.searchSetup) {
            mode = target.searchSetup->activeMode;
        }
        menu.push_back(
            {mode, AutomationTargetPolicy::excludeAutomated,
             std::string(automationPolicyMenuName(AutomationTargetPolicy::excludeAutomated))});
        if (automationWriteCapability == 2) {
            return menu;
        }
        policies = {AutomationTargetPolicy::writeListenWindow,
                    AutomationTargetPolicy::replaceAutomation};
    }
    for (AutomationTargetPolicy policy : policies) {
        // Continuous comes before discrete within each policy. An automated, continuous-capable
        // target gets 1 + 2 × 2 = 5 entries, or 3 when it is discrete only; without automation
        // these are 2 and 1.
        for (TargetSearchMode mode : {TargetSearchMode::continuous, TargetSearchMode::discrete}) {
            if (mode == TargetSearchMode::continuous && !continuousCapable) {
                continue;
            }
            menu.push_back(
                {mode, policy, automated ? setupLabel(mode, policy) : std::string(modeName(mode))});
        }
    }
    return menu;
}

} // namespace tonvik
