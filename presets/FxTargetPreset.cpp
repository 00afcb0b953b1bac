/*
 * Checks a portable preset for inner consistency without asking a host, and joins fault lists into
 * text. The validators return the first problem as text and an empty string for success, so
 * callers test for emptiness. Validation runs from the preset's header fields through processor
 * state and band types to the members, whose identities are gathered in one set shared across the
 * preset.
 */
#include "presets/FxTargetPreset.h"

#include "model/Base64Payload.h"

#include <cmath>
#include <cstdint>
#include <set>

namespace tonvik {

namespace {

// Negative zero counts as 0; NaN fails both comparisons.
bool isCoordinate(double x) {
    return x >= 0.0 && x <= 1.0;
}

bool isWeight(double x) {
    // Infinity would pass the comparison alone, hence the finite test. Zero is a valid weight.
    return std::isfinite(x) && x >= 0.0;
}

// The range test relies on ClapChunk having the highest number; a kind added after it is refused
// until this bound moves.
bool knownProcessorStateKind(FxProcessorStateKind kind) {
    const auto value = static_cast<std::int32_t>(kind);
    return value >= 0 && value <= static_cast<std::int32_t>(FxProcessorStateKind::ClapChunk);
}

// The same kind of test, with parallelBandPass as the highest number accepted.
bool knownBandType(ReaEqBandType type) {
    const auto value = static_cast<std::int32_t>(type);
    return value >= 0 && value <= static_cast<std::int32_t>(ReaEqBandType::parallelBandPass);
}

std::string validateProcessorState(const FxTargetPreset& preset) {
    // Version 6 must not carry a state and version 8 must. Other versions have been refused before
    // this is called.
    if (preset.schemaVersion == 6) {
        return preset.processorState ? "legacy preset cannot carry processor state" : "";
    }
    if (!preset.processorState) {
        return "FX Processor State Snapshot is missing";
    }
    if (!knownProcessorStateKind(preset.processorState->kind) ||
        !validBase64Payload(preset.processorState->base64)) {
        return "invalid FX processor state";
    }
    return "";
}

std::string validateBandTypes(const FxTargetPreset& preset) {
    // Absent band types are fine, but a list that is present must not be empty.
    if (!preset.reaEqBandTypes) {
        return "";
    }
    if (preset.reaEqBandTypes->empty()) {
        return "ReaEQ band structure is empty";
    }
    for (const ReaEqBandType type : *preset.reaEqBandTypes) {
        if (!knownBandType(type)) {
            return "ReaEQ band structure contains an invalid band type";
        }
    }
    return "";
}

// A Wet member is keyed "wet" and names no parameter; any other member is keyed by its
// parameter, so a preset holds one Wet member at most and each parameter once.
bool claimIdentity(const FxTargetPresetMember& member, std::set<std::string>& keys) {
    if (member.kind == FxTargetPresetMemberKind::Wet) {
        // An identifier on a Wet member fails before the insert, so the refused member does not
        // claim the key.
        return member.parameterIdent.empty() && keys.insert("wet").second;
    }
    if (member.kind == FxTargetPresetMemberKind::Parameter && member.parameterIdent.empty()) {
        return false;
    }
    // The prefix keeps a parameter whose identifier is "wet" apart from the Wet member:
    // "parameter:wet" against "wet".
    return keys.insert("parameter:" + member.parameterIdent).second;
}

bool validContinuousSetup(const PortableContinuousSearchSetup& setup) {
    return isCoordinate(setup.minimum) && isCoordinate(setup.maximum) &&
           setup.minimum <= setup.maximum && isCoordinate(setup.center);
}

// The set must be the same one for the whole preset, or duplicates go unnoticed. A discrete setup
// is checked last, so its message is returned directly.
std::string validateMember(const FxTargetPresetMember& member, std::set<std::string>& keys) {
    if (!claimIdentity(member, keys)) {
        return "member identity is invalid or duplicated";
    }
    const PortableTargetSearchSetup& search = member.search;
    if (search.activeMode == TargetSearchMode::discrete && !search.discrete) {
        return "active discrete setup is missing";
    }
    if (search.activeMode == TargetSearchMode::continuous && !search.continuous) {
        return "active continuous setup is missing";
    }
    // The inactive setup is kept for a switch back, so it must be sound as well.
    if (search.continuous && !validContinuousSetup(*search.continuous)) {
        return "invalid continuous setup";
    }
    if (search.discrete) {
        return validatePortableDiscreteSetup(*search.discrete);
    }
    return "";
}

} // namespace

// The current value need not equal a pill. Weights of 0 and 1 pass, while 0 and 0 fail, because at
// least one pill must have a positive weight.
std::string validatePortableDiscreteSetup(const PortableDiscreteSearchSetup& setup) {
    if (setup.pills.empty()) {
        return "discrete setup has no pills";
    }
    if (!isCoordinate(setup.currentValue)) {
        return "invalid discrete current value";
    }
    bool anyPositive = false;
    for (const PortableDiscreteValuePill& pill : setup.pills) {
        if (!isCoordinate(pill.value) || !isWeight(pill.weight)) {
            return "invalid discrete pill";
        }
        anyPositive = anyPositive || pill.weight > 0.0;
    }
    return anyPositive ? "" : "invalid positive pill count";
}

// Faults without a subject show the message alone. With "; " as separator, an instance-wide "a"
// and a fault "b" on "gain" give "a; gain: b".
std::string joinPreflightFaults(const std::vector<FxPresetPreflightFault>& faults,
                                std::string_view separator) {
    std::string text;
    for (const FxPresetPreflightFault& fault : faults) {
        if (!text.empty()) {
            text += separator;
        }
        if (!fault.subject.empty()) {
            text += fault.subject;
            text += ": ";
        }
        text += fault.message;
    }
    return text;
}

// The version is settled first because the processor-state rule depends on it. Only the first
// problem found is returned, so a preset with several needs repeated runs to show them.
std::string validatePortableFxTargetPreset(const FxTargetPreset& preset) {
    if (preset.schemaVersion != 6 && preset.schemaVersion != 8) {
        return "unsupported schema version";
    }
    if (preset.name.empty()) {
        return "preset name is empty";
    }
    if (preset.plugin.fxIdent.empty()) {
        return "FX Plug-in Identity is empty";
    }
    if (std::string message = validateProcessorState(preset); !message.empty()) {
        return message;
    }
    if (std::string message = validateBandTypes(preset); !message.empty()) {
        return message;
    }
    if (preset.members.empty()) {
        return "preset membership is empty";
    }
    std::set<std::string> keys;
    for (const FxTargetPresetMember& member : preset.members) {
        if (std::string message = validateMember(member, keys); !message.empty()) {
            return message;
        }
    }
    return "";
}

} // namespace tonvik
