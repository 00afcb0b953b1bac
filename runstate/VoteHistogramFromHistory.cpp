/*
 * Builds the histograms by feeding the whole history, in its order, through a fresh
 * VoteHistogramTally, so both functions share the tally's rules.
 */
#include "runstate/VoteHistogramFromHistory.h"

#include "runstate/VoteHistogramTally.h"

namespace tonvik {

std::vector<VoteHistogramBin> voteHistogram(const std::vector<ListenMatchHistoryEntry>& history,
                                            const std::string& targetId) {
    // One id in gives exactly one histogram out, so front always exists here.
    return std::move(voteHistograms(history, {targetId}).front());
}

std::vector<std::vector<VoteHistogramBin>>
voteHistograms(const std::vector<ListenMatchHistoryEntry>& history,
               const std::vector<std::string>& targetIds) {
    VoteHistogramTally tally(targetIds);
    for (const ListenMatchHistoryEntry& entry : history) {
        tally.add(entry);
    }
    std::vector<std::vector<VoteHistogramBin>> histograms;
    for (std::size_t k = 0; k < targetIds.size(); ++k) {
        // A repeated id gets its own copy of the same bins.
        histograms.push_back(tally.histogram(k));
    }
    return histograms;
}

} // namespace tonvik
