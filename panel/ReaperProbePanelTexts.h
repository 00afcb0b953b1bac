#pragma once

// Texts the panel's areas share.

namespace tonvik::paneltext {

// The first line of the safety status, and what recovery commands answer in another tab.
inline constexpr const char* kProjectSwitchBlocked =
    "Project changed while Tonvik restore state is active\n"
    "Return to the prior project tab before using recovery actions";

// What an edit answers that stopped before it changed anything, where no step of it said why:
// the tab moved, or REAPER changed the project or did not answer under it.
inline constexpr const char* kEditNeedsSourceProject =
    "The project tab changed during the edit; nothing was changed. Return to the source project "
    "to edit its targets.";
inline constexpr const char* kEditNotMade =
    "The project changed or REAPER did not answer during the edit; nothing was changed. Try the "
    "edit again.";

// The same for a run command the gate stopped, where nothing else stands in the way and says so.
inline constexpr const char* kRunCommandNeedsSourceProject =
    "The project tab changed during the command; nothing more was done. Return to the source "
    "project and try it again.";
inline constexpr const char* kRunCommandNotMade =
    "The project changed or REAPER did not answer during the command; nothing more was done. Try "
    "it again.";

} // namespace tonvik::paneltext
