/*
 * Builds row snapshots directly from coordinates and labels, so geometry tests can state positions
 * without a fake control. The continuous and discrete builders each set the active mode together
 * with the matching part and leave the other part unset. Pills are made first and then moved into
 * a discrete row.
 */
#pragma once

// Snapshots for the layout, hit-test and wave tests: plain rows without a host, every control
// editable unless a test says otherwise.

#include "rows/TargetRowSnapshot.h"
#include "tests/rows/RowFixtures.h"

#include <string>
#include <utility>
#include <vector>

namespace tonvik::fixture {

// Takes the centre before the maximum, unlike continuousTarget, which takes it last; swapping them
// still compiles, as all are doubles.
inline TargetRowSnapshot continuousRow(std::string id, double minimum, double center,
                                       double maximum) {
    TargetRowSnapshot row;
    row.stableId = std::move(id);
    row.primaryLabel = "Gain";
    row.searchSetup.activeMode = TargetSearchMode::continuous;
    row.continuous = ContinuousTargetRowSnapshot{
        labelled(minimum, "low"), labelled(center, "middle"), labelled(maximum, "high")};
    row.minimumDraggable = row.centerDraggable = row.maximumDraggable = true;
    return row;
}

inline DiscreteTargetPillSnapshot pillAt(std::string id, double coordinate, double weight = 1.0) {
    DiscreteTargetPillSnapshot pill;
    // The label copies `id`, so it must be built before the next line moves the string away.
    pill.value = labelled(coordinate, "value " + id);
    pill.pillId = std::move(id);
    pill.weight = weight;
    pill.eligible = weight > 0.0;
    pill.valueEditable = pill.weightEditable = pill.removable = true;
    return pill;
}

inline TargetRowSnapshot discreteRow(std::string id,
                                     std::vector<DiscreteTargetPillSnapshot> pills) {
    TargetRowSnapshot row;
    row.stableId = std::move(id);
    row.primaryLabel = "Mode";
    row.searchSetup.activeMode = TargetSearchMode::discrete;
    DiscreteTargetRowSnapshot part;
    part.pills = std::move(pills);
    // Fixed at 0.5 whatever pills are passed, so a pill at 0.5 shares its coordinate.
    part.currentValue = labelled(0.5, "now");
    part.pillActionsEnabled = part.weightsEditable = true;
    row.discrete = std::move(part);
    return row;
}

} // namespace tonvik::fixture
