#pragma once

// A coordinator whose run is prepared the way the panel prepares it, through prepareCandidates
// on the real preparation transaction: a few FX parameters, a Norm Gain stage on the source
// project's master and a second project to switch to. Votes are cast on the committed run
// through the test access. No test framework, so the benchmarks can use it too.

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
};

} // namespace tonvik::fixture
