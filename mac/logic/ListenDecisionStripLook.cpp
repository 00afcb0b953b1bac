/*
 * Turns a listen-decision snapshot into plain drawing records for the strip. The strip's
 * suspension and acknowledgement are first laid over the panel's snapshot, and that amended copy
 * is what the look is built from. The look runs the shared layout once and copies its rectangles,
 * captions and flags into the records, adding the fitted title size and the accessibility help.
 * Nothing is kept between calls.
 */
#include "mac/logic/ListenDecisionStripLook.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace tonvik::mac {
namespace {

DrawRect drawRectOf(const TargetRowRect& rect) {
    return {rect.x, rect.y, rect.width, rect.height};
}

// Casting a double outside the 32-bit range is undefined, so both ends are caught before the cast.
// NaN and -5 give 0, 3e9 and infinity give 2147483647, and 680.9 gives 680.
std::int32_t layoutWidth(double width) {
    if (!(width > 0)) { // also NaN: the layout takes it to its smallest width
        return 0;
    }
    if (width >= static_cast<double>(std::numeric_limits<std::int32_t>::max())) {
        return std::numeric_limits<std::int32_t>::max();
    }
    return static_cast<std::int32_t>(std::trunc(width));
}

// The system font size plus 5, smaller in half points while the title is wider than the
// button less its insets, and never below 11: the narrow buttons of some widths (Save Render
// from 680 points, a visual-mode Vote) cannot hold their titles at the full size.
double titleSize(const ListenDecisionControlGeometry& control, double systemFontSize,
                 const TextWidthMeasurer& measure) {
    constexpr double kTitleInsets = 12;
    constexpr double kSmallest = 11;
    const double largest = systemFontSize + 5;
    // The lower bound must not exceed the upper one: a system size of 13 gives the range 11 to 18,
    // while a size of 5 gives 10 for both.
    return fittedPointSize(control.title, control.bounds.width - kTitleInsets, largest,
                           std::min(kSmallest, largest), measure);
}

} // namespace

ListenDecisionSnapshot
amendedListenDecisionSnapshot(ListenDecisionSnapshot snapshot, bool interactionSuspended,
                              std::optional<ListenDecisionControl> acknowledged,
                              double acknowledgementElapsedSeconds) {
    // Suspension only clears flags; without it the panel's own values pass through. Clearing
    // visualMode also hides both sides and keeps visualActive false in the look.
    if (interactionSuspended) {
        snapshot.visualMode = false;
        snapshot.transportEnabled = false;
        snapshot.decisionsEnabled = false;
        snapshot.saveRenderEnabled = false;
    }
    snapshot.acknowledgedControl = acknowledged;
    // Without an acknowledged control the passed time is ignored, so an old value cannot reach the
    // layout.
    snapshot.acknowledgementElapsedSeconds = acknowledged ? acknowledgementElapsedSeconds : 0.0;
    return snapshot;
}

ListenDecisionStripLook listenDecisionStripLook(const ListenDecisionSnapshot& amended, double width,
                                                double systemFontSize,
                                                const TextWidthMeasurer& measure) {
    const ListenDecisionGeometry geometry =
        layoutPanelListenDecisionControls(amended, layoutWidth(width));
    ListenDecisionStripLook look;
    for (std::size_t index = 0; index < look.buttons.size(); ++index) {
        // The array index doubles as the enum value, so the controls must be numbered 0 to 5, and
        // the layout must hold an entry for each of them.
        const ListenDecisionControlGeometry& control =
            *listenDecisionControl(geometry, static_cast<ListenDecisionControl>(index));
        look.buttons[index] = {
            .frame = drawRectOf(control.bounds),
            .title = control.title,
            .fontSize = titleSize(control, systemFontSize, measure),
            .enabled = control.enabled,
            .pressed = control.pressed,
            .pulse = control.pulse,
            .accessibilityHelp = control.pressed ? "Decision accepted" : "",
            .visualActive = amended.visualMode && control.active,
            .hintFrame = drawRectOf(control.hintBounds),
            .keyHint = control.keyHint,
        };
    }
    for (std::size_t side = 0; side < look.sides.size(); ++side) {
        // A skipped side keeps its default record, so hidden sides compare equal whatever the
        // strip's width.
        if (!amended.visualMode) {
            continue;
        }
        const ListenDecisionControlGeometry& vote =
            *listenDecisionControl(geometry, side == 0 ? ListenDecisionControl::VoteFirst
                                                       : ListenDecisionControl::VoteSecond);
        look.sides[side] = {.shown = true,
                            .infoFrame = drawRectOf(vote.infoBounds),
                            .captionFrame = drawRectOf(vote.captionBounds),
                            .caption = vote.caption};
    }
    return look;
}

} // namespace tonvik::mac
