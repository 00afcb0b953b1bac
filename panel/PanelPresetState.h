#pragma once

// The panel's state of the FX Target Presets library: whether it is open, the load waiting
// for its automation review, and the library's status line.

#include "presets/FxPresetLoadPreflight.h"

#include <optional>
#include <string>

namespace tonvik {

struct PanelPresetState {
    bool libraryOpen = false;
    std::optional<FxPresetLoadPreflightResult> loadPreflight;
    std::string status;
};

} // namespace tonvik
