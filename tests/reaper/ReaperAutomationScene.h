#pragma once

// A project with automated controls: a volume envelope whose points lie before, inside and
// after the Listen window from 2 to 6 seconds.

#include "ReaperScene.h"

#include "standin/reaper/StandinFader.h"

#include <vector>

namespace tonvik::test {

class ReaperAutomationScene : public ReaperScene {
  protected:
    // Built from the base class's host and project, which exist before this initializer runs.
    MediaTrack* vocal = host.addTrack(project, "Vocal");

    TargetIdentity trackTarget(MediaTrack* track, TargetKind kind) {
        TargetIdentity identity;
        identity.kind = kind;
        identity.trackGuid = host.trackGuidText(track);
        return identity;
    }

    TargetIdentity fxTarget(MediaTrack* track, int fx, int parameter) {
        TargetIdentity identity;
        identity.kind = TargetKind::fxParameter;
        identity.fxParameter = FxParameterAddress{host.trackGuidText(track),
                                                  host.fxGuidText(track, fx), fx, parameter, 0};
        return identity;
    }

    static ResolvedListenWindow window(double start, double end) {
        ResolvedListenWindow listen;
        listen.sourceStart = listen.start = start;
        listen.sourceEnd = listen.end = end;
        return listen;
    }

    // Fader positions, as volume envelopes hold them.
    static std::vector<standin::EnvelopePoint> volumePoints() {
        // The fields are time, value, shape, tension and selected. The last point has odd tension
        // and is selected, so a restore that drops either is noticed.
        return {{1.0, 700.0}, {3.0, 800.0}, {5.0, 600.0, 1}, {9.0, 650.0, 0, 0.25, true}};
    }

    TrackEnvelope* automatedVolume(MediaTrack* track) {
        TrackEnvelope* envelope = host.addTrackEnvelope(track, "<VOLENV2");
        envelope->points = volumePoints();
        return envelope;
    }

    static double faderPosition(double gain) { return standin::faderPositionOfGain(gain); }
};

} // namespace tonvik::test
