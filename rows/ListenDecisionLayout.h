#pragma once

#include "rows/TargetRowRect.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace tonvik {

// The six decision controls of a blind audition.
enum class ListenDecisionControl : std::int32_t {
    PlayStop = 0,
    DropBoth = 1,
    Switch = 2,
    VoteFirst = 3,  // the left vote button
    VoteSecond = 4, // the right vote button
    SaveRender = 5,
};

enum class AnonymousAuditionPosition : std::int32_t {
    First = 0,  // the left side
    Second = 1, // the right side
};

// What the decision controls show, filled by the panel and amended by the view.
struct ListenDecisionSnapshot {
    bool visualMode = false;                        // candidate numbers and side captions are shown
    std::array<std::int32_t, 2> candidateNumbers{}; // left and right; 0 stands for Before
    std::int32_t armedPosition = 0;                 // the audible side, which a vote goes to
    bool transportEnabled = false;
    bool decisionsEnabled = false;
    bool saveRenderEnabled = false;
    bool confirmationPending = false; // a Drop Both confirmation holds decisions and transport
    double switchPulse = 0.0;         // the Switch pulse while Switch has no acknowledgement
    std::optional<ListenDecisionControl> acknowledgedControl; // its decision was just accepted
    double acknowledgementElapsedSeconds = 0.0;
    std::optional<ListenDecisionControl> focusedControl;
    std::optional<ListenDecisionControl> pressedControl;

    bool operator==(const ListenDecisionSnapshot&) const = default;
};

struct ListenDecisionControlGeometry {
    ListenDecisionControl control = ListenDecisionControl::Switch;
    TargetRowRect bounds;
    TargetRowRect hintBounds;    // the key hint directly below the button
    TargetRowRect infoBounds;    // the candidate information button of a Vote, in visual mode
    TargetRowRect captionBounds; // the side caption above a Vote, in visual mode
    std::string caption;
    std::string title;
    std::string keyHint;
    bool enabled = true;
    bool active = false; // the Vote button of the armed side
    bool focused = false;
    bool pressed = false;
    double pulse = 0.0; // confirmation pulse, 0 to 1

    bool operator==(const ListenDecisionControlGeometry&) const = default;
};

enum class ListenDecisionStructuralForm : std::int32_t {
    Stacked = 0, // one control a row, the votes side by side
    Compact = 1, // three rows
    Inline = 2,  // five controls in one row, Switch below
};

struct ListenDecisionGeometry {
    ListenDecisionStructuralForm structuralForm = ListenDecisionStructuralForm::Stacked;
    TargetRowRect bounds;
    TargetRowRect indicatorBounds; // the indicator strip below the first row
    std::array<ListenDecisionControlGeometry, 6> controls{}; // slot i holds control i

    bool operator==(const ListenDecisionGeometry&) const = default;
};

ListenDecisionStructuralForm listenDecisionStructuralFormForWidth(double width);

// Laid out from `top` for `width`; widths below 240 (and a NaN width) are laid out as 240.
ListenDecisionGeometry layoutListenDecisionControls(const ListenDecisionSnapshot& snapshot,
                                                    double width, double top);

// The form the panel shows: no indicator strip, a tighter second row in the Compact form, and
// in visual mode a side caption and an information button at each Vote.
ListenDecisionGeometry layoutPanelListenDecisionControls(const ListenDecisionSnapshot& snapshot,
                                                         std::int32_t width);

const ListenDecisionControlGeometry* listenDecisionControl(const ListenDecisionGeometry& geometry,
                                                           ListenDecisionControl control);

// The focus after an A/B switch: at position 1 a focused VoteSecond hands it to VoteFirst, at
// position 0 a focused VoteFirst to VoteSecond; any other focus stays.
std::optional<ListenDecisionControl>
listenDecisionFocusAfterSwitch(std::optional<ListenDecisionControl> focus,
                               AnonymousAuditionPosition position);

} // namespace tonvik
