#pragma once

// The seed of a fresh candidate preparation.

#include <cstdint>
#include <functional>
#include <optional>

namespace tonvik {

// Two 32-bit random draws, first then second; none when the random source cannot be read.
struct RandomDraws {
    std::uint32_t first = 0;
    std::uint32_t second = 0;
};
using RandomDrawSource = std::function<std::optional<RandomDraws>()>;

// Reads two draws from "/dev/urandom" with calls that report failure; none when the device
// cannot be opened or read in full. Never throws.
std::optional<RandomDraws> systemRandomDraws();

// The fixed seed when there is one; otherwise the clock count XOR ((first << 32) | second).
// Without draws the seed is the clock count alone, which still differs between preparations.
std::uint64_t preparationSeed(std::optional<std::uint64_t> fixedSeed, const RandomDrawSource& draws,
                              std::int64_t clockCount);

} // namespace tonvik
