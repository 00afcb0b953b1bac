/*
 * Checks the functions that compare, validate, build and describe search setups, all on plain
 * values without a host. Small builders wrap the at() fixture, which makes a value from one
 * coordinate, into continuous and discrete setups that may be faulty on purpose. Validation
 * answers with a text, and the lookup and presentation functions work from the current value and
 * the pills or range around it. Matching a value to a pill follows the same idea throughout: the
 * first pill that agrees is taken.
 */
#include "model/TargetSearchSetup.h"
#include "tests/support/ModelFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tonvik {
namespace {

using namespace fixture;

// at() gives a value without a step identity, so this adds one for the cases that compare steps.
ResolvedTargetValue step(double coordinate, std::int64_t identity) {
    ResolvedTargetValue value = at(coordinate);
    value.stepIdentity = identity;
    return value;
}

DiscreteValuePill pill(std::string id, double coordinate, double weight) {
    return {std::move(id), at(coordinate), weight, false};
}

// The order of lo and hi is not checked, which lets tests build faulty ranges such as 0.8 to 0.2.
TargetSearchSetup continuousSetup(double lo, double hi, double center) {
    return {TargetSearchMode::continuous, ContinuousSearchSetup{at(lo), at(hi), at(center)},
            std::nullopt};
}

TargetSearchSetup discreteSetup(std::vector<DiscreteValuePill> pills, double current) {
    return {TargetSearchMode::discrete, std::nullopt,
            DiscreteSearchSetup{std::move(pills), at(current)}};
}

TEST(HostResolvedTargetValuesEqual, ComparesStepsElseCoordinates) {
    // When both values have a step identity, that alone decides: 0.1 and 0.9 are equal at step 3,
    // and steps 3 and 4 differ even with a tolerance of 1.0. If one lacks it, the coordinates are
    // compared within the tolerance.
    EXPECT_TRUE(hostResolvedTargetValuesEqual(step(0.1, 3), step(0.9, 3), 0.0));
    EXPECT_FALSE(hostResolvedTargetValuesEqual(step(0.5, 3), step(0.5, 4), 1.0));
    EXPECT_TRUE(hostResolvedTargetValuesEqual(step(0.5, 3), at(0.5), 0.0));
    EXPECT_FALSE(hostResolvedTargetValuesEqual(step(0.5, 3), at(0.6), 0.0));
    EXPECT_FALSE(hostResolvedTargetValuesEqual(at(0.5), at(0.5000000001), 0.0));
    EXPECT_TRUE(hostResolvedTargetValuesEqual(at(0.5), at(0.5000000001), 1e-9));
    // The host value and label take no part in the comparison; the coordinate is still 0.5, and
    // that counts.
    ResolvedTargetValue differentHostValue = at(0.5);
    differentHostValue.value = 12.0;
    differentHostValue.label = "other";
    EXPECT_TRUE(hostResolvedTargetValuesEqual(at(0.5), differentHostValue, 0.0));
    // The difference of two NaNs is NaN, which is within no tolerance.
    EXPECT_FALSE(hostResolvedTargetValuesEqual(at(kNaN), at(kNaN), 1.0));
}

// An empty message means valid. A setup with several faults reports the first one in check order,
// and continuous faults come before discrete ones, so moving a check changes the texts expected
// here.
TEST(ValidateTargetSearchSetup, ReportsTheFirstFaultInCheckOrder) {
    const TargetSearchCapabilities capable{true, 0.0, 1.0, 0.0, 1.0};
    const TargetSearchCapabilities stepped{false, 0.0, 1.0, 0.0, 1.0};

    // An inactive continuous part is still checked for its values and order. Its capability is
    // not: the good variant passes with stepped, because the mode in use is discrete.
    TargetSearchSetup discreteWithBadContinuous = discreteSetup({pill("pill-1", 0.5, 1)}, 0.5);
    discreteWithBadContinuous.continuous = ContinuousSearchSetup{at(0.8), at(0.2), at(0.5)};
    TargetSearchSetup discreteWithGoodContinuous = discreteSetup({pill("pill-1", 0.5, 1)}, 0.5);
    discreteWithGoodContinuous.continuous = ContinuousSearchSetup{at(0.2), at(0.8), at(0.5)};
    TargetSearchSetup missingDiscrete = continuousSetup(0.2, 0.8, 0.5);
    missingDiscrete.activeMode = TargetSearchMode::discrete;
    // The coordinate stays at a legal 0.8 while the host value leaves the domain, so each must be
    // checked on its own.
    TargetSearchSetup illegalHostValue = continuousSetup(0.2, 0.8, 0.5);
    illegalHostValue.continuous->maximum.value = 1.5;
    TargetSearchSetup badContinuousAndPills = continuousSetup(0.8, 0.2, 0.5);
    badContinuousAndPills.discrete = DiscreteSearchSetup{{}, at(0.5)};

    // The center may lie outside the range, as 0.95 does beyond 0.8, but not outside the legal
    // domain, so -0.1 fails. Weights must be finite and not below zero. -0.0 counts as zero: alone
    // it gives the message about a positive weight, and beside a pill of weight 1 it is accepted.
    const struct {
        TargetSearchSetup setup;
        TargetSearchCapabilities capabilities;
        const char* message;
    } cases[] = {
        {continuousSetup(0.2, 0.8, 0.5), capable, ""},
        {continuousSetup(0.2, 0.8, 0.95), capable, ""}, // a detached center is allowed
        {continuousSetup(0.5, 0.5, 0.5), capable, ""},
        {continuousSetup(0.2, 0.8, 0.5), {true, 1.0, 0.0, 0.0, 1.0}, "invalid target legal domain"},
        {discreteSetup({pill("pill-1", 0.5, 1)}, 0.5),
         {false, kNaN, 1.0, 0, 1},
         "invalid target legal domain"},
        {missingDiscrete, capable, "active discrete setup is missing"},
        {TargetSearchSetup{}, capable, "active continuous setup is missing"},
        {continuousSetup(0.2, 0.8, 1.5), stepped, "target is not continuous-capable"},
        {discreteWithGoodContinuous, stepped, ""},
        {discreteWithBadContinuous, capable, "continuous minimum exceeds maximum"},
        {illegalHostValue, capable, "continuous value is outside the legal domain"},
        {continuousSetup(0.2, kNaN, 0.5), capable, "continuous value is outside the legal domain"},
        {continuousSetup(0.2, 0.8, -0.1), capable, "continuous value is outside the legal domain"},
        {continuousSetup(0.8, 0.2, 0.5), capable, "continuous minimum exceeds maximum"},
        {badContinuousAndPills, capable, "continuous minimum exceeds maximum"},
        {discreteSetup({}, 0.5), stepped, "discrete setup has no pills"},
        {discreteSetup({pill("pill-1", 0.5, 1)}, 1.2), stepped, "invalid discrete current value"},
        {discreteSetup({pill("pill-1", 0.5, -0.0)}, 0.5), stepped,
         "discrete setup needs at least one positive-weight pill"},
        {discreteSetup({pill("pill-1", 0.5, 1), pill("pill-2", 0.4, -0.0)}, 0.5), stepped, ""},
        {discreteSetup({pill("pill-1", 0.5, kNaN)}, 0.5), stepped,
         "invalid discrete pill value or weight"},
        {discreteSetup({pill("pill-1", 0.5, kInf)}, 0.5), stepped,
         "invalid discrete pill value or weight"},
        {discreteSetup({pill("pill-1", 0.5, -1)}, 0.5), stepped,
         "invalid discrete pill value or weight"},
        {discreteSetup({pill("pill-1", 1.5, 1)}, 0.5), stepped,
         "invalid discrete pill value or weight"},
        {discreteSetup({pill("pill-1", 0.5, 1), pill("pill-1", 0.4, 1)}, 0.5), stepped,
         "discrete pill identity is missing or duplicated"},
        {discreteSetup({pill("", 0.5, 1)}, 0.5), stepped,
         "discrete pill identity is missing or duplicated"},
        // Pills are checked in order: the bad value of the second pill is found before the
        // duplicate id of the third.
        {discreteSetup({pill("pill-1", 0.5, 1), pill("pill-2", 2.0, 1), pill("pill-1", 0.1, 1)},
                       0.5),
         stepped, "invalid discrete pill value or weight"},
        {discreteSetup({pill("pill-1", 0.5, 0), pill("pill-2", 0.4, 0)}, 0.5), stepped,
         "discrete setup needs at least one positive-weight pill"},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(validateTargetSearchSetup(cases[i].setup, cases[i].capabilities),
                  cases[i].message)
            << "case " << i;
    }
}

TEST(MakeFixedTargetSearchSetup, PinsOneValue) {
    const ResolvedTargetValue value = at(0.3);
    // Default capabilities are continuous-capable, so the value becomes both ends and the center.
    // The zero-width range is valid because the minimum may equal the maximum.
    const TargetSearchSetup continuous = makeFixedTargetSearchSetup(value, {});
    EXPECT_EQ(continuous.activeMode, TargetSearchMode::continuous);
    EXPECT_EQ(continuous.continuous, (ContinuousSearchSetup{value, value, value}));
    EXPECT_FALSE(continuous.discrete);
    EXPECT_EQ(validateTargetSearchSetup(continuous, {}), "");

    const TargetSearchCapabilities stepped{false, 0.0, 1.0, 0.0, 1.0};
    const TargetSearchSetup discrete = makeFixedTargetSearchSetup(value, stepped);
    EXPECT_EQ(discrete.activeMode, TargetSearchMode::discrete);
    EXPECT_FALSE(discrete.continuous);
    ASSERT_TRUE(discrete.discrete);
    // The single pill has an id and a positive weight, as validation demands, and current is the
    // same value, so it matches that pill.
    EXPECT_EQ(discrete.discrete->pills,
              (std::vector<DiscreteValuePill>{{"pill-1", value, 1.0, false}}));
    EXPECT_EQ(discrete.discrete->current, value);
    EXPECT_EQ(validateTargetSearchSetup(discrete, stepped), "");
}

TEST(ActiveDiscreteSearchSetup, OnlyWhenDiscreteIsActiveAndPresent) {
    TargetSearchSetup setup = discreteSetup({pill("pill-1", 0.5, 1)}, 0.5);
    // The result points into the setup passed in, so it must not outlive it.
    EXPECT_EQ(activeDiscreteSearchSetup(setup), &*setup.discrete);
    // The discrete data is still there; the mode alone makes the result null.
    setup.activeMode = TargetSearchMode::continuous;
    EXPECT_EQ(activeDiscreteSearchSetup(setup), nullptr);
    const TargetSearchSetup missing{TargetSearchMode::discrete, std::nullopt, std::nullopt};
    EXPECT_EQ(activeDiscreteSearchSetup(missing), nullptr);
}

TEST(CurrentDiscretePill, FindsTheFirstMatchingPill) {
    // pill-2 and pill-3 both match 0.5, and list order settles it.
    const DiscreteSearchSetup setup{
        {pill("pill-1", 0.2, 1), pill("pill-2", 0.5, 1), pill("pill-3", 0.5, 1)}, at(0.5)};
    ASSERT_NE(currentDiscretePill(setup), nullptr);
    EXPECT_EQ(currentDiscretePill(setup)->id, "pill-2");
    const DiscreteSearchSetup none{{pill("pill-1", 0.2, 1)}, at(0.5)};
    EXPECT_EQ(currentDiscretePill(none), nullptr);
}

TEST(CurrentValuePresentation, ContinuousCenter) {
    const auto present = [](double center, bool automation) {
        return continuousCenterPresentation(*continuousSetup(0.25, 0.75, center).continuous,
                                            automation);
    };
    // Both ends belong to the range, and there is no tolerance: the nearest double below 0.25 is
    // already detached. NaN fails the range comparison and is detached too. With automation the
    // result is the overridden one even for 0.5 inside the range.
    EXPECT_EQ(present(0.25, false), CurrentValuePresentation::currentValue);
    EXPECT_EQ(present(0.75, false), CurrentValuePresentation::currentValue);
    EXPECT_EQ(present(std::nextafter(0.25, 0.0), false), CurrentValuePresentation::detachedCurrent);
    EXPECT_EQ(present(0.8, false), CurrentValuePresentation::detachedCurrent);
    EXPECT_EQ(present(kNaN, false), CurrentValuePresentation::detachedCurrent);
    EXPECT_EQ(present(0.5, true), CurrentValuePresentation::automationOverriddenCurrent);
    EXPECT_EQ(currentValuePresentationText(CurrentValuePresentation::automationOverriddenCurrent),
              "Automation-Overridden Current");
    EXPECT_EQ(currentValuePresentationText(CurrentValuePresentation::detachedCurrent),
              "Detached Current");
}

TEST(CurrentValuePresentation, DiscreteCurrent) {
    // Without automation the current value must match a pill of positive weight. With it a
    // zero-weight match is enough for currentValue, and a value without a pill counts as
    // overridden. This differs from the continuous center, where automation overrides even a value
    // inside the range.
    const DiscreteSearchSetup positive{{pill("pill-1", 0.5, 2)}, at(0.5)};
    const DiscreteSearchSetup zeroWeight{{pill("pill-1", 0.2, 1), pill("pill-2", 0.5, 0)}, at(0.5)};
    const DiscreteSearchSetup unmatched{{pill("pill-1", 0.2, 1)}, at(0.5)};
    EXPECT_EQ(discreteCurrentPresentation(positive, false), CurrentValuePresentation::currentValue);
    EXPECT_EQ(discreteCurrentPresentation(zeroWeight, false),
              CurrentValuePresentation::detachedCurrent);
    EXPECT_EQ(discreteCurrentPresentation(unmatched, false),
              CurrentValuePresentation::detachedCurrent);
    EXPECT_EQ(discreteCurrentPresentation(zeroWeight, true),
              CurrentValuePresentation::currentValue);
    EXPECT_EQ(discreteCurrentPresentation(unmatched, true),
              CurrentValuePresentation::automationOverriddenCurrent);
}

} // namespace
} // namespace tonvik
