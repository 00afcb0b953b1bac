/*
 * Pins exact results of suggestPills for small rows worked out by hand. Each case gives a setup,
 * the current value, votes and a host that knows a short list of values; the test expects either
 * no suggestion or exactly the listed ghosts, with their order, places and texts. Some cases also
 * check the input's own pills as they stand in the proposed setup. A final test reads the recorded
 * host calls to see which coordinates were asked for, and in what order.
 */
#include "rows/PillSuggestions.h"

#include "tests/rows/RowFixtures.h"
#include "tests/rows/ValueListResolver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <limits>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace tonvik {

// Readable failures: the ghost's id, place, origin and text.
void PrintTo(const GhostPill& ghost, std::ostream* out) {
    *out << "{" << ghost.pillId << " at " << ghost.coordinate;
    // Only a moved pill has an origin; an added one prints without it.
    if (ghost.fromCoordinate) {
        *out << " from " << *ghost.fromCoordinate;
    }
    *out << " \"" << ghost.description << "\"}";
}

namespace {

using fixture::hostValue;
using fixture::pill;
using fixture::ValueListResolver;

TargetSearchSetup continuousSetup(double minimum, double maximum, double center) {
    return {TargetSearchMode::continuous,
            ContinuousSearchSetup{hostValue(minimum), hostValue(maximum), hostValue(center)},
            std::nullopt};
}

// Takes the pills by value and moves them on, so a case can pass a freshly built list without a
// second copy.
TargetSearchSetup discreteSetup(std::vector<DiscreteValuePill> pills, double current) {
    return {TargetSearchMode::discrete, std::nullopt,
            DiscreteSearchSetup{std::move(pills), hostValue(current)}};
}

DiscreteValuePill suggestedPill(std::string id, double coordinate, double weight) {
    DiscreteValuePill placed = pill(std::move(id), coordinate, weight);
    // The cases here expect only pills with this flag to change place. Pills without it keep their
    // value and at most change weight.
    placed.suggested = true;
    return placed;
}

// The winner is a coordinate of its own and is left out for most sites; a site can have votes
// without being a winner.
TargetRowOutcomeSite votes(double position, std::int32_t green, std::int32_t amber,
                           std::int32_t red, std::optional<double> winner = std::nullopt) {
    return {position, green, amber, red, winner};
}

// An empty origin is what marks the ghost as an addition rather than a move.
GhostPill added(std::string id, double coordinate, std::string description) {
    return {std::move(id), coordinate, std::nullopt, std::move(description)};
}

GhostPill moved(std::string id, double coordinate, double from, std::string description) {
    return {std::move(id), coordinate, from, std::move(description)};
}

// The resolver is taken by reference to a mutable object, because it records its calls and a test
// may read them from that same object afterwards.
std::optional<PillSuggestion> suggest(const TargetSearchSetup& setup, double current,
                                      const std::vector<TargetRowOutcomeSite>& sites,
                                      ValueListResolver& resolver, bool automated = false) {
    return suggestPills(setup, hostValue(current), sites, resolver.function(), automated);
}

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Shared constants, so a test copies one before use and its recorded calls start empty.
const ValueListResolver quarters = ValueListResolver::grid(0.25, 4);
const ValueListResolver eighths = ValueListResolver::grid(0.125, 8);

// A continuous row over 0.25 to 0.75 that stored an inactive discrete part.
TargetSearchSetup quarterRange() {
    TargetSearchSetup setup = continuousSetup(0.25, 0.75, 0.5);
    // The stored pill-1 must play no part while the row is continuous: the expected ghosts number
    // their pills from pill-1 again and show all of them as added.
    setup.discrete = DiscreteSearchSetup{{pill("pill-1", 0.5, 1.0)}, hostValue(0.5)};
    return setup;
}

// Three sites of weight 1 each give 1/3, shown as 33%. The current value comes first.
const std::vector<GhostPill> quarterRangeGhosts = {
    added("pill-1", 0.5, "Add 0.5  33%  No tournament votes"),
    added("pill-2", 0.25, "Add 0.25  33%  No tournament votes"),
    added("pill-3", 0.75, "Add 0.75  33%  No tournament votes"),
};

// Seven pills of weight 0 at 0.01 to 0.07, off the eighths grid, and one of weight 1 at the
// current value. Eight of the eleven places are taken, so only three pills can be added; with
// pill-8 they make four equal weights of 25%.
std::vector<DiscreteValuePill> zeroWeightPillsAndCurrent() {
    std::vector<DiscreteValuePill> pills;
    for (int i = 1; i <= 7; ++i) {
        pills.push_back(pill("pill-" + std::to_string(i), 0.01 * i, 0.0));
    }
    pills.push_back(pill("pill-8", 0.5, 1.0));
    return pills;
}

std::vector<DiscreteValuePill> eighthPills() {
    std::vector<DiscreteValuePill> pills;
    // Places 0.125 to 0.75, all marked as suggested. Multiples of an eighth are exact in a double,
    // so they can be compared without a tolerance.
    for (int k = 1; k <= 6; ++k) {
        pills.push_back(suggestedPill("pill-" + std::to_string(k), 0.125 * k, 1.0));
    }
    return pills;
}

std::vector<DiscreteValuePill> sixteenthUserPills() {
    std::vector<DiscreteValuePill> pills;
    // Eleven pills from 0 to 0.625, none marked as suggested. They fill the whole budget and none
    // may move, so a winner at 0.9375 finds no pill to carry it and no suggestion follows.
    for (int k = 0; k <= 10; ++k) {
        pills.push_back(pill("pill-" + std::to_string(k + 1), 0.0625 * k, 1.0));
    }
    return pills;
}

// Worked out step by step by hand; an empty ghost list stands for no suggestion.
struct SuggestionCase {
    const char* name;
    TargetSearchSetup setup;
    double current = 0.0;
    std::vector<TargetRowOutcomeSite> sites;
    // Held by value, so each case has its own record of calls and its own failing coordinates.
    ValueListResolver resolver;
    std::vector<GhostPill> ghosts;
    // Empty means unchecked, not that no pills are kept.
    std::vector<DiscreteValuePill> keptPills; // the input's pills as proposed, where checked
};

std::vector<SuggestionCase> handWorkedCases() {
    // In a row with four other pills of weight 1 the total is about 5.26, so this pill shows
    // 1.26/5.26 = 24% and each of the others 19%.
    const double twoGreen = std::pow(2.0, 1.0 / 3.0); // the multiplier of 2 green, support 2/6
    // Votes sit at steps 1, 4 and 7, and amber multiplies by 0.75. In the row filled to seven only
    // step 4, the current value, gets a pill, so the total is 0.75 + 6 = 6.75: 11% for the amber
    // pill and 15% for the rest. Filled to five, the total is 4.75, which gives 16% and 21%.
    const double third = 0.09375; // 3/32: the steps of a 0..0.75 range cut in eight
    ValueListResolver failingAtLow = quarters;
    // 0.25 is the first coordinate sampled in the quarter range. One sample the host cannot
    // resolve ends the whole suggestion; it is not skipped.
    failingAtLow.failing = {0.25};
    ValueListResolver failingAtVote = quarters;
    failingAtVote.failing = {0.484375};
    // The grid of eighths has nine values and the six pills cover 0.125 to 0.75, so only 0, 0.875
    // and 1 are free. Three of the five red-led pills move there, and the other two stay at half
    // weight. The expected weights 0.5, 1, 1, 1, 0.5 and 1 add up to 5, so each moved pill shows
    // 20%.
    const std::vector<TargetRowOutcomeSite> winnerAmongRed = {
        votes(0.125, 0, 0, 1), votes(0.25, 0, 0, 1),  votes(0.375, 3, 0, 0, 0.375),
        votes(0.5, 0, 0, 1),   votes(0.625, 0, 0, 1), votes(0.75, 0, 0, 1)};
    // Shares are each weight over the sum of all weights, rounded to whole percents. For two
    // outcome sites at one value, 0.484375 and 0.515625 both resolve to 0.5 and the later red vote
    // counts, so the weights 0.5, 1 and 1 give 20%, 40% and 40%. For red at the range's end, 0.75
    // weighs 0.5 for its votes and 1.0 weighs 0.5 for lying outside the range, so a total of 3
    // gives 33%, 33%, 17% and 17%.
    return {
        {"zero-width range", continuousSetup(0.5, 0.5, 0.5), 0.5, {}, quarters, {}, {}},
        {"reversed range", continuousSetup(0.75, 0.25, 0.5), 0.5, {}, quarters, {}, {}},
        // Its samples would ask the host at NaN.
        {"a range with an infinite end",
         continuousSetup(-kInfinity, 0.5, 0.25),
         0.25,
         {},
         quarters,
         {},
         {}},
        {"discrete mode without a discrete part",
         {TargetSearchMode::discrete, std::nullopt, std::nullopt},
         0.5,
         {},
         quarters,
         {},
         {}},
        {"samples of one value make one site; a continuous row only adds",
         quarterRange(),
         0.5,
         {},
         quarters,
         quarterRangeGhosts,
         {}},
        {"an outcome site just outside the range is left out",
         quarterRange(),
         0.5,
         {votes(0.7501, 1, 0, 0)},
         quarters,
         quarterRangeGhosts,
         {}},
        {"a winner just outside the range ends the suggestion",
         quarterRange(),
         0.5,
         {votes(0.7501, 1, 0, 0, 0.7501)},
         quarters,
         {},
         {}},
        {"the later of two outcome sites at one value sets its counts",
         continuousSetup(0.25, 0.75, 0.5),
         0.5,
         {votes(0.484375, 3, 0, 0), votes(0.515625, 0, 0, 1)},
         quarters,
         {added("pill-1", 0.5, "Add 0.5  20%  1 red"),
          added("pill-2", 0.25, "Add 0.25  40%  No tournament votes"),
          added("pill-3", 0.75, "Add 0.75  40%  No tournament votes")},
         {}},
        {"a failed sample", quarterRange(), 0.5, {}, failingAtLow, {}, {}},
        {"a failed outcome site",
         continuousSetup(0.25, 0.75, 0.5),
         0.5,
         {votes(0.484375, 3, 0, 0)},
         failingAtVote,
         {},
         {}},
        {"every chosen site already carries its pill",
         discreteSetup(
             {pill("pill-1", 0.25, 1.0), pill("pill-2", 0.5, 1.0), pill("pill-3", 0.75, 1.0)}, 0.5),
         0.5,
         {votes(0.25, 2, 0, 0)},
         ValueListResolver{{0.25, 0.5, 0.75}, {}, {}},
         {},
         {}},
        {"weight-0 pills stay and lower the budget",
         discreteSetup(zeroWeightPillsAndCurrent(), 0.5),
         0.5,
         {},
         eighths,
         {added("pill-9", 0.0, "Add 0  25%  No tournament votes"),
          added("pill-10", 1.0, "Add 1  25%  No tournament votes"),
          added("pill-11", 0.25, "Add 0.25  25%  No tournament votes")},
         zeroWeightPillsAndCurrent()},
        {"a suggested pill moves to the winner",
         discreteSetup({pill("pill-1", 0.25, 1.0), suggestedPill("pill-2", 0.625, 1.0)}, 0.25),
         0.25,
         {votes(0.5, 2, 0, 0, 0.5)},
         quarters,
         {moved("pill-2", 0.5, 0.625, "Move to 0.5  24%  2 green"),
          added("pill-3", 0.0, "Add 0  19%  No tournament votes"),
          added("pill-4", 1.0, "Add 1  19%  No tournament votes"),
          added("pill-5", 0.75, "Add 0.75  19%  No tournament votes")},
         {pill("pill-1", 0.25, 1.0), suggestedPill("pill-2", 0.5, twoGreen)}},
        {"a voted pill changes only its weight",
         discreteSetup({pill("pill-1", 0.25, 1.0), pill("pill-2", 0.75, 1.0)}, 0.25),
         0.25,
         {votes(0.75, 2, 0, 0)},
         quarters,
         {added("pill-3", 0.0, "Add 0  19%  No tournament votes"),
          added("pill-4", 0.5, "Add 0.5  19%  No tournament votes"),
          added("pill-5", 1.0, "Add 1  19%  No tournament votes")},
         {pill("pill-1", 0.25, 1.0), pill("pill-2", 0.75, twoGreen)}},
        // A hundred times these weights is past the largest double; their shares are not.
        {"weights near the largest double keep their shares",
         discreteSetup({pill("pill-1", 0.25, 1e307), pill("pill-2", 0.75, 1e307)}, 0.25),
         0.25,
         {votes(0.75, 2, 0, 0)},
         quarters,
         {added("pill-3", 0.0, "Add 0  19%  No tournament votes"),
          added("pill-4", 0.5, "Add 0.5  19%  No tournament votes"),
          added("pill-5", 1.0, "Add 1  19%  No tournament votes")},
         {pill("pill-1", 0.25, 1e307), pill("pill-2", 0.75, 1e307 * twoGreen)}},
        {"three voted sites fill to seven",
         continuousSetup(0.0, 0.75, 0.375),
         0.375,
         {votes(third, 0, 1, 0), votes(4 * third, 0, 1, 0), votes(7 * third, 0, 1, 0)},
         ValueListResolver::grid(third, 10),
         {added("pill-1", 0.375, "Add 0.375  11%  1 amber"),
          added("pill-2", 0.0, "Add 0  15%  No tournament votes"),
          added("pill-3", 0.46875, "Add 0.46875  15%  No tournament votes"),
          added("pill-4", 0.1875, "Add 0.1875  15%  No tournament votes"),
          added("pill-5", 0.28125, "Add 0.28125  15%  No tournament votes"),
          added("pill-6", 0.5625, "Add 0.5625  15%  No tournament votes"),
          added("pill-7", 0.75, "Add 0.75  15%  No tournament votes")},
         {}},
        {"two voted sites fill to five",
         continuousSetup(0.0, 0.75, 0.375),
         0.375,
         {votes(third, 0, 1, 0), votes(4 * third, 0, 1, 0)},
         ValueListResolver::grid(third, 10),
         {added("pill-1", 0.375, "Add 0.375  16%  1 amber"),
          added("pill-2", 0.75, "Add 0.75  21%  No tournament votes"),
          added("pill-3", 0.0, "Add 0  21%  No tournament votes"),
          added("pill-4", 0.1875, "Add 0.1875  21%  No tournament votes"),
          added("pill-5", 0.5625, "Add 0.5625  21%  No tournament votes")},
         {}},
        // Filling to five would leave pills with nowhere to go; six positive pills fill to six.
        {"six positive pills fill to six and move the red-led ones",
         discreteSetup(eighthPills(), 0.375),
         0.375,
         winnerAmongRed,
         eighths,
         {moved("pill-2", 0.0, 0.25, "Move to 0  20%  No tournament votes"),
          moved("pill-4", 0.875, 0.5, "Move to 0.875  20%  No tournament votes"),
          moved("pill-6", 1.0, 0.75, "Move to 1  20%  No tournament votes")},
         {suggestedPill("pill-1", 0.125, 0.5), suggestedPill("pill-2", 0.0, 1.0),
          suggestedPill("pill-3", 0.375, 1.0), suggestedPill("pill-4", 0.875, 1.0),
          suggestedPill("pill-5", 0.625, 0.5), suggestedPill("pill-6", 1.0, 1.0)}},
        {"red at a continuous range's end reaches past it",
         continuousSetup(0.25, 0.75, 0.5),
         0.5,
         {votes(0.75, 0, 0, 2)},
         quarters,
         {added("pill-1", 0.5, "Add 0.5  33%  No tournament votes"),
          added("pill-2", 0.25, "Add 0.25  33%  No tournament votes"),
          added("pill-3", 0.75, "Add 0.75  17%  2 red"),
          added("pill-4", 1.0, "Add 1  17%  Outside range, half weight  No tournament votes")},
         {}},
        {"a protected pill beyond the budget",
         discreteSetup(sixteenthUserPills(), 0.0),
         0.0,
         {votes(0.9375, 1, 0, 0, 0.9375)},
         ValueListResolver::grid(0.0625, 16),
         {},
         {}},
        // A protected pill keeps its damaged weight, and a setup with it could not be drawn.
        {"a negative weight kept",
         discreteSetup(
             {pill("pill-1", 0.25, -1.0), pill("pill-2", 0.5, 4.0), pill("pill-3", 0.75, 1.0)},
             0.75),
         0.75,
         {},
         quarters,
         {},
         {}},
        // A damaged pill outside the axis can be neither kept nor moved anywhere.
        {"a retired pill left over",
         discreteSetup({pill("pill-1", 0.25, 1.0), suggestedPill("pill-2", 1.5, 1.0)}, 0.25),
         0.25,
         {},
         ValueListResolver{{0.25}, {}, {}},
         {},
         {}},
    };
}

// The input's pills must come first and in their old order, since both lists are compared by
// index. What follows them was added and must carry the suggested mark.
void expectKeptPills(const PillSuggestion& suggestion, const std::vector<DiscreteValuePill>& kept) {
    const std::vector<DiscreteValuePill>& pills = suggestion.setup.pills;
    // Stops before the loop, which would otherwise pass quietly over kept pills missing at the
    // end.
    ASSERT_GE(pills.size(), kept.size());
    for (std::size_t i = 0; i < pills.size(); ++i) {
        if (i >= kept.size()) {
            EXPECT_TRUE(pills[i].suggested) << pills[i].id;
            continue;
        }
        EXPECT_EQ(pills[i].id, kept[i].id);
        EXPECT_EQ(pills[i].value, kept[i].value) << pills[i].id;
        // The tolerance is absolute and allows for rounding in weights near 1. For the weights
        // around 1e307 it amounts to exact equality, because neighbouring doubles there lie much
        // further apart than this.
        EXPECT_NEAR(pills[i].weight, kept[i].weight, 1e-12) << pills[i].id;
        EXPECT_EQ(pills[i].suggested, kept[i].suggested) << pills[i].id;
    }
}

TEST(PillSuggestions, HandWorkedCases) {
    // The loop keeps the returned list alive while it runs. The reference is not const because
    // each case's resolver records its calls.
    for (SuggestionCase& c : handWorkedCases()) {
        SCOPED_TRACE(c.name);
        const std::optional<PillSuggestion> suggestion =
            suggest(c.setup, c.current, c.sites, c.resolver);
        if (c.ghosts.empty()) {
            EXPECT_FALSE(suggestion.has_value());
            continue;
        }
        // A missing suggestion ends the whole test here, as the lines below read through it; the
        // cases after it then do not run.
        ASSERT_TRUE(suggestion.has_value());
        // Compares order, ids, coordinates, origins and texts exactly, which works because most
        // places are binary fractions that come straight from the host's list.
        EXPECT_EQ(suggestion->ghostPills, c.ghosts);
        // The proposed setup must carry the row's current value, also for a continuous row that
        // had no active discrete part.
        EXPECT_EQ(suggestion->setup.current, hostValue(c.current));
        if (!c.keptPills.empty()) {
            expectKeptPills(*suggestion, c.keptPills);
        }
    }
}

TEST(PillSuggestions, SamplesTheRangeFromEndToEndAndResolvesOnlyInside) {
    ValueListResolver resolver = quarters;
    ASSERT_TRUE(suggest(quarterRange(), 0.5, {votes(0.7501, 1, 0, 0)}, resolver));
    // 65 samples split the range into 64 steps of 0.5/64 = 0.0078125, and sample 32 is the middle
    // at 0.5. The vote at 0.7501 lies outside the range and must not add a 66th call.
    ASSERT_EQ(resolver.calls.size(), 65u);
    EXPECT_EQ(resolver.calls.front(), 0.25);
    EXPECT_EQ(resolver.calls.back(), 0.75);
    EXPECT_EQ(resolver.calls[32], 0.5);

    // A range without width is refused before the host is asked anything, even with a vote lying
    // exactly on it.
    ValueListResolver untouched = quarters;
    EXPECT_FALSE(suggest(continuousSetup(0.5, 0.5, 0.5), 0.5, {votes(0.5, 2, 0, 0)}, untouched));
    EXPECT_TRUE(untouched.calls.empty());
}

} // namespace
} // namespace tonvik
