#pragma once

#include "model/VoteHistogramMap.h"

#include <cstdint>
#include <vector>

namespace tonvik {

// Which vote colours lead at a place: a bit for each colour that holds the most votes there,
// several bits on a tie, none where there are no votes.
inline constexpr std::int32_t kGreenLeads = 1;
inline constexpr std::int32_t kAmberLeads = 2;
inline constexpr std::int32_t kRedLeads = 4;

// The leaders of three vote counts, compared exactly.
std::int32_t countLeaders(std::int32_t green, std::int32_t amber, std::int32_t red);

// The leaders of the vote wave at normalized coordinate x: each outcome site spreads its votes
// as a raised-cosine bump. On a bounded (discrete) axis a bump reaches 0.065 at most and never
// past its neighbour; on a continuous axis every bump reaches 0.055. `sites` are sorted by
// position.
std::int32_t nearbyWaveLeaders(const std::vector<TargetRowOutcomeSite>& sites, double x,
                               bool bounded);

} // namespace tonvik
