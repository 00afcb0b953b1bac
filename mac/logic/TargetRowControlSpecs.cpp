/*
 * Describes the controls of one target row as a list of specs, each filled by a small builder from
 * the row's snapshot and geometry. targetRowControlSpecs fixes their order: disclosure, suggestion
 * button, ghost pills, vary, setup, hide, with those that have no place left out. The remaining
 * functions go the other way, from an identifier to its row, or from a hit on a pill to that
 * pill's share of the row's weights.
 */
#include "mac/logic/TargetRowControlSpecs.h"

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

// The row id comes before the ghost id, so cutting only the ghost prefix from
// "tonvik-target-row-ghost|r4|g1" leaves "r4|g1", not the row id alone. The spec therefore carries
// both ids in fields of their own.
std::string ghostIdentifier(const std::string& rowId, const std::string& ghostId) {
    std::string text = joined(kTargetRowGhostPrefix, rowId);
    text.append("|").append(ghostId);
    return text;
}

TargetRowControlSpec disclosure(const TargetRowSnapshot& snapshot, const TargetRowGeometry& row) {
    TargetRowControlSpec spec;
    spec.kind = TargetRowControlKind::disclosure;
    spec.rect = row.disclosureRect;
    spec.identifier = joined(kTargetRowDisclosurePrefix, snapshot.stableId);
    spec.accessibilityLabel = row.disclosureAccessibilityLabel;
    spec.toolTip = row.disclosureToolTip;
    // 1 means collapsed here, whereas for the vary check box 1 means on; the state has to be read
    // together with the kind.
    spec.state = snapshot.expanded ? 2 : 1;
    return spec;
}

TargetRowControlSpec ghostButton(const TargetRowSnapshot& snapshot, TargetRowRect rect,
                                 std::string ghostId, std::string toolTip) {
    TargetRowControlSpec spec;
    // An empty ghost id is what marks the suggestion button, so a pill passed without an id would
    // be taken for it. This test has to come before ghostId is moved from.
    spec.kind = ghostId.empty() ? TargetRowControlKind::suggestionButton
                                : TargetRowControlKind::ghostPill;
    spec.rect = rect;
    spec.identifier = ghostIdentifier(snapshot.stableId, ghostId);
    spec.toolTip = std::move(toolTip);
    // Taken from spec.toolTip because the parameter's text was moved there one line earlier.
    spec.accessibilityLabel = spec.toolTip;
    spec.rowId = snapshot.stableId;
    spec.ghostId = std::move(ghostId);
    // Both kinds of ghost button carry the whole row's suggestion value, so a preview marks the
    // suggestion button and the pills as active together.
    spec.tag = static_cast<std::int32_t>(snapshot.suggestion);
    spec.visualActive = snapshot.suggestion == TargetRowSnapshot::Suggestion::Previewing;
    return spec;
}

void addGhostButtons(std::vector<TargetRowControlSpec>& specs, const TargetRowSnapshot& snapshot,
                     const TargetRowGeometry& row) {
    // The suggestion button's rect decides for the whole group: when it is missing, the pills are
    // skipped too.
    if (!row.suggestionButtonRect) {
        return;
    }
    specs.push_back(ghostButton(snapshot, *row.suggestionButtonRect, {},
                                pillSuggestionActionLabel(snapshot.suggestion)));
    for (const GhostPillGeometry& ghost : row.ghostPills) {
        // Pills without an exposed point are dropped, so there can be fewer pill controls than
        // entries in ghostPills.
        if (exposedGhostPoint(row, snapshot, ghost)) {
            specs.push_back(ghostButton(snapshot, ghost.rect, ghost.ghostId,
                                        joined(ghost.description, ". Accept all suggested pills.")));
        }
    }
}

TargetRowControlSpec vary(const TargetRowSnapshot& snapshot, TargetRowRect rect) {
    TargetRowControlSpec spec;
    spec.kind = TargetRowControlKind::vary;
    spec.rect = rect;
    spec.identifier = joined(kTargetRowVaryPrefix, snapshot.stableId);
    spec.title = "Vary";
    spec.accessibilityLabel = joined("Vary ", snapshot.primaryLabel);
    // The check box shows whether the row takes part; whether it can be clicked is a separate
    // flag, so a disabled box can still be on.
    spec.state = snapshot.participates ? 1 : 0;
    spec.enabled = snapshot.varyEnabled;
    return spec;
}

TargetRowControlSpec setup(const TargetRowSnapshot& snapshot, TargetRowRect rect) {
    TargetRowControlSpec spec;
    spec.kind = TargetRowControlKind::setup;
    spec.rect = rect;
    spec.identifier = joined(kTargetRowSetupPrefix, snapshot.stableId);
    spec.accessibilityLabel = joined("Target Setup for ", snapshot.primaryLabel);
    for (const TargetSetupDestination& destination : snapshot.setupDestinations) {
        spec.items.push_back(destination.label);
    }
    // An empty destination list still yields one item, which keeps selectedItem 0 within the list.
    if (spec.items.empty()) {
        spec.items.emplace_back("Target Setup unavailable");
    }
    spec.selectedItem = selectedTargetSetupItem(snapshot);
    spec.enabled = snapshot.setupEnabled;
    return spec;
}

TargetRowControlSpec hide(const TargetRowSnapshot& snapshot, TargetRowRect rect) {
    TargetRowControlSpec spec;
    spec.kind = TargetRowControlKind::hide;
    spec.rect = rect;
    spec.identifier = joined(kTargetRowHidePrefix, snapshot.stableId);
    spec.title = snapshot.hidden ? "Unhide" : "Hide";
    // Built from the title so that the two cannot disagree: a hidden row "Drive" gives "Unhide
    // Drive".
    spec.accessibilityLabel = joined(spec.title, " ");
    spec.accessibilityLabel.append(snapshot.primaryLabel);
    spec.enabled = snapshot.hideEnabled;
    return spec;
}

} // namespace

std::vector<TargetRowControlSpec> targetRowControlSpecs(const TargetRowSnapshot& snapshot,
                                                        const TargetRowGeometry& geometry) {
    // The disclosure is added without a look at its rect, so the returned list is not empty.
    std::vector<TargetRowControlSpec> specs{disclosure(snapshot, geometry)};
    addGhostButtons(specs, snapshot, geometry);
    if (geometry.varyRect) {
        specs.push_back(vary(snapshot, *geometry.varyRect));
    }
    // Both sides are tested because this rect is not optional; a zero width or height leaves the
    // control out.
    if (geometry.setupMenuRect.width > 0.0 && geometry.setupMenuRect.height > 0.0) {
        specs.push_back(setup(snapshot, geometry.setupMenuRect));
    }
    if (geometry.hideRect.width > 0.0) {
        specs.push_back(hide(snapshot, geometry.hideRect));
    }
    return specs;
}

std::int32_t selectedTargetSetupItem(const TargetRowSnapshot& snapshot) {
    std::int32_t selected = 0;
    const auto& destinations = snapshot.setupDestinations;
    for (std::size_t i = 0; i < destinations.size(); ++i) {
        // Mode and policy must both match. A later match replaces an earlier one, and without a
        // match the index stays 0, the first item.
        if (destinations[i].mode == snapshot.searchSetup.activeMode &&
            destinations[i].policy == snapshot.automationPolicy) {
            selected = static_cast<std::int32_t>(i);
        }
    }
    return selected;
}

std::string stableIdForControl(std::string_view identifier, std::string_view prefix) {
    // The prefix must include its closing "|": the shorter kTargetRowIdentifierPrefix also matches
    // "tonvik-target-row-vary|r4" but would leave "vary|r4". An identifier equal to the prefix
    // gives an empty id, just like one that does not match.
    if (identifier.substr(0, prefix.size()) != prefix) {
        return {};
    }
    return std::string(identifier.substr(prefix.size()));
}

double normalizedWeightShareForHit(const TargetRowsViewState& state,
                                   const DiscreteTargetRowHit& hit) {
    const TargetRowSnapshot* row = snapshotWithStableId(state, hit.stableId);
    // A stable id that finds no row and a row without discrete pills both count as a share of 0.
    if (!row || !row->discrete) {
        return 0.0;
    }
    double sum = 0.0;
    std::optional<double> own;
    for (const DiscreteTargetPillSnapshot& pill : row->discrete->pills) {
        // Negative weights are raised to 0 before they are summed, which keeps the share between 0
        // and 1: weights 2, 5 and -4 give the second pill 5 / 7.
        const double weight = std::max(pill.weight, 0.0);
        sum += weight;
        if (pill.pillId == hit.localId && !own) {
            own = weight;
        }
    }
    // The test on the sum prevents a division by zero when all the weights are 0 or below.
    return own && sum > 0.0 ? *own / sum : 0.0;
}

} // namespace tonvik::mac
