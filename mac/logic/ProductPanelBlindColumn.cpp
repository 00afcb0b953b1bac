// The Blind column of the product surface: a cursor moves down from the toolbar offset (in
// Adjust mode from the rows' start) and every shown region takes its place below the last.

#include "mac/logic/PanelPalette.h"
#include "mac/logic/ProductPanelPlacementParts.h"
#include "mac/logic/TextFit.h"

#include <algorithm>
#include <cmath>
#include <string_view>

namespace tonvik::mac::placement {
namespace {

// The stepper and the button have separate flags because a review can allow one without the other;
// outside a review both get the same value.
struct PrepareControls {
    std::string text;
    bool stepperEnabled = false;
    bool buttonEnabled = false;
};

// A visible review wins over a pool count when both are there. Its text names the range for the
// selected count while candidates can be prepared, and otherwise falls back to the range text the
// state already holds.
PrepareControls prepareControls(const Context& context) {
    const ProductPanelState& state = context.state;
    const bool interactive = context.derived.interactive;
    if (state.reviewVisible) {
        return {.text = state.canPrepareCandidates
                            ? preparationRangeName(state.selectedCandidateCount,
                                                   state.nextPreparationIsFurther)
                            : state.preparationRangeText,
                .stepperEnabled = interactive && state.canEditCandidateCount,
                .buttonEnabled = interactive && state.canPrepareCandidates};
    }
    // placePrepareRegion returns early when there is neither a review nor a pool count, so on that
    // path the 0 is never used here.
    const std::string count = std::to_string(state.poolCount.value_or(0));
    const bool offered = interactive && state.furtherPreparationAvailable;
    // The emphasised text is kept short, such as "12 in pool.", because it shares one row with the
    // stepper and the button; the longer sentence gets rows of its own.
    return {.text = state.poolCountEmphasized ? count + " in pool."
                                              : count + " in pool. Find more of what you liked.",
            .stepperEnabled = offered,
            .buttonEnabled = offered};
}

// Places the text (and the divider) and returns the stepper's x; d moves below a wrapped text.
double placePrepareText(const Context& context, const std::string& text, double& d,
                        ProductPanelPlacement& placement) {
    const Bounds& b = context.bounds;
    ProductControlPlacement& range = placement[ProductControl::prepareRange];
    range.shown = true;
    ProductControlPlacement& divider = placement[ProductControl::preparePoolDivider];
    divider.shown = context.state.poolCountEmphasized;
    // Emphasised, the text, divider and stepper share one row and d stays as it is. Otherwise the
    // text takes the full width, d moves below it and the stepper starts at the left margin.
    if (context.state.poolCountEmphasized) {
        // The label's cell keeps 2 points free at either side of its text.
        constexpr double kLabelCellPadding = 4;
        const ProductTextExtent cell = context.measure(text, context.fonts.emphasised, 0);
        // Rounded up so that a fraction of a point is not cut from the text: a measured 71.3
        // becomes 75.3 with the padding, then 76.
        const double w = std::ceil(cell.width + kLabelCellPadding);
        const double h = std::ceil(cell.height);
        const double gap = b.width < 480 ? 8 : 14;
        // Centres the label in the 40-point row that the button fills: a height of 18 starts 11
        // below d.
        range.frame = b.fromTop(18, d + (40 - h) / 2, w, h);
        range.font = context.fonts.emphasised;
        divider.frame = b.fromTop(gap + w + 18, d + 3, 1, 34);
        range.text = text;
        range.color = palette::text;
        // Leaves the same gap on both sides of the 1-point divider. With w 76 and gap 14 the label
        // ends at 94, the divider covers 108 to 109 and the stepper starts at 123.
        return 2 * gap + w + 19;
    }
    const double h = std::max(context.measure(text, context.fonts.base, b.width - 36).height, 24.0);
    range.frame = b.fromTop(18, d + 2, b.width - 36, h);
    range.font = context.fonts.base;
    range.text = text;
    range.color = palette::text;
    // The text starts 2 below the old d, so the controls' row begins 1 point under it: a 24-point
    // text moves d by 27.
    d += h + 3;
    return 18;
}

// Relies on choices being in ascending order, since the first and last entries serve as the
// limits. With {4, 8, 12} and a count of 4, smaller is disabled and larger follows the enabled
// argument; an empty list disables both.
void placeStepper(const Context& context, double x, double d, bool enabled,
                  ProductPanelPlacement& placement) {
    const ProductPanelState& state = context.state;
    const std::vector<std::int32_t>& choices = state.candidateCountChoices;
    const std::int32_t count = state.selectedCandidateCount;
    placement[ProductControl::prepareStepper] = {.shown = true,
                                                 .frame = context.bounds.fromTop(x, d + 2, 97, 36)};
    // This frame and the two below are relative to the stepper, not the column, so x and d do not
    // appear in them. They join without gaps: 2 to 33, 33 to 62 and 62 to 93 of its 97 points.
    placement[ProductControl::prepareSmaller] = {.shown = true,
                                                 .enabled = enabled && !choices.empty() &&
                                                            count > choices.front(),
                                                 .frame = {2, 2, 31, 30}};
    placement[ProductControl::prepareLarger] = {.shown = true,
                                                .enabled = enabled && !choices.empty() &&
                                                           count < choices.back(),
                                                .frame = {62, 2, 31, 30}};
    // The count's look follows poolCountEmphasized and not the enabled argument, so it can read as
    // live text while both step buttons are disabled.
    placement[ProductControl::prepareCount] = {
        .shown = true,
        .enabled = !state.poolCountEmphasized,
        .frame = {33, 6, 29, 22},
        .text = std::to_string(count),
        .font = context.fonts.count,
        .color = state.poolCountEmphasized ? palette::frozenCount : palette::text};
}

void placePrepareButton(const Context& context, double x, double d, bool enabled,
                        ProductPanelPlacement& placement) {
    const Bounds& b = context.bounds;
    const std::string title =
        "Prepare " + std::to_string(context.state.selectedCandidateCount) + " contenders.";
    // The 107 is the stepper's 97 points and a gap of 10. The button takes what is left up to the
    // right margin: for x 18 in a width of 400 it starts at 125 and is 257 wide.
    const DrawRect frame = b.fromTop(x + 107, d, b.width - (x + 107) - 18, 40);
    // The title needs 12 points to spare in the prepare font. In a 257-point button a title
    // measuring 250 would need 262, so it gets the base font instead; the frame stays the same.
    const bool narrow = frame.width < context.measure(title, context.fonts.prepare, 0).width + 12;
    placement[ProductControl::prepareButton] = {.shown = true,
                                                .enabled = enabled,
                                                .frame = frame,
                                                .text = title,
                                                .font = narrow ? context.fonts.base
                                                               : context.fonts.prepare};
}

// A full-width command button of the column; returns the cursor below it.
double placeCommand(const Context& context, ProductControl control, bool shown, bool enabled,
                    std::string title, double d, double height, ProductPanelPlacement& placement) {
    // A hidden command returns d untouched, so the next one moves up and leaves no gap.
    if (!shown) {
        return d;
    }
    const Bounds& b = context.bounds;
    placement[control] = {.shown = true,
                          .enabled = enabled,
                          .frame = b.fromTop(18, d, b.width - 36, height),
                          .text = std::move(title)};
    return d + height + 4;
}

} // namespace

// Returns d unchanged when there is nothing to prepare, so the next region takes this one's place.
double placePrepareRegion(const Context& context, double d, ProductPanelPlacement& placement) {
    const ProductPanelState& state = context.state;
    // Set before the early return, because the flag must also be right when the region is not
    // placed.
    placement.stopVoteFlight = !state.poolCount.has_value();
    if (!state.reviewVisible && !state.poolCount) {
        return d;
    }
    const PrepareControls controls = prepareControls(context);
    // Has to run before the stepper and the button: it returns their x and, for a full-width text,
    // moves the d that both use.
    const double x = placePrepareText(context, controls.text, d, placement);
    placeStepper(context, x, d, controls.stepperEnabled, placement);
    placePrepareButton(context, x, d, controls.buttonEnabled, placement);
    // The 40-point row and 14 points of space below it.
    return d + 54;
}

double placeDecisionAndAudition(const Context& context, double d,
                                ProductPanelPlacement& placement) {
    const ProductPanelState& state = context.state;
    const ProductDerivedState& derived = context.derived;
    const Bounds& b = context.bounds;
    if (state.reviewVisible || derived.runLive) {
        // During a review the decision controls still take their place, but suspended, even if the
        // panel is otherwise interactive.
        placement.listenDecisionSuspended = !derived.interactive || state.reviewVisible;
        placement.listenDecisionSnapshot = state.listenDecision;
        if (placement.listenDecisionSuspended) {
            // Changes only the placement's copy, and does so before the layout below, so the
            // height is computed from the same snapshot that the placement carries.
            placement.listenDecisionSnapshot.visualMode = false;
        }
        const double h = layoutPanelListenDecisionControls(placement.listenDecisionSnapshot,
                                                           wholePoints(b.width))
                             .bounds.height;
        placement[ProductControl::listenDecisionView] = {.shown = true,
                                                         .frame = b.fromTop(0, d, b.width, h)};
        d += h + 2;
    }
    // A pending mute keeps the level controls in view even when no run is live.
    if (state.available && (derived.runLive || state.auditionMutePending)) {
        placement[ProductControl::auditionLevelLabel] = {.shown = true,
                                                         .frame =
                                                             b.fromTop(18, d, b.width - 36, 20),
                                                         .text = state.auditionLevelText,
                                                         .font = context.fonts.base,
                                                         .color = palette::text};
        placement[ProductControl::auditionLevel] = {
            .shown = true,
            .enabled = state.auditionLevelEditable && derived.interactive,
            .frame = b.fromTop(18, d + 20, b.width - 36, 24)};
        // While the mouse drags, no level is written to the placement, so a refresh does not pull
        // the slider away from the pointer.
        if (!state.view.leftMouseDragging) {
            placement.auditionLevelValue = state.auditionLevel;
        }
        // A 20-point label, the 24-point slider right under it and 2 points of space.
        d += 46;
    }
    return d;
}

// Passes d through one placeCommand after another, so the order of the calls is the order on
// screen and only shown buttons take room. A 28-point button moves d by 32.
double placeRunButtons(const Context& context, double d, ProductPanelPlacement& placement) {
    const ProductPanelState& state = context.state;
    const ProductDerivedState& derived = context.derived;
    const bool interactive = derived.interactive;
    const bool available = state.available;
    d = placeCommand(context, ProductControl::retryMuted, available && state.retryMutedAvailable,
                     interactive, "Retry muted audition", d, 28, placement);
    d = placeCommand(context, ProductControl::baselineMatchButton,
                     available && state.comparisonActionAvailable, interactive,
                     state.comparisonActionTitle, d, 28, placement);
    const bool lineBreak = state.applyWithLevelLabel.find('\n') != std::string::npos;
    // A label with a line break gets 44 points instead of 28 to hold its second line.
    d = placeCommand(context, ProductControl::applyWinnerLevel, derived.winnerOnOffer,
                     state.applyWithLevelEnabled && interactive, state.applyWithLevelLabel, d,
                     lineBreak ? 44 : 28, placement);
    d = placeCommand(context, ProductControl::keepBefore, available && state.keepBeforeAvailable,
                     interactive, "Keep Before", d, 28, placement);
    d = placeCommand(context, ProductControl::concludedSave,
                     available && !derived.runLive && state.saveWinnerRenderAvailable, interactive,
                     "Save Winner Render", d, 28, placement);

    // Pinned to the bottom edge, so it leaves d alone; placeRunStatus keeps room for it through
    // its bottom margin.
    placement[ProductControl::cancelRunButton] = {
        .shown = !state.view.rendering && (state.reviewVisible || derived.winnerOnOffer),
        .enabled = interactive,
        .frame = context.bounds.fromBottom(18, 18, 118, 28),
        .text = state.reviewVisible ? "Cancel" : "Discard run"};
    return d;
}

// The status's font, smaller in half points (never below 10) while its lines, wrapped in the
// text view's container, take more than the scroll view shows: every line of it stays in view,
// where at the window's smallest size the last of four sat below the fold.
ProductFont fittedStatusFont(const Context& context, std::string_view text, ProductFont font,
                             const DrawRect& frame) {
    constexpr double kLinePadding = 10; // the text container's padding at either side
    constexpr double kSlack = 8;        // what the text view keeps below its last line
    constexpr double kSmallest = 10;
    if (text.empty()) {
        return font;
    }
    // The lower limit is the smaller of 10 and the given size, so a font already below 10 is not
    // enlarged. In a 44-point frame a size fits when its wrapped text is at most 36 high.
    font.size = fittedPointSize(font.size, std::min(kSmallest, font.size), [&](double size) {
        const ProductTextExtent extent =
            context.measure(text, ProductFont{font.style, size}, frame.width - kLinePadding);
        return extent.height + kSlack <= frame.height;
    });
    return font;
}

void placeRunStatus(const Context& context, double d, ProductPanelPlacement& placement) {
    const ProductPanelState& state = context.state;
    const ProductDerivedState& derived = context.derived;
    const Bounds& b = context.bounds;
    const bool rendering = state.view.rendering;
    const std::string& text = context.statusText;
    ProductControlPlacement& status = placement[ProductControl::candidateStatusScroll];
    status.shown = context.runStatusShown;
    // Leaving the text unset also means that the font is not fitted below, since fittedStatusFont
    // gets an empty string and returns the font as given.
    if (!rendering) {
        status.text = text; // while rendering the progress callback owns the text
    }
    // In Adjust mode the status is a fixed 44-point box at the bottom and d is not used.
    if (derived.adjustMode) {
        status.frame = b.fromBottom(18, context.contextualButtonShown ? 50 : 10, b.width - 36, 44);
    } else {
        // The 50 clears the bottom button, which ends 46 above the edge (18 + 28); without a
        // button there 10 is enough.
        const double bottomMargin =
            context.contextualButtonShown || state.reviewVisible || derived.winnerOnOffer ? 50 : 10;
        // Fills the space from d down to the margin. With a top of 600, d at 400 and a margin of
        // 50 it is 150 high; the floor of 24 keeps the height from shrinking to nothing or turning
        // negative.
        status.frame = b.fromTop(18, d, b.width - 36, std::max(b.top - d - bottomMargin, 24.0));
    }
    // Needs the frame and the text set above, as the size is fitted to both.
    status.font = fittedStatusFont(
        context, status.text ? std::string_view(*status.text) : std::string_view(),
        state.statusEmphasized && !rendering ? context.fonts.emphasised : context.fonts.base,
        status.frame);
    // The run's green tells that it completed; a refusal read above it completed nothing.
    const bool editStatusShown =
        text != (state.available ? state.statusText : state.productRunStatus);
    // Text that differs from the panel's plain status counts as an edit message and turns the
    // green off, even while statusHighlighted is set.
    status.color = state.statusHighlighted && !editStatusShown ? palette::green : palette::text;
}

} // namespace tonvik::mac::placement
