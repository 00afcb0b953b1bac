#pragma once

// Texts the panel's areas share.

namespace tonvik::paneltext {

// The first line of the safety status, and what recovery commands answer in another tab.
inline constexpr const char* kProjectSwitchBlocked =
    "Project changed while Tonvik restore state is active\n"
    "Return to the prior project tab before using recovery actions";

} // namespace tonvik::paneltext
