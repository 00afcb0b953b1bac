#pragma once

// A run heard through the coordinator's own commands with the match fades driven the way the
// panel drives them: the host's transport moves on and the run is ticked with the same seconds.
// No test framework, so the benchmarks can use it too.

#include "tests/run/ListenRunPreparationFixtures.h"

#include <cstdint>

namespace tonvik::fixture {

inline constexpr double kPanelTick = 1.0 / 30.0;

struct PlayingRunScene : PreparedRunScene {
    explicit PlayingRunScene(std::size_t targetCount = 4) : PreparedRunScene(targetCount) {}

    // One tick of the panel's timer.
    ListenRunCommandResult tick(double seconds = kPanelTick) {
        host.advanceTransport(seconds);
        return coordinator->advanceMatchTransition(seconds);
    }

    // Ticks until no transition is left; the last tick's result (none ticked: an empty one).
    ListenRunCommandResult tickThrough(double seconds = kPanelTick) {
        ListenRunCommandResult last;
        for (std::int32_t n = 0; coordinator->matchTransitionInProgress(); ++n) {
            require(n < 1000, "the transition does not end");
            last = tick(seconds);
        }
        return last;
    }

    // Prepares `count` candidates with this fade length, resumes the audition, starts the
    // transport in the Listen window and plays the first fade-in through.
    void playAudition(double fadeSeconds, std::int32_t count = 4) {
        host.settings.matchFadeDurationSeconds = fadeSeconds;
        prepareCommitted(count);
        require(coordinator->resumeAudition().status == ListenRunCommandStatus::applied,
                "the audition does not resume");
        host.transport = {.readable = true,
                          .playing = true,
                          .position = window.start,
                          .loopRange = ListenTimeRange{window.start, window.end},
                          .repeat = true};
        tickThrough();
    }

    // Hears side A (0) or B (1) of the match at hand, votes for it and plays the fades through.
    ListenRunCommandResult voteForSide(std::int32_t side) {
        if (run().currentSide() != side) {
            require(coordinator->switchCandidate().status == ListenRunCommandStatus::applied,
                    "the side does not switch");
        }
        ListenRunCommandResult result = coordinator->voteCurrentCandidate(nullptr);
        tickThrough();
        return result;
    }

    // Side A wins every first-pass match.
    void playFirstPass() {
        PreparedListenRun& r = run();
        while (r.hasActiveMatch() && !r.tournamentActive() && !r.baselineMatchActive()) {
            require(voteForSide(0).status == ListenRunCommandStatus::applied,
                    "the vote is refused");
        }
    }

    // Whether the next vote for the heard side would decide the tournament.
    bool nextVoteDecidesTournament() {
        PreparedListenRun copy = run();
        return copy.voteCurrentCandidate() && copy.tournamentWinnerDecisionAvailable();
    }
};

} // namespace tonvik::fixture
