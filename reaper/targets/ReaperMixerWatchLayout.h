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
    bool audition = false;  // left out of the watch
    bool automated = false; // holds an envelope
    int sends = 0;          // its destinations' count in the layout's list
};

// The master first, then every track by index, and the destinations of their sends in one
// list, track after track and send by send, so that a walk makes no allocation per track.
struct MixerWatchLayout {
    std::vector<WatchedMixerTrack> tracks;
    std::vector<MediaTrack*> destinations;
};

// None when REAPER lacks a function it needs or the project moved under the reads.
std::optional<MixerWatchLayout> readMixerWatchLayout(const NativeOperation& operation);

// Whether a walk would find the same controls in both: the same tracks with the same GUIDs at
// the same places, and the same sends to the same tracks.
bool sameMixerControls(const MixerWatchLayout& before, const MixerWatchLayout& now);

} // namespace tonvik
