#pragma once

#include "model/ListenWindow.h"

#include <cstdint>
#include <optional>

namespace tonvik {

// Which audition track is audible. A plays the first file of a loaded pair.
enum class ProbeCandidateSide : std::int32_t {
    A = 0,
    B = 1,
};

// Play state saved and restored around previews and match transitions.
struct AuditionTransportSnapshot {
    bool playing = false;
    double position = 0.0; // play position while playing, else the edit cursor
    std::optional<ListenTimeRange> loopRange;
    bool repeat = false;

    bool operator==(const AuditionTransportSnapshot&) const = default;
};

} // namespace tonvik
