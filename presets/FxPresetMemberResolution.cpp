/*
 * Turns the portable members of a preset into targets and search setups on one concrete FX
 * instance. Each member is located as a host target, its live value is read and recorded, and its
 * stored coordinates then go through a resolver that either asks the host or, in write mode, moves
 * the control and reads it back. A control that was moved is put back before the next member is
 * looked at. Faults gather beside the resolved members, so the member list is complete only when
 * there are no faults.
 */
#include "presets/FxPresetLoadPreflight.h"

#include "model/SearchSetupEditing.h"
#include "model/TargetDiscovery.h"

#include <cmath>
#include <functional>
#include <set>

namespace tonvik {

namespace {

using Resolver = std::function<std::optional<ResolvedTargetValue>(double coordinate)>;

// Where a member lands on the destination, and how its faults and row name it.
struct MemberTarget {
    TargetIdentity target;
    std::string subject;
    std::string controlName;
};

// A parameter is looked up by its stored identifier, and the index found is turned back into an
// identifier that must equal the stored one, so a near match is refused. Wet has no identifier to
// look up and gets a fixed subject for its faults.
std::optional<MemberTarget> memberTarget(HostAdapter& host, const FxInstanceReference& destination,
                                         const FxTargetPresetMember& member,
                                         std::vector<FxPresetPreflightFault>& faults) {
    if (member.kind == FxTargetPresetMemberKind::Wet) {
        return MemberTarget{destinationWetTarget(destination), ":wet",
                            member.parameterName.empty() ? "Wet" : member.parameterName};
    }
    const std::optional<FxParameterIdentMatch> match =
        host.fxParameterFromIdent(destination, member.parameterIdent);
    std::optional<std::string> ident;
    if (match) {
        ident = host.fxParameterIdent(destination, match->parameterIndex);
    }
    if (!ident || *ident != member.parameterIdent) {
        faults.push_back({member.parameterIdent, "parameter identity did not resolve exactly"});
        return std::nullopt;
    }
    TargetIdentity target;
    target.kind = TargetKind::fxParameter;
    // The GUIDs come from the destination, not from the preset; -1 stands in when the reference
    // carries no index.
    target.fxParameter =
        FxParameterAddress{destination.trackGuid, destination.fxGuid,
                           destination.fxIndex.value_or(-1), match->parameterIndex, kTrackFxChain};
    // The destination's own name for the parameter wins; the stored name only fills a gap.
    return MemberTarget{std::move(target), member.parameterIdent,
                        match->parameterName.empty() ? member.parameterName : match->parameterName};
}

// A row matches by its stored id or by the id computed from its identity, so it is found even
// where the two differ. The first match wins. The pointer leads into the list and holds only while
// that list is unchanged.
const CapturedTarget* projectTarget(const AdjustTargetList& targets, const std::string& id) {
    for (const CapturedTarget& target : targets.targets) {
        if (target.stableId == id || stableTargetId(target.identity) == id) {
            return &target;
        }
    }
    return nullptr;
}

// The coordinate as the host resolves it; with write, as the control really holds it there,
// with the label the host shows then. A read-back elsewhere than the value written (a
// plug-in that takes writes late, or not at all) resolves nothing: it tells where the
// control was, not where the coordinate lies.
Resolver coordinateResolver(HostAdapter& host, const TargetIdentity& target, bool write) {
    // The target is copied into the closure but the host is held by reference, so a resolver must
    // not outlive the host.
    return [&host, target, write](double coordinate) -> std::optional<ResolvedTargetValue> {
        std::optional<ResolvedTargetValue> resolved =
            host.resolveTargetSearchCoordinate(target, coordinate);
        if (!write || !resolved) {
            return resolved;
        }
        // The host's own resolution has to come first, because it supplies the value handed over
        // here and the yardstick the read-back is held against.
        std::optional<ResolvedTargetValue> held =
            resolveLiveTargetValue(host, target, resolved->value);
        if (!held || !hostResolvedTargetValuesEqual(*held, *resolved, kRoundingTolerance)) {
            return std::nullopt;
        }
        return held;
    };
}

// Empty when the continuous part resolved into the setup, else what went wrong.
std::string resolveContinuous(const PortableContinuousSearchSetup& stored, const Resolver& resolve,
                              TargetSearchSetup& setup) {
    // Resolved in this order before any result is checked. In write mode the control may move up
    // to three times and stays at the last value written; resolvePresetMembers puts it back.
    const std::optional<ResolvedTargetValue> minimum = resolve(stored.minimum);
    const std::optional<ResolvedTargetValue> maximum = resolve(stored.maximum);
    const std::optional<ResolvedTargetValue> center = resolve(stored.center);
    if (!minimum || !maximum || !center) {
        return "continuous value could not be resolved";
    }
    // Tested after resolution, since the host may shift the bounds. Bounds that land on the same
    // coordinate are accepted; only a reversed pair is refused.
    if (minimum->normalizedCoordinate > maximum->normalizedCoordinate) {
        return "resolved continuous minimum exceeds maximum";
    }
    // Only a center that was stored inside its bounds must stay there. With bounds resolved at 0.2
    // and 0.8, a center stored at 0.5 that lands on 0.9 is refused, while one stored at 0.9
    // passes.
    const bool storedInside = stored.center >= stored.minimum && stored.center <= stored.maximum;
    const double placed = center->normalizedCoordinate;
    if (storedInside &&
        (placed < minimum->normalizedCoordinate || placed > maximum->normalizedCoordinate)) {
        return "destination resolution moved an in-range center outside its bounds";
    }
    setup.continuous = ContinuousSearchSetup{*minimum, *maximum, *center};
    return {};
}

// Builds the setup in a local object and hands it over at the end, so a failure leaves the
// discrete part of the given setup untouched. Pill ids count from 1: a prefix "p" gives
// "p-ordinary-1", "p-ordinary-2" and so on.
std::string resolveDiscrete(const PortableDiscreteSearchSetup& stored, const Resolver& resolve,
                            const std::string& pillIdPrefix, TargetSearchSetup& setup) {
    const std::string base = pillIdPrefix + "-ordinary";
    DiscreteSearchSetup discrete;
    std::optional<std::string> currentPill;
    for (std::size_t n = 1; n <= stored.pills.size(); ++n) {
        const PortableDiscreteValuePill& pill = stored.pills[n - 1];
        std::optional<ResolvedTargetValue> value = resolve(pill.value);
        if (!value) {
            return "discrete pill could not be resolved";
        }
        // The stored label is used only where the host supplied none.
        if (value->label.empty()) {
            value->label = pill.formattedLabel;
        }
        std::string id = base + "-" + std::to_string(n);
        // Compared exactly and as stored, before the host can shift either number. With pills 0.25
        // and 0.5 and a current value of 0.5, the id ending in "-2" is kept; of equal pills the
        // first wins.
        if (!currentPill && pill.value == stored.currentValue) {
            currentPill = id;
        }
        SearchSetupEditResult added =
            addDiscretePill(discrete, DiscreteValuePill{std::move(id), *value, pill.weight, false});
        if (!added.applied) {
            // The fallback text matters: an empty string would tell the caller that the setup
            // resolved.
            return added.message.empty() ? "discrete pill could not be added" : added.message;
        }
    }
    // Resolved after the pills, so in write mode this is the last position the control is moved to
    // here.
    std::optional<ResolvedTargetValue> current = resolve(stored.currentValue);
    if (!current) {
        return "discrete current value could not be resolved";
    }
    if (current->label.empty()) {
        current->label = stored.currentFormattedLabel;
    }
    if (currentPill) {
        SearchSetupEditResult selected = selectCurrentPill(discrete, *currentPill, *current);
        if (!selected.applied) {
            return selected.message.empty() ? "search setup could not be resolved"
                                            : selected.message;
        }
    } else {
        // The current value need not match a pill; it is then kept by itself and no pill is
        // selected here.
        discrete.current = std::move(*current);
    }
    setup.discrete = std::move(discrete);
    return {};
}

// Empty when the member's portable setup resolved on the target, else the error.
std::string resolveSetup(const PortableTargetSearchSetup& stored, const Resolver& resolve,
                         const std::string& pillIdPrefix,
                         const TargetSearchCapabilities& capabilities, TargetSearchSetup& setup) {
    setup.activeMode = stored.activeMode;
    // Both parts are resolved whichever mode is active, so a fault in the inactive part fails the
    // member too.
    if (stored.continuous) {
        if (std::string error = resolveContinuous(*stored.continuous, resolve, setup);
            !error.empty()) {
            return error;
        }
    }
    if (stored.discrete) {
        if (std::string error = resolveDiscrete(*stored.discrete, resolve, pillIdPrefix, setup);
            !error.empty()) {
            return error;
        }
    }
    // Resolution can shift values, so the finished setup is checked against what this target
    // supports. The text is passed on as it is, empty meaning success.
    return validateTargetSearchSetup(setup, capabilities);
}

// An existing row keeps its track name, even an empty one. Without a row the name comes from the
// destination, with the GUID as the last resort.
std::string rowTrackName(const CapturedTarget* existing, const FxInstanceReference& destination) {
    if (existing) {
        return existing->trackName;
    }
    if (destination.location == FxInstanceLocation::master) {
        return "Master";
    }
    return destination.trackName.empty() ? destination.trackGuid : destination.trackName;
}

// A display name "EQ" and a control "Gain" give "EQ / Gain"; without a control name the separator
// is left out.
std::string rowFullName(const FxPluginIdentity& identity, const std::string& controlName) {
    std::string name = identity.displayName.empty() ? identity.fxIdent : identity.displayName;
    if (!controlName.empty()) {
        name += " / ";
        name += controlName;
    }
    return name;
}

} // namespace

// A member with a fault is skipped and the next one still runs, so one call can report several.
// The exception is a control that could not be put back, which ends the run.
ResolvedMembers resolvePresetMembers(HostAdapter& host, const FxPluginIdentity& destinationIdentity,
                                     const FxInstanceReference& destination,
                                     const AdjustTargetList& projectTargets,
                                     const std::vector<FxTargetPresetMember>& members,
                                     bool writeMode) {
    ResolvedMembers result;
    std::set<std::string> claimed;
    for (const FxTargetPresetMember& member : members) {
        std::optional<MemberTarget> located =
            memberTarget(host, destination, member, result.faults);
        if (!located) {
            continue;
        }
        const TargetIdentity& target = located->target;
        const std::string id = stableTargetId(target);
        // The id is claimed before the remaining checks, so a second member on the same target is
        // refused even when the first one fails later.
        if (!claimed.insert(id).second) {
            result.faults.push_back(
                {located->subject,
                 "member identity duplicates another resolved destination target"});
            continue;
        }
        const std::optional<double> prior = host.getTargetValue(target);
        // This is the value to go back to, so nothing is written until it is known, finite and
        // accepted by the host.
        if (!prior || !std::isfinite(*prior) || !host.resolveTargetSearchValue(target, *prior)) {
            result.faults.push_back(
                {located->subject, member.kind == FxTargetPresetMemberKind::Wet
                                       ? wetUnavailableMessage(destinationIdentity)
                                       : "destination current value could not be read"});
            continue;
        }
        // Recorded before the first write and kept even if the member fails below, so the list
        // covers each control this run may move.
        result.priorLiveValues.emplace_back(target, *prior);

        FxPresetResolvedMember resolved;
        resolved.hasAutomation = host.targetHasAutomation(target);
        const CapturedTarget* existing = projectTarget(projectTargets, id);
        if (existing) {
            resolved.automationPolicy = existing->automationPolicy;
        }
        resolved.pillIdPrefix = freshPillIdPrefix();
        const TargetSearchCapabilities capabilities = host.targetSearchCapabilities(target);
        // An automated control reads back its automation, never what was written to it.
        const bool writes = writeMode && !resolved.hasAutomation;
        // The error is held, not acted on yet: the control may have moved even though resolution
        // failed, and must be put back first.
        std::string error = resolveSetup(member.search, coordinateResolver(host, target, writes),
                                         resolved.pillIdPrefix, capabilities, resolved.setup);
        if (writes &&
            !(host.setTargetValue(target, *prior) && liveValueMatches(host, target, *prior))) {
            result.faults.push_back(
                {located->subject, "temporary host-resolution value could not be restored"});
            // Stopping here keeps further controls from being moved once one is stuck. This fault
            // takes the place of a resolution error for the same member.
            break;
        }
        if (!error.empty()) {
            result.faults.push_back({located->subject, std::move(error)});
            continue;
        }
        resolved.member = member;
        resolved.target = target;
        resolved.trackName = rowTrackName(existing, destination);
        // The name is moved out of the located member, so the full name below has to be built from
        // the resolved one.
        resolved.controlName = std::move(located->controlName);
        resolved.fullName = rowFullName(destinationIdentity, resolved.controlName);
        result.members.push_back(std::move(resolved));
    }
    return result;
}

} // namespace tonvik
