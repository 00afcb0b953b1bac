#pragma once

// Steps of a run taken through the coordinator's commands only, as the panel takes them.

#include "run/ListenRunCoordinator.h"

#include "tests/run/ListenRunPreparationFixtures.h"

#include <gtest/gtest.h>

namespace tonvik::fixture {

inline void requireApplied(const ListenRunCommandResult& result, const char* what) {
    ASSERT_EQ(result.status, ListenRunCommandStatus::applied) << what << ": " << result.message;
}

// Votes for the side heard, match after match, until the tournament has a winner.
inline void voteToTournamentWinner(PreparedRunScene& scene) {
    for (int vote = 0;
         vote < 8 && scene.snapshot().decisionKind != ListenRunDecisionKind::tournamentWinner;
         ++vote) {
        requireApplied(scene.coordinator->voteCurrentCandidate(nullptr), "vote");
        scene.tickThrough();
    }
    ASSERT_EQ(scene.snapshot().decisionKind, ListenRunDecisionKind::tournamentWinner);
}

} // namespace tonvik::fixture
