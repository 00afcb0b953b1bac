#pragma once

// A coordinator whose run is prepared the way the panel prepares it, through prepareCandidates
// on the real preparation transaction: a few FX parameters, a Norm Gain stage on the source
// project's master and a second project to switch to. Votes are cast through the vote commands
// with the fades ticked. No test framework, so the benchmarks can use it too.

#include "run/ListenRunCoordinator.h"

#include "tests/run/ListenRunCoordinatorFixtures.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tonvik::fixture {

// One vote on the match at hand: the candidate on A or B is chosen, or both are dropped.
enum class Vote : std::int32_t { sideA, sideB, dropBoth };

struct PreparedRunScene : CoordinatorScene {
    explicit PreparedRunScene(std::size_t targetCount = 4) : CoordinatorScene(targetCount) {
        addStage(-6.0);
        host.media.baselineGain = CandidateAppliedGain{0.0, true};
    }

    // A run heard on the audition tracks, then the heard candidate live in the project, its
    // first target prepared to replace automation the user has written since.
    void previewWithReplaceAutomation() {
        ListenRunPreparationCommand command = preparationCommand();
        command.bindings.at(0).automationPolicy = AutomationTargetPolicy::replaceAutomation;
        require(coordinator->prepareCandidates(command).status == ListenRunCommandStatus::applied,
                "the preparation is refused");
        beginAudition();
        enterLivePreview();
        controls[0]->automationWriteCapability = 1;
    }

    // Casts the votes, in order, on the matches the run is at, through the vote commands.
    void castVotes(const std::vector<Vote>& votes) {
        for (Vote vote : votes) {
            if (vote == Vote::dropBoth) {
                dropBoth();
            } else {
                require(voteForSide(vote == Vote::sideA ? 0 : 1).status ==
                            ListenRunCommandStatus::applied,
                        "the vote is refused");
            }
        }
    }

    // Prepares `count` candidates with this fade length, resumes the audition, starts the
    // transport in the Listen window and plays the first fade-in through.
    void playAudition(double fadeSeconds, std::int32_t count = 4) {
        host.settings.matchFadeDurationSeconds = fadeSeconds;
        prepare(count);
        require(coordinator->resumeAudition().status == ListenRunCommandStatus::applied,
                "the audition does not resume");
        playTransport();
        tickThrough();
    }

    // Whether the next vote for the heard side would decide the tournament.
    bool nextVoteDecidesTournament() {
        PreparedListenRun copy = run();
        return copy.voteCurrentCandidate() && copy.tournamentWinnerDecisionAvailable();
    }
};

} // namespace tonvik::fixture
