#include "reaper/targets/ReaperMixerWatchLayout.h"

#include "reaper/NativeOperation.h"
#include "reaper/ReaperObjectReaders.h"
#include "reaper/audition/ReaperAuditionTrack.h"

#include <algorithm>
#include <iterator>

namespace tonvik {

namespace {

bool sameGuid(const GUID& a, const GUID& b) {
    return a.Data1 == b.Data1 && a.Data2 == b.Data2 && a.Data3 == b.Data3 &&
           std::equal(std::begin(a.Data4), std::end(a.Data4), std::begin(b.Data4));
}

// One track; false when the project moved meanwhile.
bool readTrack(const NativeOperation& operation, MediaTrack* track, WatchedMixerTrack& entry) {
    const reaper_plugin_info_t& api = operation.api();
    entry.track = track;
    const GUID* guid = reaperapi::fetch<reaperapi::GetTrackGUID>(api)(track);
    if (!operation.current()) {
        return false;
    }
    entry.guidRead = guid != nullptr;
    if (guid != nullptr) {
        entry.id = *guid;
    }
    entry.audition = isAuditionTrack(api, track);
    if (!operation.current()) {
        return false;
    }
    if (entry.audition) {
        return true;
    }
    const int sends =
        reaperapi::fetch<reaperapi::GetTrackNumSends>(api)(track, reaperapi::kTrackSends);
    if (!operation.current()) {
        return false;
    }
    for (int send = 0; send < sends; ++send) {
        entry.destinations.push_back(readSendDestinationTrack(api, track, send));
        if (!operation.current()) {
            return false;
        }
    }
    entry.automated = reaperapi::fetch<reaperapi::CountTrackEnvelopes>(api)(track) > 0;
    return operation.current();
}

} // namespace

std::optional<std::vector<WatchedMixerTrack>>
readMixerWatchLayout(const NativeOperation& operation) {
    using namespace reaperapi;
    const reaper_plugin_info_t& api = operation.api();
    const auto countTracks = fetch<CountTracks>(api);
    const auto getTrack = fetch<GetTrack>(api);
    const auto getMaster = fetch<GetMasterTrack>(api);
    if (countTracks == nullptr || getTrack == nullptr || getMaster == nullptr ||
        fetch<GetTrackGUID>(api) == nullptr || fetch<GetTrackNumSends>(api) == nullptr ||
        fetch<CountTrackEnvelopes>(api) == nullptr || !operation.current()) {
        return std::nullopt;
    }
    std::vector<WatchedMixerTrack> layout;
    const auto append = [&](MediaTrack* track) {
        return readTrack(operation, track, layout.emplace_back());
    };
    MediaTrack* master = getMaster(operation.project());
    if (!operation.current() || master == nullptr || !append(master)) {
        return std::nullopt;
    }
    const int count = countTracks(operation.project());
    if (!operation.current()) {
        return std::nullopt;
    }
    layout.reserve(static_cast<std::size_t>(std::max(count, 0)) + 1);
    for (int index = 0; index < count; ++index) {
        MediaTrack* track = getTrack(operation.project(), index);
        if (!operation.current() || track == nullptr || !append(track)) {
            return std::nullopt;
        }
    }
    return layout;
}

bool sameMixerControls(const std::vector<WatchedMixerTrack>& before,
                       const std::vector<WatchedMixerTrack>& now) {
    return std::equal(before.begin(), before.end(), now.begin(), now.end(),
                      [](const WatchedMixerTrack& a, const WatchedMixerTrack& b) {
                          return a.track == b.track && a.guidRead == b.guidRead &&
                                 sameGuid(a.id, b.id) && a.audition == b.audition &&
                                 a.destinations == b.destinations;
                      });
}

} // namespace tonvik
