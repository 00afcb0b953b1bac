// The batch tables measure every entry against a long run's earlier records from what those
// records' values were reduced to, and keep whole lower bounds of those shares that let a
// search skip most records: the shares must be the measure's own, bit for bit, and no bound may
// exceed its share.
#include "candidates/CandidateBatchTables.h"
#include "tests/support/CandidateFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace tonvik {
namespace {

using fixture::continuousPlan;
using fixture::discretePlan;
using fixture::recordOf;
using fixture::valueOf;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A range from 0 whose width, against a value at 0, puts a share just below 112 / 128 where a
// product with 128 / width rounds up to 112.
constexpr double kRoundingWidth = 0.39760369646279886;
constexpr double kRoundingValue = 0.34790323440494897;

CandidateTargetValue withCoordinate(CandidateTargetValue value, std::optional<double> coordinate) {
    value.value.distanceCoordinate = coordinate;
    return value;
}

// The values one plan is measured on, batch and earlier records alike: the ordinary, a share
// on an exact multiple of the bound unit, values beyond the range, coordinates that are not
// numbers or none, unconfirmed values and none at all.
std::vector<std::optional<CandidateTargetValue>> rangeValues(const std::string& id, double width) {
    return {valueOf(id, 0.0),
            valueOf(id, 0.25 * width),
            valueOf(id, 0.3 * width),
            valueOf(id, width == kRoundingWidth ? kRoundingValue : 0.7 * width),
            valueOf(id, 3.0 * width),
            valueOf(id, -2.0 * width),
            withCoordinate(valueOf(id, 0.5 * width), kInf),
            withCoordinate(valueOf(id, 0.5 * width), -kInf),
            withCoordinate(valueOf(id, 0.5 * width), kNaN),
            withCoordinate(valueOf(id, 0.5 * width), std::nullopt),
            valueOf(id, 0.5 * width, CandidateTargetValueStatus::unconfirmed),
            std::nullopt};
}

// Pills by id, the same value without an id, a value between the pills, step identities.
std::vector<std::optional<CandidateTargetValue>> pillValues(const std::string& id) {
    CandidateTargetValue stepped = valueOf(id, 0.5);
    stepped.value.stepIdentity = 7;
    CandidateTargetValue otherStep = stepped;
    otherStep.value.stepIdentity = 8;
    return {valueOf(id, 0.2, CandidateTargetValueStatus::sampled, "pill-1"),
            valueOf(id, 0.4, CandidateTargetValueStatus::sampled, "pill-2"),
            valueOf(id, 0.2, CandidateTargetValueStatus::sampled, "pill-2"),
            valueOf(id, 0.2),
            valueOf(id, 0.4),
            valueOf(id, 0.3),
            stepped,
            otherStep,
            valueOf(id, 0.2, CandidateTargetValueStatus::unconfirmed, "pill-1"),
            std::nullopt};
}

TEST(CandidateBatchTables, SharesTowardsEarlierRecordsAreTheMeasuresWithBoundsBelowThem) {
    std::vector<CandidateTargetPlan> plans{continuousPlan("range", 0.0, 1.0),
                                           continuousPlan("rounding", 0.0, kRoundingWidth),
                                           continuousPlan("narrow", 0.0, 1e-9),
                                           continuousPlan("wide", 0.0, 1e300),
                                           discretePlan("pills", {{0.2, 1.0}, {0.4, 1.0}}),
                                           continuousPlan("unmeasured", 0.0, 1.0)};
    plans[5].searchSetup.continuous->maximum.distanceCoordinate.reset();
    const std::vector<double> widths{1.0, kRoundingWidth, 1e-9, 1e300, 1.0, 1.0};

    // Every value of a plan meets every other: the batch holds them all, and so does each
    // earlier record, one value per record and plan.
    std::vector<std::vector<std::optional<CandidateTargetValue>>> values;
    std::size_t rows = 0;
    for (std::size_t p = 0; p < plans.size(); ++p) {
        values.push_back(p == 4 ? pillValues(plans[p].targetId)
                                : rangeValues(plans[p].targetId, widths[p]));
        rows = std::max(rows, values.back().size());
    }
    std::vector<CandidateRecord> earlier;
    std::vector<std::vector<const CandidateTargetValue*>> columns(plans.size());
    for (std::size_t e = 0; e < rows; ++e) {
        std::vector<CandidateTargetValue> recordValues;
        for (std::size_t p = 0; p < plans.size(); ++p) {
            const std::optional<CandidateTargetValue>& value = values[p][e % values[p].size()];
            if (value) {
                recordValues.push_back(*value);
            }
        }
        earlier.push_back(recordOf(e + 1, std::move(recordValues)));
    }
    for (std::size_t p = 0; p < plans.size(); ++p) {
        for (std::size_t a = 0; a < rows; ++a) {
            const std::optional<CandidateTargetValue>& value = values[p][a % values[p].size()];
            columns[p].push_back(value ? &*value : nullptr);
        }
    }
    std::vector<std::size_t> sources(plans.size());
    CandidateDistanceDimensionSet dimensions;
    for (std::size_t p = 0; p < plans.size(); ++p) {
        sources[p] = p;
        dimensions.push_back(p);
    }
    const CandidateExistingValues existing(plans, earlier);
    const CandidateBatchTables tables(rows, plans, existing, TakenCoverageSignatures(earlier),
                                      columns, sources, dimensions);

    ASSERT_EQ(tables.boundUnit, 128u);
    const auto unit = static_cast<double>(tables.boundUnit);
    for (std::size_t t = 0; t < dimensions.size(); ++t) {
        const CandidateBatchTables::Dimension& dimension = tables.dimensions[t];
        const CandidateDimensionMeasure measure(plans[t]);
        const std::vector<double> shares = tables.existingShares(t);
        for (std::size_t a = 0; a < rows; ++a) {
            for (std::size_t e = 0; e < rows; ++e) {
                const CandidateTargetValue* value =
                    findCandidateTargetValue(earlier[e].values, plans[t].targetId);
                const double expected = measure(columns[t][a], value).value_or(kInf);
                const double share = shares[a * rows + e];
                SCOPED_TRACE(plans[t].targetId + " entry " + std::to_string(a) + " record " +
                             std::to_string(e));
                EXPECT_EQ(std::bit_cast<std::uint64_t>(share),
                          std::bit_cast<std::uint64_t>(expected));
                // Below its share, and close enough to it to tell records apart.
                const double bound = tables.boundRow(dimension, a)[e];
                EXPECT_LE(bound, std::min(expected, 1.0) * unit);
                EXPECT_GE(bound, std::floor(std::min(expected, 1.0) * unit) - 1.0);
            }
        }
    }
}

} // namespace
} // namespace tonvik
