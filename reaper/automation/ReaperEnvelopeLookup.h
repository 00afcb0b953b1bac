#pragma once

// Finding the automation envelopes of a target's control. Only envelopes that exist are
// found: no lookup here creates one.

#include "model/TargetIdentity.h"
#include "reaper/ReaperExtensionApi.h"

#include <optional>
#include <vector>

namespace tonvik {

class NativeOperation;

// The envelopes of the target's control whose automation counts: an FX parameter's or Wet's
// own envelope, the three volume or pan envelopes of a track or send ("<VOLENV", "<VOLENV2",
// "<VOLENV3" and the same for "<PANENV"), none for phase. Those that do not exist are left out;
// none when REAPER offers no function to look for them.
std::optional<std::vector<TrackEnvelope*>>
targetAutomationEnvelopes(const NativeOperation& operation, const TargetIdentity& target);

// The envelope candidate and winner values are written into: an FX parameter's or Wet's own
// envelope, or the first of a track's volume envelopes that holds automation; null for every
// other kind and when there is none.
TrackEnvelope* candidateAutomationEnvelope(const NativeOperation& operation,
                                           const TargetIdentity& target);
// The same envelope, to be written into: an FX's is found only while its slot holds the
// target's own FX, looked up again where the chain moved, as a plain value's write is.
TrackEnvelope* candidateAutomationEnvelopeToWrite(const NativeOperation& operation,
                                                  const TargetIdentity& target);

} // namespace tonvik
