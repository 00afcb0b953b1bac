/*
 * Decides whether a captured target takes part in a run and whether its candidate values can
 * differ. The target's own flags are tested before the host is asked, so a hidden or
 * non-participating target costs no host call. Availability comes next, then automation, and the
 * count of values in the setup last.
 */
#include "rows/TargetParticipation.h"

#include "model/HostAdapter.h"
#include "model/ResolvedTargetValue.h"
#include "model/TargetResolution.h"
#include "model/TargetSearchSetup.h"

#include <algorithm>
#include <optional>

namespace tonvik {

bool targetIsUnavailable(const CapturedTarget& target, HostAdapter& host) {
    const TargetIdentity& identity = target.identity;
    if (identity.kind != TargetKind::fxWet ||
        resolveTarget(identity, host).status != TargetResolutionStatus::resolved) {
        return false;
    }
    const std::optional<double> value = host.getTargetValue(identity);
    // A value that was read can still fail to resolve, so both steps must succeed for the target
    // to pass.
    return !value || !host.resolveTargetSearchValue(identity, *value);
}

bool targetEffectivelyParticipates(const CapturedTarget& target, HostAdapter& host) {
    if (!target.participates || target.hidden || targetIsUnavailable(target, host)) {
        return false;
    }
    // Passes false because the guard above has already returned for an unavailable target.
    return targetEffectivelyParticipates(target, false, host.targetHasAutomation(target.identity));
}

bool targetEffectivelyParticipates(const CapturedTarget& target, bool unavailable, bool automated) {
    if (!target.participates || target.hidden || unavailable) {
        return false;
    }
    return !automated || target.automationPolicy != AutomationTargetPolicy::excludeAutomated;
}

bool targetHasVaryingCandidateValues(const CapturedTarget& target, HostAdapter& host) {
    if (!target.participates || target.hidden || targetIsUnavailable(target, host)) {
        return false;
    }
    // The policy is tested first, so the host is asked about automation only where the answer
    // matters.
    if (target.automationPolicy == AutomationTargetPolicy::excludeAutomated &&
        host.targetHasAutomation(target.identity)) {
        return false;
    }
    return target.searchSetup && activeSetupValueCount(*target.searchSetup) > 1;
}

std::int32_t varyingTargetCount(const AdjustTargetList& list, HostAdapter& host) {
    std::int32_t count = 0;
    for (const CapturedTarget& target : list.targets) {
        if (targetHasVaryingCandidateValues(target, host)) {
            ++count;
        }
    }
    return count;
}

std::int32_t activeSetupValueCount(const TargetSearchSetup& setup) {
    if (setup.activeMode == TargetSearchMode::discrete) {
        const DiscreteSearchSetup* discrete = activeDiscreteSearchSetup(setup);
        // Capped because the caller only tests for more than one: 5 positive pills give 2, a
        // single one gives 1.
        return discrete ? static_cast<std::int32_t>(
                              std::min<std::size_t>(positivePillCount(*discrete), 2))
                        : 0;
    }
    if (!setup.continuous) {
        return 0;
    }
    return hostResolvedTargetValuesEqual(setup.continuous->minimum, setup.continuous->maximum, 0.0)
               ? 1
               : 2;
}

} // namespace tonvik
