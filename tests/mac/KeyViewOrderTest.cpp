#include "mac/logic/KeyViewOrder.h"

#include <gtest/gtest.h>

namespace tonvik::mac {
namespace {

using Order = std::vector<std::size_t>;

TEST(KeyViewOrder, ReadsLineByLineFromTheTopEachLineFromTheLeft) {
    struct Case {
        const char* name;
        std::vector<KeyViewFrame> frames;
        Order order;
    };
    const Case cases[] = {
        {"nothing", {}, {}},
        // The wide toolbar: one button high on the right, then a line of three below it.
        {"a toolbar",
         {{.left = 14, .top = 62, .width = 38, .height = 20},
          {.left = 504, .top = 38, .width = 104, .height = 20},
          {.left = 504, .top = 62, .width = 104, .height = 20},
          {.left = 240, .top = 62, .width = 200, .height = 20}},
         {1, 0, 3, 2}},
        // A label a few points lower than the button beside it still reads on its line; what
        // starts below the line's middle is the next line, even far to the left.
        {"a line of uneven heights",
         {{.left = 300, .top = 100, .width = 80, .height = 28},
          {.left = 20, .top = 104, .width = 120, .height = 18},
          {.left = 10, .top = 115, .width = 40, .height = 20}},
         {1, 0, 2}},
        // A tall block beside short controls: what starts above its middle stands beside it.
        {"a tall block",
         {{.left = 0, .top = 0, .width = 400, .height = 200},
          {.left = 420, .top = 80, .width = 80, .height = 20},
          {.left = 0, .top = 210, .width = 80, .height = 20},
          {.left = 420, .top = 10, .width = 80, .height = 20}},
         {0, 3, 1, 2}},
        {"the same place keeps the given order",
         {{.left = 5, .top = 5, .width = 10, .height = 10},
          {.left = 5, .top = 5, .width = 10, .height = 10},
          {.left = 0, .top = 5, .width = 0, .height = 0}},
         {2, 0, 1}},
    };
    for (const Case& test : cases) {
        EXPECT_EQ(keyViewReadingOrder(test.frames), test.order) << test.name;
    }
}

} // namespace
} // namespace tonvik::mac
