/*
 * Measures distances between small hand-made records and compares them with values worked out by
 * hand. Each dimension is an index into the plans and gives a share from 0 to 1; the distance is
 * the mean of the shares, or no number when a chosen dimension cannot be measured. The last test
 * covers the step before that, choosing the dimensions: plans that can vary, and those on which
 * the given records disagree.
 */
#include "candidates/CandidateDistance.h"
#include "tests/support/CandidateFixtures.h"

#include <gtest/gtest.h>

#include <limits>

namespace tonvik {
namespace {

using fixture::continuousPlan;
using fixture::discretePlan;
using fixture::recordOf;
using fixture::valueOf;

constexpr auto kUnconfirmed = CandidateTargetValueStatus::unconfirmed;

TEST(CandidateValueDistance, AveragesDimensionsCountingMissingAndUnconfirmedValues) {
    const std::vector<CandidateTargetPlan> plans{continuousPlan("c", 0.0, 0.5),
                                                 discretePlan("d", {{0.1, 1.0}, {0.9, 1.0}})};
    const CandidateDistanceDimensionSet both{0, 1};
    const CandidateRecord a = recordOf(
        1, {valueOf("c", 0.1), valueOf("d", 0.1, CandidateTargetValueStatus::sampled, "pill-1")});
    const CandidateRecord b = recordOf(
        2, {valueOf("c", 0.35), valueOf("d", 0.9, CandidateTargetValueStatus::sampled, "pill-2")});
    // (0.25 / 0.5 + 1) / 2
    EXPECT_DOUBLE_EQ(*candidateValueDistance(plans, both, a, b), 0.75);
    // Capped at 1 per dimension.
    const CandidateRecord far = recordOf(3, {valueOf("c", 2.0), valueOf("d", 0.1)});
    // The raw share is (2.0 - 0.1) / 0.5 = 3.8, which without the cap would outweigh other
    // dimensions in the mean.
    EXPECT_DOUBLE_EQ(*candidateValueDistance(plans, {0}, a, far), 1.0);

    // A differing target that is unconfirmed in one record adds 0 but still counts.
    CandidateRecord unconfirmed = b;
    unconfirmed.values[1].status = kUnconfirmed;
    // (0.5 + 0) / 2 = 0.25; dropping the dimension from the count would give 0.5 instead.
    EXPECT_DOUBLE_EQ(*candidateValueDistance(plans, both, a, unconfirmed), 0.25);
    const CandidateRecord missing = recordOf(4, {valueOf("c", 0.35)});
    EXPECT_DOUBLE_EQ(*candidateValueDistance(plans, both, a, missing), 0.25);

    // An empty set gives 0 and must not divide by its size.
    EXPECT_EQ(candidateValueDistance(plans, {}, a, b), 0.0);
    // Index 2 is past the two plans, which gives no number, unlike a missing value, which adds 0.
    EXPECT_FALSE(candidateValueDistance(plans, {2}, a, b));
}

TEST(CandidateValueDistance, DiscreteComparesPillIdsElseValues) {
    // Both pills have the value 0.1, so only their ids can tell them apart.
    const std::vector<CandidateTargetPlan> plans{discretePlan("d", {{0.1, 1.0}, {0.1, 1.0}})};
    const auto distance = [&](CandidateTargetValue a, CandidateTargetValue b) {
        return *candidateValueDistance(plans, {0}, recordOf(1, {a}), recordOf(2, {b}));
    };
    constexpr auto sampled = CandidateTargetValueStatus::sampled;
    EXPECT_EQ(distance(valueOf("d", 0.1, sampled, "pill-1"), valueOf("d", 0.1, sampled, "pill-2")),
              1.0);
    // Equal ids decide it, even though the values differ.
    EXPECT_EQ(distance(valueOf("d", 0.1, sampled, "pill-1"), valueOf("d", 0.9, sampled, "pill-1")),
              0.0);
    // One side has no id, so the values are compared, and 0.1 equals 0.1.
    EXPECT_EQ(distance(valueOf("d", 0.1, sampled, "pill-1"), valueOf("d", 0.1)), 0.0);
    EXPECT_EQ(distance(valueOf("d", 0.1), valueOf("d", 0.2)), 1.0);
}

// A range from 0.3 to 0.3 has no width to divide by, so the capability bounds supply it: 12 -
// (-60) = 72, and 18 / 72 = 0.25.
TEST(CandidateValueDistance, CollapsedRangesMeasureOverTheCapabilityBounds) {
    CandidateTargetPlan plan = continuousPlan("c", 0.3, 0.3);
    plan.capabilities.distanceMinimum = -60.0;
    plan.capabilities.distanceMaximum = 12.0;
    const CandidateRecord a = recordOf(1, {valueOf("c", 0.0)});
    const CandidateRecord b = recordOf(2, {valueOf("c", 18.0)});
    EXPECT_DOUBLE_EQ(*candidateValueDistance({plan}, {0}, a, b), 0.25);

    // Now the bounds have no width either, and nothing is left to divide by.
    plan.capabilities.distanceMaximum = -60.0;
    EXPECT_FALSE(candidateValueDistance({plan}, {0}, a, b));

    CandidateTargetPlan unmeasured = continuousPlan("c", 0.0, 1.0);
    // Without a coordinate at one end the range has no width on the distance scale.
    unmeasured.searchSetup.continuous->maximum.distanceCoordinate.reset();
    EXPECT_FALSE(candidateValueDistance({unmeasured}, {0}, a, b));
    CandidateRecord noCoordinate = b;
    noCoordinate.values[0].value.distanceCoordinate.reset();
    // A value that is present but has no coordinate takes the whole result away, where a missing
    // value would only add 0.
    EXPECT_FALSE(candidateValueDistance({continuousPlan("c", 0.0, 1.0)}, {0}, a, noCoordinate));
    // Two values at -inf on the distance scale give no number, not NaN.
    CandidateRecord silentA = a;
    CandidateRecord silentB = b;
    silentA.values[0].value.distanceCoordinate = -std::numeric_limits<double>::infinity();
    silentB.values[0].value.distanceCoordinate = -std::numeric_limits<double>::infinity();
    EXPECT_FALSE(candidateValueDistance({continuousPlan("c", 0.0, 1.0)}, {0}, silentA, silentB));
}

TEST(CandidateDistanceDimensions, ActivePlansThatVaryOrOnWhichRecordsDisagree) {
    CandidateTargetPlan inactive = continuousPlan("off", 0.0, 1.0);
    inactive.active = false;
    // By index, 0 and 2 can vary on their own; 1 has a single point, 3 only one pill of positive
    // weight, and 4 is inactive.
    const std::vector<CandidateTargetPlan> plans{
        continuousPlan("range", 0.0, 1.0),
        continuousPlan("collapsed", 0.5, 0.5),
        discretePlan("pills", {{0.1, 1.0}, {0.2, 1.0}}),
        discretePlan("single", {{0.1, 1.0}, {0.2, 0.0}}),
        inactive,
    };
    const auto record = [](double collapsed, double single, double off) {
        return recordOf(
            1, {valueOf("collapsed", collapsed), valueOf("single", single), valueOf("off", off)});
    };
    // The records differ only on the inactive target, which must not bring in index 4.
    const std::vector<CandidateRecord> same{record(0.5, 0.1, 0.0), record(0.5, 0.1, 1.0)};
    EXPECT_EQ(candidateDistanceDimensions(plans, same), (CandidateDistanceDimensionSet{0, 2}));

    // Within 1e-9 is the same; an unconfirmed value does not count.
    const std::vector<CandidateRecord> close{record(0.5, 0.1, 0.0), record(0.5 + 1e-10, 0.1, 0.0)};
    EXPECT_EQ(candidateDistanceDimensions(plans, close), (CandidateDistanceDimensionSet{0, 2}));
    // The values 0.1 and 0.2 on the single pill plan would add index 3 if both were confirmed.
    std::vector<CandidateRecord> unconfirmed{record(0.5, 0.1, 0.0), record(0.5, 0.2, 0.0)};
    unconfirmed[1].values[1].status = kUnconfirmed;
    EXPECT_EQ(candidateDistanceDimensions(plans, unconfirmed),
              (CandidateDistanceDimensionSet{0, 2}));

    // Each list holds one record and cannot disagree with itself. Only across the two lists do 0.5
    // and 0.7, and 0.1 and 0.2, differ, which adds indexes 1 and 3; the result stays in plan
    // order.
    const std::vector<CandidateRecord> first{record(0.5, 0.1, 0.0)};
    const std::vector<CandidateRecord> second{record(0.7, 0.2, 0.0)};
    EXPECT_EQ(candidateDistanceDimensions(plans, first, second),
              (CandidateDistanceDimensionSet{0, 1, 2, 3}));
}

} // namespace
} // namespace tonvik
