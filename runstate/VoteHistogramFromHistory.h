#pragma once

#include "model/ResolvedTargetValue.h"
#include "runstate/ListenMatchHistory.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tonvik {

// The votes for one value of one target.
struct VoteHistogramBin {
    ResolvedTargetValue value;
    std::int32_t green = 0; // chosen
    std::int32_t amber = 0; // not chosen
    std::int32_t red = 0;   // dropped by Drop Both
    std::optional<std::string> pillKey;

    bool operator==(const VoteHistogramBin&) const = default;
};

// The votes a target's values received in the match history, one bin per distinct value
// (and pill), ascending by coordinate. Only values a render has confirmed are counted.
std::vector<VoteHistogramBin> voteHistogram(const std::vector<ListenMatchHistoryEntry>& history,
                                            const std::string& targetId);

// The histograms of several targets, in the order of the ids, from one pass over the history:
// for each id what voteHistogram gives. A snapshot of many targets asks for them all at once.
std::vector<std::vector<VoteHistogramBin>>
voteHistograms(const std::vector<ListenMatchHistoryEntry>& history,
               const std::vector<std::string>& targetIds);

} // namespace tonvik
