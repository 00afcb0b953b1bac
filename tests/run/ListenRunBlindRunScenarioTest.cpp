// Two whole blind runs on the simulated host, through the coordinator's commands only, with the
// match fades ticked the way the panel ticks them: the first ends with the winner applied and
// undone, the second with Before kept.

#include "model/VoteHistogramText.h"
#include "run/ListenRunCoordinator.h"

#include "tests/run/ListenRunPreparationFixtures.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

namespace tonvik {
namespace {

using fixture::PreparedRunScene;
using Status = ListenRunCommandStatus;

constexpr double kFadeSeconds = 0.5;

// The chosen, not chosen and dropped counts per target, whatever the sites.
using VoteCounts = std::map<std::string, std::tuple<std::int32_t, std::int32_t, std::int32_t>>;

VoteCounts voteCounts(const VoteHistogramMap& histograms) {
    VoteCounts counts;
    for (const auto& [target, sites] : histograms) {
        auto& [green, amber, red] = counts[target];
        for (const TargetRowOutcomeSite& site : sites) {
            green += site.green;
            amber += site.amber;
            red += site.red;
        }
    }
    return counts;
}

VoteCounts added(VoteCounts a, const VoteCounts& b) {
    for (const auto& [target, count] : b) {
        auto& [green, amber, red] = a[target];
        green += std::get<0>(count);
        amber += std::get<1>(count);
        red += std::get<2>(count);
    }
    return a;
}

// Everything of the project a run must give back. The adjust targets are not: their search
// ranges keep what the votes taught them.
struct ProjectState {
    std::vector<double> values;
    double stageGain = 0.0;
    std::size_t stages = 0;
    bool handoff = false;
    bool operator==(const ProjectState&) const = default;
};

void PrintTo(const ProjectState& state, std::ostream* out) {
    *out << "values";
    for (double value : state.values) {
        *out << " " << value;
    }
    *out << ", stage " << state.stageGain << " of " << state.stages << ", handoff "
         << state.handoff;
}

struct BlindRunScene : PreparedRunScene {
    BlindRunScene() : PreparedRunScene(3) {}

    ListenRunCoordinator& c() { return *coordinator; }

    VoteCounts storedCounts() {
        return voteCounts(deserializeVoteHistograms(host.activeProject().storedHistogramsText));
    }

    // Prepares 4 candidates, resumes the audition, plays the initial fade-in and switches sides.
    void startRun() {
        playAudition(kFadeSeconds, 4);
        EXPECT_EQ(host.audition.gainScaleWrites.back().second, 1.0);
        const std::int32_t side = run().currentSide();
        ASSERT_EQ(c().switchCandidate().message, "Candidate switched.");
        EXPECT_NE(run().currentSide(), side);
    }

    // A first-pass vote: the fade-out falls to silence, the next pair loads and fades in.
    void voteWithFades() {
        host.audition.gainScaleWrites.clear();
        const std::size_t decided = run().history().size();
        ASSERT_EQ(c().voteCurrentCandidate(nullptr).status, Status::applied);
        EXPECT_TRUE(c().matchTransitionInProgress());
        ListenRunCommandResult last = tickThrough();
        EXPECT_EQ(last.status, Status::applied);
        EXPECT_EQ(run().history().size(), decided + 1);
        const auto& writes = host.audition.gainScaleWrites;
        ASSERT_FALSE(writes.empty());
        bool silenced = false;
        for (const auto& [side, gain] : writes) {
            EXPECT_GE(gain, 0.0);
            EXPECT_LE(gain, 1.0);
            silenced = silenced || gain == 0.0;
        }
        EXPECT_TRUE(silenced);
        EXPECT_EQ(writes.back().second, 1.0);
        EXPECT_TRUE(host.transport.playing);
    }

    // Plays the first pass and the tournament until its winner is decided; the deciding vote
    // stops the output.
    void playToTournamentWinner() {
        voteWithFades();
        finishFirstPass();
        ASSERT_TRUE(run().tournamentActive());
        while (!nextVoteDecidesTournament()) {
            ASSERT_EQ(voteForSide(0).status, Status::applied);
        }
        const std::int32_t side = run().currentSide();
        if (side != 0) {
            ASSERT_EQ(c().switchCandidate().status, Status::applied);
        }
        ASSERT_EQ(c().voteCurrentCandidate(nullptr).status, Status::applied);
        EXPECT_FALSE(c().matchTransitionInProgress());
        EXPECT_TRUE(run().tournamentWinnerDecisionAvailable());
        EXPECT_FALSE(access().probe().outputActive());
    }

    // Starts the Baseline Match and selects the candidate (or Before) in it.
    void selectInBaselineMatch(bool candidate) {
        ASSERT_EQ(c().startBaselineMatch().message, "Baseline Match active.");
        if (candidate) {
            ASSERT_EQ(c().switchCandidate().message, "Candidate switched.");
        }
        ASSERT_EQ(c().voteCurrentCandidate(nullptr).message, "Vote recorded.");
        EXPECT_EQ(run().baselineMatchPendingSelection(),
                  candidate ? BaselineMatchSelection::candidate : BaselineMatchSelection::before);
    }

    ProjectState projectState() {
        return {projectValues(), stageGain(), host.activeProject().normGainStages.size(),
                host.audition.routingHandoffActive};
    }
};

TEST(ListenRunBlindRunScenario, AppliedWinnerUndoneThenBeforeKept) {
    BlindRunScene scene;
    ListenRunCoordinator& c = scene.c();
    const ProjectState untouched = scene.projectState();
    EXPECT_TRUE(scene.storedCounts().empty());

    // The first run: the winner is previewed, matched against Before and applied at its level.
    scene.startRun();
    ASSERT_EQ(c.setAuditionLevel(true, -20.0).message, "Audition loudness updated.");
    scene.playToTournamentWinner();
    const std::int32_t winner = scene.run().tournamentWinnerCandidateIndex();
    const CandidateRecord winnerRecord = scene.record(winner);

    ASSERT_EQ(c.enterPreview(ListenRunPreviewChoice::selectedCandidate).status, Status::applied);
    const std::vector<double> previewed = scene.projectValues();
    EXPECT_NE(previewed, untouched.values);
    ASSERT_EQ(c.restorePreview().status, Status::applied);
    EXPECT_EQ(scene.projectValues(), untouched.values);

    scene.selectInBaselineMatch(true);
    EXPECT_EQ(scene.run().baselineMatchCandidateIndex(), winner);
    const std::size_t undoSteps = scene.host.activeProject().winnerUndo.size();
    const ListenRunCommandResult applied = c.applyWinner(false, true);
    EXPECT_EQ(applied.status, Status::applied);
    EXPECT_EQ(applied.message, "Winner applied and Listen run ended.");
    EXPECT_EQ(scene.projectValues(), previewed);
    ASSERT_TRUE(winnerRecord.appliedGain.has_value());
    EXPECT_EQ(scene.stageGain(), winnerRecord.appliedGain->gainDb);
    EXPECT_EQ(scene.host.activeProject().winnerUndo.size(), undoSteps + 1);
    EXPECT_EQ(scene.host.openUndoBlocks(), 0);
    EXPECT_FALSE(scene.host.audition.routingHandoffActive);
    EXPECT_EQ(scene.snapshot().phase, ListenRunPhase::idle);
    // Each match decided and the Baseline Match count on every target.
    const VoteCounts firstRun = scene.storedCounts();
    for (const auto& [target, count] : firstRun) {
        EXPECT_EQ(std::get<0>(count), 5) << target;
    }

    ASSERT_TRUE(scene.host.undoLastWinnerApply());
    EXPECT_EQ(scene.projectState(), untouched);

    // The second run ends with Before kept and leaves the project as it was.
    scene.host.transport.playing = false;
    scene.startRun();
    scene.playToTournamentWinner();
    scene.selectInBaselineMatch(false);
    const ListenRunCommandResult kept = c.keepBeforeAndEndRun();
    EXPECT_EQ(kept.status, Status::applied);
    EXPECT_EQ(kept.message, "Listen run cancelled.");
    EXPECT_EQ(scene.projectState(), untouched);
    EXPECT_EQ(scene.host.activeProject().winnerUndo.size(), undoSteps);
    EXPECT_TRUE(scene.host.winner.rollbacks.empty());
    EXPECT_TRUE(scene.host.media.candidateRollbacks.empty());
    EXPECT_EQ(scene.snapshot().phase, ListenRunPhase::idle);

    // The second run cast as many votes on every target as the first.
    EXPECT_EQ(scene.storedCounts(), added(firstRun, firstRun));
}

} // namespace
} // namespace tonvik
