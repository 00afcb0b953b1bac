#pragma once

#include "model/AdjustTargetList.h"
#include "model/CapturedTarget.h"
#include "model/TargetSearchSetup.h"

#include <cstddef>
#include <cstdint>

namespace tonvik {

class HostAdapter;

// The one Wet check: true exactly for a Wet target that the host still finds but whose value
// it can no longer read or resolve. Such a target keeps its row, read-only. Every other target,
// and a Wet target whose FX is gone, passes.
bool targetIsUnavailable(const CapturedTarget& target, HostAdapter& host);

// Whether the target takes part in a Listen Run: participating, shown, exposed, and not
// excluded by its automation.
bool targetEffectivelyParticipates(const CapturedTarget& target, HostAdapter& host);
// The same rule for a target whose Wet check and automation were read already.
bool targetEffectivelyParticipates(const CapturedTarget& target, bool unavailable, bool automated);

// Whether the target's candidates can differ from each other: it takes part and its active
// setup offers more than one value (two positive pills, or a range whose ends differ).
bool targetHasVaryingCandidateValues(const CapturedTarget& target, HostAdapter& host);

std::int32_t varyingTargetCount(const AdjustTargetList& list, HostAdapter& host);

// How many values the active part of the setup offers, counted up to two: 0 when it is missing
// or has no positive pill, 1 for a single positive pill or a range whose ends are one value.
std::int32_t activeSetupValueCount(const TargetSearchSetup& setup);

} // namespace tonvik
