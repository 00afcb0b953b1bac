#pragma once

// Finds the FX and parameter a REAPER FX index names: the ordinary chain, the record-input
// (monitoring) chain with bit 24, or an FX inside (nested) containers with REAPER's nested
// indexes; and the FX of a take.

#include "standin/reaper/ReaperStandin.h"

namespace tonvik::standin {

inline constexpr int kContainerChildBase = 0x2000000;

// The places of a nested FX from the chain down (none for an index that names none), and
// REAPER's index of such a path; a path of one place is the plain chain index.
std::optional<std::vector<int>> nestedFxPath(std::vector<Fx>& chain, int fx);
std::optional<int> nestedFxIndex(std::vector<Fx>& chain, const std::vector<int>& path);
// The FX a chain index (plain or nested) names in the chain; null for none.
Fx* fxInChain(std::vector<Fx>& chain, int fx);

// Null when the call fails, the track or take is gone or no FX has that index.
Fx* liveFx(const StandinCall& call, MediaTrack* track, int fx);
Fx* liveTakeFx(const StandinCall& call, MediaItem_Take* take, int fx);
// A named config parameter of an FX of the chain ("fx_ident", "container_item.N", ...), as
// TrackFX_GetNamedConfigParm and TakeFX_GetNamedConfigParm answer it; chain is null for FX
// outside an ordinary chain.
bool copyNamedConfig(std::vector<Fx>* chain, int fx, const Fx* found, const char* key, char* value,
                     int valueSize);
Parameter* liveParameter(const StandinCall& call, MediaTrack* track, int fx, int parameter);

} // namespace tonvik::standin
