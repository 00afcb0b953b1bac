// The contender stepper through the choices and at their ends.

#include "mac/logic/PreparationCountStep.h"

#include <gtest/gtest.h>

#include <vector>

namespace tonvik::mac {
namespace {

TEST(PreparationCountStep, MovesThroughTheChoicesAndStopsAtTheEnds) {
    const std::vector<std::int32_t> choices = {4, 8, 16};
    using D = PreparationStepDirection;
    struct Case {
        std::int32_t selected;
        D direction;
        PreparationCountStep expected;
    };
    const std::vector<Case> cases = {
        {8, D::fewer, {.refresh = true, .newCount = 4}},
        {8, D::more, {.refresh = true, .newCount = 16}},
        {4, D::fewer, {.refresh = true}}, // at an end: nothing to set, the refresh still runs
        {16, D::more, {.refresh = true}},
        {4, D::more, {.refresh = true, .newCount = 8}},
        {16, D::fewer, {.refresh = true, .newCount = 8}},
        {5, D::more, {}}, // no choice: nothing at all
        {5, D::fewer, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selected);
        EXPECT_EQ(preparationCountStep(choices, c.selected, c.direction), c.expected);
    }
    EXPECT_EQ(preparationCountStep({}, 4, D::more), PreparationCountStep{});
    EXPECT_EQ(preparationCountStep({4}, 4, D::more), (PreparationCountStep{.refresh = true}));
}

} // namespace
} // namespace tonvik::mac
