// The simulated host's tempo map and master play rate.

#include "standin/reaper/ReaperStandin.h"

namespace tonvik::standin {

namespace {

// A failed call or an unresolved project answers 1.0 rather than 0.0, so a caller that multiplies
// or divides by the rate still gets a usable number.
double masterGetPlayRate(ReaProject* project) {
    StandinCall call("Master_GetPlayRate");
    ReaProject* resolved = call.failed() ? nullptr : call.host().resolveProject(project);
    return resolved == nullptr ? 1.0 : resolved->playRate;
}

void getProjectTimeSignature2(ReaProject* project, double* bpm, double* beatsPerInterval) {
    StandinCall call("GetProjectTimeSignature2");
    ReaProject* resolved = call.failed() ? nullptr : call.host().resolveProject(project);
    // Either output may be null. On failure the ones supplied are set to 0.0, not left as they
    // were.
    if (bpm != nullptr) {
        *bpm = resolved == nullptr ? 0.0 : resolved->bpm;
    }
    if (beatsPerInterval != nullptr) {
        *beatsPerInterval = resolved == nullptr ? 0.0 : resolved->beatsPerInterval;
    }
}

// Indices for getTempoTimeSigMarker run from 0 to one less than this count, and failure looks the
// same as a project without markers.
int countTempoTimeSigMarkers(ReaProject* project) {
    StandinCall call("CountTempoTimeSigMarkers");
    ReaProject* resolved = call.failed() ? nullptr : call.host().resolveProject(project);
    return resolved == nullptr ? 0 : static_cast<int>(resolved->tempoMarkers.size());
}

bool getTempoTimeSigMarker(ReaProject* project, int marker, double* time, int* measure,
                           double* beat, double* bpm, int* numerator, int* denominator,
                           bool* linear) {
    StandinCall call("GetTempoTimeSigMarker");
    ReaProject* resolved = call.failed() ? nullptr : call.host().resolveProject(project);
    // The sign is tested before the cast, which would turn a negative index into a huge one. With
    // three markers, 0 to 2 are accepted, while -1 and 3 answer false and leave the outputs
    // untouched.
    if (resolved == nullptr || marker < 0 ||
        static_cast<std::size_t>(marker) >= resolved->tempoMarkers.size()) {
        return false;
    }
    const TempoMarker& found = resolved->tempoMarkers[static_cast<std::size_t>(marker)];
    storeIfWanted(time, found.time);
    storeIfWanted(measure, found.measure);
    storeIfWanted(beat, found.beat);
    storeIfWanted(bpm, found.bpm);
    storeIfWanted(numerator, found.numerator);
    storeIfWanted(denominator, found.denominator);
    storeIfWanted(linear, found.linear);
    return true;
}

} // namespace

// The functions above have internal linkage, so a new one is reachable from other files only once
// it is registered here.
void ReaperStandin::serveTempo() {
    serve<reaperapi::Master_GetPlayRate>(&masterGetPlayRate);
    serve<reaperapi::GetProjectTimeSignature2>(&getProjectTimeSignature2);
    serve<reaperapi::CountTempoTimeSigMarkers>(&countTempoTimeSigMarkers);
    serve<reaperapi::GetTempoTimeSigMarker>(&getTempoTimeSigMarker);
}

} // namespace tonvik::standin
