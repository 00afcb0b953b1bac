// The logo button's action in each state of the run.

#include "mac/logic/PrimaryAction.h"

#include <gtest/gtest.h>

#include <vector>

namespace tonvik::mac {
namespace {

TEST(PrimaryAction, OneActionForEachStateOfTheRun) {
    struct Case {
        const char* name;
        PrimaryActionFacts facts;
        PrimaryAction expected;
    };
    const std::vector<Case> cases = {
        {"rendering", {.rendering = true, .selectedModeSegment = 0}, PrimaryAction::ignore},
        {"rendering in review",
         {.rendering = true, .selectedModeSegment = 1, .blindPreparationReviewVisible = true},
         PrimaryAction::ignore},
        // Adjust switches to the listen mode and prepares nothing, whatever else is on offer.
        {"adjust",
         {.selectedModeSegment = 0, .applyWinnerAvailable = true},
         PrimaryAction::switchToBlind},
        {"review",
         {.selectedModeSegment = 1,
          .blindPreparationReviewVisible = true,
          .applyWinnerAvailable = true},
         PrimaryAction::renderCandidates},
        {"winner on offer",
         {.selectedModeSegment = 1, .applyWinnerAvailable = true},
         PrimaryAction::applyWinnerWithoutLevel},
        {"live run", {.selectedModeSegment = 1}, PrimaryAction::endRun},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(primaryAction(c.facts), c.expected);
    }
}

} // namespace
} // namespace tonvik::mac
