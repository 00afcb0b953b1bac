// The pool of contenders: the bye's challenge of the farthest contender, and contenders taken
// out of the pool while a challenge or a tournament is open.
#include "runstate/PreparedListenRun.h"

#include "candidates/CandidatePairer.h"
#include "tests/runstate/PreparedRunFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace tonvik {
namespace {

using namespace fixture;

using Indices = std::vector<std::int32_t>;

// Five candidates on one axis: 0.0, 1.0, 0.25, 0.75 and the bye at 0.5. The pass pairs
// indices 0 with 3 and 1 with 2.
std::vector<CandidateRecord> fiveAroundTheBye() {
    // Ids start at 1 and records are appended in id order, so id 4 is record index 3 at 0.75. The
    // tests name candidates by that index, so reordering the array changes their expected winners
    // and opponents.
    const double coordinates[] = {0.0, 1.0, 0.25, 0.75, 0.5};
    std::vector<CandidateRecord> records;
    for (std::uint64_t id = 1; id <= 5; ++id) {
        records.push_back(recordOf(
            id, {valueOf("t", coordinates[id - 1], CandidateTargetValueStatus::realised)}));
    }
    return records;
}

// The seed decides which side the bye plays on, so the opponent is whichever side does not hold
// the reserved index. Call it while a pool challenge is the current match; in a first-pass match
// the bye is on neither side and the result would simply be side A.
std::int32_t challengeOpponent(const PreparedListenRun& run) {
    const std::int32_t reserved = run.reservedPoolChallengerIndex();
    return run.currentMatchIndexA() == reserved ? run.currentMatchIndexB()
                                                : run.currentMatchIndexA();
}

// Seen from the bye at 0.5, candidates 0 and 1 are 0.5 away, 2 and 3 are 0.25 away. The third case
// has the farthest contender win second, so the order of winning cannot explain the choice.
TEST(PoolChallenge, MeetsTheFarthestContenderAndTiesGoToTheSmallerIndex) {
    const struct {
        Indices winners; // in match order
        std::int32_t opponent;
    } cases[] = {
        {{3, 2}, 2}, // both 0.25 away: the smaller index, though it won second
        {{0, 2}, 0}, // 0.5 away beats 0.25
        {{3, 1}, 1},
    };
    for (const auto& c : cases) {
        PreparedListenRun run;
        ASSERT_TRUE(run.prepare(fiveAroundTheBye(), onePlan(), kSeed, true, false));
        ASSERT_EQ(run.reservedPoolChallengerIndex(), 4);
        for (const std::int32_t winner : c.winners) {
            voteFor(run, winner);
        }
        ASSERT_EQ(run.tournamentCandidateIndices(), c.winners);
        ASSERT_TRUE(run.poolChallengeActive());
        EXPECT_EQ(challengeOpponent(run), c.opponent) << c.winners[0] << "," << c.winners[1];
        // greatestDistancePoolOpponent returns a position in the contender list, not a candidate
        // index. With winners {3, 2} the opponent is candidate 2, which stands at position 1.
        const auto position = std::find(c.winners.begin(), c.winners.end(), c.opponent);
        EXPECT_EQ(run.greatestDistancePoolOpponent(4), position - c.winners.begin());
    }
}

// Three candidates leave one match and a bye, so the opponent is the sole contender and the seed
// decides just the sides and the starting side.
TEST(PoolChallenge, SidesComeFromTheRunSeedMixedWithTheChallenger) {
    bool anySeedMatters = false;
    for (std::uint64_t seed = 0; seed < 16; ++seed) {
        PreparedListenRun run;
        ASSERT_TRUE(run.prepare(batch(3), onePlan(), seed, true, false));
        const std::int32_t reserved = run.reservedPoolChallengerIndex();
        voteFor(run, run.currentMatchIndexA());
        ASSERT_TRUE(run.poolChallengeActive());
        const std::int32_t opponent = challengeOpponent(run);
        // The challenger goes first. pairExact answers with positions in this vector, 0 or 1, and
        // sides[] below lists the same two in the same order to turn them back into candidate
        // indices.
        const std::vector<CandidateRecord> pair{run.candidateRecords()[reserved],
                                                run.candidateRecords()[opponent]};
        // The + 1 keeps challenger index 0 from multiplying to zero, which would leave the seed
        // unmixed. The cast comes before the multiplication, so the product is unsigned and may
        // wrap at 64 bits.
        const std::uint64_t mixed =
            seed ^ (static_cast<std::uint64_t>(reserved + 1) * 0x9e3779b97f4a7c15ULL);
        const CandidatePairing expected = CandidatePairer::pairExact(pair, onePlan(), mixed, false);
        ASSERT_EQ(expected.pairs.size(), 1u);
        const std::int32_t sides[] = {reserved, opponent};
        const ListenMatch& challenge = run.matches().back();
        EXPECT_EQ(challenge.candidateIndexA, sides[expected.pairs[0].indexA]) << seed;
        EXPECT_EQ(challenge.candidateIndexB, sides[expected.pairs[0].indexB]) << seed;
        EXPECT_EQ(challenge.startSide, expected.pairs[0].startSide) << seed;
        EXPECT_EQ(run.currentSide(), challenge.startSide) << seed;
        const CandidatePairing plain = CandidatePairer::pairExact(pair, onePlan(), seed, false);
        // Both seeds can give the same arrangement by chance, so differences are gathered over the
        // whole loop; one seed where they part is enough.
        anySeedMatters = anySeedMatters || plain.pairs[0].startSide != challenge.startSide ||
                         plain.pairs[0].indexA != expected.pairs[0].indexA;
    }
    EXPECT_TRUE(anySeedMatters) << "the cases cannot tell the mixed seed from the run seed";
}

// Seven candidates with the search exhausted: three matches and a bye. Side A wins every
// match, then the first contender leaves the pool while the bye's challenge is open.
TEST(PoolChallenge, ADiscardedContenderLeavesTheChallengeWithTheContenderItNamed) {
    enum class Decision { challengerWins, opponentWins, dropBoth };
    for (const std::uint64_t seed : {3u, 4u, 8u, 9u}) {
        for (const Decision decision :
             {Decision::challengerWins, Decision::opponentWins, Decision::dropBoth}) {
            SCOPED_TRACE("seed " + std::to_string(seed) + ", decision " +
                         std::to_string(static_cast<int>(decision)));
            PreparedListenRun run;
            ASSERT_TRUE(run.prepare(batch(7), onePlan(), seed, true, false));
            const std::int32_t challenger = run.reservedPoolChallengerIndex();
            ASSERT_EQ(voteSideAThroughFirstPass(run, false).size(), 3u);
            ASSERT_TRUE(run.poolChallengeActive());
            const Indices before = run.tournamentCandidateIndices();
            const std::int32_t named = challengeOpponent(run);

            ASSERT_TRUE(run.discardTournamentPoolCandidate(before[0]));
            // The others move up one place: [a, b, c] becomes [b, c], and b goes from position 1
            // to 0. A challenge that remembered its opponent by position would now point at the
            // wrong contender.
            Indices pool(before.begin() + 1, before.end());
            ASSERT_EQ(run.tournamentCandidateIndices(), pool);
            ASSERT_TRUE(run.poolChallengeActive());
            const std::int32_t opponent = challengeOpponent(run);
            if (named != before[0]) {
                EXPECT_EQ(opponent, named) << "the challenge plays the contender it named";
            }
            const std::size_t at = static_cast<std::size_t>(
                std::find(pool.begin(), pool.end(), opponent) - pool.begin());
            ASSERT_LT(at, pool.size());
            // Copied, not referenced, because the decision below may change the match list. Match
            // numbers count from 1, hence the - 1.
            const ListenMatch match = run.matches()[run.currentMatchNumber() - 1];

            switch (decision) {
            case Decision::challengerWins:
                voteFor(run, challenger);
                // The challenger takes the beaten contender's slot, so the order is kept: [b, c]
                // with c beaten becomes [b, challenger].
                pool[at] = challenger;
                break;
            case Decision::opponentWins:
                voteFor(run, opponent);
                break;
            case Decision::dropBoth:
                ASSERT_TRUE(run.dropBoth());
                // The contender goes and the challenger does not enter, so two contenders become
                // one and no tournament follows.
                pool.erase(pool.begin() + static_cast<std::ptrdiff_t>(at));
                break;
            }
            EXPECT_EQ(run.tournamentCandidateIndices(), pool);
            const ListenMatchHistoryEntry& entry = run.history().back();
            EXPECT_EQ(entry.kind, ListenMatchKind::poolChallenge);
            EXPECT_EQ(entry.participantA.candidateIndex, match.candidateIndexA);
            EXPECT_EQ(entry.participantB.candidateIndex, match.candidateIndexB);
            EXPECT_FALSE(run.poolChallengeActive());
            EXPECT_EQ(run.tournamentActive(), pool.size() >= 2);
        }
    }
}

// Contenders 0 and 2 lie 0.5 and 0.25 from the bye, so 0 is challenged first and 2 is next in
// line. The iteration counts as complete once the replacement challenge is decided.
TEST(PoolChallenge, DiscardingTheChallengedContenderChallengesTheNextFarthest) {
    PreparedListenRun run;
    ASSERT_TRUE(run.prepare(fiveAroundTheBye(), onePlan(), kSeed, true, false));
    voteFor(run, 0);
    voteFor(run, 2);
    ASSERT_EQ(challengeOpponent(run), 0);
    const std::size_t matches = run.matches().size();
    ASSERT_TRUE(run.discardTournamentPoolCandidate(0));
    // The old challenge is cut and a new one against the remaining contender takes its place.
    EXPECT_EQ(run.matches().size(), matches);
    ASSERT_TRUE(run.poolChallengeActive());
    EXPECT_EQ(challengeOpponent(run), 2);
    EXPECT_EQ(run.completedIterationCount(), 0);
    voteFor(run, 4);
    EXPECT_EQ(run.tournamentCandidateIndices(), Indices{4});
    EXPECT_EQ(run.completedIterationCount(), 1);
}

// Four contenders in a tournament: round 1 plays 0-1, then 2-3.
PreparedListenRun tournamentOfFour(Indices& contenders) {
    PreparedListenRun run;
    // EXPECT is used because GoogleTest's ASSERT macros return without a value and do not compile
    // in a function that returns one.
    EXPECT_TRUE(run.prepare(batch(8), onePlan(), kSeed, false, false));
    voteSideAThroughFirstPass(run);
    contenders = run.tournamentCandidateIndices();
    EXPECT_EQ(contenders.size(), 4u);
    EXPECT_TRUE(run.tournamentActive());
    return run;
}

TEST(TournamentDiscard, AContenderStillToPlayShortensTheRound) {
    Indices c;
    PreparedListenRun run = tournamentOfFour(c);
    voteFor(run, c[0]); // c[1] gets its second chance: queue c2 c3 c0 c1, two still to play
    ASSERT_TRUE(run.discardTournamentPoolCandidate(c[3]));
    // c2 is left alone in the round: it takes a bye and the next round starts with it.
    EXPECT_EQ(run.tournamentByeCandidateIndices(), Indices{c[2]});
    // The queue is now c2 c0 c1, so c2 opens round 2 against c0 while c1 waits. The contender list
    // checked below keeps the order of the first pass, not that of the queue.
    EXPECT_EQ(run.tournamentRoundNumber(), 2);
    EXPECT_EQ(run.tournamentMatchNumber(), 1);
    EXPECT_EQ(run.currentTournamentMatchIndexA(), c[2]);
    EXPECT_EQ(run.currentTournamentMatchIndexB(), c[0]);
    EXPECT_EQ(run.tournamentActiveCandidateCount(), 3);
    EXPECT_EQ(run.tournamentCandidateIndices(), (Indices{c[0], c[1], c[2]}));

    // A contender already through to the next round leaves the round as it is.
    Indices d;
    PreparedListenRun other = tournamentOfFour(d);
    voteFor(other, d[0]);
    // Queue d2 d3 d0 d1 becomes d2 d3 d1: the pair at the head is untouched, so match 2 of round 1
    // stays.
    ASSERT_TRUE(other.discardTournamentPoolCandidate(d[0]));
    EXPECT_EQ(other.tournamentRoundNumber(), 1);
    EXPECT_EQ(other.tournamentMatchNumber(), 2);
    EXPECT_TRUE(other.tournamentByeCandidateIndices().empty());
    EXPECT_EQ(other.currentTournamentMatchIndexA(), d[2]);
    EXPECT_EQ(other.currentTournamentMatchIndexB(), d[3]);
}

// One vote is cast, then the other three contenders leave one by one. The tournament has to stay
// open until the last of them goes.
TEST(TournamentDiscard, TheLastOpponentLeavingDecidesTheWinner) {
    Indices c;
    PreparedListenRun run = tournamentOfFour(c);
    voteFor(run, c[0]);
    const std::size_t checkpoints = run.adaptationCheckpoints().size();
    for (const std::int32_t leaving : {c[3], c[1], c[2]}) {
        ASSERT_TRUE(run.tournamentActive());
        ASSERT_TRUE(run.discardTournamentPoolCandidate(leaving));
    }
    EXPECT_EQ(run.tournamentResult(), TournamentResult::winnerDecided);
    EXPECT_EQ(run.tournamentWinnerCandidateIndex(), c[0]);
    EXPECT_TRUE(run.tournamentCompletionPromptVisible());
    EXPECT_EQ(run.baselineMatchCandidateIndex(), c[0]);
    ASSERT_EQ(run.adaptationCheckpoints().size(), checkpoints + 1);
    const SearchAdaptationCheckpoint& checkpoint = run.adaptationCheckpoints().back();
    EXPECT_EQ(checkpoint.kind, SearchAdaptationCheckpointKind::tournament);
    // Discards record no match, so the single tournament vote is both the first and the last
    // sequence of the checkpoint.
    EXPECT_EQ(checkpoint.firstMatchSequence, run.history().back().sequence);
    EXPECT_EQ(checkpoint.lastMatchSequence, run.history().back().sequence);
    EXPECT_FALSE(run.discardTournamentPoolCandidate(c[1])) << "no longer a contender";
}

} // namespace
} // namespace tonvik
