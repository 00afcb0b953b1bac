#pragma once

// The floating windows of the Norm Gain JSFX keep their size: while the extension is loaded,
// every visible one on a track's or the master's FX chain loses its resize ability and its zoom
// button, and gets both back when the extension unloads. Driven by a REAPER timer and by the
// windows' close notifications; REAPER's main thread only.

struct reaper_plugin_info_t;

namespace tonvik {

// Starts the lock; nothing when it already runs or the record cannot register.
void initializeNormGainWindowLock(reaper_plugin_info_t& api);
// Stops the lock and gives every locked window its earlier state back.
void shutdownNormGainWindowLock();

} // namespace tonvik
