#include "candidates/CandidatePairer.h"
#include "tests/support/CandidateFixtures.h"

#include <gtest/gtest.h>

namespace tonvik {
namespace {

using fixture::continuousPlan;
using fixture::recordOf;
using fixture::valueOf;

// Records on one continuous target over [0, 1]: distances are coordinate differences.
struct Line {
    std::vector<CandidateTargetPlan> plans{continuousPlan("t", 0.0, 1.0)};
    std::vector<CandidateRecord> records;

    explicit Line(const std::vector<double>& coordinates, std::uint64_t firstId = 1) {
        for (std::size_t k = 0; k < coordinates.size(); ++k) {
            records.push_back(recordOf(firstId + k, {valueOf("t", coordinates[k])}));
        }
    }
    CandidatePairing pair(bool allowBye = false, std::uint64_t seed = 0) const {
        return CandidatePairer::pairExact(records, plans, seed, allowBye);
    }
};

// Positions of a pair, smaller first.
std::pair<std::int32_t, std::int32_t> positions(const CandidatePair& pair) {
    return {std::min(pair.indexA, pair.indexB), std::max(pair.indexA, pair.indexB)};
}

std::vector<std::pair<std::int32_t, std::int32_t>> positions(const CandidatePairing& pairing) {
    std::vector<std::pair<std::int32_t, std::int32_t>> out;
    for (const CandidatePair& pair : pairing.pairs) {
        out.push_back(positions(pair));
    }
    return out;
}

using Pairs = std::vector<std::pair<std::int32_t, std::int32_t>>;

TEST(CandidatePairer, TooFewOrOddWithoutByeFails) {
    for (const auto& [coordinates, allowBye] : std::vector<std::pair<std::vector<double>, bool>>{
             {{}, true}, {{0.5}, true}, {{0.1, 0.5, 0.9}, false}}) {
        const CandidatePairing pairing = Line(coordinates).pair(allowBye);
        EXPECT_TRUE(pairing.pairs.empty());
        EXPECT_EQ(pairing.byeIndex, -1);
    }
    const CandidatePairing two = Line({0.2, 0.7}).pair();
    EXPECT_EQ(positions(two), (Pairs{{0, 1}}));
    EXPECT_EQ(two.byeIndex, -1);
    EXPECT_DOUBLE_EQ(two.pairs[0].distance, 0.5);
}

TEST(CandidatePairer, MaximisesTheSmallestPartnerDistance) {
    // Distances 0-1 0.9, 2-3 0.1, 0-2 0.5, 1-3 0.5, 0-3 0.4, 1-2 0.4.
    const Line line({0.0, 0.9, 0.5, 0.4});
    const CandidatePairing pairing = line.pair();
    EXPECT_EQ(positions(pairing), (Pairs{{0, 2}, {1, 3}}));
    EXPECT_DOUBLE_EQ(pairing.pairs[0].distance, 0.5);
}

TEST(CandidatePairer, OddCountsLeaveTheCandidateOutOfTheBestPairing) {
    // 0.0 and 1.0 make the farthest pair; 0.45 is left over.
    const CandidatePairing three = Line({0.0, 0.45, 1.0}).pair(true);
    EXPECT_EQ(positions(three), (Pairs{{0, 2}}));
    EXPECT_EQ(three.byeIndex, 1);

    // Equal distances: the pairing of the smaller positions wins, so the last one sits out.
    EXPECT_EQ(Line({0.5, 0.5, 0.5}).pair(true).byeIndex, 2);
}

TEST(CandidatePairer, NearTiesGoToTheSmallerPositionPairs) {
    // (0-2, 1-3) beats (0-1, 2-3) by 5e-14 in both distances: within the tolerance, so the
    // smaller positions win.
    const CandidatePairing pairing = Line({0.0, 0.5, 0.5 + 0.5e-13, 1.0 + 0.5e-13}).pair();
    EXPECT_EQ(positions(pairing), (Pairs{{0, 1}, {2, 3}}));
}

TEST(CandidatePairer, SidesFollowTheSeedAndTheIdsOnly) {
    // Seed 0 with ids 1 and 2: no swap, the match starts on side B.
    const Line line({0.1, 0.9});
    const CandidatePairing pairing = line.pair(false, 0);
    EXPECT_EQ(pairing.pairs[0].indexA, 0);
    EXPECT_EQ(pairing.pairs[0].indexB, 1);
    EXPECT_EQ(pairing.pairs[0].startSide, 1);

    // The two candidates in the other order get the same bits: the same start side, and
    // side A at the same position.
    bool someSwapped = false;
    for (std::uint64_t seed = 0; seed < 64; ++seed) {
        const CandidatePair forward = line.pair(false, seed).pairs[0];
        Line reversed({0.9, 0.1});
        std::swap(reversed.records[0].candidateId, reversed.records[1].candidateId);
        const CandidatePair backward = reversed.pair(false, seed).pairs[0];
        EXPECT_EQ(forward.startSide, backward.startSide) << seed;
        EXPECT_EQ(forward.indexA, backward.indexA) << seed;
        someSwapped = someSwapped || forward.indexA == 1;
    }
    EXPECT_TRUE(someSwapped);
}

TEST(CandidatePairer, PairsLargestDistanceFirstAndIsDeterministic) {
    std::vector<double> coordinates;
    for (int k = 0; k < 20; ++k) {
        coordinates.push_back((k * 7 % 20) / 19.0);
    }
    const Line line(coordinates);
    const CandidatePairing pairing = line.pair(false, 99);
    ASSERT_EQ(pairing.pairs.size(), 10u);
    for (std::size_t k = 1; k < pairing.pairs.size(); ++k) {
        EXPECT_GE(pairing.pairs[k - 1].distance + 1e-12, pairing.pairs[k].distance);
    }
    const CandidatePairing again = line.pair(false, 99);
    ASSERT_EQ(again.pairs.size(), pairing.pairs.size());
    for (std::size_t k = 0; k < pairing.pairs.size(); ++k) {
        EXPECT_EQ(again.pairs[k].indexA, pairing.pairs[k].indexA);
        EXPECT_EQ(again.pairs[k].indexB, pairing.pairs[k].indexB);
        EXPECT_EQ(again.pairs[k].startSide, pairing.pairs[k].startSide);
    }
    // On a line the max-min pairing matches k with k + 10 in sorted order: each distance 10/19.
    for (const CandidatePair& pair : pairing.pairs) {
        EXPECT_NEAR(pair.distance, 10.0 / 19.0, 1e-12);
    }
}

TEST(CandidatePairer, AboveTwentyPairsGreedilyWithTiesToSmallerIds) {
    // 21 records: position 0 is far from all; the rest sit on two points. Ids run backwards,
    // so exact ties go to the pairs with the smaller ids, that is the later positions.
    std::vector<double> coordinates{1.0};
    for (int k = 0; k < 20; ++k) {
        coordinates.push_back(k % 2 == 0 ? 0.0 : 0.5);
    }
    Line line(coordinates);
    for (std::size_t k = 0; k < line.records.size(); ++k) {
        line.records[k].candidateId = 100 - k;
    }
    const CandidatePairing pairing = line.pair(true);
    ASSERT_EQ(pairing.pairs.size(), 10u);
    // First the largest distance: position 0 with the 0.0 record of the smallest id (19).
    EXPECT_EQ(positions(pairing.pairs[0]), (std::pair<std::int32_t, std::int32_t>{0, 19}));
    EXPECT_DOUBLE_EQ(pairing.pairs[0].distance, 1.0);
    // Then 0.0 / 0.5 pairs at 0.5, the smallest ids first; one 0.5 record is left.
    for (std::size_t k = 1; k < pairing.pairs.size(); ++k) {
        EXPECT_DOUBLE_EQ(pairing.pairs[k].distance, 0.5);
    }
    EXPECT_EQ(pairing.byeIndex, 2);
}

TEST(CandidatePairer, UnmeasurablePairsFailThePairing) {
    Line line({0.1, 0.5, 0.9, 0.3});
    line.records[2].values[0].value.distanceCoordinate.reset();
    const CandidatePairing pairing = line.pair();
    EXPECT_TRUE(pairing.pairs.empty());
    EXPECT_EQ(pairing.byeIndex, -1);
}

} // namespace
} // namespace tonvik
