#pragma once

#include "model/ListenWindow.h"
#include "model/RenderRelevantTrackMixState.h"

#include <optional>
#include <string>
#include <vector>

namespace tonvik {

// What a fade tick's routing check last passed on: the host's change key and the run's side of
// the comparison. While both stay the same, the check would answer the same again.
struct TickRoutingCheck {
    std::string hostKey;
    ResolvedListenWindow window;
    std::vector<RenderRelevantTrackMixState> trackMixStates;
    std::optional<std::string> auditionContext;
    bool previewHolds = false;
};

} // namespace tonvik
