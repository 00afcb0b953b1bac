/*
 * Decides from the tags already in the menu whether the item is still to be added, and describes
 * it as plain data for the caller to build.
 */
#include "mac/logic/MacExtensionMenuItemPlan.h"

#include <algorithm>

namespace tonvik::mac {

std::optional<MacExtensionMenuItemPlan> macExtensionMenuItemPlan(std::span<const long> tagsInMenu,
                                                                 std::int32_t commandId,
                                                                 bool delegateAnswersAction) {
    // The command id is the item's identity: once an item with the tag set below is in the menu,
    // this search finds it and no second one is planned.
    if (std::ranges::find(tagsInMenu, static_cast<long>(commandId)) != tagsInMenu.end()) {
        return std::nullopt;
    }
    return MacExtensionMenuItemPlan{.title = std::string(kMacExtensionMenuItemTitle),
                                    .action = std::string(kMacExtensionMenuItemAction),
                                    .keyEquivalent = "",
                                    .tag = commandId,
                                    .targetIsMenuDelegate = delegateAnswersAction};
}

} // namespace tonvik::mac
