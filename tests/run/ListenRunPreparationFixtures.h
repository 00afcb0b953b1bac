#pragma once

// A coordinator whose run is prepared the way the panel prepares it, through prepareCandidates
// on the real preparation transaction: a few FX parameters, a Norm Gain stage on the source
// project's master and a second project to switch to. Votes are cast on the committed run
// through the test access, or through the vote command with the fades ticked. No test framework,
// so the benchmarks can use it too.

#include "run/ListenRunCoordinator.h"
#include "run/ListenRunTargetCommands.h"

#include "tests/run/ListenRunCoordinatorFixtures.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tonvik::fixture {

inline constexpr double kPanelTick = 1.0 / 30.0;

// One vote on the match at hand: the candidate on A or B is chosen, or both are dropped.
enum class Vote : std::int32_t { sideA, sideB, dropBoth };

struct PreparedRunScene : CoordinatorScene {
    explicit PreparedRunScene(std::size_t targetCount = 4) : CoordinatorScene(targetCount) {
        addStage(-6.0);
        host.media.baselineGain = CandidateAppliedGain{0.0, true};
    }

    // Target k searches only the pills at these host values, each of weight 1, in this order.
    void useDiscreteTarget(std::size_t k, const std::vector<double>& pillValues) {
        CapturedTarget& target = access().targets().targets.at(k);
        DiscreteSearchSetup discrete;
        for (std::size_t p = 0; p < pillValues.size(); ++p) {
            discrete.pills.push_back(
                {"pill-" + std::to_string(p + 1), resolved(target, pillValues[p]), 1.0, false});
        }
        discrete.current = resolved(target, value(k));
        target.searchSetup->activeMode = TargetSearchMode::discrete;
        target.searchSetup->discrete = std::move(discrete);
    }

    // The command the panel builds for a first preparation of `count` candidates.
    ListenRunPreparationCommand preparationCommand(std::int32_t count = 4) {
        ListenRunPreparationCommand command;
        command.input = preparationInput(count);
        return command;
    }

    ListenRunCommandResult prepareRun(std::int32_t count = 4) {
        return coordinator->prepareCandidates(preparationCommand(count));
    }

    // Prepares and requires the run to be committed with its first pair loaded.
    void prepareCommitted(std::int32_t count = 4) {
        require(prepareRun(count).status == ListenRunCommandStatus::applied,
                "the preparation is refused");
    }

    // A run heard on the audition tracks with the heard candidate live in the project (the
    // output still handed over), its first target set to replace automation the user has
    // written since.
    void previewWithReplaceAutomation() {
        prepareCommitted();
        access().preparationBindings().at(0).automationPolicy =
            AutomationTargetPolicy::replaceAutomation;
        beginAudition();
        enterLivePreview();
        controls[0]->automationWriteCapability = 1;
    }

    // The coordinator's targets with target k hidden (or unhidden), as the panel sends them;
    // the heard ids are those the run says were varied in a rendered candidate.
    ListenRunTargetVisibilityCommand visibilityCommand(std::size_t k, bool hide = true) {
        ListenRunTargetVisibilityCommand command;
        command.targets = access().targets();
        command.targets.targets.at(k).hidden = hide;
        command.targetIds = {id(k)};
        command.heardTargetIds = coordinator->preparedVariationTargetIds({id(k)});
        command.hide = hide;
        return command;
    }

    // Casts the votes, in order, on the matches the committed run is at.
    void castVotes(const std::vector<Vote>& votes) {
        for (Vote vote : votes) {
            PreparedListenRun& r = run();
            if (vote == Vote::dropBoth) {
                require(r.dropBoth(), "Drop Both is refused");
                continue;
            }
            const std::int32_t side = vote == Vote::sideA ? 0 : 1;
            if (r.currentSide() != side) {
                r.toggleCurrentCandidate();
            }
            require(r.voteCurrentCandidate(), "the vote is refused");
        }
    }

    // --- Hearing the run through the coordinator's commands, with the match fades driven the
    // way the panel drives them: the transport moves on and the run is ticked alike ---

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
