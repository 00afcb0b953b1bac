// The batch scorer keeps each record's measures between scores and measures again only what a
// swap moved; whatever it kept, a score must equal the one of the same arrangement measured
// whole.
#include "candidates/CandidateBatchScorer.h"
#include "tests/support/CandidateFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace tonvik {
namespace {

using fixture::continuousPlan;
using fixture::recordOf;
using fixture::valueOf;

// Coordinates on a coarse grid, so that many sums tie; now and then a value without a distance
// coordinate (not measurable: an infinite share), one at -inf dB (not a number), or none.
CandidateTargetValue gridValue(const std::string& id, std::mt19937& random) {
    CandidateTargetValue value = valueOf(id, 0.125 * static_cast<double>(random() % 9));
    switch (random() % 40) {
    case 0:
        value.value.distanceCoordinate.reset();
        break;
    case 1:
        value.value.distanceCoordinate = -std::numeric_limits<double>::infinity();
        break;
    case 2:
        value.status = CandidateTargetValueStatus::unconfirmed;
        break;
    default:
        break;
    }
    return value;
}

TEST(CandidateBatchScorer, KeptMeasuresScoreAsTheWholeArrangement) {
    constexpr std::size_t kPlans = 7;
    constexpr std::size_t kBatch = 12;
    constexpr std::size_t kExisting = 300;
    std::mt19937 random(0x5eed);
    std::vector<CandidateTargetPlan> plans;
    for (std::size_t p = 0; p < kPlans; ++p) {
        plans.push_back(continuousPlan("t" + std::to_string(p), 0.0, 1.0));
    }
    std::vector<CandidateRecord> existing;
    for (std::size_t e = 0; e < kExisting; ++e) {
        std::vector<CandidateTargetValue> values;
        for (const CandidateTargetPlan& plan : plans) {
            values.push_back(gridValue(plan.targetId, random));
        }
        if (e % 50 == 7) {
            values.erase(values.begin() + 3); // a target left out of a render
        }
        existing.push_back(recordOf(e + 1, std::move(values)));
    }
    std::vector<std::vector<CandidateTargetValue>> entries(kPlans);
    std::vector<std::vector<const CandidateTargetValue*>> columns(kPlans);
    std::vector<std::size_t> sources;
    CandidateDistanceDimensionSet dimensions;
    for (std::size_t p = 0; p < kPlans; ++p) {
        for (std::size_t j = 0; j < kBatch; ++j) {
            entries[p].push_back(gridValue(plans[p].targetId, random));
        }
        for (const CandidateTargetValue& value : entries[p]) {
            columns[p].push_back(&value);
        }
        sources.push_back(p);
        dimensions.push_back(p);
    }
    const CandidateBatchTables tables(kBatch, plans, CandidateExistingValues(plans, existing),
                                      TakenCoverageSignatures(existing), columns, sources,
                                      dimensions);

    CandidateBatchScorer::Arrangement arrangement(kPlans, std::vector<std::int32_t>(kBatch));
    for (std::vector<std::int32_t>& column : arrangement) {
        for (std::size_t j = 0; j < kBatch; ++j) {
            column[j] = static_cast<std::int32_t>(j);
        }
    }
    CandidateBatchScorer scorer(tables);
    CandidateBatchScore kept;
    scorer.score(arrangement, kept);
    // Swaps of one plan's values, or of two plans' at once, some taken back.
    for (int step = 0; step < 600; ++step) {
        std::vector<std::size_t> moved{random() % kPlans};
        if (step % 5 == 0) {
            moved.push_back((moved[0] + 1 + random() % (kPlans - 1)) % kPlans);
        }
        const std::size_t a = random() % kBatch;
        const std::size_t b = (a + 1 + random() % (kBatch - 1)) % kBatch;
        for (const std::size_t p : moved) {
            std::swap(arrangement[p][a], arrangement[p][b]);
        }
        scorer.score(arrangement, moved, kept);
        const bool takenBack = random() % 3 == 0;
        if (takenBack) {
            for (const std::size_t p : moved) {
                std::swap(arrangement[p][a], arrangement[p][b]);
            }
            scorer.revertLastScore();
        } else {
            CandidateBatchScore whole;
            CandidateBatchScorer(tables).score(arrangement, whole);
            ASSERT_EQ(kept.collisions, whole.collisions) << "step " << step;
            ASSERT_EQ(kept.minimumDistance, whole.minimumDistance) << "step " << step;
            ASSERT_EQ(kept.meanNearestDistance, whole.meanNearestDistance) << "step " << step;
            ASSERT_EQ(kept.signatureTokens, whole.signatureTokens) << "step " << step;
        }
    }
}

} // namespace
} // namespace tonvik
