#pragma once

#include "model/AdjustTargetList.h"
#include "model/CapturedTarget.h"
#include "model/FxInstance.h"
#include "model/HostAdapter.h"
#include "presets/FxTargetPreset.h"

#include <optional>
#include <string>
#include <vector>

namespace tonvik {

struct FxPresetSavePreflightResult {
    std::optional<FxTargetPreset> preset; // only when no fault was found
    // In the order found. Subjects are empty for instance-wide problems and Wet members, else
    // the member's parameter identifier.
    std::vector<FxPresetPreflightFault> faults;
};

// The target is an FX parameter or Wet control of this instance on its ordinary FX chain.
bool targetBelongsToInstance(const CapturedTarget& target, const FxInstanceReference& instance);

// Builds the portable preset of one FX instance's targets, in list order, with the plug-in's
// identity and its processor state as the host reports them now; or says what stands in the
// way. A bad member does not end the check, so one run reports every bad member. It only
// reads the host.
FxPresetSavePreflightResult preflightFxTargetPresetSave(HostAdapter& host,
                                                        const FxInstanceReference& source,
                                                        const AdjustTargetList& targets,
                                                        const std::string& presetName);

} // namespace tonvik
