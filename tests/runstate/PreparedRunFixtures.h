#pragma once

// Batches of candidates and the votes that walk a prepared run through its first pass.

#include "runstate/PreparedListenRun.h"
#include "tests/support/CandidateFixtures.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace tonvik::fixture {

inline constexpr std::uint64_t kSeed = 0x1234'5678'9abc'def0ULL;

inline const std::vector<CandidateTargetPlan>& onePlan() {
    static const std::vector<CandidateTargetPlan> plans{continuousPlan("t", 0.0, 1.0, 0.5)};
    return plans;
}

// n rendered candidates with ids and numbers first..first+n-1, spread over the range.
inline std::vector<CandidateRecord> batch(std::uint64_t count, std::uint64_t first = 1) {
    std::vector<CandidateRecord> records;
    for (std::uint64_t id = first; id < first + count; ++id) {
        const double coordinate = static_cast<double>(id % 17) / 17.0;
        records.push_back(
            recordOf(id, {valueOf("t", coordinate, CandidateTargetValueStatus::realised)}));
    }
    return records;
}

// Makes `candidate` the one heard and votes for it.
inline void voteFor(PreparedListenRun& run, std::int32_t candidate) {
    if (run.currentCandidateIndex() != candidate) {
        run.toggleCurrentCandidate();
    }
    ASSERT_EQ(run.currentCandidateIndex(), candidate);
    ASSERT_TRUE(run.voteCurrentCandidate());
}

// Plays the remaining ordinary first-pass matches, voting side A; stops before a pool
// challenge unless told to play through it.
inline std::vector<std::int32_t> voteSideAThroughFirstPass(PreparedListenRun& run,
                                                           bool throughPoolChallenge = true) {
    std::vector<std::int32_t> winners;
    while (run.hasActiveMatch() && !run.tournamentActive() && !run.baselineMatchActive() &&
           (throughPoolChallenge || !run.poolChallengeActive())) {
        const std::int32_t winner = run.currentMatchIndexA();
        winners.push_back(winner);
        voteFor(run, winner);
    }
    return winners;
}

} // namespace tonvik::fixture
