#pragma once

#include <cstdint>

namespace tonvik {

// The acknowledgement flash of votes and switches.
enum class DecisionConfirmationStyle : std::int32_t {
    standard = 0, // stored as "default"
    prominent = 1,
    flashbang = 2,
};

} // namespace tonvik
