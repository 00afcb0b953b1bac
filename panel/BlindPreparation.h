#pragma once

// The blind preparation review: the values it edits and what it shows.

#include "model/CandidateAppliedGain.h"
#include "panel/ListenPreflight.h"

#include <cstdint>
#include <string>

namespace tonvik {

struct BlindPreparationDraft {
    std::int32_t candidateCount = 2;
    double renderWindowCapSeconds = 8.0;
    CandidateAppliedGainRequest levelTarget;

    bool operator==(const BlindPreparationDraft&) const = default;
};

struct BlindPreparationReviewSnapshot {
    ListenPreflightSnapshot preflight;
    std::string windowLockReason; // empty when the window may change
    std::int32_t retainedCandidateCount = 0;
    std::int32_t tournamentPoolCount = 0;
    bool candidatesToPrepareEditable = false;
    bool renderWindowCapEditable = false;
    bool levelTargetEditable = false;
};

// Which Level Target value fields the review offers.
struct BlindPreparationLevelTargetFields {
    bool targetLufsI = false;
    bool minimumLufsI = false;
    bool maximumLufsI = false;
    bool ceilingDbtp = false;

    bool operator==(const BlindPreparationLevelTargetFields&) const = default;
};

// What the Norm Gain control shows.
struct ProductNormGainStatus {
    std::string statusText;
    std::string toggleTitle; // empty: no toggle
    bool toggleEnabled = false;

    bool operator==(const ProductNormGainStatus&) const = default;
};

BlindPreparationLevelTargetFields blindPreparationLevelTargetFields(CandidateAppliedGainMode mode,
                                                                    bool editable);
std::string blindPreparationReviewText(const BlindPreparationReviewSnapshot& snapshot,
                                       const BlindPreparationDraft& draft);
// Same mode, and each of the four values absent in both or equal in both, whatever the mode.
bool sameLevelTargetRequest(const CandidateAppliedGainRequest& a,
                            const CandidateAppliedGainRequest& b);
// A number of the review and the preparation range: ten significant digits in the default
// floating notation of a classic-locale stream (-14 as "-14", 2.5 as "2.5").
std::string reviewNumber(double value);

} // namespace tonvik
