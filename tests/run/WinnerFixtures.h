#pragma once

// A run whose tournament has its winner, ready for Apply Winner or, through the Baseline Match,
// Keep Before; with what a refusal must leave as it was.

#include "tests/run/ListenRunPreparationFixtures.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace tonvik::fixture {

inline constexpr double kStageGain = -6.0;
inline constexpr double kWinnerGain = -2.5;

// The preparation with a Level Target: the run is heard at an exact level of -14 LUFS.
inline void withLevelTarget(ListenRunPreparationCommand& command) {
    command.levelTarget = {CandidateAppliedGainMode::lufsIExact, -14.0, std::nullopt, std::nullopt,
                           std::nullopt};
}

// A run whose tournament has its winner; every render was retained at kWinnerGain. The
// preparation command is the panel's first one, adjusted as asked.
struct WinnerScene : PreparedRunScene {
    using Adjustment = std::function<void(ListenRunPreparationCommand&)>;

    explicit WinnerScene(const Adjustment& adjust = nullptr) {
        host.rendering.gain = CandidateAppliedGain{kWinnerGain, true};
        ListenRunPreparationCommand command = preparationCommand();
        if (adjust) {
            adjust(command);
        }
        require(coordinator->prepareCandidates(command).status == ListenRunCommandStatus::applied,
                "the preparation is refused");
        decideTournament();
    }

    // The audition level dragged away and back: the level is as it was, not yet let go.
    void dragAuditionLevel() {
        const double level = coordinator->auditionLevel().value_or(-18.0);
        coordinator->setAuditionLevel(false, level - 1.0);
        coordinator->setAuditionLevel(false, level);
        require(!coordinator->auditionLevelFinal(), "the level is not being dragged");
    }

    // The Baseline Match against the winner, with the winner (or Before) selected.
    void selectInBaselineMatch(bool candidate) {
        startBaselineMatch();
        voteFor(candidate ? run().baselineMatchCandidateIndex() : -1);
    }

    std::vector<LiveCandidateValue> winner() { return access().winnerValues().value(); }
    std::uint64_t winnerHandle() {
        return record(access().selectedCandidateIndex()).renderHandle.value();
    }

    // The value each control of the source project holds once the winner is applied.
    std::vector<double> winnerProjectValues() {
        std::vector<double> expected = projectValues();
        for (const LiveCandidateValue& value : winner()) {
            for (std::size_t k = 0; k < controls.size(); ++k) {
                if (stableTargetId(value.target) == id(k)) {
                    expected[k] = value.value;
                }
            }
        }
        return expected;
    }

    // What a refusal must leave as it was.
    struct RunState {
        BaselineMatchSelection selection;
        BaselineMatchResult result;
        std::vector<ListenMatchHistoryEntry> history;
        std::vector<double> values;
        double stageGain;
        bool operator==(const RunState&) const = default;
    };
    RunState runState() {
        return {run().baselineMatchPendingSelection(), run().baselineMatchResult(), run().history(),
                projectValues(), stageGain()};
    }
};

} // namespace tonvik::fixture
