#pragma once

#include "model/CapturedTarget.h"
#include "model/TargetKind.h"
#include "model/TargetSearchSetup.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tonvik {

class HostAdapter;

// One entry of a row's setup menu: the search mode and automation policy it switches to.
struct TargetSetupDestination {
    TargetSearchMode mode = TargetSearchMode::continuous;
    AutomationTargetPolicy policy = AutomationTargetPolicy::excludeAutomated;
    std::string label;

    bool operator==(const TargetSetupDestination&) const = default;
};

// "Exclude Automated Target", "Write Listen Window Automation", "Replace Target Automation";
// "Automation Policy" for any other value.
std::string_view automationPolicyMenuName(AutomationTargetPolicy policy);

// "Continuous" or "Discrete", " / ", and the policy's menu name.
std::string setupLabel(TargetSearchMode mode, AutomationTargetPolicy policy);

// The setup menu of a row, in menu order. An automated target offers Exclude and, when the host
// can write its automation, each mode under each writing policy; a target without automation
// offers the modes under its own policy. Empty for a Wet control the host no longer exposes.
std::vector<TargetSetupDestination> completeTargetSetupDestinations(const CapturedTarget& target,
                                                                    HostAdapter& host);
// The same menu from what the host answered of the target: whether its Wet control is
// unavailable, whether it is automated, whether it can be searched continuously and (for an
// automated one) whether its automation can be written (automationWriteCapability).
std::vector<TargetSetupDestination>
completeTargetSetupDestinations(const CapturedTarget& target, bool unavailable, bool automated,
                                bool continuousCapable, std::int32_t automationWriteCapability);

} // namespace tonvik
