// The audition tracks' gains and the one rendered WAV each of them plays.

#include "reaper/NativeOperation.h"
#include "reaper/ReaperObjectReaders.h"
#include "reaper/audition/ReaperAuditionTrack.h"

#include <cmath>

namespace tonvik {

namespace {

// Sets the volumes of the two audition tracks and replaces the items they play. The gain functions
// look both tracks up by role again at each call, while the item functions work on a track the
// caller already holds. The gain and item functions each build a NativeOperation of their own and
// return false once it is no longer current; writes made before that are not taken back. Inserting
// a file clears the track first, then builds source, item and take in that order.
bool writeVolume(const NativeOperation& operation, MediaTrack* track, double volume) {
    return writeTrackInfoValue(operation.api(), track, "D_VOL", volume) && operation.current();
}

} // namespace

// Both tracks must be found before either volume is written, so a missing or doubly claimed role
// changes nothing. With B audible, gainA 0.5, gainB 0.8 and scale 0.5, A gets 0.0 and B gets 0.4.
// A scale of 0.0 silences both sides.
bool setAuditionCandidateGains(const reaper_plugin_info_t& api, HostAdapter* adapter,
                               ProbeCandidateSide audible, double gainA, double gainB,
                               double scale) {
    const NativeOperation operation(api, adapter);
    MediaTrack* a = findAuditionTrack(api, AuditionTrack::A, adapter).track;
    if (a == nullptr || !operation.current()) {
        return false;
    }
    MediaTrack* b = findAuditionTrack(api, AuditionTrack::B, adapter).track;
    if (b == nullptr || !operation.current()) {
        return false;
    }
    const bool sideB = audible == ProbeCandidateSide::B;
    // A is written first, and B keeps its old volume when that write fails.
    if (!writeVolume(operation, a, sideB ? 0.0 : gainA * scale) ||
        !writeVolume(operation, b, sideB ? gainB * scale : 0.0)) {
        return false;
    }
    refreshTrackWindows(api, adapter);
    return operation.current();
}

bool restoreAuditionTrackGainsToUnity(const reaper_plugin_info_t& api, HostAdapter* adapter) {
    const NativeOperation operation(api, adapter);
    bool ok = true;
    bool written = false;
    for (const AuditionTrack role : {AuditionTrack::A, AuditionTrack::B}) {
        const AuditionTrackLookup lookup = findAuditionTrack(api, role, adapter);
        if (!operation.current()) {
            return false;
        }
        // A role that yields no track is passed over and does not make the result false.
        if (lookup.track != nullptr) {
            // The write stands left of ok, so that a failed write on A does not short-circuit the
            // one on B.
            ok = writeVolume(operation, lookup.track, 1.0) && ok;
            written = true;
        }
    }
    if (written) {
        refreshTrackWindows(api, adapter);
    }
    return ok && operation.current();
}

bool clearTrackItems(const reaper_plugin_info_t& api, MediaTrack* track, HostAdapter* adapter) {
    const NativeOperation operation(api, adapter);
    const auto count = reaperapi::fetch<reaperapi::CountTrackMediaItems>(api);
    const auto getItem = reaperapi::fetch<reaperapi::GetTrackMediaItem>(api);
    const auto remove = reaperapi::fetch<reaperapi::DeleteTrackMediaItem>(api);
    // The render holds its audition tracks across its calls: REAPER's undo may have taken one.
    if (count == nullptr || getItem == nullptr || remove == nullptr ||
        !trackInProject(operation, track)) {
        return false;
    }
    const int items = count(track);
    if (!operation.current()) {
        return false;
    }
    // Deleting an item moves the later ones down by one index. Going backwards, three items are
    // removed as 2, 1, 0, and no index still to come shifts.
    for (int index = items - 1; index >= 0; --index) {
        MediaItem* item = getItem(track, index);
        if (!operation.current() || item == nullptr) {
            return false;
        }
        const bool deleted = remove(track, item);
        // The track is checked again only while another item must be read through it; after index
        // 0 the pointer is no longer used.
        if (!operation.current() || !deleted || (index > 0 && !trackInProject(operation, track))) {
            return false;
        }
    }
    return true;
}

bool insertWavOnTrack(const reaper_plugin_info_t& api, MediaTrack* track, const std::string& path,
                      double position, double takeVolume, HostAdapter* adapter) {
    const NativeOperation operation(api, adapter);
    const auto addItem = reaperapi::fetch<reaperapi::AddMediaItemToTrack>(api);
    const auto addTake = reaperapi::fetch<reaperapi::AddTakeToMediaItem>(api);
    const auto setItemInfo = reaperapi::fetch<reaperapi::SetMediaItemInfo_Value>(api);
    const auto setTakeInfo = reaperapi::fetch<reaperapi::SetMediaItemTakeInfo_Value>(api);
    const auto setSource = reaperapi::fetch<reaperapi::SetMediaItemTake_Source>(api);
    const auto setActive = reaperapi::fetch<reaperapi::SetActiveTake>(api);
    const auto sourceLength = reaperapi::fetch<reaperapi::GetMediaSourceLength>(api);
    const auto create = reaperapi::fetch<reaperapi::PCM_Source_CreateFromFile>(api);
    const auto destroy = reaperapi::fetch<reaperapi::PCM_Source_Destroy>(api);
    // Everything that can be refused up front is refused before clearTrackItems runs, so the track
    // keeps its old items in that case.
    if (addItem == nullptr || addTake == nullptr || setItemInfo == nullptr ||
        setTakeInfo == nullptr || setSource == nullptr || setActive == nullptr ||
        sourceLength == nullptr || create == nullptr || destroy == nullptr ||
        !std::isfinite(takeVolume) || !(takeVolume > 0.0)) {
        return false;
    }
    if (!clearTrackItems(api, track, adapter) || !operation.current()) {
        return false;
    }
    PCM_source* source = create(path.c_str());
    if (source == nullptr) {
        return false;
    }
    // Until the take owns the source, every way out destroys it.
    const auto fail = [&] {
        destroy(source);
        return false;
    };
    if (!operation.current()) {
        return fail();
    }
    MediaItem* item = addItem(track);
    if (!operation.current() || item == nullptr) {
        return fail();
    }
    MediaItem_Take* take = addTake(item);
    if (!operation.current() || take == nullptr) {
        return fail();
    }
    // The item is made as long as the source reports, so it spans the file from the position on.
    const double length = sourceLength(source, nullptr);
    if (!operation.current() || !setItemInfo(item, "D_POSITION", position) ||
        !operation.current() || !setItemInfo(item, "D_LENGTH", length) || !operation.current()) {
        return fail();
    }
    if (!setSource(take, source)) {
        return fail();
    }
    // The take owns the source from here on, so a failure returns plain false: fail() would
    // destroy a source still in use. The item stays on the track, and the pair loaders empty it
    // through clearFailedLoad.
    if (!operation.current() || !setTakeInfo(take, "D_VOL", takeVolume) || !operation.current()) {
        return false;
    }
    setActive(take);
    return operation.current();
}

// A function REAPER does not offer is skipped without a report. There is no result, so callers
// that need one ask their operation afterwards.
void refreshTrackWindows(const reaper_plugin_info_t& api, HostAdapter*) {
    if (const auto adjust = reaperapi::fetch<reaperapi::TrackList_AdjustWindows>(api)) {
        adjust(false);
    }
    if (const auto update = reaperapi::fetch<reaperapi::UpdateArrange>(api)) {
        update();
    }
}

} // namespace tonvik
