#pragma once

#include "model/ResolvedTargetValue.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tonvik {

// What the host says a target allows. The defaults are the host adapter's base answer.
struct TargetSearchCapabilities {
    bool continuousCapable = true;
    double legalMinimum = 0.0;
    double legalMaximum = 1.0;
    double distanceMinimum = 0.0;
    double distanceMaximum = 1.0;

    bool operator==(const TargetSearchCapabilities&) const = default;
};

enum class TargetSearchMode : std::int32_t {
    continuous = 0,
    discrete = 1,
};

// A range by coordinate from minimum to maximum, with the Target Search Center. A center
// outside the range is detached: it only shows where the control stands.
struct ContinuousSearchSetup {
    ResolvedTargetValue minimum;
    ResolvedTargetValue maximum;
    ResolvedTargetValue center;

    bool operator==(const ContinuousSearchSetup&) const = default;
};

struct DiscreteValuePill {
    std::string id; // "pill-" and a number, unique within its setup
    ResolvedTargetValue value;
    double weight = 0.0;    // relative share of the draws; 0 is never drawn
    bool suggested = false; // placed or moved by a pill suggestion, cleared by user edits

    bool operator==(const DiscreteValuePill&) const = default;
};

struct DiscreteSearchSetup {
    std::vector<DiscreteValuePill> pills;
    ResolvedTargetValue current; // the value the control has now

    bool operator==(const DiscreteSearchSetup&) const = default;
};

// Both parts may be present; the inactive one is kept for a switch back.
struct TargetSearchSetup {
    TargetSearchMode activeMode = TargetSearchMode::continuous;
    std::optional<ContinuousSearchSetup> continuous;
    std::optional<DiscreteSearchSetup> discrete;

    bool operator==(const TargetSearchSetup&) const = default;
};

struct SearchSetupEditResult {
    bool applied = false;
    std::string message; // the refusal; empty when applied

    static SearchSetupEditResult done() { return {true, {}}; }
    static SearchSetupEditResult refused(std::string message) {
        return {false, std::move(message)};
    }
};

enum class CurrentValuePresentation : std::int32_t {
    currentValue = 0,
    detachedCurrent = 1,
    automationOverriddenCurrent = 2,
};

// "Current", "Detached Current", "Automation-Overridden Current".
std::string_view currentValuePresentationText(CurrentValuePresentation presentation);

// Finite value and coordinate, a well-formed legal domain holding the value, and a
// coordinate within 0..1.
bool legalResolved(const ResolvedTargetValue& value, const TargetSearchCapabilities& capabilities);

// Empty when the setup is valid, else the message of the first failed check.
std::string validateTargetSearchSetup(const TargetSearchSetup& setup,
                                      const TargetSearchCapabilities& capabilities);

// The discrete part when it is the active one, else null.
const DiscreteSearchSetup* activeDiscreteSearchSetup(const TargetSearchSetup& setup);
DiscreteSearchSetup* activeDiscreteSearchSetup(TargetSearchSetup& setup);
// How many pills of the setup can be drawn (weight above 0).
std::size_t positivePillCount(const DiscreteSearchSetup& discrete);

// A setup pinned to one value: a zero-width range when continuous search is allowed,
// else a single pill. Not validated here.
TargetSearchSetup makeFixedTargetSearchSetup(const ResolvedTargetValue& value,
                                             const TargetSearchCapabilities& capabilities);

// The first pill whose value matches the current value (tolerance 0), or null.
const DiscreteValuePill* currentDiscretePill(const DiscreteSearchSetup& discrete);
DiscreteValuePill* currentDiscretePill(DiscreteSearchSetup& discrete);

CurrentValuePresentation continuousCenterPresentation(const ContinuousSearchSetup& continuous,
                                                      bool targetHasAutomation);
CurrentValuePresentation discreteCurrentPresentation(const DiscreteSearchSetup& discrete,
                                                     bool targetHasAutomation);

} // namespace tonvik
