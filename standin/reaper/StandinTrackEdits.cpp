// Solo and deleting tracks in the simulated host.

#include "standin/reaper/ReaperStandin.h"

namespace tonvik::standin {

namespace {

// REAPER's "I_SOLO" for a solo in its default mode: soloed in place.
constexpr double kSoloedInPlace = 2.0;

// solo 1 (or any positive mode) solos, 0 unsolos, negative toggles; grouping and ganging are
// not modelled. Answers the new "I_SOLO", negative on failure.
int setTrackUiSolo(MediaTrack* track, int solo, int /*ignoreGroupFlags*/) {
    StandinCall call("SetTrackUISolo");
    if (call.failed() || !call.host().trackAlive(track)) {
        return -1;
    }
    double& value = track->info["I_SOLO"];
    const bool soloed = solo < 0 ? value <= 0.5 : solo > 0;
    value = soloed ? kSoloedInPlace : 0.0;
    call.host().touch(track->project);
    return static_cast<int>(value);
}

void deleteTrackCall(MediaTrack* track) {
    StandinCall call("DeleteTrack");
    if (!call.failed() && call.host().trackAlive(track) && !track->master) {
        call.host().deleteTrack(track);
    }
}

} // namespace

void ReaperStandin::serveTrackEdits() {
    serve<reaperapi::SetTrackUISolo>(&setTrackUiSolo);
    serve<reaperapi::DeleteTrack>(&deleteTrackCall);
}

} // namespace tonvik::standin
