#pragma once

// Small builders of decided matches for the tests of vote histograms and search adaptation.

#include "runstate/ListenMatchHistory.h"
#include "tests/support/CandidateFixtures.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tonvik::fixture {

inline constexpr std::int32_t kChosen = 1;
inline constexpr std::int32_t kNotChosen = 0;
inline constexpr std::int32_t kDropped = -1;

// A value the candidate's render confirmed (realised on the host).
inline CandidateTargetValue confirmed(std::string targetId, double coordinate,
                                      std::optional<std::string> pillId = std::nullopt) {
    return valueOf(std::move(targetId), coordinate, CandidateTargetValueStatus::realised,
                   std::move(pillId));
}

// One side of a decided match: a candidate with the given outcome and values.
inline ListenMatchParticipantTruth side(std::int32_t outcome,
                                        std::vector<CandidateTargetValue> values,
                                        std::uint64_t candidateId = 0) {
    ListenMatchParticipantTruth truth;
    truth.outcome = outcome;
    truth.candidateId = candidateId;
    truth.candidateNumber = static_cast<std::int32_t>(candidateId);
    truth.candidateIndex = truth.candidateNumber - 1;
    truth.values = std::move(values);
    return truth;
}

// A first-pass match; both sides dropped make it a Drop Both.
inline ListenMatchHistoryEntry match(std::uint64_t sequence, ListenMatchParticipantTruth a,
                                     ListenMatchParticipantTruth b) {
    ListenMatchHistoryEntry entry;
    entry.sequence = sequence;
    entry.decision = a.outcome == kDropped && b.outcome == kDropped
                         ? ListenMatchDecision::bothDropped
                         : ListenMatchDecision::chosen;
    entry.participantA = std::move(a);
    entry.participantB = std::move(b);
    return entry;
}

// A match on one target in which the value at `chosen` beat the value at `notChosen`.
inline ListenMatchHistoryEntry decidedOn(std::uint64_t sequence, const std::string& targetId,
                                         double chosen, double notChosen) {
    return match(sequence, side(kChosen, {confirmed(targetId, chosen)}),
                 side(kNotChosen, {confirmed(targetId, notChosen)}));
}

inline SearchAdaptationCheckpoint checkpoint(std::uint64_t id, std::uint64_t first,
                                             std::uint64_t last) {
    return {id, SearchAdaptationCheckpointKind::firstPass, first, last};
}

} // namespace tonvik::fixture
