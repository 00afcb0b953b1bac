#pragma once

// The two hidden audition tracks A and B: found by the role in their track extension data
// (never by name), created and configured, given their gains, and given one rendered WAV each.
// Every function re-checks after each REAPER call that the active project, and with an adapter
// its generation, are unchanged, and fails when not.

#include "model/Audition.h"
#include "reaper/ReaperExtensionApi.h"

#include <optional>
#include <string>

namespace tonvik {

class HostAdapter;

// The track extension data that marks the two audition tracks ("A" or "B").
inline constexpr const char* kAuditionRoleKey = "P_EXT:tonvik_audition_role_v1";
inline constexpr const char* kAuditionTrackNameA = "__Tonvik Native Probe Audition A__";
inline constexpr const char* kAuditionTrackNameB = "__Tonvik Native Probe Audition B__";

enum class AuditionTrack : std::int32_t {
    A = 0,
    B = 1,
};

struct AuditionTrackLookup {
    MediaTrack* track = nullptr; // only for a successful lookup without duplicate
    bool succeeded = false;      // every track's role was read
    bool duplicate = false;      // two tracks claim the role
};

// Walks over the project's targets leave the audition tracks out.
bool isAuditionTrack(const reaper_plugin_info_t& api, MediaTrack* track);

AuditionTrackLookup findAuditionTrack(const reaper_plugin_info_t& api, AuditionTrack role,
                                      HostAdapter* adapter);

// The track with the role, appended and named when none has it, configured (hidden, no master
// send, unity volume, no folder) either way; null on any failure and while two tracks claim
// the role.
MediaTrack* ensureAuditionTrack(const reaper_plugin_info_t& api, AuditionTrack role,
                                HostAdapter* adapter);

// The audible side at its gain times the scale; the other side exactly 0.
bool setAuditionCandidateGains(const reaper_plugin_info_t& api, HostAdapter* adapter,
                               ProbeCandidateSide audible, double gainA, double gainB,
                               double scale);
// Unity on each audition track that exists.
bool restoreAuditionTrackGainsToUnity(const reaper_plugin_info_t& api, HostAdapter* adapter);

// 10^(dB/20) when that is a positive finite number.
std::optional<double> auditionGainDbToLinear(double gainDb);

// Deletes the track's items, last first.
bool clearTrackItems(const reaper_plugin_info_t& api, MediaTrack* track, HostAdapter* adapter);
// Replaces the track's items by one item playing the file from the position.
bool insertWavOnTrack(const reaper_plugin_info_t& api, MediaTrack* track, const std::string& path,
                      double position, double takeVolume, HostAdapter* adapter);
void refreshTrackWindows(const reaper_plugin_info_t& api, HostAdapter* adapter);

} // namespace tonvik
