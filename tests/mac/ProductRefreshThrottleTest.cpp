// The tick's refresh: at once after a change, else every quarter second.

#include "mac/logic/ProductRefreshThrottle.h"

#include <gtest/gtest.h>

#include <vector>

namespace tonvik::mac {
namespace {

using namespace std::chrono_literals;
using Clock = ProductRefreshThrottle::Clock;

TEST(ProductRefreshThrottle, WithNothingChangingTheTickRefreshesEveryQuarterSecond) {
    ProductRefreshThrottle throttle;
    const Clock::time_point start{10s};
    const std::chrono::nanoseconds tick{33'333'333}; // the 30 Hz timer
    std::vector<std::chrono::nanoseconds> refreshes;
    for (int i = 0; i < 60; ++i) {
        const Clock::time_point now = start + i * tick;
        if (throttle.refreshDue(false, now))
            refreshes.push_back(now - start);
    }
    // Every eighth tick: the first one at or past 250 ms since the last refresh.
    ASSERT_EQ(refreshes.size(), 8u);
    for (std::size_t i = 0; i < refreshes.size(); ++i)
        EXPECT_EQ(refreshes[i], static_cast<long>(8 * i) * tick) << i;
}

TEST(ProductRefreshThrottle, AChangeRefreshesAtOnceAndRestartsTheInterval) {
    ProductRefreshThrottle throttle;
    const Clock::time_point t0{10s};
    EXPECT_TRUE(throttle.refreshDue(false, t0)); // the first tick of a new view
    EXPECT_TRUE(throttle.refreshDue(true, t0 + 10ms));
    EXPECT_EQ(throttle.lastRefresh(), t0 + 10ms);
    EXPECT_FALSE(throttle.refreshDue(false, t0 + 259'999'999ns));
    EXPECT_TRUE(throttle.refreshDue(false, t0 + 260ms)); // exactly 250 ms after the change
}

} // namespace
} // namespace tonvik::mac
