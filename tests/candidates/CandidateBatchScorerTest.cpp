// The batch scorer keeps each record's measures between scores and measures again only what a
// swap moved; whatever it kept, a score must equal the one of the same arrangement measured
// whole.
#include "candidates/CandidateBatchScorer.h"
#include "tests/support/CandidateFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <utility>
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

using Draw = std::function<CandidateTargetValue(const CandidateTargetPlan&)>;

std::vector<CandidateRecord> drawRecords(const std::vector<CandidateTargetPlan>& plans,
                                         std::size_t count, const Draw& draw) {
    std::vector<CandidateRecord> records;
    for (std::size_t e = 0; e < count; ++e) {
        std::vector<CandidateTargetValue> values;
        for (const CandidateTargetPlan& plan : plans) {
            values.push_back(draw(plan));
        }
        records.push_back(recordOf(e + 1, std::move(values)));
    }
    return records;
}

// Earlier records and a batch's entries for plans that are all measured, their tables, and
// the arrangement that deals entry j of every plan to record j. The tables point into it: it
// stays where it was made.
struct ScorerScene {
    ScorerScene(std::vector<CandidateTargetPlan> scenePlans,
                std::vector<CandidateRecord> earlierRecords, std::size_t batch, const Draw& draw)
        : plans(std::move(scenePlans)), earlier(std::move(earlierRecords)), entries(plans.size()),
          columns(plans.size()), existingValues(plans, earlier),
          arrangement(plans.size(), std::vector<std::int32_t>(batch)) {
        for (std::size_t p = 0; p < plans.size(); ++p) {
            for (std::size_t j = 0; j < batch; ++j) {
                entries[p].push_back(draw(plans[p]));
                arrangement[p][j] = static_cast<std::int32_t>(j);
            }
            for (const CandidateTargetValue& value : entries[p]) {
                columns[p].push_back(&value);
            }
            sources.push_back(p);
            dimensions.push_back(p);
        }
        tables.emplace(batch, plans, existingValues, TakenCoverageSignatures(earlier), columns,
                       sources, dimensions);
    }
    ScorerScene(const ScorerScene&) = delete;
    ScorerScene& operator=(const ScorerScene&) = delete;

    std::vector<CandidateTargetPlan> plans;
    std::vector<CandidateRecord> earlier;
    std::vector<std::vector<CandidateTargetValue>> entries;
    std::vector<std::vector<const CandidateTargetValue*>> columns;
    std::vector<std::size_t> sources;
    CandidateDistanceDimensionSet dimensions;
    CandidateExistingValues existingValues;
    std::optional<CandidateBatchTables> tables;
    CandidateBatchScorer::Arrangement arrangement;
};

TEST(CandidateBatchScorer, KeptMeasuresScoreAsTheWholeArrangement) {
    constexpr std::size_t kPlans = 7;
    constexpr std::size_t kBatch = 12;
    constexpr std::size_t kExisting = 300;
    std::mt19937 random(0x5eed);
    std::vector<CandidateTargetPlan> plans;
    for (std::size_t p = 0; p < kPlans; ++p) {
        plans.push_back(continuousPlan("t" + std::to_string(p), 0.0, 1.0));
    }
    const Draw draw = [&](const CandidateTargetPlan& plan) {
        return gridValue(plan.targetId, random);
    };
    std::vector<CandidateRecord> existing = drawRecords(plans, kExisting, draw);
    for (std::size_t e = 7; e < kExisting; e += 50) {
        existing[e].values.erase(existing[e].values.begin() + 3); // left out of a render
    }
    ScorerScene scene(plans, std::move(existing), kBatch, draw);
    const CandidateBatchTables& tables = *scene.tables;
    CandidateBatchScorer::Arrangement& arrangement = scene.arrangement;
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

// The smallest and the mean nearest distance of a batch, each record measured plainly against
// every earlier record and every other record of the batch.
std::pair<double, double> plainDistances(const std::vector<CandidateTargetPlan>& plans,
                                         const CandidateDistanceDimensionSet& dimensions,
                                         const std::vector<CandidateRecord>& earlier,
                                         const std::vector<CandidateRecord>& batch) {
    double minimum = 1.0;
    double sum = 0.0;
    for (std::size_t j = 0; j < batch.size(); ++j) {
        double nearest = std::numeric_limits<double>::infinity();
        const auto lower = [&](const CandidateRecord& other) {
            if (const std::optional<double> distance =
                    candidateValueDistance(plans, dimensions, batch[j], other)) {
                nearest = std::min(nearest, *distance);
            }
        };
        for (const CandidateRecord& record : earlier) {
            lower(record);
        }
        for (std::size_t k = 0; k < batch.size(); ++k) {
            if (k != j) {
                lower(batch[k]);
            }
        }
        if (nearest != std::numeric_limits<double>::infinity()) {
            minimum = std::min(minimum, std::min(nearest, 1.0));
            sum += std::min(nearest, 1.0);
        }
    }
    return {minimum, sum / static_cast<double>(batch.size())};
}

// A value on a fine grid, so that sums lie closer together than the bounds can tell apart; on
// pills now and then a value without its pill's id, or between the pills.
CandidateTargetValue fineValue(const CandidateTargetPlan& plan, std::mt19937& random) {
    if (plan.searchSetup.activeMode == TargetSearchMode::discrete) {
        const std::uint32_t pick = random() % 12;
        return valueOf(plan.targetId, 0.25 * (1 + pick % 3), CandidateTargetValueStatus::sampled,
                       pick < 9 ? std::optional<std::string>("pill-" + std::to_string(1 + pick % 3))
                                : std::nullopt);
    }
    CandidateTargetValue value = gridValue(plan.targetId, random);
    if (value.value.distanceCoordinate && std::isfinite(*value.value.distanceCoordinate)) {
        value.value.distanceCoordinate = *value.value.distanceCoordinate + 1e-4 * (random() % 7);
    }
    return value;
}

// Scenes: ranges on a coarse grid, whose sums tie; ranges and pills on a fine grid, whose sums
// differ by less than a bound's unit.
TEST(CandidateBatchScorer, NearestEarlierRecordsAreThoseAPlainMeasureFinds) {
    constexpr std::size_t kBatch = 10;
    constexpr std::size_t kEarlier = 240;
    for (const bool fine : {false, true}) {
        SCOPED_TRACE(fine ? "fine grid with pills" : "coarse grid");
        std::mt19937 random(fine ? 0xf17e : 0xc0a5);
        std::vector<CandidateTargetPlan> plans;
        for (std::size_t p = 0; p < 6; ++p) {
            plans.push_back(fine && p % 2 == 1
                                ? fixture::discretePlan("t" + std::to_string(p),
                                                        {{0.25, 1.0}, {0.5, 1.0}, {0.75, 1.0}})
                                : continuousPlan("t" + std::to_string(p), 0.0, 1.0));
        }
        const Draw draw = [&](const CandidateTargetPlan& plan) {
            return fine ? fineValue(plan, random) : gridValue(plan.targetId, random);
        };
        std::vector<CandidateRecord> earlier = drawRecords(plans, kEarlier, draw);
        ScorerScene scene(plans, std::move(earlier), kBatch, draw);
        CandidateBatchScorer::Arrangement& arrangement = scene.arrangement;
        CandidateBatchScorer scorer(*scene.tables);
        CandidateBatchScore score;
        scorer.score(arrangement, score);
        for (int step = 0; step < 120; ++step) {
            const std::size_t moved[] = {random() % plans.size()};
            const std::size_t a = random() % kBatch;
            std::swap(arrangement[moved[0]][a], arrangement[moved[0]][(a + 1) % kBatch]);
            scorer.score(arrangement, moved, score);
            if (random() % 3 == 0) {
                std::swap(arrangement[moved[0]][a], arrangement[moved[0]][(a + 1) % kBatch]);
                scorer.revertLastScore();
                continue;
            }
            std::vector<CandidateRecord> batch;
            for (std::size_t j = 0; j < kBatch; ++j) {
                std::vector<CandidateTargetValue> values;
                for (std::size_t p = 0; p < plans.size(); ++p) {
                    values.push_back(scene.entries[p][static_cast<std::size_t>(arrangement[p][j])]);
                }
                batch.push_back(recordOf(1000 + j, std::move(values)));
            }
            const auto [minimum, mean] =
                plainDistances(plans, scene.dimensions, scene.earlier, batch);
            ASSERT_EQ(score.minimumDistance, minimum) << "step " << step;
            ASSERT_EQ(score.meanNearestDistance, mean) << "step " << step;
        }
    }
}

} // namespace
} // namespace tonvik
