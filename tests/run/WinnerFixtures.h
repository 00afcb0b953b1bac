#pragma once

// A run whose tournament has its winner, ready for Apply Winner or, through the Baseline Match,
// Keep Before; with what a refusal must leave as it was.

#include "tests/run/ListenRunPreparationFixtures.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tonvik::fixture {

inline constexpr double kStageGain = -6.0;
inline constexpr double kWinnerGain = -2.5;

// A run whose tournament has its winner; every render was retained at kWinnerGain.
struct WinnerScene : PreparedRunScene {
    WinnerScene() {
        host.rendering.gain = CandidateAppliedGain{kWinnerGain, true};
        prepareCommitted();
        decideTournament();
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
