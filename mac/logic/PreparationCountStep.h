#pragma once

// The contender stepper: − and + move the selected count through the panel's choices.

#include <cstdint>
#include <optional>
#include <vector>

namespace tonvik::mac {

enum class PreparationStepDirection { fewer, more };

struct PreparationCountStep {
    bool refresh = false;                 // false: the selected count is no choice, nothing happens
    std::optional<std::int32_t> newCount; // the count to select; none at either end
    bool operator==(const PreparationCountStep&) const = default;
};

PreparationCountStep preparationCountStep(const std::vector<std::int32_t>& choices,
                                          std::int32_t selected,
                                          PreparationStepDirection direction);

} // namespace tonvik::mac
