/*
 * Moves the selected count to its direct neighbour in the order of the choices: from 8 in {4, 8,
 * 12}, fewer gives 4 and more gives 12.
 */
#include "mac/logic/PreparationCountStep.h"

#include <algorithm>

namespace tonvik::mac {

PreparationCountStep preparationCountStep(const std::vector<std::int32_t>& choices,
                                          std::int32_t selected,
                                          PreparationStepDirection direction) {
    const auto found = std::find(choices.begin(), choices.end(), selected);
    if (found == choices.end())
        return {};
    PreparationCountStep step{.refresh = true};
    // The first choice has no predecessor to read, so there newCount stays empty while refresh is
    // still true.
    if (direction == PreparationStepDirection::fewer && found != choices.begin())
        step.newCount = *std::prev(found);
    if (direction == PreparationStepDirection::more && std::next(found) != choices.end())
        step.newCount = *std::next(found);
    return step;
}

} // namespace tonvik::mac
