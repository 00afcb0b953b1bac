#pragma once

// The panel's item in REAPER's Extensions menu, added once however often REAPER builds the menu.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tonvik::mac {

inline constexpr std::string_view kMacExtensionMenuItemTitle = "Open Tonvik Panel";
inline constexpr std::string_view kMacExtensionMenuItemAction = "onSwellCommand:";

struct MacExtensionMenuItemPlan {
    std::string title;
    std::string action;        // the selector's name
    std::string keyEquivalent; // empty
    long tag = 0;              // the panel action's command id
    // The menu's delegate answers the action and becomes the target; otherwise the item has
    // none and the action travels the responder chain.
    bool targetIsMenuDelegate = false;

    bool operator==(const MacExtensionMenuItemPlan&) const = default;
};

// The item to append, given the tags of the items the menu holds; none when one of them is
// already the command id.
std::optional<MacExtensionMenuItemPlan> macExtensionMenuItemPlan(std::span<const long> tagsInMenu,
                                                                 std::int32_t commandId,
                                                                 bool delegateAnswersAction);

} // namespace tonvik::mac
