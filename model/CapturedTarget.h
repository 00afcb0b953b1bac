#pragma once

#include "model/TargetIdentity.h"
#include "model/TargetKind.h"
#include "model/TargetSearchSetup.h"

#include <optional>
#include <string>

namespace tonvik {

// One adjust target as the user sees it.
struct CapturedTarget {
    TargetIdentity identity;
    // The target's key: stableTargetId(identity) for every target the program creates; a
    // stored text may carry another non-empty id, which the target then keeps.
    std::string stableId;
    std::string trackName;     // "Master" for an unnamed control of the master track
    std::string controlName;   // parameter name, "Wet", or the mixer control's name
    std::string controlDetail; // FX name " / " control name, or the send's description
    bool participates = true;
    bool hidden = false;
    AutomationTargetPolicy automationPolicy = AutomationTargetPolicy::excludeAutomated;
    std::optional<TargetSearchSetup> searchSetup; // absent until resolved against the host

    bool operator==(const CapturedTarget&) const = default;
};

struct TargetRowDisplayText {
    std::string title;
    std::string detail;

    bool operator==(const TargetRowDisplayText&) const = default;
};

// The one-line text of a row in lists and messages. automatedAndExcluded is set when the
// policy is "Exclude automated" and the host reports automation; valueText is the host's
// label of the current value.
TargetRowDisplayText targetRowDisplay(const CapturedTarget& target, bool automatedAndExcluded,
                                      const std::optional<std::string>& valueText);

} // namespace tonvik
