/*
 * Builds the discrete part of a row's snapshot from its setup. Labels are told apart in the setup
 * first, then copied into the part with the current value and one entry per pill, in the setup's
 * order. Each pill's flags are settled before describe turns them into its tooltip and
 * accessibility label.
 */
#include "rows/DiscreteTargetRowSnapshot.h"

#include "model/ResolvedTargetValue.h"
#include "rows/RowNumberText.h"
#include "rows/TargetParticipation.h"
#include "rows/TargetRowLabels.h"

#include <string>
#include <string_view>
#include <vector>

namespace tonvik {

namespace {

// How the current pill is marked: "Automated Current", "Detached Current" or "Current"; empty
// for the other pills.
std::string_view currentMark(const DiscreteTargetPillSnapshot& pill, bool automated) {
    if (!pill.current) {
        return {};
    }
    // Automation takes precedence over the detached mark.
    if (automated) {
        return "Automated Current";
    }
    return pill.detachedCurrent ? "Detached Current" : "Current";
}

// Reads the pill's flags, so they must be set before the call. A pill labelled A that is neither
// current, eligible nor editable, with weights not editable, gets "A · Ineligible · Disabled" and
// "Discrete Value Pill A, Ineligible, Disabled".
void describe(DiscreteTargetPillSnapshot& pill, bool automated, bool weightsEditable) {
    const std::string text =
        pill.value.label.empty() ? fixedSixDecimalsText(pill.value.value) : pill.value.label;
    const std::string_view mark = currentMark(pill, automated);
    const std::string weight = sixSignificantDigitsText(pill.weight);

    pill.toolTip = text;
    pill.accessibilityLabel = "Discrete Value Pill " + text;
    if (!mark.empty()) {
        pill.toolTip.append(" · ").append(mark);
        pill.accessibilityLabel.append(", ").append(mark);
    }
    pill.accessibilityLabel += pill.eligible ? ", Eligible" : ", Ineligible";
    if (weightsEditable) {
        pill.toolTip += " · Weight " + weight;
        pill.accessibilityLabel += ", Weight " + weight;
    }
    if (!pill.eligible) {
        pill.toolTip += " · Ineligible";
    }
    if (!pill.valueEditable) {
        pill.toolTip += " · Disabled";
        pill.accessibilityLabel += ", Disabled";
    }
}

} // namespace

DiscreteTargetRowSnapshot makeDiscreteTargetRowSnapshot(DiscreteSearchSetup& discrete,
                                                        bool automated, bool editable) {
    // Pointers into the setup let the labels change in place; this must come before the copies
    // below, which would otherwise carry the old labels.
    std::vector<ResolvedTargetValue*> values;
    values.reserve(discrete.pills.size() + 1);
    for (DiscreteValuePill& pill : discrete.pills) {
        values.push_back(&pill.value);
    }
    values.push_back(&discrete.current);
    disambiguateCollidingValueLabels(values);

    DiscreteTargetRowSnapshot part;
    part.currentValue = discrete.current;
    part.currentPresentation = discreteCurrentPresentation(discrete, automated);
    part.pillActionsEnabled = editable;
    part.weightsEditable = editable;
    if (part.currentPresentation == CurrentValuePresentation::automationOverriddenCurrent) {
        part.automationOverriddenValue = discrete.current;
    }

    const DiscreteValuePill* currentPill = currentDiscretePill(discrete);
    const bool severalPositive = positivePillCount(discrete) > 1;
    part.pills.reserve(discrete.pills.size());
    for (const DiscreteValuePill& source : discrete.pills) {
        DiscreteTargetPillSnapshot& pill = part.pills.emplace_back();
        pill.pillId = source.id;
        pill.value = source.value;
        pill.weight = source.weight;
        pill.eligible = source.weight > 0.0;
        pill.current = currentPill && currentPill->id == source.id;
        pill.valueEditable = editable;
        pill.weightEditable = editable;
        if (pill.current) {
            // Only a weight of exactly zero counts as detached, and not under automation.
            pill.detachedCurrent = !automated && source.weight == 0.0;
            // A current pill without positive weight can't be removed, nor can the last positive
            // one. With weights 1 and 0, the 0 pill is removable only while it isn't current.
            pill.removable = editable && pill.eligible && severalPositive;
        } else {
            pill.removable = editable && (source.weight <= 0.0 || severalPositive);
        }
        describe(pill, automated, part.weightsEditable);
    }
    return part;
}

} // namespace tonvik
