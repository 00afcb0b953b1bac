#pragma once

// Reading and writing the automation of an existing REAPER envelope. Envelopes are never
// created here, and one that holds automation items is never written.

#include "model/TargetKind.h"
#include "reaper/ReaperExtensionApi.h"

#include <optional>
#include <string>

namespace tonvik {

class HostAdapter;
class NativeOperation;

// Points or automation items; assumed when REAPER cannot count either. False for no envelope.
bool envelopeHasAutomationData(const NativeOperation& operation, TrackEnvelope* envelope);
// True only when REAPER counts the envelope's automation items and there are none.
bool envelopeFreeOfAutomationItems(const NativeOperation& operation, TrackEnvelope* envelope);
// The envelope's braced GUID text; empty when it cannot be read.
std::string envelopeGuid(const NativeOperation& operation, TrackEnvelope* envelope);

// The envelope's value at a time, in the control's own scale.
std::optional<double> envelopeValueAtTime(const NativeOperation& operation, TrackEnvelope* envelope,
                                          double time);
// The play position while playing, else the edit cursor; none when REAPER cannot tell or the
// project moved meanwhile.
std::optional<double> currentEnvelopeReadTime(const NativeOperation& operation);
// The value at the play position while playing, else at the edit cursor.
std::optional<double> envelopeValueAtCurrentProjectPosition(const reaper_plugin_info_t& api,
                                                            TrackEnvelope* envelope,
                                                            HostAdapter* adapter);

// Writes the value over the window [start, end]. "Write Listen window" replaces the points
// inside the window by four: the envelope's own values at both ends and the value just inside
// them, so the envelope keeps its course outside. "Replace automation" replaces every point
// by the value at both ends. Refused, changing nothing, for an envelope with automation items,
// a window that is not finite and forward, or a value the envelope cannot hold.
bool writeEnvelopeBoundaryPoints(const NativeOperation& operation, TrackEnvelope* envelope,
                                 double start, double end, double value,
                                 AutomationTargetPolicy policy);

} // namespace tonvik
