#pragma once

// What the listen decision strip shows: the panel's snapshot amended by the strip (suspension
// and its own acknowledgement), laid out by the shared layout and turned into one record per
// button and per side.

#include "mac/logic/DrawList.h"
#include "mac/logic/TextFit.h"
#include "rows/ListenDecisionLayout.h"

#include <array>
#include <optional>
#include <string>

namespace tonvik::mac {

// While suspended nothing in the strip is enabled and no side is shown; the acknowledged
// control and its elapsed time are the strip's.
ListenDecisionSnapshot
amendedListenDecisionSnapshot(ListenDecisionSnapshot snapshot, bool interactionSuspended,
                              std::optional<ListenDecisionControl> acknowledged,
                              double acknowledgementElapsedSeconds);

struct ListenDecisionButtonLook {
    DrawRect frame; // flipped: y grows downwards, as in the strip
    std::string title;
    double fontSize = 0; // the system font size plus 5, or less where the title needs it
    bool enabled = false;
    bool pressed = false;
    double pulse = 0;
    std::string accessibilityHelp; // "Decision accepted" while pressed, else empty
    bool visualActive = false;     // the audible side's Vote in visual mode
    DrawRect hintFrame;
    std::string keyHint;
    bool operator==(const ListenDecisionButtonLook&) const = default;
};

// The caption and the info button above a Vote, shown only in visual mode.
struct ListenDecisionSideLook {
    bool shown = false;
    DrawRect infoFrame;
    DrawRect captionFrame;
    std::string caption;
    bool operator==(const ListenDecisionSideLook&) const = default;
};

struct ListenDecisionStripLook {
    std::array<ListenDecisionButtonLook, 6> buttons; // by ListenDecisionControl
    std::array<ListenDecisionSideLook, 2> sides;     // 0 left (VoteFirst), 1 right (VoteSecond)
};

// The amended snapshot laid out at the width truncated to whole points; the measurer gives a
// title's width in the system font.
ListenDecisionStripLook listenDecisionStripLook(const ListenDecisionSnapshot& amended, double width,
                                                double systemFontSize,
                                                const TextWidthMeasurer& measure);

} // namespace tonvik::mac
