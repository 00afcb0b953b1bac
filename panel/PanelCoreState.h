#pragma once

// The panel's own state of its window and modes: the face it shows, the mode segment, the
// Visual mode and the decision confirmation style, the open preflight section, and the Space
// key's count.

#include "model/DecisionConfirmationStyle.h"
#include "panel/ListenPreflight.h"
#include "panel/TonvikPanelSurface.h"

#include <cstdint>
#include <optional>

namespace tonvik {

struct PanelCoreState {
    TonvikPanelSurface surface = TonvikPanelSurface::product;
    bool windowOpen = false;
    std::uint32_t transportDispatches = 0;
    std::int32_t selectedMode = 0; // 0 Adjust, 1 Blind
    bool visualMode = false;
    DecisionConfirmationStyle decisionConfirmationStyle = DecisionConfirmationStyle::standard;
    std::optional<ListenPreflightSection> openSection;
};

} // namespace tonvik
