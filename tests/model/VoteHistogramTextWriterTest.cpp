/*
 * Drives a single long-lived writer through a fixed run of maps and compares its text after every
 * step with that of a writer made for that step alone. What the long-lived writer keeps from
 * earlier maps must therefore never show in its output. The fresh text is also read back, so two
 * writers that agree on a wrong text still fail.
 */
#include "model/VoteHistogramTextWriter.h"

#include "model/VoteHistogramText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tonvik {
namespace {

// Amber and red stay 0, so green has to be above 0: the reader refuses a bin without votes and
// would return the empty map.
TargetRowOutcomeSite site(double position, std::int32_t green,
                          std::optional<double> winner = std::nullopt) {
    return {position, green, 0, 0, winner};
}

// One writer through a run of maps, each step a change a vote or a reload can make: every text
// must be what a writer without memory writes of the same map.
TEST(VoteHistogramTextWriter, WritesEveryMapAsAFreshWriterWould) {
    // The order matters, since each step tests the change from the map before it. The signed zeros
    // are there because -0.0 == 0.0 in C++: a writer that looks for changes by comparing values
    // would keep the old text.
    const struct {
        const char* change;
        VoteHistogramMap map;
    } steps[] = {
        {"first", {{"a", {site(0.1, 1), site(0.5, 2, 0.25)}}, {"b", {site(0.3, 1)}}}},
        {"a count moved", {{"a", {site(0.1, 2), site(0.5, 2, 0.25)}}, {"b", {site(0.3, 1)}}}},
        {"sites around",
         {{"a", {site(0.0, 1), site(0.1, 2), site(0.2, 1), site(0.5, 2, 0.25), site(1.0, 3)}},
          {"b", {site(0.3, 1)}}}},
        {"winner moved",
         {{"a", {site(0.0, 1), site(0.1, 2, 0.75), site(0.2, 1), site(0.5, 2), site(1.0, 3)}},
          {"b", {site(0.3, 1)}}}},
        {"winner changed",
         {{"a", {site(0.0, 1), site(0.1, 2, 0.5), site(0.2, 1), site(0.5, 2), site(1.0, 3)}},
          {"b", {site(0.3, 1)}}}},
        {"sites gone", {{"a", {site(0.1, 2, 0.5), site(1.0, 3)}}, {"b", {site(0.3, 1)}}}},
        {"zero signed", {{"a", {site(-0.0, 1), site(0.1, 2, -0.0)}}, {"b", {site(0.3, 1)}}}},
        {"zero again", {{"a", {site(0.0, 1), site(0.1, 2, 0.0)}}, {"b", {site(0.3, 1)}}}},
        {"targets swapped", {{"\"c\\", {site(0.3, 1)}}, {"a", {}}, {"b", {}}}},
        {"none", {}},
        {"again", {{"b", {site(0.3, 1), site(0.30000000000000004, 4)}}}},
    };
    // Declared outside the loop so that it carries its state from step to step.
    VoteHistogramTextWriter writer;
    for (const auto& step : steps) {
        const std::string fresh = VoteHistogramTextWriter().write(step.map);
        EXPECT_EQ(writer.write(step.map), fresh) << step.change;
        EXPECT_EQ(deserializeVoteHistograms(fresh), step.map) << step.change;
    }
}

} // namespace
} // namespace tonvik
