#pragma once

// The project's tracks in order, each with its GUID, as the walks over the routing and the
// audition tracks find them. Walked once and kept while the targets' key and the number of
// tracks stand: the key moves at every edit of anyone else, and the run's own writes, which
// leave it standing, add or take away nothing but an audition track. A walk that could not
// read a GUID is not kept; what a track holds (its role, solo, outputs) is always read anew,
// and where the GUIDs are asked for each is read again and only its text is kept.

#include "reaper/ReaperExtensionApi.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tonvik {

class NativeOperation;

struct TrackLayoutEntry {
    MediaTrack* track = nullptr;
    GUID id{};
    std::string guid; // the text of id; empty where it cannot be read
};

struct TrackLayout {
    std::string key;
    int count = 0;
    std::shared_ptr<const std::vector<TrackLayoutEntry>> tracks;
};

using TrackLayoutTracks = std::shared_ptr<const std::vector<TrackLayoutEntry>>;

enum class TrackLayoutGuids { asked, unused };

// The active project's tracks; null when a track cannot be had or the project moved. Where the
// GUIDs are unused, the entries' GUIDs may be those of the walk that was kept.
TrackLayoutTracks projectTrackLayout(const NativeOperation& operation, TrackLayoutGuids guids);

} // namespace tonvik
