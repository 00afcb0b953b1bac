#pragma once

// The hardware-output routing of the active project, read and written through REAPER. Every
// function checks its guard after each REAPER call and fails at once when the project or the
// adapter's generation moved; a missing REAPER function fails the operation.

#include "reaper/ReaperExtensionApi.h"
#include "reaper/routing/ReaperRouting.h"

#include <optional>
#include <vector>

namespace tonvik {

class HostAdapter;
class NativeOperation;

// The master ("MASTER") and then every track in order, audition tracks marked; none when any
// track, GUID or output cannot be read.
std::optional<RoutingProjectState> snapshotLiveRouting(const NativeOperation& operation);
// The track's hardware outputs; none unless every value is finite and every integer value a
// whole 32-bit number. Without an adapter only the active project is re-checked.
std::optional<std::vector<HardwareOutputSend>>
readHardwareOutputs(const reaper_plugin_info_t& api, MediaTrack* track, HostAdapter* adapter);

// Writes every entry's outputs (removed and made again, never edited in place), and for
// audition tracks their hidden, disconnected setup and solo, unmuting them when asked. Goes on
// past a failed entry and answers whether every step succeeded; stops at a guard failure.
bool applyLiveRoutingState(const NativeOperation& operation, const RoutingProjectState& routing,
                           bool unmuteAuditionTracks);
// Replaces the track's hardware outputs by the given ones; outputs made before a failure stay.
bool applyHardwareOutputs(const reaper_plugin_info_t& api, MediaTrack* track,
                          const std::vector<HardwareOutputSend>& outputs, HostAdapter* adapter);
bool removeAllHardwareOutputs(const reaper_plugin_info_t& api, MediaTrack* track,
                              const NativeOperation& operation);
// Solos or unsolos the track alone (no grouping, no selection ganging) and reads it back.
bool writeTrackSolo(const reaper_plugin_info_t& api, MediaTrack* track, bool soloed,
                    const NativeOperation& operation);

} // namespace tonvik
