#pragma once

#include "model/CandidateAppliedGain.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tonvik {

enum class RenderBaselineMode : std::int32_t {
    renderFresh = 0,   // render a fresh Before with the candidates
    reuseRetained = 1, // reuse the retained Before when the Listen window is the same
};

inline constexpr std::int32_t kCandidateRenderSucceeded = 0;
inline constexpr std::int32_t kCandidateRenderFailed = 2;

struct CandidateRenderOutcome {
    std::uint64_t renderHandle = 0;                        // 1-based; 0 means none
    std::int32_t renderStatus = kCandidateRenderSucceeded; // any other value: this render failed
    std::optional<CandidateAppliedGain> appliedGain;
    std::vector<std::string> omittedTargetIds; // targets left at Before in this render

    bool operator==(const CandidateRenderOutcome&) const = default;
};

struct CandidateRenderBatchResult {
    bool accepted = false;                        // the batch was well-formed
    bool rendered = false;                        // the renders succeeded
    std::vector<CandidateRenderOutcome> outcomes; // one per requested handle, in handle order

    bool operator==(const CandidateRenderBatchResult&) const = default;
};

} // namespace tonvik
