/*
 * Turns a captured target into a plan whose Before and active search values are resolved anew by
 * the host. resolveCandidateTargetPlan opens one ControlOperation, reads the current value as
 * Before, then passes the stored range and pills through reresolve. It gives up at the first
 * failure, so a caller gets a complete plan or none. The two predicates read a finished plan
 * without asking the host, and candidatePlanValueSlots turns plan order into lookup hints.
 */
#include "candidates/CandidateTargetPlan.h"

#include "model/HostAdapter.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace tonvik {

namespace {

// Resolves a stored value again from its host value; false when the host cannot or the
// ground moved.
bool reresolve(HostAdapter& adapter, const HostAdapter::ControlOperation& operation,
               const TargetIdentity& identity, ResolvedTargetValue& value) {
    std::optional<ResolvedTargetValue> resolved =
        adapter.resolveTargetSearchValue(identity, value.value);
    if (!operation.current() || !resolved) {
        return false;
    }
    // Overwritten only on success; a value the host refuses stays as stored.
    value = std::move(*resolved);
    return true;
}

} // namespace

bool candidatePlanIsDiscrete(const CandidateTargetPlan& plan) {
    return plan.searchSetup.activeMode == TargetSearchMode::discrete;
}

bool candidatePlanCanVary(const CandidateTargetPlan& plan) {
    if (candidatePlanIsDiscrete(plan)) {
        // No active setup, or a single positive pill, counts as fixed.
        const DiscreteSearchSetup* discrete = activeDiscreteSearchSetup(plan.searchSetup);
        return discrete && positivePillCount(*discrete) >= 2;
    }
    const std::optional<ContinuousSearchSetup>& range = plan.searchSetup.continuous;
    return range && !hostResolvedTargetValuesEqual(range->minimum, range->maximum, 0.0);
}

std::optional<CandidateTargetPlan> resolveCandidateTargetPlan(const CapturedTarget& target,
                                                              HostAdapter& adapter) {
    // Opened before the first host call, so that current() covers every answer used below.
    const HostAdapter::ControlOperation operation(adapter);
    if (!target.searchSetup) {
        return std::nullopt;
    }
    const TargetIdentity& identity = target.identity;

    const std::optional<double> current = adapter.getTargetValue(identity);
    if (!operation.current() || !current) {
        return std::nullopt;
    }
    std::optional<ResolvedTargetValue> before =
        adapter.resolveTargetSearchValue(identity, *current);
    if (!operation.current() || !before || !before->distanceCoordinate) {
        return std::nullopt;
    }

    CandidateTargetPlan plan;
    plan.targetId = target.stableId;
    plan.capabilities = adapter.targetSearchCapabilities(identity);
    if (!operation.current()) {
        return std::nullopt;
    }
    plan.before = std::move(*before);
    // The identity is copied into the mapping, so the plan can outlive the captured target.
    plan.coordinateMapping = [&adapter, identity](double coordinate) {
        return adapter.resolveTargetSearchCoordinate(identity, coordinate);
    };

    const bool automated = adapter.targetHasAutomation(identity);
    // An automated target drops out only under excludeAutomated; a hidden or non-participating one
    // drops out under any policy. An inactive target still gets a full plan.
    plan.active =
        target.participates && !target.hidden &&
        (!automated || target.automationPolicy != AutomationTargetPolicy::excludeAutomated);
    if (!operation.current()) {
        return std::nullopt;
    }
    // A copy: resolving it again leaves the captured target's own setup as it was.
    plan.searchSetup = *target.searchSetup;

    // The range is resolved whenever the setup holds one, whichever mode is active.
    if (std::optional<ContinuousSearchSetup>& continuous = plan.searchSetup.continuous) {
        // The center only shows where the control stands; the range ends are measured.
        if (!reresolve(adapter, operation, identity, continuous->minimum) ||
            !reresolve(adapter, operation, identity, continuous->maximum) ||
            !reresolve(adapter, operation, identity, continuous->center) ||
            !continuous->minimum.distanceCoordinate || !continuous->maximum.distanceCoordinate) {
            return std::nullopt;
        }
    }
    if (DiscreteSearchSetup* discrete = activeDiscreteSearchSetup(plan.searchSetup)) {
        for (DiscreteValuePill& pill : discrete->pills) {
            if (!reresolve(adapter, operation, identity, pill.value) ||
                !pill.value.distanceCoordinate) {
                return std::nullopt;
            }
        }
    }
    return plan;
}

std::vector<std::size_t> candidatePlanValueSlots(const std::vector<CandidateTargetPlan>& plans) {
    std::vector<std::size_t> slots;
    slots.reserve(plans.size());
    std::unordered_map<std::string_view, std::size_t> first;
    for (std::size_t p = 0; p < plans.size(); ++p) {
        // try_emplace keeps the earlier index for a repeated id: targets a, b, a give slots 0, 1,
        // 0.
        slots.push_back(first.try_emplace(plans[p].targetId, p).first->second);
    }
    return slots;
}

} // namespace tonvik
