#pragma once

// The panel's state of the project it belongs to: the owning project, the project change and
// undo heard and not yet taken in, a blocked switch, and the unreadable stored list last told.

#include <cstdint>
#include <optional>
#include <string>

namespace tonvik {

struct PanelLifecycleState {
    std::uint64_t owningProject = 0;
    bool lifecycleChangePending = false;
    bool undoPending = false;
    bool switchBlocked = false;
    std::uint64_t blockedProject = 0;
    // The key of the last unreadable stored list the user was told of.
    std::optional<std::string> toldUnreadableTargets;
    std::optional<std::string> toldUnreadableLevelTarget; // the same for the Level Target
};

} // namespace tonvik
