#pragma once

// The points of an existing REAPER envelope: counted, read, deleted, inserted, sorted and put
// back exactly. Every function checks the guard after each REAPER call and fails when it is
// lost, when a function is missing or when REAPER reports a failure. Only the envelope itself
// is touched (REAPER's automation item index -1), never its automation items.

#include "reaper/ReaperExtensionApi.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace tonvik {

class NativeOperation;

// One point as REAPER reports it.
struct EnvelopePointSnapshot {
    double time = 0.0;  // seconds
    double value = 0.0; // raw, in the envelope's scaling
    std::int32_t shape = 0;
    double tension = 0.0;
    bool selected = false;
};

// Every field bit for bit the same, so a point whose value is not a number equals itself and
// 0.0 differs from -0.0: what is put back is what was there.
bool operator==(const EnvelopePointSnapshot& a, const EnvelopePointSnapshot& b);

std::optional<int> countEnvelopePoints(const NativeOperation& operation, TrackEnvelope* envelope);
// Every point in REAPER's order.
std::optional<std::vector<EnvelopePointSnapshot>>
snapshotEnvelopePoints(const NativeOperation& operation, TrackEnvelope* envelope);
// Deletes every point, from the last to the first, then sorts.
bool clearEnvelopePoints(const NativeOperation& operation, TrackEnvelope* envelope);
// Deletes the points with start <= time <= end, from the last to the first; no sort.
bool deleteEnvelopePointsInRange(const NativeOperation& operation, TrackEnvelope* envelope,
                                 double start, double end);
// Adds the point unsorted.
bool insertEnvelopePoint(const NativeOperation& operation, TrackEnvelope* envelope,
                         const EnvelopePointSnapshot& point);
bool sortEnvelopePoints(const NativeOperation& operation, TrackEnvelope* envelope);
// Whether REAPER offers every function restoreEnvelopePoints needs, in either form.
bool envelopePointsRestorable(const reaper_plugin_info_t& api);
// Replaces every point by the given ones; true only when the envelope then reads back exactly
// those points.
bool restoreEnvelopePoints(const NativeOperation& operation, TrackEnvelope* envelope,
                           const std::vector<EnvelopePointSnapshot>& points);

} // namespace tonvik
