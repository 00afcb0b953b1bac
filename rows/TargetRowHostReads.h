#pragma once

#include "model/CapturedTarget.h"
#include "model/ResolvedTargetValue.h"
#include "model/TargetSearchSetup.h"

#include <cstdint>
#include <optional>
#include <string>

namespace tonvik {

class HostAdapter;

// Every answer of the host that a target's row is made from, read in the order the row needs
// them and only where it needs them: a row is a pure function of its target and these. REAPER
// tells of no single parameter's change, so the answers themselves tell whether a row moved.
struct TargetRowHostReads {
    bool read = false;           // false: the target has no setup; nothing was asked
    std::optional<double> value; // the live value
    std::optional<ResolvedTargetValue> resolved; // the live value as the host resolves it
    bool wetFound = false;  // a Wet control's FX is still found; asked only without `resolved`
    bool described = false; // the row can be shown: the reads below were made
    std::string trackName;  // the track's current name; empty when the host has none
    bool automated = false;
    bool continuousCapable = false;             // asked unless the Wet control is unavailable
    std::int32_t automationWriteCapability = 0; // asked only for an automated, available one

    bool operator==(const TargetRowHostReads&) const = default;
};

// Asks the host what the target's row is made from.
TargetRowHostReads readTargetRowHost(const CapturedTarget& target, HostAdapter& host);

// What an unavailable Wet row shows in place of the live value: the value its active setup
// last held.
std::optional<ResolvedTargetValue> storedRowValue(const TargetSearchSetup& setup);

} // namespace tonvik
