#pragma once

// The panel's state of run preparation, settings and commands: the Level Target, the seeds,
// the review and prompt shown, the next preparation's flags, the values automated targets hold
// after an apply, the last tick of a match's fade, and the last refusal shown.

#include "model/CandidateAppliedGain.h"
#include "panel/PreparationSeed.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>

namespace tonvik {

// The extend-unfinished and refine flags of the next candidate preparation.
struct NextPreparationFlags {
    bool extendUnfinished = false;
    bool refine = false;
};

struct PanelRunSettingsState {
    CandidateAppliedGainRequest levelTarget;
    // A fixed seed replaces every fresh preparation seed.
    std::optional<std::uint64_t> fixedSeed;
    RandomDrawSource randomDraws = systemRandomDraws;
    bool blindReviewVisible = false;
    std::int32_t continuationPrompt = 0;
    NextPreparationFlags contextualPreparationFlags;
    std::unordered_map<std::string, double> automatedTargetAppliedValues;
    std::optional<std::chrono::steady_clock::time_point> lastMatchTransitionTick;
    // The refusal a run command left in the edit status, taken back once a run command passes.
    std::string shownRefusal;
};

} // namespace tonvik
