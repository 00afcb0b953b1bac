/*
 * Hands out the project's tracks as a shared, immutable list, taken from the adapter's kept layout
 * when it still fits and from a fresh walk otherwise. projectTrackLayout reads the key first, then
 * the count, and only then looks at the kept entries. The operation is asked again after calls
 * into REAPER, so that a list begun in one project is not finished in another. Without an adapter
 * there is no key, and the walk's result is neither looked up nor kept.
 */
#include "reaper/ReaperTrackLayout.h"

#include "reaper/NativeOperation.h"
#include "reaper/ReaperHostAdapter.h"
#include "reaper/ReaperObjectReaders.h"

#include <algorithm>
#include <iterator>

namespace tonvik {

namespace {

bool sameGuid(const GUID& a, const GUID& b) {
    return a.Data1 == b.Data1 && a.Data2 == b.Data2 && a.Data3 == b.Data3 &&
           std::equal(std::begin(a.Data4), std::end(a.Data4), std::begin(b.Data4));
}

// The track's GUID and its text; an empty text where it cannot be read.
std::pair<GUID, std::string> readGuid(const NativeOperation& operation, MediaTrack* track) {
    const auto getGuid = reaperapi::fetch<reaperapi::GetTrackGUID>(operation.api());
    if (getGuid == nullptr) {
        return {};
    }
    const GUID* guid = getGuid(track);
    if (!operation.current() || guid == nullptr) {
        return {};
    }
    std::string text = guidToString(operation.api(), guid);
    // The GUID is copied out of REAPER's pointer, and the text is dropped when the project moved
    // while it was being made.
    return {*guid, operation.current() ? std::move(text) : std::string()};
}

// Whether every kept track still has the GUID it had.
bool sameGuids(const NativeOperation& operation, const std::vector<TrackLayoutEntry>& tracks) {
    const auto getGuid = reaperapi::fetch<reaperapi::GetTrackGUID>(operation.api());
    if (getGuid == nullptr) {
        return false;
    }
    for (const TrackLayoutEntry& entry : tracks) {
        const GUID* guid = getGuid(entry.track);
        // False stands both for a changed GUID and for a project that moved; projectTrackLayout
        // asks current() again to tell a fresh walk from giving up.
        if (!operation.current() || guid == nullptr || !sameGuid(*guid, entry.id)) {
            return false;
        }
    }
    return true;
}

// The tracks, and whether every GUID was read.
std::pair<TrackLayoutTracks, bool> walkTracks(const NativeOperation& operation, int count) {
    const auto getTrack = reaperapi::fetch<reaperapi::GetTrack>(operation.api());
    if (getTrack == nullptr) {
        // An empty pair is a null list with whole false, so the caller returns null and keeps
        // nothing.
        return {};
    }
    bool whole = true;
    std::vector<TrackLayoutEntry> tracks;
    // The cast needs a count that is not negative, which projectTrackLayout checks before the
    // walk.
    tracks.reserve(static_cast<std::size_t>(count));
    for (int index = 0; index < count; ++index) {
        MediaTrack* track = getTrack(operation.project(), index);
        if (!operation.current() || track == nullptr) {
            return {};
        }
        auto [id, guid] = readGuid(operation, track);
        if (!operation.current()) {
            return {};
        }
        // One unread GUID makes the walk incomplete for good, yet its track is still listed: three
        // tracks with the second unread give three entries and whole false.
        whole = whole && !guid.empty();
        tracks.push_back({track, id, std::move(guid)});
    }
    return {std::make_shared<const std::vector<TrackLayoutEntry>>(std::move(tracks)), whole};
}

} // namespace

TrackLayoutTracks projectTrackLayout(const NativeOperation& operation, TrackLayoutGuids guids) {
    const auto countTracks = reaperapi::fetch<reaperapi::CountTracks>(operation.api());
    if (countTracks == nullptr || !operation.current()) {
        return nullptr;
    }
    ReaperHostAdapter* reaper = operation.reaper();
    std::optional<std::string> key;
    if (reaper != nullptr) {
        key = reaper->targetResolutionKey();
        if (!operation.current()) {
            return nullptr;
        }
    }
    const int count = countTracks(operation.project());
    if (!operation.current() || count < 0) {
        return nullptr;
    }
    if (key) {
        const std::optional<TrackLayout>& kept = reaper->trackLayout();
        if (kept && kept->key == *key && kept->count == count) {
            // Copying the shared pointer keeps this list alive even if the adapter's layout is
            // replaced while the caller uses it.
            const TrackLayoutTracks tracks = kept->tracks;
            if (guids == TrackLayoutGuids::unused || sameGuids(operation, *tracks)) {
                return operation.current() ? tracks : nullptr;
            }
            if (!operation.current()) {
                return nullptr;
            }
        }
    }
    const auto [tracks, whole] = walkTracks(operation, count);
    // An incomplete list still goes to this caller but is not stored, so the next call walks
    // again.
    if (key && tracks && whole) {
        reaper->trackLayout() = TrackLayout{*key, count, tracks};
    }
    return tracks;
}

} // namespace tonvik
