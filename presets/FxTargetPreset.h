#pragma once

#include "model/FxInstance.h"
#include "model/TargetSearchSetup.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tonvik {

// The band kinds of a ReaEQ band structure; values above parallelBandPass are invalid.
enum class ReaEqBandType : std::int32_t {
    highPass = 0,
    lowShelf = 1,
    band = 2,
    notch = 3,
    highShelf = 4,
    lowPass = 5,
    bandPass = 6,
    parallelBandPass = 7,
};

enum class FxTargetPresetMemberKind : std::int32_t {
    Parameter = 0,
    Wet = 1, // the FX's wet/dry control
};

// Search values are normalized coordinates, so that a preset fits another instance of the
// same plug-in in another project. The centre need not lie inside the range.
struct PortableContinuousSearchSetup {
    double minimum = 0.0;
    double maximum = 0.0;
    double center = 0.0;

    bool operator==(const PortableContinuousSearchSetup&) const = default;
};

struct PortableDiscreteValuePill {
    double value = 0.0;
    double weight = 0.0;
    std::string formattedLabel; // the host's label of the value at save time

    bool operator==(const PortableDiscreteValuePill&) const = default;
};

struct PortableDiscreteSearchSetup {
    std::vector<PortableDiscreteValuePill> pills;
    double currentValue = 0.0; // need not equal any pill's value
    std::string currentFormattedLabel;

    bool operator==(const PortableDiscreteSearchSetup&) const = default;
};

// Both setups may be present; the one the mode names must be.
struct PortableTargetSearchSetup {
    TargetSearchMode activeMode = TargetSearchMode::continuous;
    std::optional<PortableContinuousSearchSetup> continuous;
    std::optional<PortableDiscreteSearchSetup> discrete;

    bool operator==(const PortableTargetSearchSetup&) const = default;
};

struct FxTargetPresetMember {
    std::string parameterIdent; // the host's stable parameter identifier; empty for Wet
    std::string parameterName;  // informative only
    PortableTargetSearchSetup search;
    FxTargetPresetMemberKind kind = FxTargetPresetMemberKind::Parameter;

    bool operator==(const FxTargetPresetMember&) const = default;
};

// The Adjust targets of one FX instance, portable between projects and machines. There is
// no equality: plug-in identities are only ever compared by their identifier.
struct FxTargetPreset {
    std::int32_t schemaVersion = 8; // 6 (legacy, no processor state) or 8
    std::string name;
    FxPluginIdentity plugin;
    std::optional<FxProcessorState> processorState; // required in 8, forbidden in 6
    std::optional<std::vector<ReaEqBandType>> reaEqBandTypes;
    std::vector<FxTargetPresetMember> members;
};

// One problem found by a preset check; what the subject names is up to the check.
struct FxPresetPreflightFault {
    std::string subject;
    std::string message;
};

// The faults in order, each as "subject: message" (its message alone without a subject),
// joined by the separator.
std::string joinPreflightFaults(const std::vector<FxPresetPreflightFault>& faults,
                                std::string_view separator);

// Empty when the preset may be written or used, else the message of the first rule it
// breaks. The writer assumes a valid preset and the reader returns only valid ones.
std::string validatePortableFxTargetPreset(const FxTargetPreset& preset);

// The part of the check for one discrete setup, which the reader also applies on its own to
// legacy Probe pairs: empty when valid, else its message.
std::string validatePortableDiscreteSetup(const PortableDiscreteSearchSetup& setup);

} // namespace tonvik
