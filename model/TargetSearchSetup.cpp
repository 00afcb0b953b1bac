/*
 * Checks search setups against a target's legal domain, builds setups pinned to one value and
 * chooses how the current value is labelled. Validation goes from the domain to the active mode
 * and then to each part present, stopping at the first fault. The lookup functions return pointers
 * into the setup they are given, so a pill pointer must not be used after the pill list has been
 * resized or replaced.
 */
#include "model/TargetSearchSetup.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace tonvik {

namespace {

// Zero passes, because a pill may stay listed without being drawn; validateDiscrete asks
// separately for one weight above zero.
bool validWeight(double weight) {
    return std::isfinite(weight) && weight >= 0.0;
}

// The center has to be legal but may lie outside the range, so coordinates 0.2 to 0.4 with a
// center at 0.7 are accepted as a detached center.
std::string validateContinuous(const ContinuousSearchSetup& continuous,
                               const TargetSearchCapabilities& capabilities) {
    if (!legalResolved(continuous.minimum, capabilities) ||
        !legalResolved(continuous.maximum, capabilities) ||
        !legalResolved(continuous.center, capabilities)) {
        return "continuous value is outside the legal domain";
    }
    // The ends are ordered by coordinate and not by host value, so a control whose value falls as
    // its coordinate rises still passes. Equal ends are allowed, which the fixed setup depends on.
    if (continuous.minimum.normalizedCoordinate > continuous.maximum.normalizedCoordinate) {
        return "continuous minimum exceeds maximum";
    }
    return {};
}

std::string validateDiscrete(const DiscreteSearchSetup& discrete,
                             const TargetSearchCapabilities& capabilities) {
    if (discrete.pills.empty()) {
        return "discrete setup has no pills";
    }
    // The current value must be legal, but it need not match a pill.
    if (!legalResolved(discrete.current, capabilities)) {
        return "invalid discrete current value";
    }
    std::set<std::string> seenIds;
    bool anyPositive = false;
    for (const DiscreteValuePill& pill : discrete.pills) {
        if (!legalResolved(pill.value, capabilities) || !validWeight(pill.weight)) {
            return "invalid discrete pill value or weight";
        }
        // insert reports false in its second member when the id is already in the set, so one call
        // both records the id and detects a duplicate.
        if (pill.id.empty() || !seenIds.insert(pill.id).second) {
            return "discrete pill identity is missing or duplicated";
        }
        // Weights 0, 0 and 0.5 are enough to pass; 0 and 0 would leave nothing to draw.
        anyPositive = anyPositive || pill.weight > 0.0;
    }
    if (!anyPositive) {
        return "discrete setup needs at least one positive-weight pill";
    }
    return {};
}

} // namespace

std::string_view currentValuePresentationText(CurrentValuePresentation presentation) {
    switch (presentation) {
    case CurrentValuePresentation::currentValue:
        return "Current";
    case CurrentValuePresentation::detachedCurrent:
        return "Detached Current";
    case CurrentValuePresentation::automationOverriddenCurrent:
        return "Automation-Overridden Current";
    }
    return {};
}

// Value and coordinate are held to separate ranges: in a domain of -1 to 1, value -0.5 at
// coordinate 0.25 is legal, while value 0.5 at coordinate 1.2 is not. The finite checks also stop
// an infinite value from being admitted by an infinite bound.
bool legalResolved(const ResolvedTargetValue& value, const TargetSearchCapabilities& capabilities) {
    return std::isfinite(value.value) && std::isfinite(value.normalizedCoordinate) &&
           std::isfinite(capabilities.legalMinimum) && std::isfinite(capabilities.legalMaximum) &&
           capabilities.legalMinimum <= capabilities.legalMaximum &&
           value.value >= capabilities.legalMinimum && value.value <= capabilities.legalMaximum &&
           value.normalizedCoordinate >= 0.0 && value.normalizedCoordinate <= 1.0;
}

std::string validateTargetSearchSetup(const TargetSearchSetup& setup,
                                      const TargetSearchCapabilities& capabilities) {
    // legalResolved tests the domain too, but checking it first gives a bad domain its own message
    // instead of blaming a value.
    if (!std::isfinite(capabilities.legalMinimum) || !std::isfinite(capabilities.legalMaximum) ||
        capabilities.legalMinimum > capabilities.legalMaximum) {
        return "invalid target legal domain";
    }
    if (setup.activeMode == TargetSearchMode::discrete && !setup.discrete) {
        return "active discrete setup is missing";
    }
    if (setup.activeMode == TargetSearchMode::continuous) {
        if (!setup.continuous) {
            return "active continuous setup is missing";
        }
        // Asked only while continuous is active, so a target that is not continuous-capable may
        // still keep an inactive continuous part.
        if (!capabilities.continuousCapable) {
            return "target is not continuous-capable";
        }
    }
    // Both parts are checked whichever is active, so a fault in the inactive one refuses the whole
    // setup.
    if (setup.continuous) {
        if (std::string fault = validateContinuous(*setup.continuous, capabilities);
            !fault.empty()) {
            return fault;
        }
    }
    if (setup.discrete) {
        if (std::string fault = validateDiscrete(*setup.discrete, capabilities); !fault.empty()) {
            return fault;
        }
    }
    return {};
}

const DiscreteSearchSetup* activeDiscreteSearchSetup(const TargetSearchSetup& setup) {
    if (setup.activeMode != TargetSearchMode::discrete || !setup.discrete) {
        return nullptr;
    }
    return &*setup.discrete;
}

DiscreteSearchSetup* activeDiscreteSearchSetup(TargetSearchSetup& setup) {
    // Dropping const is allowed because the caller passed a setup it can modify; the const
    // overload holds the only copy of the rule.
    return const_cast<DiscreteSearchSetup*>(
        activeDiscreteSearchSetup(static_cast<const TargetSearchSetup&>(setup)));
}

TargetSearchSetup makeFixedTargetSearchSetup(const ResolvedTargetValue& value,
                                             const TargetSearchCapabilities& capabilities) {
    TargetSearchSetup setup;
    if (capabilities.continuousCapable) {
        setup.activeMode = TargetSearchMode::continuous;
        setup.continuous = ContinuousSearchSetup{value, value, value};
    } else {
        setup.activeMode = TargetSearchMode::discrete;
        // The single pill gets weight 1.0 to meet the rule that at least one pill can be drawn.
        setup.discrete =
            DiscreteSearchSetup{{DiscreteValuePill{"pill-1", value, 1.0, false}}, value};
    }
    return setup;
}

// Weight plays no part in the match, so the pill returned may have weight 0 and callers must test
// that themselves.
const DiscreteValuePill* currentDiscretePill(const DiscreteSearchSetup& discrete) {
    for (const DiscreteValuePill& pill : discrete.pills) {
        if (hostResolvedTargetValuesEqual(pill.value, discrete.current, 0.0)) {
            return &pill;
        }
    }
    return nullptr;
}

DiscreteValuePill* currentDiscretePill(DiscreteSearchSetup& discrete) {
    return const_cast<DiscreteValuePill*>(
        currentDiscretePill(static_cast<const DiscreteSearchSetup&>(discrete)));
}

CurrentValuePresentation continuousCenterPresentation(const ContinuousSearchSetup& continuous,
                                                      bool targetHasAutomation) {
    // Automation decides the label before the range is looked at, even for a center inside it.
    if (targetHasAutomation) {
        return CurrentValuePresentation::automationOverriddenCurrent;
    }
    const double center = continuous.center.normalizedCoordinate;
    // Both ends belong to the range: with 0.2 to 0.4, a center at 0.4 is Current and one at 0.41
    // is detached.
    const bool inside = center >= continuous.minimum.normalizedCoordinate &&
                        center <= continuous.maximum.normalizedCoordinate;
    return inside ? CurrentValuePresentation::currentValue
                  : CurrentValuePresentation::detachedCurrent;
}

CurrentValuePresentation discreteCurrentPresentation(const DiscreteSearchSetup& discrete,
                                                     bool targetHasAutomation) {
    const DiscreteValuePill* holder = currentDiscretePill(discrete);
    // With automation a matching pill is enough for Current, even at weight 0. Without automation
    // the same pill gives Detached Current, because it cannot be drawn.
    if (targetHasAutomation) {
        return holder ? CurrentValuePresentation::currentValue
                      : CurrentValuePresentation::automationOverriddenCurrent;
    }
    // Written as a negated comparison so that a NaN weight also counts as not drawable.
    if (!holder || !(holder->weight > 0.0)) {
        return CurrentValuePresentation::detachedCurrent;
    }
    return CurrentValuePresentation::currentValue;
}

// Uses the same above-zero test as validateDiscrete, so a discrete part that passed validation
// counts at least 1.
std::size_t positivePillCount(const DiscreteSearchSetup& discrete) {
    return static_cast<std::size_t>(
        std::count_if(discrete.pills.begin(), discrete.pills.end(),
                      [](const DiscreteValuePill& pill) { return pill.weight > 0.0; }));
}

} // namespace tonvik
