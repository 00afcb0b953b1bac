#pragma once

// The product surface's primary action, the logo button: what a click means now.

#include <cstdint>

namespace tonvik::mac {

enum class PrimaryAction {
    ignore,                  // a render runs: nothing happens, no refresh
    switchToBlind,           // Adjust mode: setSelectedModeSegment(1)
    renderCandidates,        // the blind preparation review: the candidate render
    applyWinnerWithoutLevel, // a winner on offer: apply it without the audition level
    endRun,                  // otherwise: endListenRun()
};

struct PrimaryActionFacts {
    bool rendering = false;
    std::int32_t selectedModeSegment = 0; // 0 is Adjust
    bool blindPreparationReviewVisible = false;
    bool applyWinnerAvailable = false; // the comparison presentation's
};

// Every action but ignore ends with refreshFromPanel.
PrimaryAction primaryAction(const PrimaryActionFacts& facts);

} // namespace tonvik::mac
