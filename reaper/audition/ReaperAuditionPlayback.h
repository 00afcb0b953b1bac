#pragma once

// The transport and timeline around an audition: the time selection and loop range as Listen
// window candidates, the playback part of the audition restore marker and its restore, and
// playback of a Listen window. Every function checks after each REAPER call that the active
// project, and with an adapter its generation, are unchanged, and stops when not.

#include "model/ListenWindow.h"
#include "reaper/ReaperExtensionApi.h"
#include "reaper/audition/ReaperAuditionRestoreMarker.h"

#include <optional>

namespace tonvik {

class HostAdapter;

// Non-zero exactly while the adapter starts the transport itself: the transport hook then
// lets the start through instead of preparing an audition start.
extern thread_local int auditionTransportStartGuardBypassDepth;

// Raises the bypass depth for the lifetime of the scope.
class AuditionTransportStartBypass {
  public:
    AuditionTransportStartBypass() { ++auditionTransportStartGuardBypassDepth; }
    ~AuditionTransportStartBypass() { --auditionTransportStartGuardBypassDepth; }
    AuditionTransportStartBypass(const AuditionTransportStartBypass&) = delete;
    AuditionTransportStartBypass& operator=(const AuditionTransportStartBypass&) = delete;
};

// The time selection and the loop range as REAPER holds them, both or neither.
ListenWindowCandidates readListenWindowCandidates(const reaper_plugin_info_t& api,
                                                  HostAdapter* adapter);
// The marker with repeat, edit cursor, time selection, loop range and the window filled in,
// as far as they could be read before the project moved. Positions that are not finite are
// left out, as the marker's reader would leave them out.
AuditionRoutingRestoreMarker withPlaybackSnapshot(const reaper_plugin_info_t& api,
                                                  AuditionRoutingRestoreMarker marker,
                                                  const std::optional<ResolvedListenWindow>& window,
                                                  HostAdapter* adapter);
// Puts back what the marker captured: ranges, repeat, edit cursor. A missing function fails
// the restore but the rest is still applied, except that the cursor ends it.
bool restoreAuditionPlaybackState(const reaper_plugin_info_t& api,
                                  const AuditionRoutingRestoreMarker& marker, HostAdapter* adapter);
// Time selection and loop to the window, repeat on, the edit cursor to its start.
bool prepareAuditionPlayback(const reaper_plugin_info_t& api, const ResolvedListenWindow& window,
                             HostAdapter* adapter);

} // namespace tonvik
