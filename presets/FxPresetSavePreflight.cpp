/*
 * Builds a portable preset from the targets of one FX instance, or collects the faults that
 * prevent it. Checks on the instance come first and end the run at once; after them each target of
 * the instance goes through identity, a setup refreshed from the host, and reduction to
 * coordinates and labels. The refresh works on a copy, so the caller's target list is not changed.
 * The preset is handed out only if no step added a fault.
 */
#include "presets/FxPresetSavePreflight.h"

#include "model/Base64Payload.h"
#include "model/SearchSetupEditing.h"
#include "model/TargetSearchSetup.h"

#include <cstdint>
#include <utility>

namespace tonvik {

namespace {

using Faults = std::vector<FxPresetPreflightFault>;

// Both GUIDs are needed because targetBelongsToInstance picks the members by comparing them.
bool usableSource(const FxInstanceReference& source) {
    const bool knownLocation = source.location == FxInstanceLocation::track ||
                               source.location == FxInstanceLocation::master;
    return knownLocation && !source.trackGuid.empty() && !source.fxGuid.empty();
}

// A preset carries the state in exactly one spelling the host can take back.
bool usableProcessorState(const std::optional<FxProcessorState>& state) {
    if (!state) {
        return false;
    }
    // Compared as a number, since an enum can hold a value outside its enumerators. Kinds below
    // VstChunkProgram are refused, and a kind numbered between the two ends is accepted without a
    // change here.
    const auto kind = static_cast<std::int32_t>(state->kind);
    return kind >= static_cast<std::int32_t>(FxProcessorStateKind::VstChunkProgram) &&
           kind <= static_cast<std::int32_t>(FxProcessorStateKind::ClapChunk) &&
           validBase64Payload(state->base64);
}

// The member's kind, identifier and name. A parameter is stored by the host's identifier,
// which must lead back to the very parameter, or the preset would load onto another one.
std::optional<FxTargetPresetMember> memberIdentity(HostAdapter& host,
                                                   const FxInstanceReference& source,
                                                   const CapturedTarget& target, Faults& faults) {
    FxTargetPresetMember member;
    if (target.identity.kind == TargetKind::fxWet) {
        member.kind = FxTargetPresetMemberKind::Wet;
        // The identifier stays empty for Wet, as claimIdentity requires when the preset is
        // validated.
        member.parameterName = target.controlName.empty() ? "Wet" : target.controlName;
        return member;
    }
    // The address is read without a check, so the target must have passed targetBelongsToInstance
    // first, which refuses one without an address.
    const std::int32_t index = target.identity.fxParameter->parameterIndex;
    const std::optional<std::string> ident = host.fxParameterIdent(source, index);
    std::optional<FxParameterIdentMatch> match;
    if (ident) {
        match = host.fxParameterFromIdent(source, *ident);
    }
    // The path runs from index to identifier and back. If index 7 yields an identifier that leads
    // to index 5, the member is refused.
    if (!ident || ident->empty() || !match || match->parameterIndex != index) {
        // A match exists only if an identifier was read, so reading the identifier is valid in
        // that branch.
        faults.push_back({match ? *ident : std::string(),
                          "parameter identity did not round-trip to the source parameter"});
        return std::nullopt;
    }
    member.kind = FxTargetPresetMemberKind::Parameter;
    member.parameterIdent = *ident;
    // The name on the row wins; the host's name is used only when the row has none.
    member.parameterName = target.controlName.empty() ? match->parameterName : target.controlName;
    return member;
}

// The target's setup brought up to the value the host holds now: a preset stores where the
// control stands, not where it stood when the row was last refreshed.
std::optional<TargetSearchSetup> refreshedSetup(HostAdapter& host, const CapturedTarget& target,
                                                const std::string& subject, Faults& faults) {
    const std::optional<double> value = host.getTargetValue(target.identity);
    std::optional<ResolvedTargetValue> current;
    if (value) {
        current = host.resolveTargetSearchValue(target.identity, *value);
    }
    if (!current) {
        faults.push_back({subject, "source current value could not be read"});
        return std::nullopt;
    }
    // Needs a target with a setup, which buildMember checks beforehand. The copy keeps the refresh
    // out of the project's own row.
    TargetSearchSetup setup = *target.searchSetup;
    // Only the active mode takes the live value; the setup of the other mode keeps what it last
    // stored.
    if (setup.activeMode == TargetSearchMode::discrete) {
        const bool automated = host.targetHasAutomation(target.identity);
        if (!applyActiveDiscreteReadback(setup, *current, automated).applied) {
            faults.push_back({subject, "source Current pill could not be refreshed"});
            return std::nullopt;
        }
    } else if (setup.activeMode == TargetSearchMode::continuous && setup.continuous) {
        // Only the center follows the control. With bounds 0.2 and 0.6 and a control now at 0.5,
        // the center becomes 0.5 and the bounds stay.
        setup.continuous->center = *current;
    }
    // Runs after the refresh, because the live value may no longer fit the setup it was put into.
    std::string message =
        validateTargetSearchSetup(setup, host.targetSearchCapabilities(target.identity));
    if (!message.empty()) {
        faults.push_back({subject, std::move(message)});
        return std::nullopt;
    }
    return setup;
}

// Coordinates and labels only: pill ids and host values belong to one project.
PortableTargetSearchSetup portableSetup(const TargetSearchSetup& setup) {
    PortableTargetSearchSetup portable;
    portable.activeMode = setup.activeMode;
    // Both modes are carried when present, not just the active one, so the inactive setup survives
    // the trip.
    if (setup.continuous) {
        portable.continuous =
            PortableContinuousSearchSetup{setup.continuous->minimum.normalizedCoordinate,
                                          setup.continuous->maximum.normalizedCoordinate,
                                          setup.continuous->center.normalizedCoordinate};
    }
    if (setup.discrete) {
        PortableDiscreteSearchSetup discrete;
        // Loading finds the current pill by exact comparison of this number with the pill values,
        // so neither may be rounded on the way.
        discrete.currentValue = setup.discrete->current.normalizedCoordinate;
        discrete.currentFormattedLabel = setup.discrete->current.label;
        for (const DiscreteValuePill& pill : setup.discrete->pills) {
            discrete.pills.push_back(
                {pill.value.normalizedCoordinate, pill.weight, pill.value.label});
        }
        portable.discrete = std::move(discrete);
    }
    return portable;
}

// The steps depend on each other, so a target stops at its first fault. The missing-setup check
// comes first because the refresh reads the setup unconditionally; its fault has no subject, as no
// identifier has been looked up yet.
std::optional<FxTargetPresetMember> buildMember(HostAdapter& host,
                                                const FxInstanceReference& source,
                                                const CapturedTarget& target, Faults& faults) {
    if (!target.searchSetup) {
        faults.push_back({"", "source membership contains a setup-less target"});
        return std::nullopt;
    }
    std::optional<FxTargetPresetMember> member = memberIdentity(host, source, target, faults);
    if (!member) {
        return std::nullopt;
    }
    const std::optional<TargetSearchSetup> setup =
        refreshedSetup(host, target, member->parameterIdent, faults);
    if (!setup) {
        return std::nullopt;
    }
    member->search = portableSetup(*setup);
    return member;
}

} // namespace

// Wet controls carry their address in the same field as parameters, so one comparison serves both.
// A target without an address does not belong, and memberIdentity relies on that.
bool targetBelongsToInstance(const CapturedTarget& target, const FxInstanceReference& instance) {
    const TargetIdentity& identity = target.identity;
    if (identity.kind != TargetKind::fxParameter && identity.kind != TargetKind::fxWet) {
        return false;
    }
    return identity.fxParameter && identity.fxParameter->trackGuid == instance.trackGuid &&
           identity.fxParameter->fxGuid == instance.fxGuid &&
           identity.fxParameter->chainLocation == kTrackFxChain;
}

FxPresetSavePreflightResult preflightFxTargetPresetSave(HostAdapter& host,
                                                        const FxInstanceReference& source,
                                                        const AdjustTargetList& targets,
                                                        const std::string& presetName) {
    FxPresetSavePreflightResult result;
    if (!usableSource(source)) {
        result.faults.push_back(
            {"", "source must be one ordinary Track or Master Track FX instance with a stable "
                 "FX GUID"});
        return result;
    }
    // The identity is taken from the host now, and its absence means the reference no longer leads
    // to a supported plug-in.
    std::optional<FxPluginIdentity> plugin = host.revalidateFxInstance(source);
    if (!plugin) {
        result.faults.push_back({"", "source instance is stale or unsupported"});
        return result;
    }
    FxTargetPreset preset;
    // Under this version validateProcessorState demands a state, in line with the capture below.
    preset.schemaVersion = 8;
    preset.name = presetName;
    preset.plugin = std::move(*plugin);
    preset.processorState = host.captureFxProcessorState(source);
    // A missing state ends the run before the members are looked at, since no preset could come of
    // it.
    if (!usableProcessorState(preset.processorState)) {
        result.faults.push_back(
            {"", "FX processor state is not exposed in a supported format; the preset was not "
                 "saved"});
        return result;
    }
    // A member that fails its checks still counts: it never makes the membership empty.
    std::size_t memberCount = 0;
    for (const CapturedTarget& target : targets.targets) {
        if (!targetBelongsToInstance(target, source)) {
            continue;
        }
        ++memberCount;
        if (std::optional<FxTargetPresetMember> member =
                buildMember(host, source, target, result.faults)) {
            preset.members.push_back(std::move(*member));
        }
    }
    if (memberCount == 0) {
        result.faults.push_back({"", "preset membership is empty"});
    }
    // Sees only the members that passed, and reports its first finding. An empty preset name and
    // two members with the same identity are caught here.
    if (std::string message = validatePortableFxTargetPreset(preset); !message.empty()) {
        result.faults.push_back({"", std::move(message)});
    }
    if (result.faults.empty()) {
        result.preset = std::move(preset);
    }
    return result;
}

} // namespace tonvik
