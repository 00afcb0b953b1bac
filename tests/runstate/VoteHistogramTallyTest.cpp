// The tally against a plain statement of the counting rules: each bin found by a walk over the
// bins in voting order, then a stable sort. Fed a long random history a few matches at a time,
// the tally must hold what the plain rules give for the whole of it at every step.
#include "runstate/VoteHistogramTally.h"

#include "tests/runstate/ListenHistoryFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace tonvik {
namespace {

using fixture::match;
using fixture::side;

std::vector<VoteHistogramBin> plainHistogram(const std::vector<ListenMatchHistoryEntry>& history,
                                             const std::string& targetId) {
    std::vector<VoteHistogramBin> bins;
    for (const ListenMatchHistoryEntry& entry : history) {
        for (const ListenMatchParticipantTruth* participant :
             {&entry.participantA, &entry.participantB}) {
            const auto value =
                std::find_if(participant->values.begin(), participant->values.end(),
                             [&](const CandidateTargetValue& v) { return v.targetId == targetId; });
            if (value == participant->values.end() ||
                !candidateValueIsRenderConfirmedEvidence(*value)) {
                continue;
            }
            auto bin = std::find_if(bins.begin(), bins.end(), [&](const VoteHistogramBin& b) {
                return b.pillKey == value->pillId &&
                       hostResolvedTargetValuesEqual(b.value, value->value, 0.0);
            });
            if (bin == bins.end()) {
                bins.push_back({value->value, 0, 0, 0, value->pillId});
                bin = bins.end() - 1;
            }
            const std::int32_t outcome = participant->outcome;
            ++(outcome == 1 ? bin->green : outcome == 0 ? bin->amber : bin->red);
        }
    }
    std::stable_sort(bins.begin(), bins.end(),
                     [](const VoteHistogramBin& a, const VoteHistogramBin& b) {
                         return a.value.normalizedCoordinate < b.value.normalizedCoordinate;
                     });
    return bins;
}

// A value from a small set, so that coordinates, steps and pills repeat and meet each other:
// stepped values at coordinates that unstepped ones also take, -0 beside 0, unconfirmed ones.
CandidateTargetValue randomValue(std::mt19937& random, const std::string& targetId) {
    CandidateTargetValue value;
    value.targetId = targetId;
    const std::uint32_t draw = random();
    const double coordinates[] = {0.0, -0.0, 0.125, 0.25, 0.5, 0.75, 1.0};
    value.value = fixture::measured(coordinates[draw % 7]);
    if ((draw >> 3) % 3 == 0) {
        value.value.stepIdentity = static_cast<std::int64_t>((draw >> 5) % 4);
    }
    if ((draw >> 7) % 4 == 0) {
        value.pillId = "pill-" + std::to_string((draw >> 9) % 3);
    }
    value.status = (draw >> 11) % 9 == 0 ? CandidateTargetValueStatus::unconfirmed
                                         : CandidateTargetValueStatus::realised;
    return value;
}

ListenMatchParticipantTruth randomSide(std::mt19937& random, std::int32_t outcome,
                                       const std::vector<std::string>& targetIds) {
    std::vector<CandidateTargetValue> values;
    for (const std::string& id : targetIds) {
        if (random() % 8 != 0) { // now and then a target is left out
            values.push_back(randomValue(random, id));
        }
    }
    if (random() % 6 == 0) { // a second value of a target speaks for nothing
        values.push_back(randomValue(random, targetIds.front()));
    }
    std::shuffle(values.begin(), values.end(), random);
    return side(outcome, std::move(values));
}

TEST(VoteHistogramTally, GrowsMatchByMatchIntoWhatTheWholeHistoryGives) {
    const std::vector<std::string> ids{"a", "b", "c", "a"};
    for (std::uint32_t seed = 0; seed < 6; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 random(seed);
        VoteHistogramTally tally(ids);
        std::vector<ListenMatchHistoryEntry> history;
        while (history.size() < 300 && !HasFailure()) {
            const std::size_t chunk = 1 + random() % 5;
            for (std::size_t k = 0; k < chunk; ++k) {
                const bool dropped = random() % 7 == 0;
                const bool aWon = random() % 2 == 0;
                history.push_back(match(history.size() + 1,
                                        randomSide(random, dropped ? -1 : (aWon ? 1 : 0), ids),
                                        randomSide(random, dropped ? -1 : (aWon ? 0 : 1), ids)));
                tally.add(history.back());
            }
            for (std::size_t k = 0; k < ids.size(); ++k) {
                EXPECT_EQ(tally.histogram(k), plainHistogram(history, ids[k])) << ids[k];
            }
        }
    }
}

// A value whose coordinate is not a number (a damaged host answer) has no place on the axis: its
// bin comes after all others and leaves their order as it is.
TEST(VoteHistogramTally, ABinWithoutACoordinateComesLast) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    VoteHistogramTally tally({"t"});
    for (const double coordinate : {0.5, nan, 0.2, nan, 0.7, 0.1}) {
        tally.add(match(1, side(1, {fixture::confirmed("t", coordinate)}), side(0, {})));
    }
    std::vector<double> order;
    for (const VoteHistogramBin& bin : tally.histogram(0)) {
        order.push_back(bin.value.normalizedCoordinate);
    }
    ASSERT_EQ(order.size(), 6u); // a coordinate that is not a number equals none, itself included
    EXPECT_EQ(std::vector<double>(order.begin(), order.begin() + 4),
              (std::vector<double>{0.1, 0.2, 0.5, 0.7}));
    EXPECT_TRUE(std::isnan(order[4]) && std::isnan(order[5]));
}

} // namespace
} // namespace tonvik
