#pragma once

// The items of the product surface's two pull-down menus, from plain facts of the panel, and
// what choosing each leads to. The view turns a choice into the panel call.

#include <optional>
#include <string>
#include <vector>

namespace tonvik::mac {

struct ProductMenuItem {
    std::string title; // empty for a separator
    bool separator = false;
    bool checked = false;
    bool enabled = true;
    bool operator==(const ProductMenuItem&) const = default;
};

struct ProductMenuButtonModel {
    std::string title; // the pull-down's own title
    bool enabled = true;
    std::vector<ProductMenuItem> items; // below the title
    bool operator==(const ProductMenuButtonModel&) const = default;
};

struct ProductMenusInputs {
    bool rendering = false;
    bool interactive = false; // not rendering and no project switch blocking the panel
    bool fxTargetPresetEntryPointVisible = false;
    bool adjustMode = false;
    bool rangeFollowsCenter = false;
    bool canEditListenRenderCap = false;
    bool visualMode = false;
    bool lowerQualityCandidateRendering = false;
    bool auditionDiscardWarningVisible = true;
    std::string matchFadeDurationLabel;
};

ProductMenuButtonModel productMenuModel(const ProductMenusInputs& inputs);
ProductMenuButtonModel optionsMenuModel(const ProductMenusInputs& inputs);

enum class ProductMenuChoice { fxTargetPresets, about };

enum class OptionsMenuChoice {
    toggleRangeFollowsCenter, // setAdjustRangeFollowsCenter with the opposite of the switch
    editSafetyCap,            // the render-cap prompt
    editMatchFade,            // the match-fade prompt; a value sets the duration
    toggleVisualMode,
    toggleLowerQualityCandidateRendering,
    toggleAuditionDiscardWarning, // saves the opposite of the warning's visibility
    showConfirmationOptions,      // the Switch / Vote confirmation sheet
};

// The choice behind an item, by its index among the items (the title not counted); nothing for
// the separator or an index out of range.
std::optional<ProductMenuChoice> productMenuChoiceAt(int itemIndex);
std::optional<OptionsMenuChoice> optionsMenuChoiceAt(int itemIndex);

} // namespace tonvik::mac
