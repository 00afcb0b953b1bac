#include "runstate/VoteHistogramFromHistory.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>

namespace tonvik {

namespace {

void count(std::vector<VoteHistogramBin>& bins, std::int32_t outcome,
           const CandidateTargetValue& value) {
    if (!candidateValueIsRenderConfirmedEvidence(value)) {
        return;
    }
    auto bin = std::find_if(bins.begin(), bins.end(), [&](const VoteHistogramBin& candidate) {
        return candidate.pillKey == value.pillId &&
               hostResolvedTargetValuesEqual(candidate.value, value.value, 0.0);
    });
    if (bin == bins.end()) {
        bins.push_back({value.value, 0, 0, 0, value.pillId});
        bin = bins.end() - 1;
    }
    switch (outcome) {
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
    return std::move(voteHistograms(history, {targetId}).front());
}

std::vector<std::vector<VoteHistogramBin>>
voteHistograms(const std::vector<ListenMatchHistoryEntry>& history,
               const std::vector<std::string>& targetIds) {
    // Each id's slot is that of its first occurrence; a repeated id gets a copy at the end.
    std::unordered_map<std::string_view, std::size_t> slots;
    for (std::size_t k = 0; k < targetIds.size(); ++k) {
        slots.emplace(targetIds[k], k);
    }
    std::vector<std::vector<VoteHistogramBin>> histograms(targetIds.size());
    // Only a participant's first value of a target speaks for it: the participant that last
    // met each slot.
    std::vector<std::size_t> lastParticipant(targetIds.size(), 0);
    std::size_t participantNumber = 0;
    for (const ListenMatchHistoryEntry& entry : history) {
        for (const ListenMatchParticipantTruth* participant :
             {&entry.participantA, &entry.participantB}) {
            ++participantNumber;
            for (const CandidateTargetValue& value : participant->values) {
                const auto slot = slots.find(value.targetId);
                if (slot == slots.end() || lastParticipant[slot->second] == participantNumber) {
                    continue;
                }
                lastParticipant[slot->second] = participantNumber;
                count(histograms[slot->second], participant->outcome, value);
            }
        }
    }
    for (std::size_t k = 0; k < targetIds.size(); ++k) {
        const std::size_t first = slots.at(targetIds[k]);
        if (first != k) {
            histograms[k] = histograms[first];
            continue;
        }
        // Stable, so bins at one coordinate keep the order in which they were first voted.
        std::stable_sort(histograms[k].begin(), histograms[k].end(),
                         [](const VoteHistogramBin& a, const VoteHistogramBin& b) {
                             return a.value.normalizedCoordinate < b.value.normalizedCoordinate;
                         });
    }
    return histograms;
}

} // namespace tonvik
