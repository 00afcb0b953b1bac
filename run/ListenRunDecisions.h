#pragma once

#include <cstdint>

namespace tonvik {

// What a Live Preview is entered for.
enum class ListenRunPreviewChoice : std::int32_t {
    heardSide = 0,         // the side heard now (Before on side A of a Baseline Match)
    selectedCandidate = 1, // the candidate the decision is about (the Baseline Match candidate)
    before = 2,
};

// The answer to the prompt shown when the panel closes during a run. The panel casts its
// answer from an int, so a value outside the enumerators can arrive and is refused.
enum class ListenRunCloseDecision : std::int32_t {
    cancelClose = 0,
    closeWithoutRestoring = 1, // refused: closing ends the comparison
    endRun = 2,
    keepPreview = 3, // keeps the previewed candidate and ends the run
    endRunOnClose = 4,
};

// The answer to the prompt shown when the panel gets focus back while an audition or a Live
// Preview is active; cast from an int like the close decision.
enum class ListenRunFocusDecision : std::int32_t {
    keepState = 0,
    restorePreview = 1,
    stopAudition = 2,
    applyPreview = 3,
    cancelRun = 4,
};

} // namespace tonvik
