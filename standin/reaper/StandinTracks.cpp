// Tracks, the master track and GUIDs of the simulated host.

#include "standin/reaper/ReaperStandin.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

namespace tonvik::standin {

namespace {

// Gives the track back only if the call has not failed and the track is alive, so callers need
// just one null check. On a failed call trackAlive is not reached, so no use of a deleted track is
// counted.
MediaTrack* liveTrack(const StandinCall& call, MediaTrack* track) {
    return !call.failed() && call.host().trackAlive(track) ? track : nullptr;
}

int countTracks(ReaProject* project) {
    StandinCall call("CountTracks");
    ReaProject* resolved = call.failed() ? nullptr : call.host().resolveProject(project);
    return resolved == nullptr ? 0 : static_cast<int>(resolved->tracks.size());
}

MediaTrack* getTrack(ReaProject* project, int index) {
    StandinCall call("GetTrack");
    ReaProject* resolved = call.failed() ? nullptr : call.host().resolveProject(project);
    if (resolved == nullptr || index < 0 ||
        static_cast<std::size_t>(index) >= resolved->tracks.size()) {
        return nullptr;
    }
    return resolved->tracks[static_cast<std::size_t>(index)];
}

MediaTrack* getMasterTrack(ReaProject* project) {
    StandinCall call("GetMasterTrack");
    ReaProject* resolved = call.failed() ? nullptr : call.host().resolveProject(project);
    return resolved == nullptr ? nullptr : resolved->master;
}

GUID* getTrackGuid(MediaTrack* track) {
    StandinCall call("GetTrackGUID");
    MediaTrack* live = liveTrack(call, track);
    // Points into the track itself, not at a copy, so the caller must not free it.
    return live == nullptr || !live->guidReadable ? nullptr : &live->guid;
}

void guidToString(const GUID* guid, char* destination) {
    StandinCall call("guidToString");
    if (destination == nullptr) {
        return;
    }
    // The destination is taken to hold 64 bytes; a formatted GUID needs 39 with its terminator.
    // Failure or a null GUID gives an empty text.
    copyToBuffer(call.failed() || guid == nullptr ? std::string() : call.host().guidText(*guid),
                 destination, 64);
}

// REAPER names the master "MASTER" and an unnamed track by its number.
bool getTrackName(MediaTrack* track, char* name, int nameSize) {
    StandinCall call("GetTrackName");
    MediaTrack* live = liveTrack(call, track);
    if (live == nullptr) {
        copyToBuffer({}, name, nameSize);
        return false;
    }
    if (live->master) {
        copyToBuffer("MASTER", name, nameSize);
    } else if (live->name.empty()) {
        const std::vector<MediaTrack*>& tracks = live->project->tracks;
        // The number is worked out from the current order at each call, so it follows moves and
        // deletions: an unnamed track at index 2 is "Track 3".
        const auto index = std::find(tracks.begin(), tracks.end(), live) - tracks.begin();
        copyToBuffer("Track " + std::to_string(index + 1), name, nameSize);
    } else {
        copyToBuffer(live->name, name, nameSize);
    }
    return true;
}

double getMediaTrackInfoValue(MediaTrack* track, const char* key) {
    StandinCall call("GetMediaTrackInfo_Value");
    MediaTrack* live = liveTrack(call, track);
    if (live == nullptr || key == nullptr) {
        return 0.0;
    }
    const auto found = live->info.find(key);
    // An unknown key reads as 0.0, which a caller cannot tell from a stored zero.
    return found == live->info.end() ? 0.0 : found->second;
}

bool setMediaTrackInfoValue(MediaTrack* track, const char* key, double value) {
    StandinCall call("SetMediaTrackInfo_Value");
    MediaTrack* live = liveTrack(call, track);
    // Only keys the track already has can be set; an unknown one is refused instead of being added
    // to the map.
    if (live == nullptr || key == nullptr || live->info.find(key) == live->info.end()) {
        return false;
    }
    live->info[key] = coercedInfoValue(key, value);
    call.host().touch(live->project);
    return true;
}

// Reads copy into a caller buffer taken to hold 4096 bytes.
constexpr int kStringValueBuffer = 4096;

bool getSetMediaTrackInfoString(MediaTrack* track, const char* key, char* value, bool set) {
    StandinCall call("GetSetMediaTrackInfo_String");
    MediaTrack* live = liveTrack(call, track);
    if (live == nullptr || key == nullptr || value == nullptr) {
        return false;
    }
    const std::string_view name = key;
    // P_NAME maps to the track's name, and keys starting with "P_EXT:" are stored under their full
    // text, prefix included. Other keys are refused for both reading and writing.
    if (name != "P_NAME" && !name.starts_with("P_EXT:")) {
        return false;
    }
    if (set) {
        if (name == "P_NAME") {
            live->name = value;
        } else {
            live->strings[std::string(name)] = value;
        }
        call.host().touch(live->project);
        return true;
    }
    if (name == "P_NAME") {
        copyToBuffer(live->name, value, kStringValueBuffer);
        return true;
    }
    const auto found = live->strings.find(std::string(name));
    // A key that was never set answers false with an empty text, whereas an empty track name above
    // still answers true.
    if (found == live->strings.end()) {
        copyToBuffer({}, value, kStringValueBuffer);
        return false;
    }
    copyToBuffer(found->second, value, kStringValueBuffer);
    return true;
}

} // namespace

void ReaperStandin::serveTracks() {
    serve<reaperapi::CountTracks>(&countTracks);
    serve<reaperapi::GetTrack>(&getTrack);
    serve<reaperapi::GetMasterTrack>(&getMasterTrack);
    serve<reaperapi::GetTrackGUID>(&getTrackGuid);
    serve<reaperapi::guidToString>(&guidToString);
    serve<reaperapi::GetTrackName>(&getTrackName);
    serve<reaperapi::GetMediaTrackInfo_Value>(&getMediaTrackInfoValue);
    serve<reaperapi::SetMediaTrackInfo_Value>(&setMediaTrackInfoValue);
    serve<reaperapi::GetSetMediaTrackInfo_String>(&getSetMediaTrackInfoString);
}

// Built from a counter, not at random, so creating things in the same order gives the same GUIDs.
// At a count of 1, Data1 is 0x1001, Data2 is 7 and Data4 holds 1 to 8. Data2 and Data4 wrap early,
// which leaves Data1 to keep GUIDs apart.
GUID ReaperStandin::newGuid() {
    ++guidCounter_;
    GUID guid{};
    guid.Data1 = 0x1000u + guidCounter_;
    guid.Data2 = static_cast<std::uint16_t>(guidCounter_ * 7u);
    guid.Data3 = 0x4000;
    for (std::size_t i = 0; i < 8; ++i) {
        guid.Data4[i] = static_cast<std::uint8_t>(guidCounter_ + i);
    }
    return guid;
}

// The GUID from count 1 reads {00001001-0007-4000-0102-030405060708}. setTrackStateChunk compares
// this text exactly, so braces, upper case and zero padding all matter to a chunk's FXID lines.
std::string ReaperStandin::guidText(const GUID& guid) const {
    std::array<char, 64> text{};
    std::snprintf(text.data(), text.size(), "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                  static_cast<unsigned>(guid.Data1), static_cast<unsigned>(guid.Data2),
                  static_cast<unsigned>(guid.Data3), guid.Data4[0], guid.Data4[1], guid.Data4[2],
                  guid.Data4[3], guid.Data4[4], guid.Data4[5], guid.Data4[6], guid.Data4[7]);
    return text.data();
}

MediaTrack* ReaperStandin::addTrack(ReaProject* project, std::string name) {
    auto track = std::make_unique<MediaTrack>();
    track->project = project;
    track->guid = newGuid();
    track->name = std::move(name);
    // Taken before the move below, which leaves the unique_ptr empty. allTracks_ owns the object,
    // while ownedTracks_ and the project hold plain pointers to it.
    MediaTrack* added = track.get();
    ownedTracks_.insert(added);
    allTracks_.push_back(std::move(track));
    project->tracks.push_back(added);
    touch(project);
    return added;
}

void ReaperStandin::deleteTrack(MediaTrack* track) {
    ReaProject* project = track->project;
    project->tracks.erase(std::remove(project->tracks.begin(), project->tracks.end(), track),
                          project->tracks.end());
    // Sends to the deleted track go with it, as in REAPER.
    for (MediaTrack* other : project->tracks) {
        other->sends.erase(
            std::remove_if(other->sends.begin(), other->sends.end(),
                           [track](const Send& send) { return send.destination == track; }),
            other->sends.end());
    }
    // The object is only marked and stays in allTracks_ and ownedTracks_, so trackAlive can still
    // recognise a pointer the caller kept.
    track->deleted = true;
    touch(project);
}

void ReaperStandin::moveTrack(MediaTrack* track, int index) {
    std::vector<MediaTrack*>& tracks = track->project->tracks;
    tracks.erase(std::remove(tracks.begin(), tracks.end(), track), tracks.end());
    // The index counts positions after the track has been taken out: with A, B, C, moving A to 2
    // gives B, C, A. A negative index means the front, and one past the end appends.
    const std::size_t at = std::min(static_cast<std::size_t>(std::max(index, 0)), tracks.size());
    tracks.insert(tracks.begin() + static_cast<std::ptrdiff_t>(at), track);
    touch(track->project);
}

void ReaperStandin::renameTrack(MediaTrack* track, std::string name) {
    track->name = std::move(name);
    touch(track->project);
}

bool ReaperStandin::trackAlive(MediaTrack* track) {
    if (track == nullptr) {
        return false;
    }
    // The set is searched by address before the track is dereferenced, so an unknown pointer is
    // never read through. Unknown and deleted tracks are counted as uses; null is not.
    if (!ownedTracks_.contains(track) || track->deleted) {
        ++deletedTrackUses_;
        return false;
    }
    return true;
}

// Boolean keys hold 0 or 1 and integer keys whole numbers, whatever double is passed.
double coercedInfoValue(std::string_view key, double value) {
    if (key.starts_with("B_")) {
        return value != 0.0 ? 1.0 : 0.0;
    }
    if (key.starts_with("I_")) {
        // clamp would pass NaN through, and NaN has no whole-number value, so it becomes 0 first.
        if (std::isnan(value)) {
            return 0.0;
        }
        constexpr double lowest = std::numeric_limits<int>::min();
        constexpr double highest = std::numeric_limits<int>::max();
        // Limiting to the range of int keeps a later cast to int defined. Truncation goes towards
        // zero: 2.7 becomes 2 and -2.7 becomes -2.
        return std::trunc(std::clamp(value, lowest, highest));
    }
    return value;
}

} // namespace tonvik::standin
