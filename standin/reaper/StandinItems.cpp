// Media items of the simulated host, their takes, the takes' FX and their sources. Items are
// counted over the project's tracks in track order. A take owns its source; a source handed to
// a take is freed with the take's item, and a replaced one at once.

#include "standin/reaper/StandinFxLookup.h"
#include "standin/reaper/StandinPcmSource.h"

#include <algorithm>
#include <cmath>

namespace tonvik::standin {

namespace {

// Serves the calls that count, find, create, change and delete items, takes and sources. The
// host's allItems_ owns the items and tracks hold plain pointers in order; removal takes an item
// off its track and marks it deleted but keeps the object, so itemAlive and takeAlive can judge
// old pointers. Served edits check that their target is alive, change it, then touch its project.
// A new item is built in order: addItem, addTake, then the take's source. The project-wide list is
// rebuilt on each use, so an index into it holds only until items change.
std::vector<MediaItem*> projectItems(ReaProject* project) {
    std::vector<MediaItem*> items;
    for (MediaTrack* track : project->tracks) {
        items.insert(items.end(), track->items.begin(), track->items.end());
    }
    return items;
}

int countMediaItems(ReaProject* project) {
    StandinCall call("CountMediaItems");
    ReaProject* resolved = call.failed() ? nullptr : call.host().resolveProject(project);
    // Counts the same list that getMediaItem indexes, so its valid indexes run from 0 to this
    // count minus 1.
    return resolved == nullptr ? 0 : static_cast<int>(projectItems(resolved).size());
}

MediaItem* getMediaItem(ReaProject* project, int index) {
    StandinCall call("GetMediaItem");
    ReaProject* resolved = call.failed() ? nullptr : call.host().resolveProject(project);
    if (resolved == nullptr || index < 0) {
        return nullptr;
    }
    // Indexes run on from track to track: with 2 items on the first track and 3 on the second,
    // index 2 is the second track's first item.
    const std::vector<MediaItem*> items = projectItems(resolved);
    return static_cast<std::size_t>(index) < items.size() ? items[static_cast<std::size_t>(index)]
                                                          : nullptr;
}

int countTakes(MediaItem* item) {
    StandinCall call("CountTakes");
    // The item is read only after itemAlive has accepted it; reading takes first would follow a
    // pointer that may be stale.
    return call.failed() || !call.host().itemAlive(item) ? 0 : static_cast<int>(item->takes.size());
}

MediaItem_Take* getTake(MediaItem* item, int index) {
    StandinCall call("GetTake");
    if (call.failed() || !call.host().itemAlive(item) || index < 0 ||
        static_cast<std::size_t>(index) >= item->takes.size()) {
        return nullptr;
    }
    // The item keeps owning the take, so the caller only borrows this pointer.
    return item->takes[static_cast<std::size_t>(index)].get();
}

int takeFxGetCount(MediaItem_Take* take) {
    StandinCall call("TakeFX_GetCount");
    // Counts the top level of the chain only; FX inside a container sit in its children and add
    // nothing here.
    return call.failed() || !call.host().takeAlive(take) ? 0 : static_cast<int>(take->fx.size());
}

bool takeFxGetNamedConfigParm(MediaItem_Take* take, int fx, const char* key, char* value,
                              int valueSize) {
    StandinCall call("TakeFX_GetNamedConfigParm");
    const Fx* found = liveTakeFx(call, take, fx);
    // Unlike the track version, this makes no exception for input FX: a take has the one chain, so
    // container keys work for any FX found.
    return copyNamedConfig(found == nullptr ? nullptr : &take->fx, fx, found, key, value,
                           valueSize);
}

bool takeFxGetFxName(MediaItem_Take* take, int fx, char* name, int nameSize) {
    StandinCall call("TakeFX_GetFXName");
    const Fx* found = liveTakeFx(call, take, fx);
    // A missing FX still gets empty text written, so the buffer does not keep an earlier name.
    copyToBuffer(found == nullptr ? std::string() : found->name, name, nameSize);
    return found != nullptr;
}

// Folds a failed call and a dead item into one null, so callers need a single test before they use
// the item.
MediaItem* liveItem(const StandinCall& call, MediaItem* item) {
    return !call.failed() && call.host().itemAlive(item) ? item : nullptr;
}

// Acceptance also means that the take's item and track are not deleted, which lets callers follow
// take to item to track to project.
MediaItem_Take* liveTake(const StandinCall& call, MediaItem_Take* take) {
    return !call.failed() && call.host().takeAlive(take) ? take : nullptr;
}

// The same folding for tracks; the functions that take a track use only the pointer returned here.
MediaTrack* liveItemTrack(const StandinCall& call, MediaTrack* track) {
    return !call.failed() && call.host().trackAlive(track) ? track : nullptr;
}

int countTrackMediaItems(MediaTrack* track) {
    StandinCall call("CountTrackMediaItems");
    MediaTrack* live = liveItemTrack(call, track);
    return live == nullptr ? 0 : static_cast<int>(live->items.size());
}

MediaItem* getTrackMediaItem(MediaTrack* track, int index) {
    StandinCall call("GetTrackMediaItem");
    MediaTrack* live = liveItemTrack(call, track);
    // The sign is tested before the cast, since a negative index would turn into a huge unsigned
    // one.
    if (live == nullptr || index < 0 || static_cast<std::size_t>(index) >= live->items.size()) {
        return nullptr;
    }
    return live->items[static_cast<std::size_t>(index)];
}

bool deleteTrackMediaItem(MediaTrack* track, MediaItem* item) {
    StandinCall call("DeleteTrackMediaItem");
    MediaTrack* live = liveItemTrack(call, track);
    // A live item on another track is refused and stays where it is. The liveness test comes
    // before item->track is read.
    if (live == nullptr || !call.host().itemAlive(item) || item->track != live) {
        return false;
    }
    call.host().removeItem(item);
    return true;
}

// The new item has no take and no source yet; addTakeToMediaItem and then setMediaItemTakeSource
// supply them.
MediaItem* addMediaItemToTrack(MediaTrack* track) {
    StandinCall call("AddMediaItemToTrack");
    MediaTrack* live = liveItemTrack(call, track);
    return live == nullptr ? nullptr : call.host().addItem(live);
}

// The take goes to the end of the item's list, and the active take's index stays as it was.
MediaItem_Take* addTakeToMediaItem(MediaItem* item) {
    StandinCall call("AddTakeToMediaItem");
    MediaItem* live = liveItem(call, item);
    return live == nullptr ? nullptr : call.host().addTake(live);
}

// Changes only keys the map already holds, so a misspelt key fails instead of creating an entry.
// NaN and infinities are refused too. The null test must come first, because the lookup builds a
// string from the key.
bool setInfo(std::map<std::string, double>& info, const char* key, double value) {
    if (key == nullptr || info.find(key) == info.end() || !std::isfinite(value)) {
        return false;
    }
    info[key] = value;
    return true;
}

bool setMediaItemInfoValue(MediaItem* item, const char* key, double value) {
    StandinCall call("SetMediaItemInfo_Value");
    MediaItem* live = liveItem(call, item);
    // A refused key or value returns before touch, so the project is touched only by a real
    // change.
    if (live == nullptr || !setInfo(live->info, key, value)) {
        return false;
    }
    call.host().touch(live->track->project);
    return true;
}

bool setMediaItemTakeInfoValue(MediaItem_Take* take, const char* key, double value) {
    StandinCall call("SetMediaItemTakeInfo_Value");
    MediaItem_Take* live = liveTake(call, take);
    if (live == nullptr || !setInfo(live->info, key, value)) {
        return false;
    }
    call.host().touch(live->item->track->project);
    return true;
}

void setActiveTake(MediaItem_Take* take) {
    StandinCall call("SetActiveTake");
    MediaItem_Take* live = liveTake(call, take);
    if (live == nullptr) {
        return;
    }
    auto& takes = live->item->takes;
    // The active take is stored as an index, so the pointer is turned into its position: the
    // second take of an item gives 1. liveTake has already found this take in a live item, and
    // addTake sets the item link that is followed here.
    const auto found = std::find_if(takes.begin(), takes.end(),
                                    [live](const auto& owned) { return owned.get() == live; });
    live->item->activeTake = static_cast<int>(found - takes.begin());
    call.host().touch(live->item->track->project);
}

MediaItem_Take* getActiveTake(MediaItem* item) {
    StandinCall call("GetActiveTake");
    MediaItem* live = liveItem(call, item);
    // The stored index is checked against the takes each time; an item without takes therefore
    // answers null whatever its activeTake is.
    if (live == nullptr || live->activeTake < 0 ||
        static_cast<std::size_t>(live->activeTake) >= live->takes.size()) {
        return nullptr;
    }
    return live->takes[static_cast<std::size_t>(live->activeTake)].get();
}

bool setMediaItemTakeSource(MediaItem_Take* take, PCM_source* source) {
    StandinCall call("SetMediaItemTake_Source");
    MediaItem_Take* live = liveTake(call, take);
    if (live == nullptr || source == nullptr) {
        return false;
    }
    // Frees the previous source and takes ownership of the new one, so the caller must not destroy
    // it afterwards. The refusals above return before this, and the source then still belongs to
    // the caller.
    live->source.reset(source);
    call.host().touch(live->item->track->project);
    return true;
}

PCM_source* getMediaItemTakeSource(MediaItem_Take* take) {
    StandinCall call("GetMediaItemTake_Source");
    MediaItem_Take* live = liveTake(call, take);
    // The take remains the owner; the pointer ends when the source is replaced or the item
    // removed.
    return live == nullptr ? nullptr : live->source.get();
}

void getMediaSourceFileName(PCM_source* source, char* fileName, int fileNameSize) {
    StandinCall call("GetMediaSourceFileName");
    // Sources have no liveness check like items and takes, so a pointer other than null must still
    // be valid. A null source or a null name gives empty text.
    const char* name = call.failed() || source == nullptr ? nullptr : source->GetFileName();
    copyToBuffer(name == nullptr ? "" : name, fileName, fileNameSize);
}

PCM_source* pcmSourceCreateFromFile(const char* fileName) {
    StandinCall call("PCM_Source_CreateFromFile");
    if (call.failed() || fileName == nullptr) {
        return nullptr;
    }
    // Ownership passes to the caller, who ends it either with pcmSourceDestroy or by handing the
    // source to a take, but not both. A file that yields no source gives null.
    return StandinPcmSource::fromFile(fileName).release();
}

void pcmSourceDestroy(PCM_source* source) {
    StandinCall call("PCM_Source_Destroy");
    // Only for sources that no take owns, since a take frees its own. Deleting null does nothing.
    delete source;
}

double getMediaSourceLength(PCM_source* source, bool* lengthIsQuarterNotes) {
    StandinCall call("GetMediaSourceLength");
    // Written before the call is checked, so the flag is defined even when the length falls back
    // to 0.0.
    if (lengthIsQuarterNotes != nullptr) {
        *lengthIsQuarterNotes = false;
    }
    return call.failed() || source == nullptr ? 0.0 : source->GetLength();
}

int getMediaSourceSampleRate(PCM_source* source) {
    StandinCall call("GetMediaSourceSampleRate");
    // Rounds to the nearest whole rate: 44099.6 gives 44100, where a plain cast would give 44099.
    return call.failed() || source == nullptr
               ? 0
               : static_cast<int>(std::lround(source->GetSampleRate()));
}

int getMediaSourceNumChannels(PCM_source* source) {
    StandinCall call("GetMediaSourceNumChannels");
    // 0 channels stands for a failed call or a null source.
    return call.failed() || source == nullptr ? 0 : source->GetNumChannels();
}

} // namespace

void ReaperStandin::serveTrackItems() {
    serve<reaperapi::CountTrackMediaItems>(&countTrackMediaItems);
    serve<reaperapi::GetTrackMediaItem>(&getTrackMediaItem);
    serve<reaperapi::DeleteTrackMediaItem>(&deleteTrackMediaItem);
    serve<reaperapi::AddMediaItemToTrack>(&addMediaItemToTrack);
    serve<reaperapi::AddTakeToMediaItem>(&addTakeToMediaItem);
    serve<reaperapi::SetMediaItemInfo_Value>(&setMediaItemInfoValue);
    serve<reaperapi::SetMediaItemTakeInfo_Value>(&setMediaItemTakeInfoValue);
    serve<reaperapi::SetActiveTake>(&setActiveTake);
    serve<reaperapi::GetActiveTake>(&getActiveTake);
    serve<reaperapi::SetMediaItemTake_Source>(&setMediaItemTakeSource);
    serve<reaperapi::GetMediaItemTake_Source>(&getMediaItemTakeSource);
    serve<reaperapi::GetMediaSourceFileName>(&getMediaSourceFileName);
    serve<reaperapi::PCM_Source_CreateFromFile>(&pcmSourceCreateFromFile);
    serve<reaperapi::PCM_Source_Destroy>(&pcmSourceDestroy);
    serve<reaperapi::GetMediaSourceLength>(&getMediaSourceLength);
    serve<reaperapi::GetMediaSourceSampleRate>(&getMediaSourceSampleRate);
    serve<reaperapi::GetMediaSourceNumChannels>(&getMediaSourceNumChannels);
}

void ReaperStandin::removeItem(MediaItem* item) {
    std::vector<MediaItem*>& items = item->track->items;
    // Taking the pointer off the track makes counts and indexes skip the item at once, while
    // allItems_ still holds the object.
    items.erase(std::remove(items.begin(), items.end(), item), items.end());
    item->deleted = true;
    // The takes stay with the item, but their sources are freed now, so source pointers handed out
    // earlier become invalid here.
    for (auto& take : item->takes) {
        take->source.reset();
    }
    touch(item->track->project);
}

MediaItem_Take* ReaperStandin::addSourceItem(MediaTrack* track, std::unique_ptr<PCM_source> source,
                                             double position, double takeVolume) {
    MediaItem* item = addItem(track);
    MediaItem_Take* take = addTake(item);
    item->info["D_POSITION"] = position;
    // The length must be read before the source is moved into the take below, which leaves this
    // pointer null. The source must not be null on entry.
    item->info["D_LENGTH"] = source->GetLength();
    take->info["D_VOL"] = takeVolume;
    take->source = std::move(source);
    return take;
}

void ReaperStandin::serveItems() {
    serve<reaperapi::CountMediaItems>(&countMediaItems);
    serve<reaperapi::GetMediaItem>(&getMediaItem);
    serve<reaperapi::CountTakes>(&countTakes);
    serve<reaperapi::GetTake>(&getTake);
    serve<reaperapi::TakeFX_GetCount>(&takeFxGetCount);
    serve<reaperapi::TakeFX_GetNamedConfigParm>(&takeFxGetNamedConfigParm);
    serve<reaperapi::TakeFX_GetFXName>(&takeFxGetFxName);
}

MediaItem* ReaperStandin::addItem(MediaTrack* track) {
    auto item = std::make_unique<MediaItem>();
    item->track = track;
    // The plain pointer is taken before the move, after which the local unique_ptr is empty. The
    // object itself stays put when allItems_ grows, so tracks and callers can keep the pointer.
    MediaItem* added = item.get();
    allItems_.push_back(std::move(item));
    track->items.push_back(added);
    touch(track->project);
    return added;
}

MediaItem_Take* ReaperStandin::addTake(MediaItem* item) {
    auto take = std::make_unique<MediaItem_Take>();
    // This link is how later edits of the take reach the project they touch, so it is set before
    // the take is handed out.
    take->item = item;
    item->takes.push_back(std::move(take));
    touch(item->track->project);
    return item->takes.back().get();
}

int ReaperStandin::addTakeFx(MediaItem_Take* take, std::string name, std::string ident,
                             std::string type) {
    take->fx.push_back(newFx(std::move(name), {}, std::move(ident), std::move(type)));
    touch(take->item->track->project);
    // The new FX is last, so its index is the size minus 1: the first one added gets 0. Growing
    // the vector can move the FX, so keep the index and not a pointer to an Fx.
    return static_cast<int>(take->fx.size()) - 1;
}

// An item lives while its track does.
bool ReaperStandin::itemAlive(MediaItem* item) const {
    // Compares addresses with the owned items before reading through the pointer, so one the host
    // never made is turned away without being dereferenced. Moving the deleted tests to the front
    // would break that.
    return item != nullptr &&
           std::any_of(allItems_.begin(), allItems_.end(),
                       [item](const auto& owned) { return owned.get() == item; }) &&
           !item->deleted && !item->track->deleted;
}

bool ReaperStandin::takeAlive(MediaItem_Take* take) const {
    if (take == nullptr) {
        return false;
    }
    // Searches the takes of live items only. A removed item still holds its take objects, but they
    // no longer count as alive, and neither do those on a deleted track.
    return std::any_of(allItems_.begin(), allItems_.end(), [take](const auto& item) {
        return !item->deleted && !item->track->deleted &&
               std::any_of(item->takes.begin(), item->takes.end(),
                           [take](const auto& owned) { return owned.get() == take; });
    });
}

} // namespace tonvik::standin
