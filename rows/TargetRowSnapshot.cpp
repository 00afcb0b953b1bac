/*
 * Turns a captured target and the host's answers into the flat description that a row displays.
 * The host is read first, then the row is built from those answers alone, in steps that depend on
 * each other: live value, target fields, discrete read-back, continuous part, variation, details,
 * tone, availability, discrete part and finally the spoken label. Later steps read fields that
 * earlier ones wrote, so their order matters. The row works on its own copy of the search setup,
 * leaving the target untouched.
 */
#include "rows/TargetRowSnapshot.h"

#include "model/SearchSetupEditing.h"
#include "rows/DiscreteTargetRowSnapshot.h"
#include "rows/TargetParticipation.h"
#include "rows/TargetRowHostReads.h"
#include "rows/TargetRowLabels.h"

#include <utility>

namespace tonvik {

namespace {

ContinuousTargetRowSnapshot continuousPart(const ContinuousSearchSetup& setup,
                                           const ResolvedTargetValue& current, bool automated) {
    ContinuousTargetRowSnapshot part;
    part.minimum = setup.minimum;
    part.center = current;
    part.maximum = setup.maximum;
    part.centerPresentation =
        continuousCenterPresentation({setup.minimum, setup.maximum, current}, automated);
    // A value equal to an end is inside: for a range of 0.2 to 0.6, 0.6 is inside and 0.7 outside.
    const double coordinate = current.normalizedCoordinate;
    part.outsideRange = coordinate > setup.maximum.normalizedCoordinate ||
                        coordinate < setup.minimum.normalizedCoordinate;
    // Works on the part's own copies, so the labels in the setup and in row.currentValue stay as
    // they were.
    disambiguateCollidingValueLabels({&part.minimum, &part.center, &part.maximum});
    return part;
}

bool outsideRange(const TargetRowSnapshot& row) {
    return row.continuous && row.continuous->outsideRange;
}

// An unavailable row reports that alone. Otherwise every state that applies is listed, in table
// order, so an automated hidden row gives "Automated", "Hidden".
std::vector<std::string> detailParts(const TargetRowSnapshot& row) {
    if (row.unavailable) {
        return {"Wet unavailable — REAPER no longer exposes this FX control."};
    }
    const std::pair<bool, const char*> states[] = {
        {row.automated, "Automated"},
        {outsideRange(row), "Outside Range"},
        {row.automatedExcluded, "Excluded"},
        {!row.participates, "Participation Off"},
        {row.hidden, "Hidden"},
        {row.fixed, "Fixed"},
    };
    std::vector<std::string> parts;
    for (const auto& [applies, text] : states) {
        if (applies) {
            parts.emplace_back(text);
        }
    }
    return parts;
}

// Only one tone can show, so the first match wins: a row both hidden and automated is Inactive,
// and an automated row beyond its range is Automated.
TargetRowTone tone(const TargetRowSnapshot& row) {
    if (row.unavailable) {
        return TargetRowTone::Inactive;
    }
    if (row.automatedExcluded) {
        return TargetRowTone::Excluded;
    }
    if (row.hidden || !row.participates) {
        return TargetRowTone::Inactive;
    }
    if (row.automated) {
        return TargetRowTone::Automated;
    }
    if (outsideRange(row)) {
        return TargetRowTone::OutsideRange;
    }
    return row.fixed ? TargetRowTone::Fixed : TargetRowTone::Normal;
}

// Participation is left out on purpose of the test: a row that is switched off can still be edited
// and switched on again.
bool editable(const TargetRowSnapshot& row) {
    return !(row.unavailable || row.automatedExcluded || row.hidden);
}

// Needs the continuous part and the exclusion flags in place. Setup stays enabled for an excluded
// automated row, although its values are locked, so that its policy can still be changed.
void setAvailability(TargetRowSnapshot& row) {
    row.varyControlShown = !row.automatedExcluded;
    row.varyEnabled = editable(row);
    row.hideEnabled = true;
    row.setupEnabled = !(row.unavailable || row.hidden);
    // A row can hold a continuous part while its discrete setup is the active one; its handles are
    // then not draggable.
    if (row.continuous && row.searchSetup.activeMode == TargetSearchMode::continuous &&
        editable(row)) {
        row.minimumDraggable = true;
        row.maximumDraggable = true;
        row.centerDraggable = !row.automated && row.continuous->centerPresentation ==
                                                    CurrentValuePresentation::currentValue;
    }
}

// Reads detailParts and both value parts, so it must run after them. Empty parts, such as a
// missing secondary label, are skipped so that no doubled comma appears.
std::string accessibilityLabel(const TargetRowSnapshot& row) {
    std::vector<std::string> parts{row.primaryLabel, row.secondaryLabel};
    if (row.participates) {
        parts.emplace_back("Participation On");
    }
    parts.emplace_back(row.searchSetup.activeMode == TargetSearchMode::discrete
                           ? "Discrete Search Setup"
                           : "Continuous Search Setup");
    parts.emplace_back(automationPolicyMenuName(row.automationPolicy));
    parts.insert(parts.end(), row.detailParts.begin(), row.detailParts.end());
    parts.push_back("Current " + row.currentValueLabel);
    if (row.continuous) {
        parts.push_back("Minimum " + row.continuous->minimum.label);
        parts.push_back("Center " + row.continuous->center.label);
        parts.push_back("Maximum " + row.continuous->maximum.label);
    }
    if (row.discrete) {
        for (const DiscreteTargetPillSnapshot& pill : row.discrete->pills) {
            parts.push_back(pill.accessibilityLabel);
        }
        if (row.discrete->automationOverriddenValue) {
            parts.push_back("Automation-Overridden Current Value Indicator " +
                            row.discrete->automationOverriddenValue->label + ", Read Only");
        }
    }
    std::string label;
    for (const std::string& part : parts) {
        if (part.empty()) {
            continue;
        }
        if (!label.empty()) {
            label += ", ";
        }
        label += part;
    }
    return label;
}

// The fields that follow from the target, its setup and the host's answers alone, once the
// live value is known.
void describeTarget(TargetRowSnapshot& row, const CapturedTarget& target,
                    const TargetRowHostReads& reads) {
    row.identity = target.identity;
    row.stableId = rowStableId(target);
    row.primaryLabel = primaryLabel(target);
    row.secondaryLabel = secondaryLabel(target, reads.trackName);
    row.participates = target.participates;
    row.hidden = target.hidden;
    row.automated = reads.automated;
    row.automatedExcluded =
        row.automated && target.automationPolicy == AutomationTargetPolicy::excludeAutomated;
    // Uses row.unavailable, which the caller must set before this call, as it must
    // row.currentValue.
    row.effectivelyParticipates =
        targetEffectivelyParticipates(target, row.unavailable, row.automated);
    row.searchSetup = *target.searchSetup;
    row.automationPolicy = target.automationPolicy;
    row.currentValueLabel = row.currentValue.label;
    row.setupDestinations =
        completeTargetSetupDestinations(target, row.unavailable, row.automated,
                                        reads.continuousCapable, reads.automationWriteCapability);
    // An excluded row names just the policy; otherwise the mode comes first, as in "Continuous /
    // Write Listen Window Automation".
    if (row.automated && !row.unavailable) {
        row.automationNotice = row.automatedExcluded
                                   ? std::string(automationPolicyMenuName(row.automationPolicy))
                                   : setupLabel(row.searchSetup.activeMode, row.automationPolicy);
    }
}

} // namespace

std::string rowStableId(const CapturedTarget& target) {
    return target.stableId.empty() ? stableTargetId(target.identity) : target.stableId;
}

std::optional<TargetRowSnapshot> makeTargetRowSnapshot(const CapturedTarget& target,
                                                       HostAdapter& host) {
    return buildTargetRowSnapshot(target, readTargetRowHost(target, host));
}

std::optional<TargetRowSnapshot> buildTargetRowSnapshot(const CapturedTarget& target,
                                                        const TargetRowHostReads& reads) {
    if (!target.searchSetup || !reads.described) {
        return std::nullopt;
    }
    TargetRowSnapshot row;
    if (reads.resolved) {
        row.currentValue = *reads.resolved;
    } else {
        // A Wet control whose FX is still there: the value its setup last held stands in.
        row.currentValue = *storedRowValue(*target.searchSetup);
        row.unavailable = true;
    }
    describeTarget(row, target, reads);
    // Skipped for an unavailable row, which has no live value to read back. It runs before the
    // parts below are built, because they take their values from this same setup.
    if (!row.unavailable && activeDiscreteSearchSetup(row.searchSetup) &&
        !applyActiveDiscreteReadback(row.searchSetup, row.currentValue, row.automated).applied) {
        return std::nullopt;
    }
    if (row.searchSetup.continuous) {
        row.continuous =
            continuousPart(*row.searchSetup.continuous, row.currentValue, row.automated);
    }
    // A single value counts as fixed only when the target takes part. One value without
    // participation gives BaselineOnly and leaves fixed false.
    row.fixed = row.effectivelyParticipates && activeSetupValueCount(row.searchSetup) == 1;
    row.variation = !row.effectivelyParticipates ? TargetRowVariation::BaselineOnly
                    : row.fixed                  ? TargetRowVariation::Fixed
                                                 : TargetRowVariation::Varying;
    row.detailParts = detailParts(row);
    row.tone = tone(row);
    setAvailability(row);
    if (DiscreteSearchSetup* discrete = activeDiscreteSearchSetup(row.searchSetup)) {
        row.discrete = makeDiscreteTargetRowSnapshot(*discrete, row.automated, editable(row));
    }
    row.accessibilityLabel = accessibilityLabel(row);
    return row;
}

// Targets without a snapshot are dropped, so a row's index can differ from its target's; match
// them by stable id.
std::vector<TargetRowSnapshot> makeTargetRowSnapshots(const AdjustTargetList& list,
                                                      HostAdapter& host) {
    std::vector<TargetRowSnapshot> rows;
    rows.reserve(list.targets.size());
    for (const CapturedTarget& target : list.targets) {
        if (std::optional<TargetRowSnapshot> row = makeTargetRowSnapshot(target, host)) {
            rows.push_back(std::move(*row));
        }
    }
    return rows;
}

std::optional<TargetRowSnapshot> refreshTargetRowSnapshot(const TargetRowSnapshot& snapshot,
                                                          const CapturedTarget& target,
                                                          HostAdapter& host) {
    // Checked before the host is read, so a mismatched target costs no host calls.
    if (rowStableId(target) != snapshot.stableId) {
        return std::nullopt;
    }
    return makeTargetRowSnapshot(target, host);
}

} // namespace tonvik
