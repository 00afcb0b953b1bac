/*
 * Takes a cheap picture of the project's tracks and sends and tells whether two such pictures
 * match. readMixerWatchLayout walks the master and then the tracks by index, and readTrack fills
 * one entry for each while adding send destinations to the list they share. The operation is
 * checked again after calls into REAPER, and a project that moved drops the whole layout instead
 * of leaving a partial one.
 */
#include "reaper/targets/ReaperMixerWatchLayout.h"

#include "reaper/NativeOperation.h"
#include "reaper/ReaperObjectReaders.h"
#include "reaper/audition/ReaperAuditionTrack.h"

#include <algorithm>
#include <iterator>

namespace tonvik {

namespace {

bool sameGuid(const GUID& a, const GUID& b) {
    // Data4 is an array, for which == would compare addresses, so its elements are compared one by
    // one.
    return a.Data1 == b.Data1 && a.Data2 == b.Data2 && a.Data3 == b.Data3 &&
           std::equal(std::begin(a.Data4), std::end(a.Data4), std::begin(b.Data4));
}

// One track; false when the project moved meanwhile.
bool readTrack(const NativeOperation& operation, MediaTrack* track, WatchedMixerTrack& entry,
               std::vector<MediaTrack*>& destinations) {
    const reaper_plugin_info_t& api = operation.api();
    entry.track = track;
    const GUID* guid = reaperapi::fetch<reaperapi::GetTrackGUID>(api)(track);
    if (!operation.current()) {
        return false;
    }
    // Without a GUID the id stays all zero, and this flag keeps such a track from matching one
    // whose GUID was read.
    entry.guidRead = guid != nullptr;
    if (guid != nullptr) {
        entry.id = *guid;
    }
    entry.audition = isAuditionTrack(api, track);
    if (!operation.current()) {
        return false;
    }
    // An audition track keeps zero sends and adds no destinations, so changes to its sends do not
    // make two layouts differ.
    if (entry.audition) {
        return true;
    }
    const int sends =
        reaperapi::fetch<reaperapi::GetTrackNumSends>(api)(track, reaperapi::kTrackSends);
    if (!operation.current()) {
        return false;
    }
    for (int send = 0; send < sends; ++send) {
        // Each destination added is matched by one count, which is what ties the shared list to
        // its tracks: with 2, 0 and 1 sends, places 0 and 1 belong to the first track and place 2
        // to the third.
        destinations.push_back(readSendDestinationTrack(api, track, send));
        ++entry.sends;
        if (!operation.current()) {
            return false;
        }
    }
    entry.automated = reaperapi::fetch<reaperapi::CountTrackEnvelopes>(api)(track) > 0;
    return operation.current();
}

} // namespace

std::optional<MixerWatchLayout> readMixerWatchLayout(const NativeOperation& operation) {
    using namespace reaperapi;
    const reaper_plugin_info_t& api = operation.api();
    const auto countTracks = fetch<CountTracks>(api);
    const auto getTrack = fetch<GetTrack>(api);
    const auto getMaster = fetch<GetMasterTrack>(api);
    // readTrack calls the last three of these functions without a null check, so they have to be
    // proven present here.
    if (countTracks == nullptr || getTrack == nullptr || getMaster == nullptr ||
        fetch<GetTrackGUID>(api) == nullptr || fetch<GetTrackNumSends>(api) == nullptr ||
        fetch<CountTrackEnvelopes>(api) == nullptr || !operation.current()) {
        return std::nullopt;
    }
    MixerWatchLayout layout;
    const auto append = [&](MediaTrack* track) {
        return readTrack(operation, track, layout.tracks.emplace_back(), layout.destinations);
    };
    MediaTrack* master = getMaster(operation.project());
    if (!operation.current() || master == nullptr || !append(master)) {
        return std::nullopt;
    }
    const int count = countTracks(operation.project());
    if (!operation.current()) {
        return std::nullopt;
    }
    // The extra place is for the master, already appended: 5 tracks reserve 6. A negative count is
    // raised to 0, since as a size_t it would be enormous.
    layout.tracks.reserve(static_cast<std::size_t>(std::max(count, 0)) + 1);
    for (int index = 0; index < count; ++index) {
        MediaTrack* track = getTrack(operation.project(), index);
        if (!operation.current() || track == nullptr || !append(track)) {
            return std::nullopt;
        }
    }
    return layout;
}

bool sameMixerControls(const MixerWatchLayout& before, const MixerWatchLayout& now) {
    // Both the list and the send counts are needed: destinations X, Y look the same whether one
    // track has both sends or two tracks have one each. The automated flag is left out, so a new
    // envelope alone does not make the layouts differ.
    return before.destinations == now.destinations &&
           std::equal(before.tracks.begin(), before.tracks.end(), now.tracks.begin(),
                      now.tracks.end(), [](const WatchedMixerTrack& a, const WatchedMixerTrack& b) {
                          return a.track == b.track && a.guidRead == b.guidRead &&
                                 sameGuid(a.id, b.id) && a.audition == b.audition &&
                                 a.sends == b.sends;
                      });
}

} // namespace tonvik
