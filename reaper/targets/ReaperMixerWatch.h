#pragma once

// The watch over every mixer control of the project: a snapshot of each track's and send's
// volume, pan and phase invert, compared with the next one to find the control the user moved.

#include "model/TargetIdentity.h"
#include "reaper/ReaperExtensionApi.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace tonvik {

class NativeOperation;

struct ObservedMixerControl {
    TargetIdentity identity; // a track kind with its GUID, or a send kind with its address
    std::string stableId;
    std::string trackName;
    std::string controlName;
    std::string controlDetail;
    double value = 0.0;
    // Where the value is read: the track, and the send's index (-1 for a track's own control).
    MediaTrack* track = nullptr;
    int send = -1;
    bool master = false;
};

// The master first, then every track by index, the audition tracks left out; per track its
// volume, pan and phase invert, then those of each send. Empty when REAPER lacks a function
// the walk needs; none when the project moved under the walk.
std::optional<std::vector<ObservedMixerControl>>
snapshotNativeMixerControls(const NativeOperation& operation);

// The values of the controls at the places given, as they are now, for a project in which no
// track or send can have moved since they were seen; none when the project moved under the
// reads.
std::optional<std::vector<double>>
nativeMixerValuesNow(const NativeOperation& operation,
                     const std::vector<ObservedMixerControl>& controls,
                     const std::vector<std::size_t>& places);

// Append one control; a track or source track without a GUID text adds nothing. False when
// the project moved meanwhile.
bool appendTrackControl(const NativeOperation& operation, MediaTrack* track, bool master,
                        TargetKind kind, std::vector<ObservedMixerControl>& controls);
bool appendSendControl(const NativeOperation& operation, MediaTrack* track, int send,
                       TargetKind kind, std::vector<ObservedMixerControl>& controls);

} // namespace tonvik
