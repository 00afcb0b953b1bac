// Media items of the simulated host, their takes and the takes' FX. Items are counted over the
// project's tracks in track order.

#include "standin/reaper/StandinFxLookup.h"

#include <algorithm>

namespace tonvik::standin {

namespace {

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
    return resolved == nullptr ? 0 : static_cast<int>(projectItems(resolved).size());
}

MediaItem* getMediaItem(ReaProject* project, int index) {
    StandinCall call("GetMediaItem");
    ReaProject* resolved = call.failed() ? nullptr : call.host().resolveProject(project);
    if (resolved == nullptr || index < 0) {
        return nullptr;
    }
    const std::vector<MediaItem*> items = projectItems(resolved);
    return static_cast<std::size_t>(index) < items.size() ? items[static_cast<std::size_t>(index)]
                                                          : nullptr;
}

int countTakes(MediaItem* item) {
    StandinCall call("CountTakes");
    return call.failed() || !call.host().itemAlive(item) ? 0 : static_cast<int>(item->takes.size());
}

MediaItem_Take* getTake(MediaItem* item, int index) {
    StandinCall call("GetTake");
    if (call.failed() || !call.host().itemAlive(item) || index < 0 ||
        static_cast<std::size_t>(index) >= item->takes.size()) {
        return nullptr;
    }
    return item->takes[static_cast<std::size_t>(index)].get();
}

int takeFxGetCount(MediaItem_Take* take) {
    StandinCall call("TakeFX_GetCount");
    return call.failed() || !call.host().takeAlive(take) ? 0 : static_cast<int>(take->fx.size());
}

bool takeFxGetNamedConfigParm(MediaItem_Take* take, int fx, const char* key, char* value,
                              int valueSize) {
    StandinCall call("TakeFX_GetNamedConfigParm");
    const Fx* found = liveTakeFx(call, take, fx);
    return copyNamedConfig(found == nullptr ? nullptr : &take->fx, fx, found, key, value,
                           valueSize);
}

bool takeFxGetFxName(MediaItem_Take* take, int fx, char* name, int nameSize) {
    StandinCall call("TakeFX_GetFXName");
    const Fx* found = liveTakeFx(call, take, fx);
    copyToBuffer(found == nullptr ? std::string() : found->name, name, nameSize);
    return found != nullptr;
}

} // namespace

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
    MediaItem* added = item.get();
    allItems_.push_back(std::move(item));
    track->items.push_back(added);
    touch(track->project);
    return added;
}

MediaItem_Take* ReaperStandin::addTake(MediaItem* item) {
    auto take = std::make_unique<MediaItem_Take>();
    take->item = item;
    item->takes.push_back(std::move(take));
    touch(item->track->project);
    return item->takes.back().get();
}

int ReaperStandin::addTakeFx(MediaItem_Take* take, std::string name, std::string ident,
                             std::string type) {
    take->fx.push_back(newFx(std::move(name), {}, std::move(ident), std::move(type)));
    touch(take->item->track->project);
    return static_cast<int>(take->fx.size()) - 1;
}

// An item lives while its track does.
bool ReaperStandin::itemAlive(MediaItem* item) const {
    return item != nullptr &&
           std::any_of(allItems_.begin(), allItems_.end(),
                       [item](const auto& owned) { return owned.get() == item; }) &&
           !item->track->deleted;
}

bool ReaperStandin::takeAlive(MediaItem_Take* take) const {
    if (take == nullptr) {
        return false;
    }
    return std::any_of(allItems_.begin(), allItems_.end(), [take](const auto& item) {
        return !item->track->deleted &&
               std::any_of(item->takes.begin(), item->takes.end(),
                           [take](const auto& owned) { return owned.get() == take; });
    });
}

} // namespace tonvik::standin
