#pragma once

// The overlay that confirms an accepted Switch or Vote in the style the user chose: where it
// lies, how high, in which colour, and its linear fade from the peak alpha to nothing.

#include "mac/logic/DrawList.h"
#include "model/DecisionConfirmationStyle.h"

#include <cstdint>
#include <optional>

namespace tonvik::mac {

// What a flash start knows of its windows.
struct DecisionFlashRequest {
    DecisionConfirmationStyle style = DecisionConfirmationStyle::standard;
    bool hasOwner = false;
    bool reduceMotion = false;
    DrawRect ownerFrame;
    DrawRect ownerScreenFrame; // the frame of the screen the owner is on
    std::int64_t ownerLevel = 0;
    std::int64_t interactionOwnerLevel = 0;
};

struct DecisionFlashOverlay {
    DrawRect frame;
    std::int64_t level = 0;
    DrawColor colour;
    double peakAlpha = 0;
    double durationSeconds = 0;
    bool operator==(const DecisionFlashOverlay&) const = default;
};

// None for the default style, without an owner or with Reduce Motion on.
std::optional<DecisionFlashOverlay> decisionFlashOverlay(const DecisionFlashRequest& request);

double decisionFlashDurationSeconds(DecisionConfirmationStyle style);

// The overlay's alpha that long after the start; none once the flash is over.
std::optional<double> decisionFlashAlpha(const DecisionFlashOverlay& overlay,
                                         double elapsedSeconds);

} // namespace tonvik::mac
