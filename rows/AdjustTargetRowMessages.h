#pragma once

// The refusals that the row commands and the row gestures share. Internal to the rows library.

namespace tonvik::rowmessages {

inline constexpr const char* kIdentityUnavailable = "Tonvik Target Identity is unavailable";
inline constexpr const char* kWetUnavailable =
    "Wet unavailable — REAPER no longer exposes this FX control.";
inline constexpr const char* kNoActiveDiscrete = "Active Discrete Search Setup is unavailable";
inline constexpr const char* kUnknownPill = "Unknown Discrete Value Pill";
inline constexpr const char* kPriorNotRestored = "; prior live value could not be restored";
inline constexpr const char* kCannotReadCurrent = "Host could not read the current target value";

} // namespace tonvik::rowmessages
