/*
 * Checks a score that counts chosen votes for a pill and dropped votes against it.
 */
#include "model/DiscretePillOutcomeSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace tonvik {
namespace {

TEST(DiscretePillOutcomeSupport, WeighsChosenAgainstDroppedOverAllVotesPlusFour) {
    // Votes not chosen only enlarge the divisor: 3, 1, 0 gives 3 / 8. In the last row the divisor
    // exceeds 32 bits, so the sum needs a wider type.
    const struct {
        std::int32_t chosen, notChosen, dropped;
        double support;
    } cases[] = {
        {3, 1, 0, 0.375},
        {0, 0, 2, -2.0 / 6.0},
        {0, 0, 0, 0.0},
        {3, 0, 0, 3.0 / 7.0},
        {0, 2, 1, -1.0 / 7.0},
        {5, 5, 5, 0.0},
        // Counts read from a stored histogram can be as large as the format allows.
        {std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::max(), 0,
         2147483647.0 / 4294967298.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.chosen << " " << c.notChosen << " " << c.dropped);
        EXPECT_DOUBLE_EQ(discretePillOutcomeSupport(c.chosen, c.notChosen, c.dropped), c.support);
    }
}

} // namespace
} // namespace tonvik
