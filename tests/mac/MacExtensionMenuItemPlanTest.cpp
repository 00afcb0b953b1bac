// The panel's Extensions menu item: added once however often REAPER builds the menu.

#include "mac/logic/MacExtensionMenuItemPlan.h"

#include <gtest/gtest.h>

#include <vector>

namespace tonvik {
namespace {

// What appendMacExtensionMenuItem does to a menu, over the menu's tags.
void appendTo(std::vector<long>& menuTags, std::int32_t commandId, bool delegateAnswers,
              std::vector<mac::MacExtensionMenuItemPlan>& appended) {
    if (auto plan = mac::macExtensionMenuItemPlan(menuTags, commandId, delegateAnswers)) {
        menuTags.push_back(plan->tag);
        appended.push_back(*plan);
    }
}

TEST(MacExtensionMenuItemPlan, AMenuBuiltTwiceKeepsOneItem) {
    std::vector<long> menuTags = {40001, 40002};
    std::vector<mac::MacExtensionMenuItemPlan> appended;
    appendTo(menuTags, 53012, true, appended);
    appendTo(menuTags, 53012, true, appended);
    ASSERT_EQ(appended.size(), 1u);
    EXPECT_EQ(appended[0], (mac::MacExtensionMenuItemPlan{.title = "Open Tonvik Panel",
                                                          .action = "onSwellCommand:",
                                                          .keyEquivalent = "",
                                                          .tag = 53012,
                                                          .targetIsMenuDelegate = true}));
    EXPECT_EQ(menuTags, (std::vector<long>{40001, 40002, 53012}));
}

TEST(MacExtensionMenuItemPlan, TheTargetIsTheDelegateOnlyWhenItAnswersTheAction) {
    EXPECT_FALSE(mac::macExtensionMenuItemPlan({}, 7, false)->targetIsMenuDelegate);
    EXPECT_TRUE(mac::macExtensionMenuItemPlan({}, 7, true)->targetIsMenuDelegate);
    // Another item's tag is no reason to leave the panel's item out.
    const std::vector<long> others = {6, 8, -7};
    EXPECT_TRUE(mac::macExtensionMenuItemPlan(others, 7, false));
}

} // namespace
} // namespace tonvik
