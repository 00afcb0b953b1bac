// Inserting tracks and redrawing the track list in the simulated host.

#include "standin/reaper/ReaperStandin.h"

#include <algorithm>

namespace tonvik::standin {

namespace {

// Into the active project; an index past the end appends.
void insertTrackAtIndex(int index, bool) {
    StandinCall call("InsertTrackAtIndex");
    ReaProject* project = call.failed() ? nullptr : call.host().resolveProject(nullptr);
    if (project == nullptr) {
        return;
    }
    MediaTrack* track = call.host().addTrack(project, {});
    const auto last = static_cast<int>(project->tracks.size()) - 1;
    call.host().moveTrack(track, std::clamp(index, 0, last));
}

void trackListAdjustWindows(bool) {
    StandinCall call("TrackList_AdjustWindows");
}

void updateArrange() {
    StandinCall call("UpdateArrange");
}

} // namespace

void ReaperStandin::serveTrackList() {
    serve<reaperapi::InsertTrackAtIndex>(&insertTrackAtIndex);
    serve<reaperapi::TrackList_AdjustWindows>(&trackListAdjustWindows);
    serve<reaperapi::UpdateArrange>(&updateArrange);
}

} // namespace tonvik::standin
