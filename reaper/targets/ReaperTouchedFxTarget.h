#pragma once

// REAPER's last-touched FX parameter as a target.

#include "model/TargetIdentity.h"
#include "reaper/ReaperExtensionApi.h"

#include <optional>
#include <string>

namespace tonvik {

class HostAdapter;

struct TouchedFxTarget {
    TargetIdentity identity;     // an FX parameter or Wet target with its FX address
    MediaTrack* track = nullptr; // valid only during the call that read it
    int fxNumber = 0;            // as REAPER reported it, flags included
    int parameterNumber = 0;
};

// The touched parameter of a track's ordinary FX chain; none for a take FX, input or
// monitoring FX, a Wet control of an FX without GUID, or when nothing is touched. A refusal
// says why in the diagnostic text, which goes only to the discarding log.
std::optional<TouchedFxTarget> readTouchedFxTarget(const reaper_plugin_info_t& api,
                                                   HostAdapter* adapter, std::string* diagnostic);

} // namespace tonvik
