#include "runstate/VoteHistogramFromHistory.h"

#include <algorithm>

namespace tonvik {

namespace {

void count(std::vector<VoteHistogramBin>& bins, const ListenMatchParticipantTruth& participant,
           const std::string& targetId) {
    const CandidateTargetValue* value = findCandidateTargetValue(participant.values, targetId);
    if (!value || !candidateValueIsRenderConfirmedEvidence(*value)) {
        return;
    }
    auto bin = std::find_if(bins.begin(), bins.end(), [&](const VoteHistogramBin& candidate) {
        return candidate.pillKey == value->pillId &&
               hostResolvedTargetValuesEqual(candidate.value, value->value, 0.0);
    });
    if (bin == bins.end()) {
        bins.push_back({value->value, 0, 0, 0, value->pillId});
        bin = bins.end() - 1;
    }
    switch (participant.outcome) {
    case 1:
        ++bin->green;
        break;
    case 0:
        ++bin->amber;
        break;
    case -1:
        ++bin->red;
        break;
    default:
        break;
    }
}

} // namespace

std::vector<VoteHistogramBin> voteHistogram(const std::vector<ListenMatchHistoryEntry>& history,
                                            const std::string& targetId) {
    std::vector<VoteHistogramBin> bins;
    for (const ListenMatchHistoryEntry& entry : history) {
        count(bins, entry.participantA, targetId);
        count(bins, entry.participantB, targetId);
    }
    // Stable, so bins at one coordinate keep the order in which they were first voted.
    std::stable_sort(bins.begin(), bins.end(),
                     [](const VoteHistogramBin& a, const VoteHistogramBin& b) {
                         return a.value.normalizedCoordinate < b.value.normalizedCoordinate;
                     });
    return bins;
}

} // namespace tonvik
