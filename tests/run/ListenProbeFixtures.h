#pragma once

// The audition session on the run engine's small project: renders 1 to 3 and Before retained.

#include "run/ListenProbeSession.h"

#include "tests/run/RunFixtures.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <optional>

namespace tonvik::fixture {

struct ProbeScene : RunScene {
    ListenProbeSession probe{host};

    ProbeScene() {
        host.media.retainedRenders = {1, 2, 3};
        host.media.baselineRetained = true;
    }

    // A loaded pair of candidates 1 and 2, heard on the given side, ready to begin.
    void loadFirstPair(ProbeCandidateSide side = ProbeCandidateSide::A) {
        ASSERT_TRUE(probe.loadPair({AuditionPairKind::candidates, 1, 2, side}, false));
        probe.setState(ListenProbeState::pairLoaded);
    }
    bool begin() {
        return probe.begin(window, [] { return true; });
    }
    std::size_t callsSince(std::size_t mark) const { return host.calls.size() - mark; }
};

inline AuditionTransportSnapshot playingAt(double position) {
    return {true, position, std::nullopt, false};
}

} // namespace tonvik::fixture
