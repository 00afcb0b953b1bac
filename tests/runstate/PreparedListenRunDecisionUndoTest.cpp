#include "runstate/PreparedListenRun.h"

#include "tests/runstate/PreparedRunFixtures.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <utility>

namespace tonvik {
namespace {

using fixture::batch;
using fixture::kSeed;

// Everything of a run a caller can read, compared as a whole; the history revision is not
// shared between two runs.
void expectSameRun(const PreparedListenRun& taken, const PreparedListenRun& kept) {
    EXPECT_EQ(taken.history(), kept.history());
    EXPECT_EQ(taken.candidateRecords(), kept.candidateRecords());
    EXPECT_EQ(taken.beforeValues(), kept.beforeValues());
    EXPECT_EQ(taken.targetPlans().size(), kept.targetPlans().size());
    EXPECT_EQ(taken.matches(), kept.matches());
    EXPECT_EQ(taken.tournamentCandidateIndices(), kept.tournamentCandidateIndices());
    EXPECT_EQ(taken.adaptationCheckpoints(), kept.adaptationCheckpoints());
    EXPECT_EQ(taken.currentCandidateIndex(), kept.currentCandidateIndex());
    EXPECT_EQ(taken.currentSide(), kept.currentSide());
    EXPECT_EQ(taken.lastMatchSequence(), kept.lastMatchSequence());
    EXPECT_EQ(taken.tournamentActive(), kept.tournamentActive());
    EXPECT_EQ(taken.tournamentRoundNumber(), kept.tournamentRoundNumber());
    EXPECT_EQ(taken.pendingTournamentDropConfirmation(), kept.pendingTournamentDropConfirmation());
    EXPECT_EQ(taken.baselineMatchActive(), kept.baselineMatchActive());
    EXPECT_EQ(taken.baselineMatchPendingSelection(), kept.baselineMatchPendingSelection());
}

// One decision as a listener takes it: a vote, a Drop Both, or the answer to a tournament
// Drop Both; false when the run refused it.
bool decide(PreparedListenRun& run, std::uint32_t choice) {
    if (run.pendingTournamentDropConfirmation() != 0) {
        return choice % 2 == 0 ? run.confirmTournamentDropBoth() : run.cancelTournamentDropBoth();
    }
    return choice % 3 == 0 ? run.dropBoth() : run.voteCurrentCandidate();
}

// Through whole runs, first pass, pool challenges, tournament and Baseline Match: every
// decision taken back leaves the run as a copy made before it, and the run goes on from there
// exactly as the copy does.
TEST(PreparedListenRunDecisionUndo, PutsBackTheRunAsItWasBeforeEveryDecision) {
    for (std::uint32_t seed = 0; seed < 24; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 random(seed);
        PreparedListenRun run;
        // An odd batch leaves one candidate out of the first pass for a pool challenge.
        const std::uint64_t count = 4 + seed % 7;
        ASSERT_TRUE(
            run.prepare(batch(count), fixture::onePlan(), kSeed + seed, count % 2 == 1, false));
        PreparedListenRun kept = run;
        for (std::int32_t step = 0; step < 40 && !HasFailure(); ++step) {
            const std::uint32_t choice = random();
            if (choice % 5 == 0) { // the listener switches sides first
                run.toggleCurrentCandidate();
                kept.toggleCurrentCandidate();
            }
            const std::uint64_t revision = run.historyRevision();
            const std::size_t length = run.history().size();
            PreparedListenRun::DecisionUndo undo = run.decisionUndo();
            expectSameRun(run, kept); // taking the undo changes nothing
            std::optional<std::pair<std::size_t, std::uint64_t>> undone;
            if (decide(run, choice)) {
                undone.emplace(run.history().size(), run.historyRevision());
                run.undoDecision(std::move(undo));
                expectSameRun(run, kept);
                EXPECT_EQ(run.historyRevision(), revision);
            }
            EXPECT_EQ(decide(run, choice), decide(kept, choice));
            expectSameRun(run, kept);
            // The history decided again continues the one before, never the one undone.
            EXPECT_TRUE(run.historyContinues(length, revision));
            if (undone && undone->first > length && undone->first == run.history().size()) {
                EXPECT_FALSE(run.historyContinues(undone->first, undone->second));
            }
        }
    }
}

} // namespace
} // namespace tonvik
