/*
 * Decides whether a preset can go onto a destination FX and gathers what a commit later compares
 * against and restores from. preflightFxTargetPresetLoad runs the checks that need no host before
 * those that read it, and the first failure ends the run through refuse. Then the scope splits the
 * path: a full load compares and keeps processor states, a compatible subset resolves its members
 * in read mode. The commit uses the same Wet address and value comparison, so both sides judge a
 * target by one rule.
 */
#include "presets/FxPresetLoadPreflight.h"

#include "model/Base64Payload.h"
#include "model/NumberText.h"

#include <atomic>
#include <chrono>
#include <cmath>

namespace tonvik {

namespace {

using Status = FxPresetLoadPreflightStatus;

constexpr const char* kStatelessPreset =
    "This state-less preset must be resaved before Full FX Target Preset Load; use Load "
    "Compatible Targets to load targets only. No changes were made.";
constexpr const char* kStateNotExposed =
    "Destination FX processor state is not exposed in a supported format. No changes were made.";
constexpr const char* kStateFormatMismatch =
    "Destination FX processor state format does not match the preset; use Load Compatible "
    "Targets. No changes were made.";

// Atomic, so that two threads asking at once get different numbers.
std::atomic<std::uint64_t> pillPrefixSequence{0};

bool isVstChunk(FxProcessorStateKind kind) {
    return kind == FxProcessorStateKind::VstChunkProgram || kind == FxProcessorStateKind::VstChunk;
}

bool usableDestinationState(const std::optional<FxProcessorState>& state) {
    if (!state) {
        return false;
    }
    const auto kind = static_cast<std::int32_t>(state->kind);
    // The range is tested on the integer because an enum can hold a number outside its named
    // values. ClapChunk is the upper bound, so a kind numbered above it is refused until this line
    // is changed.
    return kind >= 0 && kind <= static_cast<std::int32_t>(FxProcessorStateKind::ClapChunk) &&
           validBase64Payload(state->base64);
}

// Either VST chunk form takes the other; a CLAP state only another CLAP state.
bool compatibleStateKinds(FxProcessorStateKind destination, FxProcessorStateKind preset) {
    return destination == preset || (isVstChunk(destination) && isVstChunk(preset));
}

bool eligibleDestination(const FxInstanceReference& destination) {
    const bool knownLocation = destination.location == FxInstanceLocation::track ||
                               destination.location == FxInstanceLocation::master;
    return knownLocation && !destination.trackGuid.empty() && !destination.fxGuid.empty();
}

// Returns the result it was given so that callers can refuse in one statement. Fields filled
// earlier stay filled, so a reader has to look at the status first, as the commit's readiness
// does.
FxPresetLoadPreflightResult& refuse(FxPresetLoadPreflightResult& result, Status status,
                                    std::string message) {
    result.status = status;
    result.faults.push_back({"", std::move(message)});
    return result;
}

// The Wet value a full load restores: its processor state does not cover the Wet control.
bool recordWetValue(HostAdapter& host, FxPresetLoadPreflightResult& result) {
    const TargetIdentity wet = destinationWetTarget(result.destination);
    const std::optional<double> value = host.getTargetValue(wet);
    // The value has to be resolvable as well as finite, because liveValueMatches resolves the
    // recorded number again at commit and reports a mismatch if it cannot.
    if (!value || !std::isfinite(*value) || !host.resolveTargetSearchValue(wet, *value)) {
        return false;
    }
    result.priorLiveValues.emplace_back(wet, *value);
    return true;
}

// Steps of a full load after the destination's identity is known.
FxPresetLoadPreflightResult& preflightFullLoad(HostAdapter& host, const FxTargetPreset& preset,
                                               FxPresetLoadPreflightResult& result) {
    // Schema version 6 is refused even if the preset carries a state.
    if (preset.schemaVersion == 6 || !preset.processorState) {
        return refuse(result, Status::refused, kStatelessPreset);
    }
    std::optional<FxProcessorState> prior = host.captureFxProcessorState(result.destination);
    // Has to precede the kind comparison, which dereferences prior; a missing capture counts as
    // unusable.
    if (!usableDestinationState(prior)) {
        return refuse(result, Status::refused, kStateNotExposed);
    }
    if (!compatibleStateKinds(prior->kind, preset.processorState->kind)) {
        return refuse(result, Status::refused, kStateFormatMismatch);
    }
    // Both snapshots are set together, since the commit refuses a full load that lacks either.
    result.presetProcessorState = preset.processorState;
    result.priorProcessorState = std::move(prior);
    // Other members are not read here: the prior processor state is kept for them, and the commit
    // records what each held before moving it.
    for (const FxTargetPresetMember& member : preset.members) {
        if (member.kind == FxTargetPresetMemberKind::Wet && !recordWetValue(host, result)) {
            return refuse(result, Status::refused,
                          wetUnavailableMessage(result.destinationIdentity));
        }
    }
    result.status = Status::ready;
    return result;
}

} // namespace

FxPresetLoadPreflightResult
preflightFxTargetPresetLoad(HostAdapter& host, const FxTargetPreset& preset,
                            const FxInstanceReference& destination,
                            const AdjustTargetList& projectTargets, bool runOrPreviewActive,
                            bool loadRecoveryActive, bool, FxPresetLoadScope scope) {
    FxPresetLoadPreflightResult result;
    result.scope = scope;
    result.destination = destination;
    result.members = preset.members;
    result.projectTargets = projectTargets;
    // Tested before the run or preview, so its message is the one shown when both apply.
    if (loadRecoveryActive) {
        return refuse(result, Status::blocked, "FX Target Preset Load Recovery is active");
    }
    if (runOrPreviewActive) {
        return refuse(result, Status::blocked, "a Blind Run or Candidate Preview is active");
    }
    if (std::string message = validatePortableFxTargetPreset(preset); !message.empty()) {
        return refuse(result, Status::refused, std::move(message));
    }
    if (!eligibleDestination(destination)) {
        return refuse(result, Status::refused,
                      "destination is not an eligible ordinary Track or Master Track FX");
    }
    std::optional<FxPluginIdentity> identity = host.revalidateFxInstance(destination);
    // The empty test is needed on its own, because two empty identifiers would compare equal and
    // pass as a match.
    if (!identity || identity->fxIdent.empty() || identity->fxIdent != preset.plugin.fxIdent) {
        return refuse(result, Status::refused,
                      "destination FX Plug-in Identity does not exactly match the preset");
    }
    // Stored after the match, so a refusal up to this point leaves destinationIdentity empty.
    result.destinationIdentity = std::move(*identity);
    if (scope == FxPresetLoadScope::Full) {
        return preflightFullLoad(host, preset, result);
    }
    // Read mode, as the preflight must not move a control. The commit resolves the members again
    // in write mode.
    ResolvedMembers resolved = resolvePresetMembers(host, result.destinationIdentity, destination,
                                                    projectTargets, result.members, false);
    result.resolvedMembers = std::move(resolved.members);
    result.priorLiveValues = std::move(resolved.priorLiveValues);
    result.faults = std::move(resolved.faults);
    // One fault refuses the whole subset, though the members that did resolve stay in the result.
    result.status = result.faults.empty() ? Status::ready : Status::refused;
    return result;
}

// The commit compares a resolved Wet target with a fresh one from here, so equal destinations have
// to give equal addresses.
TargetIdentity destinationWetTarget(const FxInstanceReference& destination) {
    TargetIdentity wet;
    wet.kind = TargetKind::fxWet;
    wet.fxParameter =
        FxParameterAddress{destination.trackGuid, destination.fxGuid, -1, -1, kTrackFxChain};
    return wet;
}

std::string wetUnavailableMessage(const FxPluginIdentity& identity) {
    const std::string& name =
        identity.displayName.empty() ? identity.fxIdent : identity.displayName;
    return "Preset not loaded — Wet is unavailable on " + name + ". No changes were made.";
}

bool liveValueMatches(HostAdapter& host, const TargetIdentity& target, double expected) {
    const std::optional<double> live = host.getTargetValue(target);
    const std::optional<ResolvedTargetValue> wanted =
        host.resolveTargetSearchValue(target, expected);
    // A target that cannot be read or resolved counts as changed, which makes the commit refuse.
    if (!live || !wanted) {
        return false;
    }
    // Both numbers are compared after the host resolved them, not raw. On a stepped control, 0.49
    // and 0.51 match if both resolve to step 3.
    const std::optional<ResolvedTargetValue> current = host.resolveTargetSearchValue(target, *live);
    return current && hostResolvedTargetValuesEqual(*current, *wanted, kRoundingTolerance);
}

std::string faultSummary(const std::vector<FxPresetPreflightFault>& faults) {
    std::string summary = joinPreflightFaults(faults, "; ");
    return summary.empty() ? "preset member resolution failed" : summary;
}

std::string freshPillIdPrefix() {
    std::string prefix = "preset-pill-";
    appendInteger(prefix, static_cast<std::int64_t>(
                              std::chrono::steady_clock::now().time_since_epoch().count()));
    prefix += '-';
    // fetch_add returns the old count, hence the + 1. At tick 5000 the first call gives
    // "preset-pill-5000-1" and a second one in the same tick "preset-pill-5000-2", so the prefixes
    // differ even when the clock has not moved.
    appendInteger(prefix, static_cast<std::int64_t>(pillPrefixSequence.fetch_add(1) + 1));
    return prefix;
}

} // namespace tonvik
