/*
 * Checks edits that change the continuous part of a search setup in place: setting either bound,
 * moving the center, and taking over a value read back from the host. A setup comes from a small
 * builder, goes through an edit and is then compared whole, so a stray write to another field
 * shows up too. A refused edit has to report its exact message and leave the setup as it was.
 * Moving the center past the range can shift both bounds, and a resolver callback then supplies
 * the new ones.
 */
#include "model/SearchSetupEditing.h"
#include "tests/support/ModelFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace tonvik {
namespace {

using namespace fixture;

TargetSearchSetup continuousSetup(double lo, double hi, double center) {
    return {TargetSearchMode::continuous, ContinuousSearchSetup{at(lo), at(hi), at(center)},
            std::nullopt};
}

// Resolves every coordinate to itself and records what it was asked.
struct RecordingResolver {
    std::vector<double> asked;

    // The returned callable holds a pointer to this recorder, so the recorder must stay alive and
    // in place while the callable is in use.
    TargetSearchCoordinateResolver function() {
        return [this](double coordinate) -> std::optional<ResolvedTargetValue> {
            asked.push_back(coordinate);
            return at(coordinate);
        };
    }
};

TEST(ContinuousSetupEditing, RefusalsLeaveTheSetupUnchanged) {
    const TargetSearchCapabilities capabilities{};
    // Answers the first call with lo and each later one with hi, whatever coordinate is asked, so
    // it relies on the minimum being resolved before the maximum. Rows use it with a move to
    // 0.875: bounds 0.25 and 0.75 shift by 0.375 to 0.625 and 1.125, then back by 0.125 to 0.5 and
    // 1.0, which is why the good answers are those two.
    const auto resolveTo = [](std::optional<ResolvedTargetValue> lo,
                              std::optional<ResolvedTargetValue> hi) {
        return TargetSearchCoordinateResolver(
            [lo, hi, calls = 0](double) mutable { return ++calls == 1 ? lo : hi; });
    };
    // The inner lambda copies what it needs, because the row's function runs only after this call
    // has returned. It dereferences the continuous part unchecked, so rows using it must have one.
    const auto moveCenter = [&](double coordinate, bool translate,
                                TargetSearchCoordinateResolver resolver) {
        return [=](TargetSearchSetup& setup) {
            return moveContinuousCenter(*setup.continuous, at(coordinate), capabilities, resolver,
                                        translate);
        };
    };
    // Coordinate 0.5 is on the axis and only the host value 1.5 is out of bounds, so a refusal
    // must come from checking the value and not just the coordinate.
    ResolvedTargetValue outsideDomain = at(0.5);
    outsideDomain.value = 1.5;
    ResolvedTargetValue infiniteHostValue = at(0.5);
    infiniteHostValue.value = kInf;
    TargetSearchSetup noContinuous{TargetSearchMode::discrete, std::nullopt,
                                   DiscreteSearchSetup{{{"pill-1", at(0.5), 1.0, false}}, at(0.5)}};

    const struct {
        const char* name;
        TargetSearchSetup setup;
        std::function<SearchSetupEditResult(TargetSearchSetup&)> edit;
        const char* message;
    } cases[] = {
        {"minimum without a continuous part", noContinuous,
         [&](TargetSearchSetup& s) { return setContinuousMinimum(s, at(0.1), capabilities); },
         "Invalid continuous minimum"},
        {"minimum outside the legal domain", continuousSetup(0.25, 0.75, 0.5),
         [&](TargetSearchSetup& s) { return setContinuousMinimum(s, outsideDomain, capabilities); },
         "Invalid continuous minimum"},
        {"minimum with a NaN coordinate", continuousSetup(0.25, 0.75, 0.5),
         [&](TargetSearchSetup& s) { return setContinuousMinimum(s, at(kNaN), capabilities); },
         "Invalid continuous minimum"},
        {"minimum on a malformed legal domain", continuousSetup(0.25, 0.75, 0.5),
         [](TargetSearchSetup& s) {
             // The first pair of numbers runs from 1.0 down to 0.0. The same minimum 0.1 is
             // accepted elsewhere with default capabilities, so the malformed domain alone causes
             // the refusal.
             return setContinuousMinimum(s, at(0.1), {true, 1.0, 0.0, 0.0, 1.0});
         },
         "Invalid continuous minimum"},
        {"minimum above the maximum", continuousSetup(0.25, 0.75, 0.5),
         [&](TargetSearchSetup& s) { return setContinuousMinimum(s, at(0.8), capabilities); },
         "Continuous minimum cannot exceed maximum"},
        {"maximum without a continuous part", noContinuous,
         [&](TargetSearchSetup& s) { return setContinuousMaximum(s, at(0.9), capabilities); },
         "Invalid continuous maximum"},
        {"maximum outside the legal domain", continuousSetup(0.25, 0.75, 0.5),
         [&](TargetSearchSetup& s) { return setContinuousMaximum(s, outsideDomain, capabilities); },
         "Invalid continuous maximum"},
        {"maximum below the minimum", continuousSetup(0.25, 0.75, 0.5),
         [&](TargetSearchSetup& s) { return setContinuousMaximum(s, at(0.2), capabilities); },
         "Continuous maximum cannot be below minimum"},
        {"center outside the legal domain", continuousSetup(0.25, 0.75, 0.5),
         [&](TargetSearchSetup& s) {
             return moveContinuousCenter(*s.continuous, outsideDomain, capabilities, {}, true);
         },
         "Invalid Target Search Center"},
        {"center at coordinate 1.5", continuousSetup(0.25, 0.75, 0.5), moveCenter(1.5, true, {}),
         "Invalid Target Search Center"},
        {"detached center moved inside", continuousSetup(0.25, 0.75, 0.9),
         moveCenter(0.5, true, {}), "Detached Search Center is indicator-only"},
        {"detached center below the range", continuousSetup(0.25, 0.75, 0.1),
         moveCenter(0.3, false, {}), "Detached Search Center is indicator-only"},
        {"center past the range without the range following", continuousSetup(0.25, 0.75, 0.5),
         moveCenter(0.875, false, {}), "Target Search Center is bounded by the active range"},
        {"no resolver", continuousSetup(0.25, 0.75, 0.5), moveCenter(0.875, true, {}),
         "Host could not resolve the translated range"},
        {"no value for the minimum", continuousSetup(0.25, 0.75, 0.5),
         moveCenter(0.875, true, resolveTo(std::nullopt, at(1.0))),
         "Host could not resolve the translated range"},
        {"no value for the maximum", continuousSetup(0.25, 0.75, 0.5),
         moveCenter(0.875, true, resolveTo(at(0.5), std::nullopt)),
         "Host could not resolve the translated range"},
        {"resolved range reversed", continuousSetup(0.25, 0.75, 0.5),
         moveCenter(0.875, true, resolveTo(at(1.0), at(0.5))),
         "Host could not resolve the translated range"},
        {"resolved minimum with a NaN coordinate", continuousSetup(0.25, 0.75, 0.5),
         moveCenter(0.875, true, resolveTo(at(kNaN), at(1.0))),
         "Host could not resolve the translated range"},
        {"resolved maximum off the axis", continuousSetup(0.25, 0.75, 0.5),
         moveCenter(0.875, true, resolveTo(at(0.5), at(1.5))),
         "Host could not resolve the translated range"},
        {"resolved minimum with an infinite host value", continuousSetup(0.25, 0.75, 0.5),
         moveCenter(0.875, true, resolveTo(infiniteHostValue, at(1.0))),
         "Host could not resolve the translated range"},
    };
    for (const auto& c : cases) {
        TargetSearchSetup setup = c.setup;
        const SearchSetupEditResult result = c.edit(setup);
        EXPECT_FALSE(result.applied) << c.name;
        EXPECT_EQ(result.message, c.message) << c.name;
        // Comparing the whole setup also catches a half-done move, such as a new minimum stored
        // before the maximum failed to resolve.
        EXPECT_EQ(setup, c.setup) << c.name;
    }
}

// Comparisons with NaN are false, so a test for being outside the bounds written as below or above
// would miss a NaN center. The move must be refused though the target 0.3 is inside the range.
TEST(MoveContinuousCenter, ANaNCenterCountsAsDetached) {
    ContinuousSearchSetup continuous = *continuousSetup(0.25, 0.75, kNaN).continuous;
    const SearchSetupEditResult result = moveContinuousCenter(continuous, at(0.3), {}, {}, true);
    EXPECT_FALSE(result.applied);
    EXPECT_EQ(result.message, "Detached Search Center is indicator-only");
    // The fields are checked one by one because a NaN center is unequal even to itself.
    EXPECT_EQ(continuous.minimum, at(0.25));
    EXPECT_EQ(continuous.maximum, at(0.75));
    EXPECT_TRUE(std::isnan(continuous.center.normalizedCoordinate));
}

TEST(SetContinuousMinimum, MovesOnlyTheMinimum) {
    TargetSearchSetup setup = continuousSetup(0.25, 0.75, 0.5);
    EXPECT_TRUE(setContinuousMinimum(setup, at(0.1), {}).applied);
    EXPECT_EQ(setup, continuousSetup(0.1, 0.75, 0.5));

    // Past the center is allowed: the center stays and becomes detached.
    const SearchSetupEditResult past = setContinuousMinimum(setup, at(0.6), {});
    EXPECT_TRUE(past.applied);
    EXPECT_EQ(past.message, "");
    EXPECT_EQ(setup, continuousSetup(0.6, 0.75, 0.5));

    // Equal to the maximum is allowed.
    EXPECT_TRUE(setContinuousMinimum(setup, at(0.75), {}).applied);
    EXPECT_EQ(setup, continuousSetup(0.75, 0.75, 0.5));
}

TEST(SetContinuousMaximum, MovesOnlyTheMaximum) {
    TargetSearchSetup setup = continuousSetup(0.25, 0.75, 0.5);
    EXPECT_TRUE(setContinuousMaximum(setup, at(0.9), {}).applied);
    EXPECT_EQ(setup, continuousSetup(0.25, 0.9, 0.5));
    // The maximum lands on the minimum, which is allowed, and passes the center at 0.5, which
    // stays put.
    EXPECT_TRUE(setContinuousMaximum(setup, at(0.25), {}).applied);
    EXPECT_EQ(setup, continuousSetup(0.25, 0.25, 0.5));
}

TEST(SetContinuousMinimum, EditsTheKeptContinuousPartOfADiscreteSetup) {
    TargetSearchSetup setup = continuousSetup(0.25, 0.75, 0.5);
    setup.activeMode = TargetSearchMode::discrete;
    setup.discrete = DiscreteSearchSetup{{{"pill-1", at(0.5), 1.0, false}}, at(0.5)};
    // Copying the setup and changing one field makes the final comparison cover the mode and the
    // discrete part too. The bound edit does not depend on the continuous mode being active.
    TargetSearchSetup expected = setup;
    expected.continuous->minimum = at(0.3);
    EXPECT_TRUE(setContinuousMinimum(setup, at(0.3), {}).applied);
    EXPECT_EQ(setup, expected);
}

TEST(MoveContinuousCenter, InsideTheRangeMovesOnlyTheCenter) {
    for (const bool translate : {false, true}) {
        // Both bounds count as inside the range, so 0.25 and 0.75 need no translation even when it
        // is allowed.
        for (const double target : {0.25, 0.6, 0.75}) {
            ContinuousSearchSetup continuous = *continuousSetup(0.25, 0.75, 0.5).continuous;
            RecordingResolver resolver;
            const SearchSetupEditResult result =
                moveContinuousCenter(continuous, at(target), {}, resolver.function(), translate);
            EXPECT_TRUE(result.applied) << target;
            EXPECT_EQ(continuous, *continuousSetup(0.25, 0.75, target).continuous) << target;
            EXPECT_TRUE(resolver.asked.empty()) << target;
        }
    }
}

TEST(MoveContinuousCenter, TheRangeFollowsTheCenterWithinZeroToOne) {
    const struct {
        double lo, hi, center, target;
        double expectedLo, expectedHi;
    } cases[] = {
        {0.25, 0.5, 0.375, 0.625, 0.5, 0.75}, // no clamping
        {0.25, 0.75, 0.5, 0.875, 0.5, 1.0},   // pushed back below 1
        {0.125, 0.625, 0.375, 0.0, 0.0, 0.5}, // pushed back above 0
        {0.5, 0.5, 0.5, 0.125, 0.125, 0.125}, // a zero-width range
    };
    for (const auto& c : cases) {
        ContinuousSearchSetup continuous = *continuousSetup(c.lo, c.hi, c.center).continuous;
        RecordingResolver resolver;
        EXPECT_TRUE(
            moveContinuousCenter(continuous, at(c.target), {}, resolver.function(), true).applied);
        // Exactly two requests are expected, minimum first, and already pushed back into 0 to 1.
        // The outer parentheses keep the commas in the braces from splitting the macro's
        // arguments.
        EXPECT_EQ(resolver.asked, (std::vector<double>{c.expectedLo, c.expectedHi}));
        EXPECT_EQ(continuous, *continuousSetup(c.expectedLo, c.expectedHi, c.target).continuous);
    }
}

// The requested bounds are 0.5 and 1.0, but the host's answers 0.48 and 0.97 must be stored, label
// and step identity included.
TEST(MoveContinuousCenter, TakesTheRangeAsTheHostResolvesIt) {
    ContinuousSearchSetup continuous = *continuousSetup(0.25, 0.75, 0.5).continuous;
    ResolvedTargetValue snappedLo = at(0.48);
    snappedLo.label = "low step";
    ResolvedTargetValue snappedHi = at(0.97);
    snappedHi.stepIdentity = 9;
    const TargetSearchCoordinateResolver resolver =
        [&](double coordinate) -> std::optional<ResolvedTargetValue> {
        return coordinate < 0.75 ? snappedLo : snappedHi;
    };
    ResolvedTargetValue center = at(0.875);
    center.distanceCoordinate = -3.0;
    EXPECT_TRUE(moveContinuousCenter(continuous, center, {}, resolver, true).applied);
    EXPECT_EQ(continuous, (ContinuousSearchSetup{snappedLo, snappedHi, center}));
}

TEST(ApplyExternalContinuousReadback, TheCenterFollowsTheControlAnywhere) {
    ContinuousSearchSetup continuous = *continuousSetup(0.25, 0.75, 0.5).continuous;
    // Unlike a move by moveContinuousCenter, a readback may put the center outside the range: 0.9
    // is stored and the bounds stay at 0.25 and 0.75.
    applyExternalContinuousReadback(continuous, at(0.9));
    EXPECT_EQ(continuous, *continuousSetup(0.25, 0.75, 0.9).continuous);
    EXPECT_EQ(continuousCenterPresentation(continuous, false),
              CurrentValuePresentation::detachedCurrent);
}

TEST(ApplyExternalContinuousReadback, AReadBackOffTheAxisIsNotFollowed) {
    const ContinuousSearchSetup before = *continuousSetup(0.25, 0.75, 0.5).continuous;
    ResolvedTargetValue infiniteHostValue = at(0.5);
    infiniteHostValue.value = kInf;
    // The last value has the valid coordinate 0.5, so checking the coordinate alone would let it
    // through. The function's result is not checked here, so the unchanged part is the evidence
    // that the value was ignored.
    for (const ResolvedTargetValue& readback : {at(kNaN), at(-0.5), at(1.5), infiniteHostValue}) {
        ContinuousSearchSetup continuous = before;
        applyExternalContinuousReadback(continuous, readback);
        EXPECT_EQ(continuous, before) << readback.normalizedCoordinate;
    }
}

} // namespace
} // namespace tonvik
