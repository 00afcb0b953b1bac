// The product and Options menus: their texts, check marks and enabled flags while the panel is
// free, blocked by a project switch and rendering, and the choice behind every item.

#include "mac/logic/ProductMenusModel.h"

#include <gtest/gtest.h>

#include <vector>

namespace tonvik::mac {
namespace {

// The base case, in which no menu item is disabled. The check mark settings are left at their
// defaults, so a test that looks at check marks sets them itself.
ProductMenusInputs free() {
    return {.interactive = true,
            .fxTargetPresetEntryPointVisible = true,
            .adjustMode = true,
            .canEditListenRenderCap = true,
            .matchFadeDurationLabel = "80 ms"};
}

// Keeps the order of the items and counts a separator as an item, so the product menu gives three
// flags and the Options menu seven.
std::vector<bool> enabledFlags(const ProductMenuButtonModel& menu) {
    std::vector<bool> flags;
    for (const ProductMenuItem& item : menu.items)
        flags.push_back(item.enabled);
    return flags;
}

TEST(ProductMenusModel, TitlesAndCheckMarksFollowTheSettings) {
    ProductMenusInputs in = free();
    in.rangeFollowsCenter = true;
    in.visualMode = true;
    in.lowerQualityCandidateRendering = true;
    // This setting is inverted in the menu: the item reads "Hide audition discard warning", so a
    // warning that is not visible gives a checked item.
    in.auditionDiscardWarningVisible = false;
    const ProductMenuButtonModel options = optionsMenuModel(in);
    EXPECT_EQ(options.title, "Options");
    // The order matters, because a choice is later looked up by the item's index. The "80 ms" in
    // the third title is the label passed in through the inputs.
    const std::vector<ProductMenuItem> expected = {
        {.title = "Range follows center", .checked = true},
        {.title = "Safety cap…"},
        {.title = "Match fade: 80 ms…"},
        {.title = "Visual mode", .checked = true},
        {.title = "Lower quality (faster) candidate rendering", .checked = true},
        {.title = "Hide audition discard warning", .checked = true},
        {.title = "Switch / Vote confirmation…"},
    };
    EXPECT_EQ(options.items, expected);

    // Turning the four settings round must clear every mark. The items that open an editor carry
    // no mark in either pass.
    in.rangeFollowsCenter = false;
    in.visualMode = false;
    in.lowerQualityCandidateRendering = false;
    in.auditionDiscardWarningVisible = true;
    for (const ProductMenuItem& item : optionsMenuModel(in).items)
        EXPECT_FALSE(item.checked) << item.title;

    const ProductMenuButtonModel product = productMenuModel(in);
    EXPECT_EQ(product.title, "Tonvik");
    const std::vector<ProductMenuItem> productItems = {
        {.title = "FX Target Presets…"}, {.separator = true}, {.title = "About Tonvik…"}};
    EXPECT_EQ(product.items, productItems);
}

TEST(ProductMenusModel, EnabledFlagsWhileFreeBlockedAndRendering) {
    struct Case {
        const char* name;
        ProductMenusInputs in;
        bool menusEnabled;
        std::vector<bool> product;
        std::vector<bool> options;
    };
    // The next four inputs each change one flag of the free state, so a difference in the expected
    // row can be traced to that flag.
    ProductMenusInputs listening = free();
    listening.adjustMode = false;
    ProductMenusInputs capLocked = free();
    capLocked.canEditListenRenderCap = false;
    ProductMenusInputs noPresets = free();
    noPresets.fxTargetPresetEntryPointVisible = false;
    ProductMenusInputs blocked = free();
    blocked.interactive = false;
    // Copied from the blocked state, so interactive is already false here. The item flags
    // therefore equal those of the blocked row, and rendering adds just one thing: the menu
    // buttons themselves are disabled.
    ProductMenusInputs rendering = blocked;
    rendering.rendering = true;
    // After the inputs come the enabled flag of both menu buttons, then the flags of the product
    // items and of the Options items. Item 1 of Options needs Adjust mode, items 2 and 5 need the
    // editable cap, and all three need an interactive panel. The first product item needs its
    // entry point visible and an interactive panel.
    const std::vector<Case> cases = {
        {"free", free(), true, {true, true, true}, {true, true, true, true, true, true, true}},
        {"listen mode",
         listening,
         true,
         {true, true, true},
         {false, true, true, true, true, true, true}},
        {"cap not editable",
         capLocked,
         true,
         {true, true, true},
         {true, false, true, true, false, true, true}},
        {"no preset entry",
         noPresets,
         true,
         {false, true, true},
         {true, true, true, true, true, true, true}},
        // Blocked by a project switch: the menus open, but what changes the project is off.
        {"blocked",
         blocked,
         true,
         {false, true, true},
         {false, false, true, true, false, true, true}},
        {"rendering",
         rendering,
         false,
         {false, true, true},
         {false, false, true, true, false, true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(productMenuModel(c.in).enabled, c.menusEnabled);
        EXPECT_EQ(optionsMenuModel(c.in).enabled, c.menusEnabled);
        EXPECT_EQ(enabledFlags(productMenuModel(c.in)), c.product);
        EXPECT_EQ(enabledFlags(optionsMenuModel(c.in)), c.options);
    }
}

TEST(ProductMenusModel, EveryItemLeadsToItsChoice) {
    using O = OptionsMenuChoice;
    // Listed in the order of the menu's items. An item inserted or moved in the model needs the
    // same change in the choice lookup, or a click would trigger its neighbour's command.
    const std::vector<O> options = {O::toggleRangeFollowsCenter,
                                    O::editSafetyCap,
                                    O::editMatchFade,
                                    O::toggleVisualMode,
                                    O::toggleLowerQualityCandidateRendering,
                                    O::toggleAuditionDiscardWarning,
                                    O::showConfirmationOptions};
    // Without this check a new menu item could go unnoticed, since the loop runs over the list
    // above and not over the menu.
    ASSERT_EQ(optionsMenuModel(free()).items.size(), options.size());
    for (std::size_t i = 0; i < options.size(); ++i)
        EXPECT_EQ(optionsMenuChoiceAt(static_cast<int>(i)), options[i]) << i;
    // An index outside the menu gives no choice instead of the nearest one: -1 lies before the
    // first item and 7 is one past the last of the seven.
    EXPECT_EQ(optionsMenuChoiceAt(-1), std::nullopt);
    EXPECT_EQ(optionsMenuChoiceAt(7), std::nullopt);

    EXPECT_EQ(productMenuChoiceAt(0), ProductMenuChoice::fxTargetPresets);
    // The separator takes up an index of its own, so About sits at 2 and not at 1.
    EXPECT_EQ(productMenuChoiceAt(1), std::nullopt); // the separator
    EXPECT_EQ(productMenuChoiceAt(2), ProductMenuChoice::about);
    EXPECT_EQ(productMenuChoiceAt(3), std::nullopt);
    EXPECT_EQ(productMenuChoiceAt(-1), std::nullopt);
}

} // namespace
} // namespace tonvik::mac
