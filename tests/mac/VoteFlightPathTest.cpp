// The vote flight's key frames in flipped and unflipped views, and when it is left out.

#include "mac/logic/VoteFlightPath.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tonvik::mac {
namespace {

void expectNear(FlightPoint actual, FlightPoint expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-9);
    EXPECT_NEAR(actual.y, expected.y, 1e-9);
}

// S and T 250 points apart: the wind-up goes 12 points back, away from T.
TEST(VoteFlightPath, WindsUpFliesToBelowTheCountAndCirclesIntoIt) {
    const FlightPoint s{100, 200};
    const FlightPoint t{300, 50};
    struct Case {
        bool flipped;
        int index;
        FlightPoint expected;
    };
    const std::vector<Case> cases = {
        {true, 0, s},               // s = 0: the button's centre
        {true, 3, {92.8, 205.4}},   // s = 0.075: three quarters of the wind-up
        {true, 6, {90.4, 207.2}},   // s = 0.15: the wind-up point
        {true, 15, {195.2, 134.1}}, // s = 0.375: halfway to the entry point
        {true, 24, {300, 61}},      // s = 0.6: 11 points below T on the screen
        {true, 32, {300, 41.75}},   // s = 0.8: half a turn round T
        {true, 40, t},              // s = 1: the pool count
        {false, 0, s},
        {false, 6, {90.4, 207.2}}, // away from T in either frame
        {false, 24, {300, 39}},    // below T on the screen is a smaller y here
        {false, 32, {300, 58.25}},
        {false, 40, t},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "flipped " << c.flipped << " point " << c.index);
        const auto points = voteFlightPoints(s, t, c.flipped);
        expectNear(points[static_cast<std::size_t>(c.index)], c.expected);
    }
}

TEST(VoteFlightPath, AShortFlightStillWindsUpTwelvePercentOfOneHundredPoints) {
    // 50 points apart: k = 12 / 100.
    const auto points = voteFlightPoints({0, 0}, {30, 40}, true);
    expectNear(points[6], {-3.6, -4.8});
    expectNear(points[40], {30, 40});
    EXPECT_EQ(points.size(), 41u);
}

TEST(VoteFlightPath, SkippedWhenHiddenStillOrWithoutAPoolCount) {
    const VoteFlightConditions shown{.prepareText = "Preparing 12 in pool."};
    EXPECT_FALSE(voteFlightSkipped(shown));
    struct Case {
        const char* name;
        VoteFlightConditions conditions;
    };
    auto changed = [&](auto change) {
        VoteFlightConditions c = shown;
        change(c);
        return c;
    };
    const std::vector<Case> cases = {
        {"prepare range hidden", changed([](auto& c) { c.prepareRangeHidden = true; })},
        {"view or ancestor hidden",
         changed([](auto& c) { c.viewHiddenOrHasHiddenAncestor = true; })},
        {"window not visible", changed([](auto& c) { c.windowVisible = false; })},
        {"reduce motion", changed([](auto& c) { c.reduceMotion = true; })},
        {"no marker", changed([](auto& c) { c.prepareText = "Preparing 12 candidates"; })},
        {"marker first", changed([](auto& c) { c.prepareText = " in pool."; })},
        {"marker without its full stop", changed([](auto& c) { c.prepareText = "12 in pool"; })},
        {"empty", changed([](auto& c) { c.prepareText = ""; })},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(voteFlightSkipped(c.conditions)) << c.name;
}

TEST(VoteFlightPath, TheTargetSitsInTheMiddleOfTheTextBeforeTheMarker) {
    EXPECT_EQ(textBeforePoolMarker("7 in pool."), "7");
    EXPECT_EQ(textBeforePoolMarker("Next: 24 in pool. 3 in pool."), "Next: 24");
    EXPECT_EQ(textBeforePoolMarker(" in pool."), std::nullopt);
    EXPECT_EQ(voteFlightTargetX(40.0), 22.0);
    EXPECT_EQ(voteFlightTargetX(0.0), 2.0);
}

} // namespace
} // namespace tonvik::mac
