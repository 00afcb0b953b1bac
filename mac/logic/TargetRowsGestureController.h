#pragma once

// Mouse and key events of the target rows view turned into the panel's row commands. The
// controller keeps its state in the view's TargetRowsViewState and answers each event with
// the refresh that must follow it.

#include "mac/logic/TargetRowsViewState.h"

#include <cstdint>
#include <string>

namespace tonvik {
class ReaperProbePanel;
}

namespace tonvik::mac {

enum class TargetRowsRefresh {
    none,
    redraw,   // mark the view for display
    readOnly, // the light refresh of the rows view
    rows,     // the full refresh of the rows view
    panel,    // the owner refreshes the whole panel, the rows view included
    passOn,   // the event goes to the default handling
};

// Shift, Control, Option and Command.
inline constexpr std::uint64_t kTargetRowKeyModifierMask = 0x1e0000;
// Travel after which a press on a pill body turns into a value drag.
inline constexpr double kTargetRowPillDragThreshold = 4.0;

struct TargetRowKey {
    std::uint16_t keyCode = 0;
    std::uint64_t modifierFlags = 0;
    std::string characters;
};

class TargetRowsGestureController {
  public:
    TargetRowsGestureController(ReaperProbePanel& panel, TargetRowsViewState& state)
        : panel_(panel), state_(state) {}

    TargetRowsRefresh mouseDown(TargetRowPoint point);
    TargetRowsRefresh mouseDragged(TargetRowPoint point);
    TargetRowsRefresh mouseUp(TargetRowPoint point);
    // Also sets state.toolTip to the ghost pill under the pointer.
    TargetRowsRefresh mouseMoved(TargetRowPoint point);
    TargetRowsRefresh mouseExited();
    TargetRowsRefresh cancelActiveGesture();
    TargetRowsRefresh keyDown(const TargetRowKey& key);

  private:
    TargetRowsRefresh pressPill(const DiscreteTargetRowGeometry& row, DiscreteTargetRowHit hit,
                                TargetRowPoint point);
    TargetRowsRefresh dragPill(TargetRowPoint point);
    TargetRowsRefresh dragContinuous(TargetRowPoint point);
    TargetRowsRefresh releaseGhost(TargetRowPoint point);
    TargetRowsRefresh releasePill(TargetRowPoint point);
    bool gestureActive() const;

    ReaperProbePanel& panel_;
    TargetRowsViewState& state_;
};

} // namespace tonvik::mac
