/*
 * Computes the rectangles, texts and states of the play, vote, drop, save and switch controls. The
 * width picks one of three forms, and that form's function hands each control's rectangle to
 * place, which fills the control's slot. The panel variant runs the same layout from top 0 and
 * then edits the result: it closes the indicator row, tightens the compact form and adds captions
 * in visual mode. Those edits shift finished rectangles, so they depend on the offsets the forms
 * wrote. Nothing is kept between calls.
 */
#include "rows/ListenDecisionLayout.h"

#include "model/NumberText.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace tonvik {

namespace {

// How long an accepted decision shows its button pressed and pulsing.
constexpr double kAcknowledgementSeconds = 0.143;
// The forms write their row offsets out as numbers that already include these heights and the hint
// height, so a change here needs those offsets changed too.
constexpr double kButtonHeight = 51.0;
constexpr double kSwitchHeight = 44.0;
constexpr double kPlayStopWidth = 118.0;
constexpr double kIndicatorWidth = 160.0;
constexpr double kIndicatorHeight = 24.0;
constexpr double kCaptionHeight = 18.0;
constexpr double kInfoSize = 22.0;
constexpr double kCompactTightening = 23.0;

// A NaN extent counts as none.
double nonNegative(double value) {
    return value > 0.0 ? value : 0.0;
}

bool isControl(const std::optional<ListenDecisionControl>& slot, ListenDecisionControl control) {
    return slot && *slot == control;
}

// Outside visual mode both sides read the same. In visual mode the number 0 stands for the
// "Before" side, and 7 gives "Vote #7".
std::string voteTitle(const ListenDecisionSnapshot& snapshot, std::size_t side) {
    if (!snapshot.visualMode) {
        return "Vote";
    }
    const std::int32_t number = snapshot.candidateNumbers[side];
    return number == 0 ? "Vote Before" : "Vote #" + formatInteger(number);
}

// Needs geometry.control to be set already. A pending confirmation disables every control except
// Save Render, which follows its own flag alone.
void setTexts(ListenDecisionControlGeometry& geometry, const ListenDecisionSnapshot& snapshot) {
    const bool open = !snapshot.confirmationPending;
    switch (geometry.control) {
    case ListenDecisionControl::PlayStop:
        geometry.title = "Play / Stop";
        geometry.keyHint = "[SPACE]";
        geometry.enabled = snapshot.transportEnabled && open;
        return;
    case ListenDecisionControl::DropBoth:
        geometry.title = "Drop Both";
        geometry.keyHint = "[ESC]";
        geometry.enabled = snapshot.decisionsEnabled && open;
        return;
    case ListenDecisionControl::Switch:
        geometry.title = "Switch";
        geometry.keyHint = "[LEFT / RIGHT]";
        geometry.enabled = snapshot.decisionsEnabled && open;
        return;
    case ListenDecisionControl::VoteFirst:
    case ListenDecisionControl::VoteSecond: {
        const std::size_t side = geometry.control == ListenDecisionControl::VoteFirst ? 0 : 1;
        geometry.title = voteTitle(snapshot, side);
        // Only the armed side is active, and only an active vote can be enabled or show its key,
        // so at most one of the two votes is open at a time.
        geometry.active = snapshot.armedPosition == static_cast<std::int32_t>(side);
        geometry.keyHint = geometry.active ? "[ENTER]" : "";
        geometry.enabled = snapshot.decisionsEnabled && geometry.active && open;
        return;
    }
    case ListenDecisionControl::SaveRender:
        geometry.title = "Save Render";
        geometry.keyHint.clear();
        geometry.enabled = snapshot.saveRenderEnabled;
        return;
    }
}

// The acknowledged control fades linearly from 1 to 0 over the acknowledgement time: at half of
// it, 0.0715 s, the pulse is 0.5. Once that has run out it stays 0, and an acknowledged Switch
// doesn't fall back to switchPulse.
double pulse(ListenDecisionControl control, const ListenDecisionSnapshot& snapshot,
             bool acknowledged, bool recent) {
    if (acknowledged) {
        return recent ? 1.0 - snapshot.acknowledgementElapsedSeconds / kAcknowledgementSeconds
                      : 0.0;
    }
    // NaN has to be caught before the clamp, which would pass it through.
    if (control == ListenDecisionControl::Switch && !std::isnan(snapshot.switchPulse)) {
        return std::clamp(snapshot.switchPulse, 0.0, 1.0);
    }
    return 0.0;
}

// Writes the whole slot of `control`: its rectangles and its presentation state.
void place(ListenDecisionGeometry& geometry, const ListenDecisionSnapshot& snapshot,
           ListenDecisionControl control, const TargetRowRect& bounds, double hintHeight) {
    // The control's enum value is its index into the slots, so the enum and the array must stay in
    // step.
    ListenDecisionControlGeometry& slot = geometry.controls[static_cast<std::size_t>(control)];
    slot = ListenDecisionControlGeometry{};
    slot.control = control;
    slot.bounds = bounds;
    slot.hintBounds = {bounds.x, bounds.y + bounds.height, bounds.width, hintHeight};
    const bool acknowledged = isControl(snapshot.acknowledgedControl, control);
    const double elapsed = snapshot.acknowledgementElapsedSeconds;
    // A negative or NaN elapsed time fails this test and counts as not recent, which keeps the
    // pulse within 0 to 1.
    const bool recent = acknowledged && 0.0 <= elapsed && elapsed < kAcknowledgementSeconds;
    slot.focused = isControl(snapshot.focusedControl, control);
    slot.pressed = isControl(snapshot.pressedControl, control) || recent;
    slot.pulse = pulse(control, snapshot, acknowledged, recent);
    setTexts(slot, snapshot);
}

// The Switch is the lowest row in every form, so its offset from the top, its height and its hint
// give the total: 320 + 44 + 16 = 380 when stacked.
void finish(ListenDecisionGeometry& geometry, double width, double top, double switchOffset,
            double hintHeight) {
    geometry.bounds = {0.0, top, width, switchOffset + kSwitchHeight + hintHeight};
}

// One control per row, except that the votes share one. Margins are 12 and the gap between the
// votes is 6: at width 240 each vote is 105 wide, the second runs from 123 to 228, and 12 remain
// on the right.
void layoutStacked(ListenDecisionGeometry& geometry, const ListenDecisionSnapshot& snapshot,
                   double w, double t) {
    constexpr double hint = 16.0;
    const double full = nonNegative(w - 24.0);
    const double half = (w - 30.0) / 2.0;
    place(geometry, snapshot, ListenDecisionControl::PlayStop,
          {(w - kPlayStopWidth) / 2.0, t, kPlayStopWidth, kButtonHeight}, hint);
    geometry.indicatorBounds = {12.0, t + 71.0, full, kIndicatorHeight};
    place(geometry, snapshot, ListenDecisionControl::VoteFirst,
          {12.0, t + 101.0, nonNegative(half), kButtonHeight}, hint);
    place(geometry, snapshot, ListenDecisionControl::VoteSecond,
          {half + 18.0, t + 101.0, nonNegative(half), kButtonHeight}, hint);
    place(geometry, snapshot, ListenDecisionControl::DropBoth,
          {12.0, t + 174.0, full, kButtonHeight}, hint);
    place(geometry, snapshot, ListenDecisionControl::SaveRender,
          {12.0, t + 247.0, full, kButtonHeight}, hint);
    place(geometry, snapshot, ListenDecisionControl::Switch, {12.0, t + 320.0, full, kSwitchHeight},
          hint);
    finish(geometry, w, t, 320.0, hint);
}

// The votes flank Play / Stop in the first row, with Drop Both and Save Render sharing the second.
// The 154 is two margins of 12, two gaps of 6 and the 118 of Play / Stop. At width 390 each vote
// is 118 wide and the second ends at 378.
void layoutCompact(ListenDecisionGeometry& geometry, const ListenDecisionSnapshot& snapshot,
                   double w, double t) {
    constexpr double hint = 16.0;
    const double side = (w - 154.0) / 2.0;
    const double half = (w - 30.0) / 2.0;
    place(geometry, snapshot, ListenDecisionControl::VoteFirst,
          {12.0, t, nonNegative(side), kButtonHeight}, hint);
    place(geometry, snapshot, ListenDecisionControl::PlayStop,
          {side + 18.0, t, kPlayStopWidth, kButtonHeight}, hint);
    place(geometry, snapshot, ListenDecisionControl::VoteSecond,
          {side + 142.0, t, nonNegative(side), kButtonHeight}, hint);
    geometry.indicatorBounds = {side - 3.0, t + 69.0, kIndicatorWidth, kIndicatorHeight};
    place(geometry, snapshot, ListenDecisionControl::DropBoth,
          {12.0, t + 95.0, nonNegative(half), kButtonHeight}, hint);
    place(geometry, snapshot, ListenDecisionControl::SaveRender,
          {half + 18.0, t + 95.0, nonNegative(half), kButtonHeight}, hint);
    place(geometry, snapshot, ListenDecisionControl::Switch,
          {12.0, t + 164.0, nonNegative(w - 24.0), kSwitchHeight}, hint);
    finish(geometry, w, t, 164.0, hint);
}

// Drop Both takes 16 % and Save Render 14 % of the inner width; Play / Stop sits in the middle.
void layoutInline(ListenDecisionGeometry& geometry, const ListenDecisionSnapshot& snapshot,
                  double w, double t) {
    constexpr double hint = 22.0;
    const double inner = w - 48.0;
    const double drop = inner * 0.8 / 5.0;
    const double save = inner * 0.7 / 5.0;
    // Half of what the margins, the four gaps and Play / Stop leave over; each vote gets this half
    // less its outer neighbour's width. At width 680 it is 257, so Play / Stop runs from 281 to
    // 399, centred on 340 although Drop Both and Save Render differ in width.
    const double c = (w - 166.0) / 2.0;
    place(geometry, snapshot, ListenDecisionControl::DropBoth,
          {12.0, t, nonNegative(drop), kButtonHeight}, hint);
    place(geometry, snapshot, ListenDecisionControl::VoteFirst,
          {drop + 18.0, t, nonNegative(c - drop), kButtonHeight}, hint);
    place(geometry, snapshot, ListenDecisionControl::PlayStop,
          {c + 24.0, t, kPlayStopWidth, kButtonHeight}, hint);
    place(geometry, snapshot, ListenDecisionControl::VoteSecond,
          {c + 148.0, t, nonNegative(c - save), kButtonHeight}, hint);
    // Placed back from the right margin: 2c + 154 equals w - 12, so the button ends there whatever
    // its width.
    place(geometry, snapshot, ListenDecisionControl::SaveRender,
          {2.0 * c + 154.0 - save, t, nonNegative(save), kButtonHeight}, hint);
    geometry.indicatorBounds = {c + 3.0, t + 77.0, kIndicatorWidth, kIndicatorHeight};
    place(geometry, snapshot, ListenDecisionControl::Switch,
          {12.0, t + 107.0, nonNegative(w - 24.0), kSwitchHeight}, hint);
    finish(geometry, w, t, 107.0, hint);
}

void moveDown(ListenDecisionControlGeometry& control, double offset) {
    control.bounds.y += offset;
    control.hintBounds.y += offset;
}

// The panel has no indicator strip: the rows below it move up into its place.
void removeIndicatorRow(ListenDecisionGeometry& geometry) {
    const TargetRowRect& strip = geometry.indicatorBounds;
    const double stripBottom = strip.y + strip.height;
    for (ListenDecisionControlGeometry& control : geometry.controls) {
        // Rows above the strip stay put. In the compact form from top 0 the strip ends at 93, so
        // the second row moves from 95 to 71 and the Switch from 164 to 140. The strip's own
        // rectangle is left as it was.
        if (control.bounds.y >= stripBottom) {
            moveDown(control, -strip.height);
        }
    }
    geometry.bounds.height -= strip.height;
}

// Shortens Drop Both and Save Render from 51 to 28. Their tops stay, so only their hints, the
// Switch and the total height have to follow by the same 23.
void tightenCompactSecondRow(ListenDecisionGeometry& geometry) {
    for (const ListenDecisionControl id :
         {ListenDecisionControl::DropBoth, ListenDecisionControl::SaveRender}) {
        ListenDecisionControlGeometry& control = geometry.controls[static_cast<std::size_t>(id)];
        control.bounds.height -= kCompactTightening;
        control.hintBounds.y -= kCompactTightening;
    }
    moveDown(geometry.controls[static_cast<std::size_t>(ListenDecisionControl::Switch)],
             -kCompactTightening);
    geometry.bounds.height -= kCompactTightening;
}

// Relies on vote.active from setTexts and on the room addVisualCaptions has made above. The
// caption and the info button are measured from the full width, so they must be set before the
// button is narrowed; the caption keeps that full width while the hint follows the button.
void addSideCaption(ListenDecisionControlGeometry& vote, const char* activeCaption) {
    TargetRowRect& bounds = vote.bounds;
    vote.captionBounds = {bounds.x, bounds.y - kCaptionHeight, bounds.width, kCaptionHeight};
    vote.caption = vote.active ? activeCaption : "SWITCH TO HEAR";
    vote.infoBounds = {bounds.x + bounds.width - kInfoSize, bounds.y + 14.0, kInfoSize, kInfoSize};
    // The info button keeps 6 points from the narrowed button.
    bounds.width -= kInfoSize + 6.0;
    vote.hintBounds.width = bounds.width;
}

void addVisualCaptions(ListenDecisionGeometry& geometry) {
    for (ListenDecisionControlGeometry& control : geometry.controls) {
        // Every control moves, not just the votes, so that the rows keep their distances while the
        // captions take the space above the votes.
        moveDown(control, kCaptionHeight);
    }
    geometry.bounds.height += kCaptionHeight;
    addSideCaption(geometry.controls[static_cast<std::size_t>(ListenDecisionControl::VoteFirst)],
                   "ACTIVE - LEFT");
    addSideCaption(geometry.controls[static_cast<std::size_t>(ListenDecisionControl::VoteSecond)],
                   "ACTIVE - RIGHT");
}

} // namespace

// Both limits are inclusive: 680 is already inline and 390 already compact. NaN fails both tests
// and gives the stacked form.
ListenDecisionStructuralForm listenDecisionStructuralFormForWidth(double width) {
    if (width >= 680.0) {
        return ListenDecisionStructuralForm::Inline;
    }
    if (width >= 390.0) {
        return ListenDecisionStructuralForm::Compact;
    }
    return ListenDecisionStructuralForm::Stacked;
}

ListenDecisionGeometry layoutListenDecisionControls(const ListenDecisionSnapshot& snapshot,
                                                    double width, double top) {
    // NaN is tested separately because std::max with NaN as its first argument returns NaN. Below
    // 240 the layout stays 240 wide, so the result can be wider than the width asked for.
    const double w = std::isnan(width) ? 240.0 : std::max(width, 240.0);
    ListenDecisionGeometry geometry;
    geometry.structuralForm = listenDecisionStructuralFormForWidth(w);
    switch (geometry.structuralForm) {
    case ListenDecisionStructuralForm::Stacked:
        layoutStacked(geometry, snapshot, w, top);
        break;
    case ListenDecisionStructuralForm::Compact:
        layoutCompact(geometry, snapshot, w, top);
        break;
    case ListenDecisionStructuralForm::Inline:
        layoutInline(geometry, snapshot, w, top);
        break;
    }
    return geometry;
}

// The tightening is for the compact form alone, since its fixed slots are edited by name. At width
// 390 the total height goes from 224 to 200 without the strip, to 177 tightened, and to 195 with
// captions.
ListenDecisionGeometry layoutPanelListenDecisionControls(const ListenDecisionSnapshot& snapshot,
                                                         std::int32_t width) {
    ListenDecisionGeometry geometry =
        layoutListenDecisionControls(snapshot, static_cast<double>(width), 0.0);
    removeIndicatorRow(geometry);
    if (geometry.structuralForm == ListenDecisionStructuralForm::Compact) {
        tightenCompactSecondRow(geometry);
    }
    if (snapshot.visualMode) {
        addVisualCaptions(geometry);
    }
    return geometry;
}

// The pointer leads into the given geometry and is valid only as long as that is; null when no
// slot carries the control.
const ListenDecisionControlGeometry* listenDecisionControl(const ListenDecisionGeometry& geometry,
                                                           ListenDecisionControl control) {
    for (const ListenDecisionControlGeometry& slot : geometry.controls) {
        if (slot.control == control) {
            return &slot;
        }
    }
    return nullptr;
}

// Focus on the vote button of the given position crosses to the other vote. Focus on the opposite
// vote, on another control or on nothing comes back unchanged.
std::optional<ListenDecisionControl>
listenDecisionFocusAfterSwitch(std::optional<ListenDecisionControl> focus,
                               AnonymousAuditionPosition position) {
    if (position == AnonymousAuditionPosition::Second &&
        isControl(focus, ListenDecisionControl::VoteSecond)) {
        return ListenDecisionControl::VoteFirst;
    }
    if (position == AnonymousAuditionPosition::First &&
        isControl(focus, ListenDecisionControl::VoteFirst)) {
        return ListenDecisionControl::VoteSecond;
    }
    return focus;
}

} // namespace tonvik
