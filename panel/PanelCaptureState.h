#pragma once

// The panel's state of target capture and the project target browser: the browser's model
// with the project and revision it was built from, and a capture tick to skip.

#include "model/ProjectTargetBrowserModel.h"

#include <cstdint>
#include <optional>

namespace tonvik {

struct PanelCaptureState {
    ProjectTargetBrowserModel targetBrowser;
    std::optional<std::uint64_t> targetBrowserRevision;
    std::uint64_t targetBrowserProject = 0;
    bool skipNextCaptureTick = false;
};

} // namespace tonvik
