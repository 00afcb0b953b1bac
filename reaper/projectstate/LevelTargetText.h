#pragma once

#include "model/CandidateAppliedGain.h"

#include <optional>
#include <string>
#include <string_view>

namespace tonvik {

// The stored Level Target (project key "optimizer_level_target_v1"):
//
//     optimizer_level_target_v1
//     off | lufs_i_exact<TAB>target | lufs_i_range<TAB>min<TAB>max | true_peak_ceiling<TAB>dBTP
//
// Loudness values lie from -35 to -3 LUFS with the minimum not above the maximum; the ceiling
// is at most 0 dBTP. None for a request without valid values for its mode.
std::optional<std::string>
serializeCandidateAppliedGainRequest(const CandidateAppliedGainRequest& request);

// None for a text that breaks the format: damaged, cut, or of another version.
std::optional<CandidateAppliedGainRequest>
deserializeCandidateAppliedGainRequestChecked(std::string_view text);
// Any fault gives mode off with no values.
CandidateAppliedGainRequest deserializeCandidateAppliedGainRequest(std::string_view text);

} // namespace tonvik
