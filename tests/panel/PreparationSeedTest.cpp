// The seed of a fresh preparation, and a random device that cannot be read.

#include "panel/PreparationSeed.h"

#include <gtest/gtest.h>

#include <optional>

namespace tonvik {
namespace {

TEST(PreparationSeed, MixesTheClockWithTwoDrawsOrTakesTheClockAlone) {
    const RandomDrawSource draws = [] { return RandomDraws{0x1u, 0x2u}; };
    EXPECT_EQ(preparationSeed(42u, draws, 7), 42u);
    EXPECT_EQ(preparationSeed(std::nullopt, draws, 0x10), 0x100000012u);
    EXPECT_EQ(preparationSeed(
                  std::nullopt, [] { return RandomDraws{0u, 0xffffffffu}; }, -1),
              0xffffffff00000000u);
    // A device that cannot be read leaves the clock, which moves between preparations.
    const RandomDrawSource unreadable = [] { return std::optional<RandomDraws>(); };
    EXPECT_EQ(preparationSeed(std::nullopt, unreadable, 123), 123u);
    EXPECT_EQ(preparationSeed(std::nullopt, RandomDrawSource(), 124), 124u);
}

TEST(PreparationSeed, TheSystemDeviceGivesFreshDraws) {
    const std::optional<RandomDraws> first = systemRandomDraws();
    const std::optional<RandomDraws> second = systemRandomDraws();
    ASSERT_TRUE(first && second);
    EXPECT_TRUE(first->first != second->first || first->second != second->second);
}

} // namespace
} // namespace tonvik
