#pragma once

#include <cstdint>
#include <string_view>

namespace tonvik {

// Which control a target is. The numbers are stored in project texts.
enum class TargetKind : std::int32_t {
    fxParameter = 0,
    trackVolume = 1,
    trackPan = 2,
    trackPhaseInvert = 3,
    sendVolume = 4,
    sendPan = 5,
    sendPhaseInvert = 6,
    fxWet = 7,
};

// The name the panel shows for a kind; "Target" for a value outside the table.
std::string_view targetKindName(TargetKind kind);

// Per target, and as the panel-wide default for new targets. Stored as 0..2.
enum class AutomationTargetPolicy : std::int32_t {
    excludeAutomated = 0,
    writeListenWindow = 1,
    replaceAutomation = 2,
};

// "Exclude automated", "Write Listen window", "Replace automation"; empty outside 0..2.
std::string_view automationTargetPolicyName(AutomationTargetPolicy policy);

} // namespace tonvik
