#pragma once

#include <cstdint>
#include <optional>

namespace tonvik {

enum class CandidateAppliedGainMode : std::int32_t {
    off = 0,
    lufsIExact = 1, // exact integrated loudness
    lufsIRange = 2, // integrated-loudness range
    truePeakCeiling = 3,
};

// The Level Target. Loudness values the panel accepts lie between -35 and -3 LUFS; the
// ceiling is in dBTP. Fields the mode does not use are ignored.
struct CandidateAppliedGainRequest {
    CandidateAppliedGainMode mode = CandidateAppliedGainMode::off;
    std::optional<double> lufsIExactTarget;
    std::optional<double> lufsIRangeMinimum;
    std::optional<double> lufsIRangeMaximum;
    std::optional<double> truePeakCeiling;

    bool operator==(const CandidateAppliedGainRequest&) const = default;
};

// The gain that matches one render's loudness to the Level Target.
struct CandidateAppliedGain {
    double gainDb = 0.0;
    bool measured = false; // true when it comes from a measurement

    bool operator==(const CandidateAppliedGain&) const = default;
};

} // namespace tonvik
