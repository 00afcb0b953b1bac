/*
 * Gathers a row's host answers in stages, where an early return leaves the later fields at their
 * defaults, so `described` tells whether names and automation were asked for. A Wet control
 * without a resolved value gets that far only if storedRowValue, which reads the setup alone,
 * finds a value.
 */
#include "rows/TargetRowHostReads.h"

#include "model/HostAdapter.h"
#include "model/TargetResolution.h"

namespace tonvik {

TargetRowHostReads readTargetRowHost(const CapturedTarget& target, HostAdapter& host) {
    TargetRowHostReads reads;
    if (!target.searchSetup) {
        return reads;
    }
    reads.read = true;
    const TargetIdentity& identity = target.identity;
    reads.value = host.getTargetValue(identity);
    if (reads.value) {
        reads.resolved = host.resolveTargetSearchValue(identity, *reads.value);
    }
    if (!reads.resolved) {
        // Only a Wet control whose FX is still there keeps a row without a live value.
        if (identity.kind != TargetKind::fxWet) {
            return reads;
        }
        reads.wetFound = resolveTarget(identity, host).status == TargetResolutionStatus::resolved;
        // Without a stored value the row would have nothing to show in place of the live one, so
        // it stays undescribed even when the FX is found.
        if (!reads.wetFound || !storedRowValue(*target.searchSetup)) {
            return reads;
        }
    }
    reads.described = true;
    reads.trackName = host.currentTrackName(identity);
    reads.automated = host.targetHasAutomation(identity);
    if (reads.resolved) {
        reads.continuousCapable = host.targetSearchCapabilities(identity).continuousCapable;
        if (reads.automated) {
            reads.automationWriteCapability = host.automationWriteCapability(identity);
        }
    }
    return reads;
}

std::optional<ResolvedTargetValue> storedRowValue(const TargetSearchSetup& setup) {
    if (setup.activeMode == TargetSearchMode::continuous && setup.continuous) {
        return setup.continuous->center;
    }
    if (const DiscreteSearchSetup* discrete = activeDiscreteSearchSetup(setup)) {
        return discrete->current;
    }
    // Reached with a continuous setup only when the mode is not continuous and no discrete setup
    // is active: its centre still serves.
    if (setup.continuous) {
        return setup.continuous->center;
    }
    return std::nullopt;
}

} // namespace tonvik
