/*
 * Finds the file an audition track plays and measures the goal over the stretches a side was
 * heard. The file lookup goes from the active project to the track tagged with the side's role,
 * then to its single item and that item's active take, and ends in an empty string when one of
 * these steps finds nothing.
 */
#include "runner/SceneListener.h"

#include "reaper/audition/ReaperAuditionTrack.h"
#include "runner/SceneAudio.h"
#include "standin/reaper/StandinPcmSource.h"

#include <cmath>

namespace tonvik::host {

MediaTrack* auditionTrack(const standin::ReaperStandin& host, int side) {
    ReaProject* project = host.activeProject();
    for (MediaTrack* track : project == nullptr ? std::vector<MediaTrack*>{} : project->tracks) {
        const auto role = track->strings.find(kAuditionRoleKey);
        if (role != track->strings.end() && role->second == (side == 0 ? "A" : "B")) {
            return track;
        }
    }
    return nullptr;
}

namespace {

standin::StandinPcmSource* auditionSource(MediaTrack* track) {
    if (track == nullptr || track->items.size() != 1) {
        return nullptr;
    }
    const MediaItem* item = track->items.front();
    // The index is checked at both ends before it is used: with two takes only 0 and 1 pass.
    if (item->activeTake < 0 || static_cast<std::size_t>(item->activeTake) >= item->takes.size()) {
        return nullptr;
    }
    const MediaItem_Take& take = *item->takes[static_cast<std::size_t>(item->activeTake)];
    // The cast gives null for a source of another class, which auditionFile turns into an empty
    // path.
    return dynamic_cast<standin::StandinPcmSource*>(take.source.get());
}

} // namespace

std::optional<HeardMeasure> goalHeardOver(const ListenerGoal& goal,
                                          const std::vector<HeardStretch>& stretches) {
    return sceneMeasure(heardStretches(goal.interleaved, 2, goal.rate, goal.start, stretches), 2,
                        goal.rate, 1.0, goal.measure);
}

std::string auditionFile(const standin::ReaperStandin& host, int side) {
    standin::StandinPcmSource* source = auditionSource(auditionTrack(host, side));
    return source == nullptr ? std::string() : source->GetFileName();
}

} // namespace tonvik::host
