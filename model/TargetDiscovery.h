#pragma once

#include "model/AdjustTargetList.h"
#include "model/CapturedTarget.h"
#include "model/ResolvedTargetValue.h"
#include "model/TargetIdentity.h"

#include <optional>
#include <string>
#include <string_view>

namespace tonvik {

class HostAdapter;

// What finding an FX parameter's default range did to the live control. The range is found
// by writing the control to both ends and reading back what the host really takes there.
struct TargetProbeReport {
    bool hostWritten = false;     // the control was written (and put back) on the way
    bool restoreFailed = false;   // the control's own value could not be put back, even on retry
    double hostValueBefore = 0.0; // the control's own value, where the probe wrote
};

// The refusal for a target whose range probe could not put the control back.
inline constexpr std::string_view kTargetProbeRestoreFailedMessage =
    "Touched target range probe could not restore the control's original value; the control "
    "may have been left changed";

// Gives a newly discovered target a default search setup from the host's current value and
// capabilities; an automated Wet control whose automation cannot be written is set to
// "Exclude automated". True when the new setup validates. Without both range ends the target
// keeps its setup.
bool initializeDiscoveredTarget(CapturedTarget& target, HostAdapter& adapter,
                                TargetProbeReport* report = nullptr);

// Re-resolves every value of the target's setup against the host; a target without a setup
// gets one fixed at its current value. A target with a setup keeps it unchanged on failure.
bool resolveTargetSearchSetup(CapturedTarget& target, HostAdapter& adapter);

// Writes the value and answers what the host holds afterwards, with the host's own label. A
// failure after the write leaves the written value in place.
std::optional<ResolvedTargetValue>
resolveLiveTargetValue(HostAdapter& adapter, const TargetIdentity& target, double value);

// The targets that resolve now and whose setups re-resolve, in order, with those setups.
AdjustTargetList resolvedAdjustTargets(const AdjustTargetList& list, HostAdapter& adapter);

// The refusal shown when a Wet target cannot be initialised; names its FX.
std::string fxWetDiscoveryRefusalMessage(const CapturedTarget& target);

} // namespace tonvik
