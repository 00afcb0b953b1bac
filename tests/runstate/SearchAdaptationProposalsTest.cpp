/*
 * Checks how votes on a target become a proposed range or proposed pill weights, mostly against
 * numbers worked out by hand. The helpers build a TargetAdaptationState straight from
 * observations, so neighbourhood, local profiles and both kinds of proposal can be tested without
 * a run or a session. The last test takes the long way: votes in a PreparedListenRun yield
 * checkpoints, a SearchAdaptationSession takes them in with the run's history, and the resulting
 * state goes to the proposal. Continuous evidence is weighed by position, the distance from the
 * anchor's minimum in units of its width.
 */
#include "runstate/SearchAdaptationProposals.h"
#include "runstate/PreparedListenRun.h"
#include "tests/runstate/ListenHistoryFixtures.h"
#include "tests/support/ModelFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <tuple>
#include <vector>

namespace tonvik {
namespace {

using fixture::confirmed;
using fixture::kChosen;
using fixture::kDropped;
using fixture::kNotChosen;
using fixture::measured;

constexpr double kTolerance = 1e-12;

// One side of one match for target "t". Without a pill id the observation can be tied to a pill
// only by its value, which the discrete tests make use of.
TargetOutcomeObservation seen(std::uint64_t sequence, std::int32_t outcome, double distance,
                              std::optional<std::string> pillId = std::nullopt) {
    TargetOutcomeObservation observation;
    observation.sequence = sequence;
    observation.outcome = outcome;
    observation.targetValue = confirmed("t", distance, std::move(pillId));
    return observation;
}

// Matches in which the value at `chosen[k]` beat the one at `notChosen[k]`.
std::vector<TargetOutcomeObservation> matches(const std::vector<double>& chosen,
                                              const std::vector<double>& notChosen) {
    // Both sides of match k share sequence k + 1, the winner at index 2k and the loser at 2k + 1;
    // a later test edits observations by that layout. notChosen must be at least as long as
    // chosen, which alone sets the count.
    std::vector<TargetOutcomeObservation> observations;
    for (std::size_t k = 0; k < chosen.size(); ++k) {
        observations.push_back(seen(k + 1, kChosen, chosen[k]));
        observations.push_back(seen(k + 1, kNotChosen, notChosen[k]));
    }
    return observations;
}

// An active continuous state anchored on [a, b] of the distance scale.
TargetAdaptationState rangeState(double a, double b,
                                 std::vector<TargetOutcomeObservation> observations) {
    // Both the active flag and the continuous mode are needed: a state lacking either gets the
    // default proposal, whatever its observations say.
    TargetAdaptationState state;
    state.targetId = "t";
    state.active = true;
    state.anchor.mode = TargetSearchMode::continuous;
    state.anchor.continuous = ContinuousSearchAdaptationAnchor{measured(a), measured(b)};
    state.observations = std::move(observations);
    return state;
}

TargetSearchCapabilities bounds(double minimum, double maximum) {
    TargetSearchCapabilities capabilities;
    capabilities.distanceMinimum = minimum;
    capabilities.distanceMaximum = maximum;
    return capabilities;
}

// The three matches of the worked example: the chosen values crowd the lower half.
TargetAdaptationState lowerHalfChosen() {
    // The sorted positions have gaps of 0.125 four times and 0.25 once. The median gap 0.125
    // doubles to the neighbourhood of 0.25 that the tests expect.
    return rangeState(0.0, 1.0, matches({0.125, 0.25, 0.375}, {0.875, 0.75, 0.625}));
}

void expectProposal(const ContinuousAdaptationProposal& actual,
                    const ContinuousAdaptationProposal& expected) {
    EXPECT_EQ(actual.changed, expected.changed);
    EXPECT_NEAR(actual.minimum, expected.minimum, kTolerance);
    EXPECT_NEAR(actual.maximum, expected.maximum, kTolerance);
    EXPECT_NEAR(actual.neighborhood, expected.neighborhood, kTolerance);
    EXPECT_NEAR(actual.edgeStrength, expected.edgeStrength, kTolerance);
    EXPECT_NEAR(actual.narrowingStrength, expected.narrowingStrength, kTolerance);
    EXPECT_EQ(actual.edge, expected.edge);
}

// The upper middle one of the sorted gaps is doubled, then held within 0.1..0.35. With fewer than
// two values there is no gap and the upper limit stands. For 0.0, 0.1, 0.25 the gaps are 0.1 and
// 0.15, and 0.15 doubles to 0.3. The inputs are already ascending, as distinctCoordinates returns
// them.
TEST(SearchAdaptationNeighborhood, IsTwiceTheUpperMedianGapWithinLimits) {
    const struct {
        std::vector<double> distinct;
        double neighborhood;
    } cases[] = {
        {{}, 0.35},
        {{0.5}, 0.35},
        {{0.0, 0.1, 0.3, 0.6}, 0.35}, // median gap 0.2: 0.4 limited
        {{0.0, 0.02, 0.05}, 0.1},     // upper median 0.03: 0.06 limited
        {{0.0, 0.1, 0.25}, 0.3},      // upper of the gaps 0.1 and 0.15
        {{0.0, 0.3, 0.4, 0.45}, 0.2}, // gaps 0.05, 0.1, 0.3: median 0.1
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(adaptiveNeighborhood(c.distinct), c.neighborhood, kTolerance);
    }
}

// After sorting, each value is compared with the last one kept: 0.1 + 5e-10 falls to 0.1, while
// 0.3 + 2e-9 survives beside 0.3. Kept values come back unaltered, neither averaged nor rounded,
// hence the exact comparison.
TEST(SearchAdaptationNeighborhood, DistinctCoordinatesDropWhatLiesNearTheLastOneKept) {
    EXPECT_EQ(distinctCoordinates({0.3, 0.1, 0.1 + 5e-10, 0.3 + 2e-9, 0.1}),
              (std::vector<double>{0.1, 0.3, 0.3 + 2e-9}));
    // Each step is within the tolerance, but the third value is not within it of the first.
    EXPECT_EQ(distinctCoordinates({1.2e-9, 0.0, 0.6e-9}), (std::vector<double>{0.0, 1.2e-9}));
    EXPECT_TRUE(distinctCoordinates({}).empty());
}

// An observation at distance d from the asked position weighs 1 - d / neighbourhood, so 0.125 away
// within 0.25 gives 0.5. Weights add up by outcome: chosen 1, not chosen 0.5 + 1, dropped 0.5.
TEST(SearchAdaptationLocalProfile, WeighsOutcomesByNearnessWithinTheNeighbourhood) {
    // Anchored on 10..26 of the distance scale: distance 14 is position 0.25.
    TargetAdaptationState state = rangeState(10.0, 26.0,
                                             {
                                                 seen(1, kChosen, 14.0),    // d 0: weight 1
                                                 seen(1, kNotChosen, 16.0), // d 0.125: weight 0.5
                                                 seen(2, kDropped, 12.0),   // d 0.125: weight 0.5
                                                 seen(2, kChosen, 18.0),    // d 0.25: left out
                                                 seen(3, kChosen, 10.0),    // d 0.25: left out
                                                 seen(3, kNotChosen, 14.0), // d 0: weight 1
                                             });
    // If this one were counted, it would sit right on the position and raise the chosen weight
    // from 1 to 2.
    TargetOutcomeObservation noDistance = seen(4, kChosen, 14.0);
    noDistance.targetValue.value.distanceCoordinate.reset();
    state.observations.push_back(noDistance);

    // After the state come the anchor's minimum and its width (26 - 10), then the position and the
    // neighbourhood.
    const LocalOutcomeProfile profile = localProfile(state, 10.0, 16.0, 0.25, 0.25);
    EXPECT_NEAR(profile.chosenWeight, 1.0, kTolerance);
    EXPECT_NEAR(profile.notChosenWeight, 1.5, kTolerance);
    EXPECT_NEAR(profile.droppedWeight, 0.5, kTolerance);
    EXPECT_TRUE(profile.positionsDiffer);

    const LocalOutcomeProfile far = localProfile(state, 10.0, 16.0, 2.0, 0.25);
    EXPECT_EQ(far.chosenWeight + far.notChosenWeight + far.droppedWeight, 0.0);
    EXPECT_FALSE(far.positionsDiffer);
}

// Many winners at once, in any order and with repeats, each get what their place alone gets:
// the observations near each are the same whatever places came before. The positions cluster,
// repeat, lie a whole neighbourhood apart (left out) and beyond every winner.
TEST(SearchAdaptationLocalProfile, WinnersTogetherGetWhatEachGetsAlone) {
    const double positions[] = {0.5,  0.25, 0.75, 0.0,  0.25, 1.0, 0.6,   -0.3, 0.5,
                                0.45, 0.3,  0.05, 0.95, 0.7,  0.2, 0.251, 1.4,  0.0};
    std::vector<PlacedOutcome> placed;
    std::uint64_t sequence = 1;
    for (const double position : positions) {
        placed.push_back({position, static_cast<std::int32_t>(sequence % 3) - 1, sequence});
        ++sequence;
    }
    const std::vector<double> winners = {0.75, 0.25, 0.0, 0.5, 0.25, 1.0, -0.5, 0.3, 0.7, 2.0};
    // 0.1 and 0.35 are the limits adaptiveNeighborhood keeps to. At 0.1 the winner at -0.5 has
    // nothing near it; at 0.25 it reaches the observation at -0.3.
    for (const double neighborhood : {0.1, 0.25, 0.35}) {
        LocalOutcomeProfiles together;
        const std::vector<LocalOutcomeProfile> profiles =
            together.at(placed, winners, neighborhood);
        ASSERT_EQ(profiles.size(), winners.size());
        for (std::size_t k = 0; k < winners.size(); ++k) {
            SCOPED_TRACE(testing::Message() << "at " << winners[k] << " within " << neighborhood);
            const LocalOutcomeProfile alone = localProfileAt(placed, winners[k], neighborhood);
            // Compared without tolerance: floating-point sums depend on the order of adding, so
            // the joint pass has to add each winner's weights in a way that rounds exactly like
            // the single one.
            EXPECT_EQ(profiles[k].chosenWeight, alone.chosenWeight);
            EXPECT_EQ(profiles[k].notChosenWeight, alone.notChosenWeight);
            EXPECT_EQ(profiles[k].droppedWeight, alone.droppedWeight);
            EXPECT_EQ(profiles[k].positionsDiffer, alone.positionsDiffer);
        }
    }
    // A whole neighbourhood away is not near: 0.0 and 0.5 are left out at 0.25.
    const LocalOutcomeProfile edge = localProfileAt({{0.0, 1, 1}, {0.5, 1, 2}}, 0.25, 0.25);
    // 0.0, 0.25 and 0.5 are exact in binary, so the distance equals the neighbourhood and rounding
    // does not decide the case.
    EXPECT_EQ(edge.chosenWeight, 0.0);
}

// One row of a proposal table. The expected proposal is written in the order changed, minimum,
// maximum, neighborhood, edgeStrength, narrowingStrength, edge, where edge is 1 for the lower one,
// 2 for the upper and 0 for neither.
struct ContinuousCase {
    const char* name;
    TargetAdaptationState state;
    TargetSearchCapabilities capabilities;
    ContinuousAdaptationProposal expected;
};

// Narrowing takes half its strength off the width: 1 - 0.6 / 2 = 0.7. With room below, the range
// keeps that width but lies 0.35 lower. Neighbourhood and strengths are worked out on positions,
// so the dB row repeats those of the first row and only its bounds scale: 0.7 * 24 = 16.8 above
// -24.
TEST(ContinuousAdaptation, WorkedExampleNarrowsTowardTheChosenEdge) {
    const ContinuousCase cases[] = {
        // The lower bound is the anchor's own: no room to shift, so only the narrowing moves.
        {"bounds at the anchor",
         lowerHalfChosen(),
         bounds(0.0, 1.0),
         {true, 0.0, 0.7, 0.25, 0.5, 0.6, 1}},
        {"room below",
         lowerHalfChosen(),
         bounds(-1.0, 1.0),
         {true, -0.35, 0.35, 0.25, 0.5, 0.6, 1}},
        // The mirror image moves up; positions are taken on the anchor's own scale.
        {"mirrored with room above",
         rangeState(0.0, 1.0, matches({0.875, 0.75, 0.625}, {0.125, 0.25, 0.375})),
         bounds(0.0, 2.0),
         {true, 0.65, 1.35, 0.25, 0.5, 0.6, 2}},
        {"scaled onto -24..0 dB",
         rangeState(-24.0, 0.0, matches({-21.0, -18.0, -15.0}, {-3.0, -6.0, -9.0})),
         bounds(-24.0, 0.0),
         {true, -24.0, -24.0 + 0.7 * 24.0, 0.25, 0.5, 0.6, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expectProposal(proposeContinuousAdaptation(c.state, c.capabilities), c.expected);
    }
}

TEST(ContinuousAdaptation, AnEdgeMoveAloneShiftsTowardTheBound) {
    // Two chosen values at 0.1 with no other position near them: the edge move applies, the
    // narrowing does not (it needs two distinct positions near a winner). Confidence 0.4.
    const TargetAdaptationState state = rangeState(0.0, 1.0, matches({0.1, 0.1}, {0.9, 0.7}));
    // The shift is the edge strength times the room to the bound, 0.4 * 1.0 downward, and the
    // width is kept. Among the positions 0.1, 0.7 and 0.9 the larger gap, 0.6, doubles past the
    // limit, which leaves a neighbourhood of 0.35.
    expectProposal(proposeContinuousAdaptation(state, bounds(-1.0, 1.0)),
                   {true, -0.4, 0.6, 0.35, 0.4, 0.0, 1});
    // With the bound at the anchor's minimum the edge is measured but nothing moves.
    expectProposal(proposeContinuousAdaptation(state, bounds(0.0, 1.0)),
                   {false, 0.0, 1.0, 0.35, 0.4, 0.0, 1});
    // A shift of 8e-10 of the width is no change.
    const ContinuousAdaptationProposal tiny =
        proposeContinuousAdaptation(state, bounds(-2e-9, 1.0));
    // The room is 2e-9, and 0.4 of it is 8e-10. The moved minimum is still reported; only the flag
    // treats so small a step as none.
    EXPECT_FALSE(tiny.changed);
    EXPECT_NEAR(tiny.minimum, -8e-10, 1e-15);
}

TEST(ContinuousAdaptation, ChosenValuesAtTheMiddleMoveNoEdge) {
    // With room on both sides, edge 0 comes from where the winners lie and not from a bound in the
    // way.
    const TargetAdaptationState state =
        rangeState(0.0, 1.0, matches({0.5, 0.5, 0.5}, {0.1, 0.9, 0.3}));
    const ContinuousAdaptationProposal proposal =
        proposeContinuousAdaptation(state, bounds(-1.0, 2.0));
    EXPECT_EQ(proposal.edge, 0);
    EXPECT_EQ(proposal.edgeStrength, 0.0);
}

TEST(ContinuousAdaptation, StaysWithinTheBoundsAndAtLeastHalfTheWidth) {
    // These rows are held to rules instead of exact results. Bounds of 0.2..0.5 span only 0.3,
    // less than half the anchor, so that row has to fill them entirely; 1.5..3.0 shares nothing
    // with the anchor 0..1.
    const struct {
        const char* name;
        TargetAdaptationState state;
        TargetSearchCapabilities capabilities;
    } cases[] = {
        {"tight winners",
         rangeState(0.0, 1.0, matches({0.4, 0.41, 0.42, 0.43}, {0.0, 1.0, 0.1, 0.9})),
         bounds(0.0, 1.0)},
        {"winners at the top", rangeState(0.0, 1.0, matches({0.95, 0.97, 0.99}, {0.1, 0.2, 0.3})),
         bounds(0.0, 1.0)},
        {"bounds narrower than the anchor", lowerHalfChosen(), bounds(0.2, 0.5)},
        {"bounds beside the anchor", lowerHalfChosen(), bounds(1.5, 3.0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ContinuousAdaptationProposal proposal =
            proposeContinuousAdaptation(c.state, c.capabilities);
        const double span = c.capabilities.distanceMaximum - c.capabilities.distanceMinimum;
        EXPECT_GE(proposal.minimum, c.capabilities.distanceMinimum - kTolerance);
        EXPECT_LE(proposal.maximum, c.capabilities.distanceMaximum + kTolerance);
        // 0.5 is half the anchor's width, which is 1 in each row. Where the bounds span less, the
        // span itself is the least width.
        EXPECT_GE(proposal.maximum - proposal.minimum, std::min(0.5, span) - kTolerance);
        EXPECT_LE(proposal.minimum, proposal.maximum);
    }
}

TEST(ContinuousAdaptation, ProposesNothingWithoutUsableInputOrEnoughEvidence) {
    // Builds a new state on each call and changes one thing in it. Unchanged, that state gives a
    // proposal in the worked example, so the change has to explain the result.
    const auto with = [](auto change) {
        TargetAdaptationState state = lowerHalfChosen();
        change(state);
        return state;
    };
    const auto withoutDistance = [](TargetOutcomeObservation observation) {
        observation.targetValue.value.distanceCoordinate.reset();
        return observation;
    };
    // Expected when there is no anchored range to report: the state is inactive, not continuous,
    // or lacks a bound's distance.
    const ContinuousAdaptationProposal untouched{};
    // Expected when the range is known but the bounds are unusable. The neighbourhood of 0 tells
    // this from thin evidence, where it is already worked out.
    const ContinuousAdaptationProposal anchorOnly{false, 0.0, 1.0, 0.0, 0.0, 0.0, 0};
    // In the last four rows anchor and bounds are good but the evidence is thin: three
    // observations, two distinct positions or a single winner each stop the proposal. For
    // comparison, four observations at three positions with two winners do move the edge in
    // AnEdgeMoveAloneShiftsTowardTheBound.
    const ContinuousCase cases[] = {
        {"inactive", with([](auto& s) { s.active = false; }), bounds(0, 1), untouched},
        {"discrete anchor", with([](auto& s) { s.anchor.mode = TargetSearchMode::discrete; }),
         bounds(0, 1), untouched},
        {"no range anchored", with([](auto& s) { s.anchor.continuous.reset(); }), bounds(0, 1),
         untouched},
        {"minimum without distance",
         with([](auto& s) { s.anchor.continuous->minimum.distanceCoordinate.reset(); }),
         bounds(0, 1), untouched},
        {"maximum without distance",
         with([](auto& s) { s.anchor.continuous->maximum.distanceCoordinate.reset(); }),
         bounds(0, 1), untouched},
        {"zero width",
         with([](auto& s) { s.anchor.continuous->maximum = measured(0.0); }),
         bounds(0, 1),
         {false, 0.0, 0.0, 0.0, 0.0, 0.0, 0}},
        {"negative width",
         with([](auto& s) { s.anchor.continuous->maximum = measured(-1.0); }),
         bounds(0, 1),
         {false, 0.0, -1.0, 0.0, 0.0, 0.0, 0}},
        {"infinite width",
         with([](auto& s) { s.anchor.continuous->maximum = measured(fixture::kInf); }),
         bounds(0, 1),
         {false, 0.0, fixture::kInf, 0.0, 0.0, 0.0, 0}},
        {"bounds not finite", lowerHalfChosen(), bounds(fixture::kNaN, 1), anchorOnly},
        {"bounds reversed", lowerHalfChosen(), bounds(1, 0), anchorOnly},
        {"three positions",
         rangeState(0, 1, {seen(1, kChosen, 0.1), seen(1, kNotChosen, 0.9), seen(2, kChosen, 0.2)}),
         bounds(-1, 1),
         {false, 0.0, 1.0, 0.35, 0.0, 0.0, 0}},
        {"two distinct positions",
         rangeState(0, 1, matches({0.1, 0.1}, {0.9, 0.9})),
         bounds(-1, 1),
         {false, 0.0, 1.0, 0.35, 0.0, 0.0, 0}},
        {"one winner",
         rangeState(0, 1,
                    {seen(1, kChosen, 0.1), seen(1, kNotChosen, 0.3), seen(2, kDropped, 0.5),
                     seen(2, kDropped, 0.7)}),
         bounds(-1, 1),
         {false, 0.0, 1.0, 0.35, 0.0, 0.0, 0}},
        {"positions only of values with a distance",
         with([&](auto& s) {
             // Indices 1, 3 and 5 are the losers in the layout of matches(). The winners 0.125,
             // 0.25 and 0.375 remain: they still give a neighbourhood of 0.25, but three
             // observations are too few to propose from.
             s.observations[5] = withoutDistance(s.observations[5]);
             s.observations[3] = withoutDistance(s.observations[3]);
             s.observations[1] = withoutDistance(s.observations[1]);
         }),
         bounds(-1, 1),
         {false, 0.0, 1.0, 0.25, 0.0, 0.0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ContinuousAdaptationProposal proposal =
            proposeContinuousAdaptation(c.state, c.capabilities);
        EXPECT_EQ(proposal, c.expected);
    }
}

// The discrete counterpart of rangeState. Pills are given as id, value and weight, and the tests
// read proposals by index, so a proposal must list the pills in this order.
TargetAdaptationState pillState(std::vector<DiscretePillSearchAdaptationAnchor> pills,
                                std::vector<TargetOutcomeObservation> observations) {
    TargetAdaptationState state;
    state.targetId = "t";
    state.active = true;
    state.anchor.mode = TargetSearchMode::discrete;
    state.anchor.pills = std::move(pills);
    state.observations = std::move(observations);
    return state;
}

// The numbers follow support = (chosen - dropped) / (votes + 4). pill-1 was chosen in all 3 of its
// votes, so its support is 3 / 7 and its weight grows to about 1.346. The 4 holds back small
// samples: a single chosen vote gives 1 / 5, not 1.
TEST(DiscreteAdaptation, WorkedExampleScalesEachWeightByTwoToItsSupport) {
    const TargetAdaptationState state =
        pillState({{"pill-1", measured(0.2), 1.0}, {"pill-2", measured(0.8), 1.0}},
                  {seen(1, kChosen, 0.2, "pill-1"), seen(1, kNotChosen, 0.8, "pill-2"),
                   seen(2, kChosen, 0.2, "pill-1"), seen(2, kNotChosen, 0.8, "pill-2"),
                   seen(3, kChosen, 0.2, "pill-1"), seen(4, kDropped, 0.8, "pill-2")});
    const DiscreteAdaptationProposal proposal = proposeDiscreteAdaptation(state);
    EXPECT_TRUE(proposal.changed);
    ASSERT_EQ(proposal.pills.size(), 2u);
    EXPECT_EQ(proposal.pills[0].id, "pill-1");
    EXPECT_EQ(proposal.pills[0].weight, 1.0);
    EXPECT_EQ(
        std::tie(proposal.pills[0].chosen, proposal.pills[0].notChosen, proposal.pills[0].dropped),
        std::make_tuple(3, 0, 0));
    EXPECT_DOUBLE_EQ(proposal.pills[0].support, 3.0 / 7.0);
    EXPECT_DOUBLE_EQ(proposal.pills[0].multiplier, std::pow(2.0, 3.0 / 7.0));
    EXPECT_DOUBLE_EQ(proposal.pills[0].proposedWeight, std::pow(2.0, 3.0 / 7.0));
    EXPECT_NEAR(proposal.pills[0].proposedWeight, 1.346, 5e-4);
    EXPECT_EQ(proposal.pills[1].id, "pill-2");
    EXPECT_EQ(
        std::tie(proposal.pills[1].chosen, proposal.pills[1].notChosen, proposal.pills[1].dropped),
        std::make_tuple(0, 2, 1));
    // Being beaten twice only enlarges the divisor; the one dropped vote makes the support
    // negative: (0 - 1) / (3 + 4).
    EXPECT_DOUBLE_EQ(proposal.pills[1].support, -1.0 / 7.0);
    EXPECT_DOUBLE_EQ(proposal.pills[1].proposedWeight, std::pow(2.0, -1.0 / 7.0));
    EXPECT_NEAR(proposal.pills[1].proposedWeight, 0.906, 5e-4);
}

TEST(DiscreteAdaptation, AssignsEachVoteToOnePillByIdElseByValue) {
    const TargetAdaptationState state =
        pillState({{"pill-1", measured(0.2), 2.0},
                   {"pill-2", measured(0.5), 1.0},
                   {"pill-3", measured(0.5), 1.0}, // the same value as pill-2
                   {"pill-4", measured(0.9), 0.0},
                   {"pill-5", measured(0.7), 1.0}},
                  {
                      seen(1, kChosen, 0.5, "pill-1"),  // by id, though its value is pill-2's
                      seen(1, kNotChosen, 0.2, "gone"), // an id no pill has: no pill
                      seen(2, kChosen, 0.5),            // by value: the first such pill
                      seen(2, kDropped, 0.9),           // a pill of weight 0
                      seen(3, kChosen, 0.3),            // no pill has this value
                      seen(3, 2, 0.2, "pill-1"),        // not an outcome: counts nothing
                  });
    const DiscreteAdaptationProposal proposal = proposeDiscreteAdaptation(state);
    ASSERT_EQ(proposal.pills.size(), 5u);
    const auto votes = [&](std::size_t pill) {
        const DiscretePillWeightProposal& p = proposal.pills[pill];
        return std::make_tuple(p.chosen, p.notChosen, p.dropped);
    };
    // The vote with id "gone" has pill-1's value 0.2 but is not matched by value instead, so
    // notChosen stays 0. The outcome 2 does not reach the divisor either: the support is 1 / 5, as
    // the weight checked below shows.
    EXPECT_EQ(votes(0), std::make_tuple(1, 0, 0));
    // pill-2 and pill-3 share the value 0.5; the vote goes to the first in order and is neither
    // split nor counted twice.
    EXPECT_EQ(votes(1), std::make_tuple(1, 0, 0));
    EXPECT_EQ(votes(2), std::make_tuple(0, 0, 0));
    EXPECT_EQ(votes(3), std::make_tuple(0, 0, 1));
    // The vote at 0.3 is not given to the nearest pill, so it appears in none of the counts.
    EXPECT_EQ(votes(4), std::make_tuple(0, 0, 0));
    EXPECT_DOUBLE_EQ(proposal.pills[0].proposedWeight, 2.0 * std::pow(2.0, 0.2));

    // A pill without votes keeps its weight; one of weight 0 keeps 0 whatever its support.
    EXPECT_EQ(proposal.pills[2],
              (DiscretePillWeightProposal{"pill-3", 1.0, 0, 0, 0, 0.0, 1.0, 1.0}));
    // Support and multiplier are worked out even for weight 0: (0 - 1) / (1 + 4) = -0.2. The
    // weight is only ever multiplied, so votes cannot bring such a pill back.
    EXPECT_DOUBLE_EQ(proposal.pills[3].support, -0.2);
    EXPECT_DOUBLE_EQ(proposal.pills[3].multiplier, std::pow(2.0, -0.2));
    EXPECT_EQ(proposal.pills[3].proposedWeight, 0.0);
    EXPECT_TRUE(proposal.changed);
}

TEST(DiscreteAdaptation, ProposesNothingForOtherStatesOrNoChange) {
    TargetAdaptationState inactive =
        pillState({{"pill-1", measured(0.2), 1.0}}, {seen(1, kChosen, 0.2, "pill-1")});
    inactive.active = false;
    EXPECT_EQ(proposeDiscreteAdaptation(inactive), DiscreteAdaptationProposal{});
    EXPECT_EQ(proposeDiscreteAdaptation(lowerHalfChosen()), DiscreteAdaptationProposal{});

    // Votes that balance out, and a weight-0 pill, leave the proposal unchanged.
    const TargetAdaptationState balanced =
        pillState({{"pill-1", measured(0.2), 1.0}, {"pill-2", measured(0.8), 0.0}},
                  {seen(1, kChosen, 0.2), seen(2, kDropped, 0.2), seen(2, kChosen, 0.8)});
    // pill-1 has one chosen and one dropped vote: (1 - 1) / (2 + 4) = 0, and 2 to the 0 is exactly
    // 1. pill-2 has support 1 / 5 but weight 0. Unlike for the states turned away above, the pills
    // are still listed.
    const DiscreteAdaptationProposal proposal = proposeDiscreteAdaptation(balanced);
    EXPECT_FALSE(proposal.changed);
    ASSERT_EQ(proposal.pills.size(), 2u);
    EXPECT_EQ(proposal.pills[0].multiplier, 1.0);
    EXPECT_EQ(proposal.pills[0].proposedWeight, 1.0);
}

// Votes for the lower of the two values now in the match, whichever side it is on.
void voteForTheLowerValue(PreparedListenRun& run) {
    // The candidates carry a value for one target only, so the first value is the one to compare.
    const auto coordinate = [&](std::int32_t index) {
        return run.candidateRecords()[static_cast<std::size_t>(index)]
            .values.front()
            .value.normalizedCoordinate;
    };
    // The other value is read by toggling to it. If the one heard first was lower, a second toggle
    // returns to it; otherwise the run already stands on the lower one, ready for the vote.
    const std::int32_t heard = run.currentCandidateIndex();
    run.toggleCurrentCandidate();
    if (coordinate(heard) < coordinate(run.currentCandidateIndex())) {
        run.toggleCurrentCandidate();
    }
    ASSERT_TRUE(run.voteCurrentCandidate());
}

TEST(SearchAdaptationFromAListenRun, FirstPassVotesForLowValuesNarrowTheRangeDownward) {
    const std::vector<CandidateTargetPlan> plans{fixture::continuousPlan("t", 0.0, 1.0, 0.5)};
    std::vector<CandidateRecord> records;
    for (const double coordinate : {0.05, 0.8, 0.1, 0.85, 0.15, 0.9, 0.2, 0.95}) {
        const auto id = static_cast<std::uint64_t>(records.size() + 1);
        CandidateRecord record = fixture::recordOf(id, {confirmed("t", coordinate)});
        record.renderHandle = id;
        record.auditionRevision = 1;
        records.push_back(record);
    }
    PreparedListenRun run;
    ASSERT_TRUE(run.prepare(records, plans, 42, false, false));
    SearchAdaptationSession session;
    session.begin(plans);

    // The pairer pairs every low value with a high one, so the four winners are the low ones.
    while (run.hasActiveMatch()) {
        voteForTheLowerValue(run);
    }
    ASSERT_TRUE(run.tournamentActive());
    ASSERT_EQ(run.adaptationCheckpoints().size(), 1u);
    // A copy, because it is fed in a second time after the tournament has added to the run's
    // checkpoints.
    const SearchAdaptationCheckpoint firstPass = run.adaptationCheckpoints().front();
    EXPECT_EQ(firstPass,
              (SearchAdaptationCheckpoint{1, SearchAdaptationCheckpointKind::firstPass, 1, 4}));
    ASSERT_TRUE(session.ingestCheckpoint(firstPass, run.history()));

    // Also a copy, which has to be read again after the tournament. Its eight observations are the
    // two sides of four matches. Their positions are 0.05 apart except for one gap of 0.6, so the
    // neighbourhood is 2 * 0.05 = 0.1, and strength 0.8 narrows the width to 1 - 0.8 / 2 = 0.6.
    TargetAdaptationState state = *session.target("t");
    EXPECT_EQ(state.observations.size(), 8u);
    EXPECT_EQ(state.evaluation, AdaptationEvaluationState::evidence);
    // Eight positions, four winners at 0.05..0.2, four matches: confidence 0.8. The winners crowd
    // the lower edge, which is the bound itself, and narrow the range to 0.6 from there.
    expectProposal(proposeContinuousAdaptation(state, plans.front().capabilities),
                   {true, 0.0, 0.6, 0.1, 0.8, 0.8, 1});

    // The tournament among the winners adds its own checkpoint; the first pass is not seen twice.
    while (run.tournamentActive()) {
        voteForTheLowerValue(run);
    }
    ASSERT_EQ(run.adaptationCheckpoints().size(), 2u);
    const SearchAdaptationCheckpoint tournament = run.adaptationCheckpoints().back();
    EXPECT_EQ(tournament.kind, SearchAdaptationCheckpointKind::tournament);
    EXPECT_EQ(tournament.firstMatchSequence, 5u);
    // Taking in a checkpoint again succeeds but adds nothing; otherwise the count below, two
    // observations per match of the history, would be eight too high.
    ASSERT_TRUE(session.ingestCheckpoint(firstPass, run.history()));
    ASSERT_TRUE(session.ingestCheckpoint(tournament, run.history()));
    state = *session.target("t");
    EXPECT_EQ(state.observations.size(), 2 * run.history().size());
    EXPECT_EQ(state.historyCursor, run.lastMatchSequence());
    // New observations go behind the eight of the first pass, so from index 8 on only tournament
    // matches may appear.
    for (std::size_t k = 8; k < state.observations.size(); ++k) {
        EXPECT_EQ(state.observations[k].matchKind, ListenMatchKind::tournament);
    }
    // The lower value gets each vote, so the lowest of all has to win the tournament. The winner's
    // index also fits the records handed to prepare.
    EXPECT_EQ(records[static_cast<std::size_t>(run.tournamentWinnerCandidateIndex())]
                  .values.front()
                  .value.normalizedCoordinate,
              0.05);
}

} // namespace
} // namespace tonvik
