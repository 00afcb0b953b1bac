#pragma once

#include "candidates/CandidateRecord.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace tonvik {

// One first-pass match. Candidates are named by their candidate index (number minus one).
struct ListenMatch {
    std::int32_t candidateIndexA = -1;
    std::int32_t candidateIndexB = -1;
    double pairingDistance = 0.0;
    std::int32_t startSide = 0; // the side heard first: 0 A, 1 B
    bool poolChallenge = false; // the bye candidate's challenge of a contender

    bool operator==(const ListenMatch&) const = default;
};

enum class ListenMatchKind : std::int32_t {
    firstPass = 0,
    poolChallenge = 1,
    tournament = 2,
    baseline = 3,
};

enum class ListenMatchDecision : std::int32_t {
    chosen = 0,      // one side chosen
    bothDropped = 1, // Drop Both
};

inline constexpr std::uint32_t kParticipantCandidate = 0;
inline constexpr std::uint32_t kParticipantBefore = 1;

// What one side of a decided match was, as it was when the vote was cast.
struct ListenMatchParticipantTruth {
    std::uint32_t participantKind = kParticipantCandidate;
    std::int32_t outcome = 0; // 1 chosen, 0 not chosen, -1 dropped
    std::int32_t candidateIndex = -1;
    std::int32_t candidateNumber = 0;
    std::uint64_t candidateId = 0;
    std::optional<std::uint64_t> renderHandle;
    std::uint64_t auditionRevision = 0;
    bool auditionRevisionCurrent = true;
    std::vector<CandidateTargetValue> values;

    bool operator==(const ListenMatchParticipantTruth&) const = default;
};

struct ListenMatchHistoryEntry {
    std::uint64_t sequence = 0;
    ListenMatchKind kind = ListenMatchKind::firstPass;
    ListenMatchDecision decision = ListenMatchDecision::chosen;
    std::int32_t chosenCandidateIndex = -1;   // -1 for Before, or when both were dropped
    std::int32_t rejectedCandidateIndex = -1; // -1 for Before, or when both were dropped
    std::int32_t droppedCandidateIndexA = -1;
    std::int32_t droppedCandidateIndexB = -1;
    ListenMatchParticipantTruth participantA;
    ListenMatchParticipantTruth participantB;

    bool operator==(const ListenMatchHistoryEntry&) const = default;
};

enum class SearchAdaptationCheckpointKind : std::int32_t {
    firstPass = 0,
    tournament = 1,
    baseline = 2,
};

// A stretch of match history that the search adaptation learns from once.
struct SearchAdaptationCheckpoint {
    std::uint64_t checkpointId = 0;
    SearchAdaptationCheckpointKind kind = SearchAdaptationCheckpointKind::firstPass;
    std::uint64_t firstMatchSequence = 0; // both 0 when it covers no match
    std::uint64_t lastMatchSequence = 0;

    bool operator==(const SearchAdaptationCheckpoint&) const = default;
};

} // namespace tonvik
