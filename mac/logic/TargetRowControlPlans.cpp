/*
 * Builds the control plans of one target row from its snapshot and geometry, and answers questions
 * about those controls afterwards. The disclosure is planned for every row, the others only where
 * the geometry gives them room. Each identifier starts with its kind's prefix followed by the
 * row's stable id, which is what stableIdForControl relies on to get the id back.
 */
#include "mac/logic/TargetRowControlPlans.h"

#include "rows/TargetRowLayout.h"

#include <algorithm>

namespace tonvik::mac {
namespace {

std::string joined(std::string_view a, std::string_view b) {
    std::string text;
    text.reserve(a.size() + b.size());
    text.append(a).append(b);
    return text;
}

// Row "r1" and ghost "g2" give "tonvik-target-row-ghost|r1|g2"; the suggestion button has no ghost
// id, so its identifier ends in the second "|".
std::string ghostIdentifier(const std::string& rowId, const std::string& ghostId) {
    std::string text = joined(kTargetRowGhostPrefix, rowId);
    text.append("|").append(ghostId);
    return text;
}

TargetRowControlPlan disclosure(const TargetRowSnapshot& snapshot, const TargetRowGeometry& row) {
    TargetRowControlPlan plan;
    plan.kind = TargetRowControlKind::disclosure;
    plan.rect = row.disclosureRect;
    plan.identifier = joined(kTargetRowDisclosurePrefix, snapshot.stableId);
    plan.accessibilityLabel = row.disclosureAccessibilityLabel;
    plan.toolTip = row.disclosureToolTip;
    // Either value differs from the 0 a plan starts with, so a collapsed disclosure is not the
    // same as an unset state.
    plan.state = snapshot.expanded ? 2 : 1;
    return plan;
}

TargetRowControlPlan ghostButton(const TargetRowSnapshot& snapshot, TargetRowRect rect,
                                 std::string ghostId, std::string toolTip) {
    TargetRowControlPlan plan;
    // The kind and the identifier both read ghostId, so they must be set before it is moved into
    // the plan below.
    plan.kind =
        ghostId.empty() ? TargetRowControlKind::suggestionButton : TargetRowControlKind::ghostPill;
    plan.rect = rect;
    plan.identifier = ghostIdentifier(snapshot.stableId, ghostId);
    plan.toolTip = std::move(toolTip);
    // Copied from the plan, since the toolTip parameter has already been moved from.
    plan.accessibilityLabel = plan.toolTip;
    plan.rowId = snapshot.stableId;
    plan.ghostId = std::move(ghostId);
    plan.tag = static_cast<std::int32_t>(snapshot.suggestion);
    plan.visualActive = snapshot.suggestion == TargetRowSnapshot::Suggestion::Previewing;
    return plan;
}

void addGhostButtons(std::vector<TargetRowControlPlan>& plans, const TargetRowSnapshot& snapshot,
                     const TargetRowGeometry& row) {
    // Without a suggestion button the row gets no ghost pill controls either, even if the geometry
    // lists pills.
    if (!row.suggestionButtonRect) {
        return;
    }
    plans.push_back(ghostButton(snapshot, *row.suggestionButtonRect, {},
                                pillSuggestionActionLabel(snapshot.suggestion)));
    for (const GhostPillGeometry& ghost : row.ghostPills) {
        // A pill gets a control only when exposedGhostPoint finds a point for it.
        if (exposedGhostPoint(row, snapshot, ghost)) {
            plans.push_back(
                ghostButton(snapshot, ghost.rect, ghost.ghostId,
                            joined(ghost.description, ". Accept all suggested pills.")));
        }
    }
}

TargetRowControlPlan vary(const TargetRowSnapshot& snapshot, TargetRowRect rect) {
    TargetRowControlPlan plan;
    plan.kind = TargetRowControlKind::vary;
    plan.rect = rect;
    plan.identifier = joined(kTargetRowVaryPrefix, snapshot.stableId);
    plan.title = "Vary";
    plan.accessibilityLabel = joined("Vary ", snapshot.primaryLabel);
    plan.state = snapshot.participates ? 1 : 0;
    plan.enabled = snapshot.varyEnabled;
    return plan;
}

TargetRowControlPlan setup(const TargetRowSnapshot& snapshot, TargetRowRect rect) {
    TargetRowControlPlan plan;
    plan.kind = TargetRowControlKind::setup;
    plan.rect = rect;
    plan.identifier = joined(kTargetRowSetupPrefix, snapshot.stableId);
    plan.accessibilityLabel = joined("Target Setup for ", snapshot.primaryLabel);
    // The items keep the order of the destinations, so the index from selectedTargetSetupItem fits
    // both lists.
    for (const TargetSetupDestination& destination : snapshot.setupDestinations) {
        plan.items.push_back(destination.label);
    }
    // The placeholder gives the pop-up one entry when there are no destinations, and the selected
    // index 0 then points at it.
    if (plan.items.empty()) {
        plan.items.emplace_back("Target Setup unavailable");
    }
    plan.selectedItem = selectedTargetSetupItem(snapshot);
    plan.enabled = snapshot.setupEnabled;
    return plan;
}

TargetRowControlPlan hide(const TargetRowSnapshot& snapshot, TargetRowRect rect) {
    TargetRowControlPlan plan;
    plan.kind = TargetRowControlKind::hide;
    plan.rect = rect;
    plan.identifier = joined(kTargetRowHidePrefix, snapshot.stableId);
    plan.title = snapshot.hidden ? "Unhide" : "Hide";
    // The label reuses the title, so the spoken action follows the shown one, as in "Unhide
    // Cutoff".
    plan.accessibilityLabel = joined(plan.title, " ");
    plan.accessibilityLabel.append(snapshot.primaryLabel);
    plan.enabled = snapshot.hideEnabled;
    return plan;
}

} // namespace

std::vector<TargetRowControlPlan> targetRowControlPlans(const TargetRowSnapshot& snapshot,
                                                        const TargetRowGeometry& geometry) {
    std::vector<TargetRowControlPlan> plans{disclosure(snapshot, geometry)};
    addGhostButtons(plans, snapshot, geometry);
    // The vary rect is optional, while the setup and hide rects are plain values whose absence
    // shows as a size that is not positive.
    if (geometry.varyRect) {
        plans.push_back(vary(snapshot, *geometry.varyRect));
    }
    if (geometry.setupMenuRect.width > 0.0 && geometry.setupMenuRect.height > 0.0) {
        plans.push_back(setup(snapshot, geometry.setupMenuRect));
    }
    if (geometry.hideRect.width > 0.0) {
        plans.push_back(hide(snapshot, geometry.hideRect));
    }
    return plans;
}

std::int32_t selectedTargetSetupItem(const TargetRowSnapshot& snapshot) {
    std::int32_t selected = 0;
    const auto& destinations = snapshot.setupDestinations;
    // The loop runs on after a match, so with matches at 1 and 3 the result is 3. A result of 0
    // can mean the first destination or no match.
    for (std::size_t i = 0; i < destinations.size(); ++i) {
        if (destinations[i].mode == snapshot.searchSetup.activeMode &&
            destinations[i].policy == snapshot.automationPolicy) {
            selected = static_cast<std::int32_t>(i);
        }
    }
    return selected;
}

std::string stableIdForControl(std::string_view identifier, std::string_view prefix) {
    // substr cuts at the end of a short identifier instead of throwing, so one shorter than the
    // prefix simply compares unequal and the second substr stays in range.
    if (identifier.substr(0, prefix.size()) != prefix) {
        return {};
    }
    return std::string(identifier.substr(prefix.size()));
}

// Weights 3, -1 and 1 count as 3, 0 and 1: a hit on the first gives 3 / 4 = 0.75, a hit on the
// second gives 0.
double normalizedWeightShareForHit(const TargetRowsViewState& state,
                                   const DiscreteTargetRowHit& hit) {
    const TargetRowSnapshot* row = snapshotWithStableId(state, hit.stableId);
    if (!row || !row->discrete) {
        return 0.0;
    }
    double sum = 0.0;
    std::optional<double> own;
    for (const DiscreteTargetPillSnapshot& pill : row->discrete->pills) {
        const double weight = std::max(pill.weight, 0.0);
        sum += weight;
        // If pill ids repeat, the first one supplies the hit's weight, though all of them add to
        // the sum.
        if (pill.pillId == hit.localId && !own) {
            own = weight;
        }
    }
    return own && sum > 0.0 ? *own / sum : 0.0;
}

} // namespace tonvik::mac
