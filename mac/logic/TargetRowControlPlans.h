#pragma once

// The native controls laid over each target row: what each one is, where it sits and what it
// shows, and how a control's identifier names its row. The view turns each plan into one
// AppKit control.

#include "mac/logic/TargetRowsViewState.h"
#include "rows/TargetRowGeometry.h"
#include "rows/TargetRowHitTest.h"
#include "rows/TargetRowSnapshot.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tonvik::mac {

inline constexpr std::string_view kTargetRowIdentifierPrefix = "tonvik-target-row-";
inline constexpr std::string_view kTargetRowDisclosurePrefix = "tonvik-target-row-disclosure|";
inline constexpr std::string_view kTargetRowVaryPrefix = "tonvik-target-row-vary|";
inline constexpr std::string_view kTargetRowSetupPrefix = "tonvik-target-row-setup|";
inline constexpr std::string_view kTargetRowHidePrefix = "tonvik-target-row-hide|";
inline constexpr std::string_view kTargetRowGhostPrefix = "tonvik-target-row-ghost|";

enum class TargetRowControlKind {
    disclosure,
    suggestionButton, // the row's suggestion action; a ghost button without ghost id
    ghostPill,        // one suggested pill; a ghost button with its ghost id
    vary,             // check box
    setup,            // pop-up button
    hide,
};

struct TargetRowControlPlan {
    TargetRowControlKind kind = TargetRowControlKind::disclosure;
    TargetRowRect rect;
    std::string identifier;
    std::string title;
    std::string accessibilityLabel;
    std::string toolTip;
    std::int32_t state = 0; // the check box: 1 on; the disclosure: 2 expanded, 1 not
    bool enabled = true;
    std::int32_t tag = 0;      // ghost buttons: the row's suggestion value
    bool visualActive = false; // ghost buttons while the suggestion is previewed
    std::string rowId;
    std::string ghostId;
    std::vector<std::string> items; // the pop-up's item titles; item i is tagged i
    std::int32_t selectedItem = 0;

    bool operator==(const TargetRowControlPlan&) const = default;
};

// The controls of one row, in the order they are added.
std::vector<TargetRowControlPlan> targetRowControlPlans(const TargetRowSnapshot& snapshot,
                                                        const TargetRowGeometry& geometry);

// The last destination with the row's search mode and automation policy, else 0.
std::int32_t selectedTargetSetupItem(const TargetRowSnapshot& snapshot);

// What follows prefix in the identifier; empty when it does not begin with it.
std::string stableIdForControl(std::string_view identifier, std::string_view prefix);

// The pill's weight over the row's weights, each clamped at 0; 0 when the sum is 0 or the row
// or pill is missing.
double normalizedWeightShareForHit(const TargetRowsViewState& state,
                                   const DiscreteTargetRowHit& hit);

} // namespace tonvik::mac
