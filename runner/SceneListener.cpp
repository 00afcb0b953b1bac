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

standin::StandinPcmSource* auditionSource(MediaTrack* track) {
    if (track == nullptr || track->items.size() != 1) {
        return nullptr;
    }
    const MediaItem* item = track->items.front();
    if (item->activeTake < 0 || static_cast<std::size_t>(item->activeTake) >= item->takes.size()) {
        return nullptr;
    }
    const MediaItem_Take& take = *item->takes[static_cast<std::size_t>(item->activeTake)];
    return dynamic_cast<standin::StandinPcmSource*>(take.source.get());
}

std::string auditionFile(const standin::ReaperStandin& host, int side) {
    standin::StandinPcmSource* source = auditionSource(auditionTrack(host, side));
    return source == nullptr ? std::string() : source->GetFileName();
}

MediaTrack* SceneListener::auditionTrack(int side) const {
    return host::auditionTrack(host_, side);
}

HeardSide SceneListener::hear(int side) const {
    HeardSide heard;
    MediaTrack* track = auditionTrack(side);
    const standin::StandinPcmSource* source = auditionSource(track);
    if (source == nullptr) {
        return heard;
    }
    const MediaItem_Take& take =
        *track->items.front()->takes[static_cast<std::size_t>(track->items.front()->activeTake)];
    heard.file = auditionFile(host_, side);
    const bool muted = track->info.at("B_MUTE") != 0.0;
    heard.gain = muted ? 0.0 : track->info.at("D_VOL") * take.info.at("D_VOL");
    heard.measure = sceneMeasure(source->interleaved(), source->channels(), source->rate(),
                                 heard.gain, goal_.kind);
    if (heard.measure) {
        heard.distance = measureDistance(*heard.measure, goal_);
    }
    return heard;
}

std::optional<int> SceneListener::audibleSide() const {
    const auto sounds = [&](int side) {
        MediaTrack* track = auditionTrack(side);
        return track != nullptr && track->info.at("B_MUTE") == 0.0 &&
               track->info.at("D_VOL") > 0.0 && !track->items.empty();
    };
    const bool a = sounds(0);
    const bool b = sounds(1);
    if (a == b) {
        return std::nullopt;
    }
    return a ? 0 : 1;
}

bool SceneListener::switchSide(ListenerControls& controls) {
    const std::optional<int> before = audibleSide();
    if (!before || !controls.switchSide(1 - *before)) {
        return false;
    }
    settle_();
    return audibleSide() && audibleSide() != before;
}

std::optional<ListenerVote> SceneListener::decide(ListenerControls& controls) {
    const std::optional<int> first = audibleSide();
    if (!first) {
        return std::nullopt;
    }
    const HeardSide firstHeard = hear(*first);
    if (!switchSide(controls)) {
        return std::nullopt;
    }
    const int second = 1 - *first;
    const HeardSide secondHeard = hear(second);
    if (!firstHeard.distance || !secondHeard.distance) {
        return std::nullopt;
    }
    ListenerVote vote;
    vote.a = *first == 0 ? firstHeard : secondHeard;
    vote.b = *first == 0 ? secondHeard : firstHeard;
    vote.chosen = *secondHeard.distance <= *firstHeard.distance ? second : *first;
    if (vote.chosen != second) {
        if (!switchSide(controls)) {
            return std::nullopt;
        }
        vote.switched = true;
    }
    vote.result = controls.vote();
    settle_();
    return vote;
}

} // namespace tonvik::host
