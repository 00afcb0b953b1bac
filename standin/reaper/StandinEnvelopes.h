#pragma once

// Finding the simulated host's envelopes from what REAPER's functions are handed.

#include "standin/reaper/ReaperStandin.h"

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tonvik::standin {

// Null when the call fails or the envelope is gone.
TrackEnvelope* liveEnvelope(const StandinCall& call, TrackEnvelope* envelope);

// One of the track's live envelopes: by braced GUID text, or by chunk name among the track's
// own (send -1) or one send's envelopes.
TrackEnvelope* envelopeByName(MediaTrack* track, std::string_view chunkNameOrGuid, int send);

// The envelope's block as a track chunk and GetEnvelopeStateChunk hold it: one "PT" line a
// point and one "AI" line an automation item.
std::string envelopeChunkText(const ReaperStandin& host, const TrackEnvelope& envelope);

// The value of points in time order at a time: before the first its value, after the last
// its value, linear between two unless the earlier is square. The points must not be empty.
double sortedPointsValueAt(std::span<const EnvelopePoint> points, double time);

} // namespace tonvik::standin
