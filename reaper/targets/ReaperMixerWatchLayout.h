#pragma once

// What the mixer watch's walk found of each track besides its controls, kept beside the controls:
// after an edit it tells, in a few reads a track, whether a walk would find the same tracks and
// sends again (so that only the values are read), and which tracks automation can move while the
// transport plays.

#include "reaper/ReaperExtensionApi.h"

#include <optional>
#include <vector>

namespace tonvik {

class NativeOperation;

struct WatchedMixerTrack {
    MediaTrack* track = nullptr;
    GUID id{};
    bool guidRead = false;
    bool audition = false;                 // left out of the watch
    std::vector<MediaTrack*> destinations; // of its sends, by index
    bool automated = false;                // holds an envelope
};

// The master first, then every track by index; none when REAPER lacks a function it needs or
// the project moved under the reads.
std::optional<std::vector<WatchedMixerTrack>>
readMixerWatchLayout(const NativeOperation& operation);

// Whether a walk would find the same controls in both: the same tracks with the same GUIDs at
// the same places, and the same sends to the same tracks.
bool sameMixerControls(const std::vector<WatchedMixerTrack>& before,
                       const std::vector<WatchedMixerTrack>& now);

} // namespace tonvik
