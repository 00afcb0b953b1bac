/*
 * Builds the two pull-downs from the panel's facts and, separately, turns an item's index back
 * into a choice. The index functions never look at the built items, so both sides must keep the
 * same order. The item titles play no part in the choice.
 */
#include "mac/logic/ProductMenusModel.h"

#include <array>

namespace tonvik::mac {
namespace {

ProductMenuItem item(std::string title, bool enabled, bool checked = false) {
    return {.title = std::move(title), .checked = checked, .enabled = enabled};
}

// Must match the order of the items in optionsMenuModel: index 3 is Visual mode in both. An item
// added or moved there needs the same change here, or a click leads to another item's choice.
constexpr std::array kOptionsChoices = {
    OptionsMenuChoice::toggleRangeFollowsCenter,
    OptionsMenuChoice::editSafetyCap,
    OptionsMenuChoice::editMatchFade,
    OptionsMenuChoice::toggleVisualMode,
    OptionsMenuChoice::toggleLowerQualityCandidateRendering,
    OptionsMenuChoice::toggleAuditionDiscardWarning,
    OptionsMenuChoice::showConfirmationOptions,
};

} // namespace

ProductMenuButtonModel productMenuModel(const ProductMenusInputs& in) {
    return {
        .title = "Tonvik",
        .enabled = !in.rendering,
        .items = {item("FX Target Presets…", in.interactive && in.fxTargetPresetEntryPointVisible),
                  {.separator = true},
                  item("About Tonvik…", true)}};
}

ProductMenuButtonModel optionsMenuModel(const ProductMenusInputs& in) {
    // Shared by the safety cap and the lower quality switch, so the two are always editable
    // together.
    const bool renderSettingsEditable = in.interactive && in.canEditListenRenderCap;
    return {
        .title = "Options",
        .enabled = !in.rendering,
        .items = {
            item("Range follows center", in.interactive && in.adjustMode, in.rangeFollowsCenter),
            item("Safety cap…", renderSettingsEditable),
            item("Match fade: " + in.matchFadeDurationLabel + "…", true),
            item("Visual mode", true, in.visualMode),
            item("Lower quality (faster) candidate rendering", renderSettingsEditable,
                 in.lowerQualityCandidateRendering),
            item("Hide audition discard warning", true, !in.auditionDiscardWarningVisible),
            item("Switch / Vote confirmation…", true),
        }};
}

// The separator takes up index 1, which is why About is 2.
std::optional<ProductMenuChoice> productMenuChoiceAt(int itemIndex) {
    switch (itemIndex) {
    case 0:
        return ProductMenuChoice::fxTargetPresets;
    case 2:
        return ProductMenuChoice::about;
    default:
        return std::nullopt;
    }
}

std::optional<OptionsMenuChoice> optionsMenuChoiceAt(int itemIndex) {
    // Without the test for negatives, -1 would become a huge index in the cast below.
    if (itemIndex < 0 || itemIndex >= static_cast<int>(kOptionsChoices.size()))
        return std::nullopt;
    return kOptionsChoices[static_cast<std::size_t>(itemIndex)];
}

} // namespace tonvik::mac
