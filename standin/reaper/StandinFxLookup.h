#pragma once

// Finds the FX and parameter a REAPER FX index names: the ordinary chain, the record-input
// (monitoring) chain with bit 24, or a container's child with REAPER's nested indexes.

#include "standin/reaper/ReaperStandin.h"

namespace tonvik::standin {

inline constexpr int kInputFxFlag = 0x1000000;
inline constexpr int kContainerChildBase = 0x2000000;

// Null when the call fails, the track is gone or no FX has that index.
Fx* liveFx(const StandinCall& call, MediaTrack* track, int fx);
Parameter* liveParameter(const StandinCall& call, MediaTrack* track, int fx, int parameter);

} // namespace tonvik::standin
