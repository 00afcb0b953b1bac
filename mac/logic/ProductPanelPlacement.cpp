/*
 * Turns a gathered panel state, a view size and a text measurer into one record of frames, texts,
 * fonts and flags for the controls. placeProductPanel first fixes what later steps read: the
 * derived state, the fonts and the caption, then a Context of measured facts. The header band
 * comes next, the Adjust toolbar and rows follow in Adjust mode, and the remaining regions stack
 * below. A cursor d, the distance down from the top strip, passes from step to step, so their
 * order decides the layout. Later steps may overwrite frames set by earlier ones, as the wide
 * toolbar does with the caption and the output status.
 */
#include "mac/logic/ProductPanelPlacement.h"

#include "mac/logic/PanelPalette.h"
#include "mac/logic/ProductPanelPlacementParts.h"
#include "mac/logic/TextFit.h"
#include "rows/AdjustToolbarGeometry.h"
#include "rows/PanelLayoutPolicy.h"
#include "rows/TargetRowLayout.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tonvik::mac {
namespace {

constexpr double kStripHeight = 26;
constexpr double kLogoWidth = 120;
// Compared for exact equality with the output status to decide whether the contextual action
// button shows, so a change of wording on either side hides that button.
constexpr std::string_view kRestorationNeeded = "Output restoration needed";
constexpr std::string_view kCaptureTitle = "Capture touched";

// Sets only these three fields; text, font, colour and check state stay as they were, and an
// optional left empty means the view keeps its present value.
void place(ProductControlPlacement& control, bool shown, bool enabled, const DrawRect& frame) {
    control.shown = shown;
    control.enabled = enabled;
    control.frame = frame;
}

void setLabel(ProductControlPlacement& control, std::string text, const ProductFont& font,
              const DrawColor& color) {
    control.text = std::move(text);
    control.font = font;
    control.color = color;
}

// In Adjust mode the logo button needs at least one varying target, so it is disabled while the
// count is 0 and the caption reads "ADD TARGETS". In the review it needs a preparation that can
// start; outside both modes being interactive is enough.
bool productModeButtonEnabled(const ProductPanelState& state, const ProductDerivedState& derived) {
    if (!derived.interactive) {
        return false;
    }
    if (derived.adjustMode) {
        return state.varyingTargetCount > 0;
    }
    return !state.reviewVisible || state.canPrepareCandidates;
}

std::string varyingCountText(std::int32_t count) {
    return "Varying Target Count: " + std::to_string(count);
}

constexpr double kSmallestCaptureSize = 11;

bool captureTitleFits(const placement::Context& context, const ProductFont& font,
                      double buttonWidth) {
    // The title is measured on one line. 30 points of the width are kept back from it, the same 30
    // that trimmedCaptureFrame adds, so a title that fits still fits after trimming.
    const ProductTextExtent extent = context.measure(kCaptureTitle, font, 0);
    return extent.width <= buttonWidth - 30 && extent.height <= 18;
}

// From 11 + t down in half points until the title fits its button, never below 11.
ProductFont captureButtonFont(const placement::Context& context, double buttonWidth) {
    ProductFont font = context.fonts.base;
    font.size = fittedPointSize(font.size, kSmallestCaptureSize, [&](double size) {
        return captureTitleFits(context, ProductFont{font.style, size}, buttonWidth);
    });
    return font;
}

// The room of the wide toolbar's capture button, which grows with the panel.
double wideCaptureWidth(double width) {
    // 124 is the 116 points from the left edge of the target buttons to the panel's right edge,
    // plus a gap of 8. At width 600 the caption starts at 368, which leaves 600 - 124 - 368 = 108
    // points, 78 of them for the title.
    return width - 124 - placement::captionLeft(width);
}

// The check box as wide as its title needs, at the right end of its room beside "Add targets":
// bordered across the whole room of a wide panel it reads as a text field.
DrawRect trimmedCaptureFrame(const placement::Context& context, DrawRect room,
                             const ProductFont& font) {
    // Rounding up keeps a fractional title width from being cut. At width 700 the room starts at
    // 418 and is 158 wide; a title of 80.3 needs 81 + 30 = 111, so x becomes 576 - 111 = 465 and
    // the right edge stays at 576.
    const double needed = std::ceil(context.measure(kCaptureTitle, font, 0).width) + 30;
    if (needed < room.width) {
        room.x = room.maxX() - needed;
        room.width = needed;
    }
    return room;
}

// The caption's bold 15 + t, smaller in half points (never below 11) while its words, wrapped
// at the label's width, are wider than it or take more lines than its height holds: beside the
// logo of a narrow panel "TOURNAMENT" alone is wider than the caption.
ProductFont fittedCaptionFont(const placement::Context& context, std::string_view caption,
                              const DrawRect& frame) {
    constexpr double kLabelCellPadding = 4;
    constexpr double kSmallest = 11;
    // The text is measured at the width left inside the label, not at the frame's width. A panel
    // 300 wide has a caption frame of 70, so the words wrap at 66.
    const double wrapWidth = frame.width - kLabelCellPadding;
    ProductFont font = context.fonts.caption;
    font.size = fittedPointSize(font.size, kSmallest, [&](double size) {
        const ProductTextExtent extent =
            context.measure(caption, ProductFont{font.style, size}, wrapWidth);
        // Both tests are needed: a single long word cannot wrap and overruns the width, while
        // several short words wrap within it but can become too tall.
        return extent.width <= wrapWidth && extent.height <= frame.height;
    });
    return font;
}

// The wide toolbar: the caption and the output status share the header band's upper half.
double placeWideToolbar(const placement::Context& context, ProductPanelPlacement& placement) {
    // Replaces the caption and output status frames from placeHeaderBand, so it must run after it.
    // The caption shrinks from 69 to 24 points high, which is why its font is fitted only later.
    // The rows lie at 11 to 35, 38 to 58 and 62 to 82 below the strip, and the returned 92 leaves
    // 10 points before the target rows.
    const placement::Bounds& b = context.bounds;
    const double l = placement::leftOfLogo(b.width);
    const double cx = placement::captionLeft(b.width);
    placement[ProductControl::actionCaption].frame = b.fromTop(cx, 11, b.width - cx - 12, 24);
    placement[ProductControl::outputStatus].frame = b.fromTop(14, 38, l - 26, 20);
    placement[ProductControl::expandCollapseRowsButton].frame = b.fromTop(14, 62, 38, 20);
    // Ends at 64 + l - 76 = l - 12, level with the output status above it and 12 points short of
    // the logo. The l - 76 is also the width that placeAdjustToolbar tests the count text against;
    // change them together.
    placement[ProductControl::varyingCountLabel].frame = b.fromTop(64, 62, l - 76, 20);
    placement[ProductControl::addTargetsButton].frame = b.fromTop(b.width - 116, 38, 104, 20);
    placement[ProductControl::clearTargetsButton].frame = b.fromTop(b.width - 116, 62, 104, 20);
    placement[ProductControl::captureButton].frame =
        b.fromTop(cx, 62, wideCaptureWidth(b.width), 20);
    return 92;
}

double placeCompactToolbar(const placement::Context& context, double toolbarOffset,
                           ProductPanelPlacement& placement) {
    const placement::Bounds& b = context.bounds;
    const std::int32_t width = placement::wholePoints(b.width);
    // The shared geometry works in whole points, so both sizes are truncated first. The height
    // passed on is the one below the top strip.
    const AdjustToolbarGeometry geometry = adjustToolbarGeometryForWidth(
        width, panelLayoutPolicyForSize(width, placement::wholePoints(b.top)).density, true);
    // The geometry's y runs downwards from the toolbar's own upper edge, so adding toolbarOffset
    // gives the distance below the strip that fromTop expects.
    const auto slot = [&](ProductControl control, AdjustToolbarControl slotControl) {
        const PanelRect& r = adjustToolbarControlBounds(geometry, slotControl);
        placement[control].frame = b.fromTop(r.x, toolbarOffset + r.y, r.width, r.height);
    };
    slot(ProductControl::addTargetsButton, AdjustToolbarControl::AddTargets);
    slot(ProductControl::captureButton, AdjustToolbarControl::Capture);
    slot(ProductControl::varyingCountLabel, AdjustToolbarControl::VaryingCount);
    slot(ProductControl::clearTargetsButton, AdjustToolbarControl::ClearTargets);
    slot(ProductControl::expandCollapseRowsButton, AdjustToolbarControl::ExpandCollapseRows);
    return toolbarOffset + geometry.height + 8;
}

} // namespace

// The count font ignores the delta and stays at 16, while the emphasised size follows the base. A
// delta of 1 gives base 12, caption 16, prepare 14, count 16 and emphasised 15.
ProductFonts productFonts(double typographyDelta) {
    const double base = 11 + typographyDelta;
    return {.base = {ProductFontStyle::system, base},
            .caption = {ProductFontStyle::bold, 15 + typographyDelta},
            .prepare = {ProductFontStyle::semibold, 13 + typographyDelta},
            .count = {ProductFontStyle::monospacedDigitSemibold, 16},
            .emphasised = {ProductFontStyle::bold, base + 3}};
}

// Tests the modes in order: Adjust, then review, then a run. Outside the first two, a run without
// a winner on offer reads "DISCARD RUN". placeHeaderBand compares the result with "ADD TARGETS" to
// highlight the header, so that wording must match in both places.
std::string productActionCaption(const ProductPanelState& state,
                                 const ProductDerivedState& derived) {
    if (derived.adjustMode) {
        return state.varyingTargetCount != 0 ? "BLIND TOURNAMENT" : "ADD TARGETS";
    }
    if (state.reviewVisible) {
        return "RENDER TOURNAMENT CONTENDERS";
    }
    return derived.winnerOnOffer ? "APPLY WINNER" : "DISCARD RUN";
}

std::string preparationRangeName(std::int32_t count, bool further) {
    // The flag has to be tested first because 4 occurs in both sets: "Just a little more (4)" for
    // a further preparation, "Quick test (4)" otherwise.
    if (further) {
        switch (count) {
        case 4:
            return "Just a little more (4)";
        case 8:
            return "A few more (8)";
        case 12:
            return "Some more (12)";
        default:
            return {};
        }
    }
    switch (count) {
    case 2:
        return "Soundcheck (2)";
    case 4:
        return "Quick test (4)";
    case 10:
        return "Small tournament (10)";
    case 20:
        return "Tournament (20)";
    default:
        return {};
    }
}

namespace placement {

std::int32_t wholePoints(double value) {
    // Written as a negated comparison because each comparison with NaN is false; value <= 0 would
    // let NaN through to the cast.
    if (!(value > 0)) { // also NaN
        return 0;
    }
    // Capped before the cast, since converting a double outside the integer's range is undefined
    // behaviour. Ordinary sizes only lose their fraction: 639.9 becomes 639.
    if (value >= static_cast<double>(std::numeric_limits<std::int32_t>::max())) {
        return std::numeric_limits<std::int32_t>::max();
    }
    return static_cast<std::int32_t>(std::trunc(value));
}

namespace {

// Never below 1, also for a width that is not a number.
double atLeastOne(double width) {
    return width >= 1 ? width : 1;
}

} // namespace

DrawRect Bounds::fromTop(double x, double d, double frameWidth, double frameHeight) const {
    // y grows upwards, so the lower edge is the strip's edge less the distance and the frame's own
    // height. With top 474, d 11 and height 69, y is 394 and the upper edge 463. A d of -26 with
    // height 26 gives y = top, which fills the strip itself.
    return {x, top - d - frameHeight, atLeastOne(frameWidth), frameHeight};
}

DrawRect Bounds::fromBottom(double x, double bottom, double frameWidth, double frameHeight) const {
    return {x, bottom, atLeastOne(frameWidth), frameHeight};
}

// The logo is centred, so half of what it leaves lies on each side: 240 at width 600.
double leftOfLogo(double width) {
    return (width - kLogoWidth) / 2;
}

double captionLeft(double width) {
    // The logo's right edge plus a gap of 8, so 368 at width 600.
    return (width + kLogoWidth) / 2 + 8;
}

// Reads placement.caption, which must already be set. The frames given here are those of the
// narrow form; the caption font is provisional and is replaced once the caption's final frame is
// known.
void placeHeaderBand(const Context& context, ProductPanelPlacement& placement) {
    const ProductPanelState& state = context.state;
    const ProductDerivedState& derived = context.derived;
    const Bounds& b = context.bounds;
    const double l = leftOfLogo(b.width);
    const double cx = captionLeft(b.width);
    const bool menusEnabled = !state.view.rendering;
    place(placement[ProductControl::productMenu], true, menusEnabled, b.fromTop(4, -26, 74, 26));
    place(placement[ProductControl::optionsMenu], true, menusEnabled, b.fromTop(78, -26, 72, 26));
    placement.fxTargetPresetsItemEnabled =
        derived.interactive && state.fxTargetPresetEntryPointVisible;

    ProductControlPlacement& logo = placement[ProductControl::productModeButton];
    place(logo, true, productModeButtonEnabled(state, derived), b.fromTop(l, 11, kLogoWidth, 69));
    logo.toolTip = placement.caption;
    logo.accessibilityLabel = "Tonvik logo. " + placement.caption;

    ProductControlPlacement& caption = placement[ProductControl::actionCaption];
    place(caption, true, true, b.fromTop(cx, 11, b.width - cx - 12, 69));
    setLabel(caption, placement.caption, context.fonts.caption, palette::actionCaption);

    place(placement[ProductControl::rollingHeader], true, true, b.fromTop(0, 0, b.width, 84));
    placement.headerHighlighted = state.view.logoHovered || placement.caption == "ADD TARGETS";
    // A live run stills the header unless visual mode is on; rendering stills it in either case.
    placement.headerAnimates = !state.view.rendering && (!derived.runLive || state.visualMode);

    ProductControlPlacement& output = placement[ProductControl::outputStatus];
    // A status too wide for the space left of the logo gets a line of its own at 84, just below
    // the header. That line ends at 108, which is why the toolbar then starts at 112 instead of
    // 94.
    place(output, true, true,
          context.outputStatusFits ? b.fromTop(18, 60, l - 30, 24)
                                   : b.fromTop(18, 84, b.width - 36, 24));
    setLabel(output, state.outputStatus, context.fonts.base, palette::green);

    ProductControlPlacement& visual = placement[ProductControl::visualMode];
    // The max and the min switch at the same width, 426, so the right edge stays 12 points inside
    // the panel. At 600 the box runs from 455 for 133 points to 588; at 300 it runs from 218 for
    // 70 points to 288.
    place(visual, derived.runLive, derived.interactive,
          b.fromTop(std::max(cx, b.width - 145), 64, std::min(b.width - cx - 12, 133.0), 24));
    visual.state = state.visualMode;

    ProductControlPlacement& contextual = placement[ProductControl::contextualActionButton];
    // Covers 10 to 42 points above the lower edge; the bottom margins in placeAdjustRows leave
    // room for it.
    place(contextual, context.contextualButtonShown, true, b.fromBottom(18, 10, b.width - 36, 32));
    contextual.text = state.contextualHeading;
}

// Returns where the rows start; the cursor of the Blind column starts there in Adjust mode.
double placeAdjustToolbar(const Context& context, ProductPanelPlacement& placement) {
    const ProductPanelState& state = context.state;
    const double l = leftOfLogo(context.bounds.width);
    const std::string countText = varyingCountText(state.varyingTargetCount);
    // The wide form also needs room for the capture title at its smallest size, which the
    // narrowest wide panels do not have.
    placement.wideAdjustToolbar =
        context.outputStatusFits && context.bounds.width >= 600 &&
        context.measure(countText, context.fonts.base, 0).width <= l - 76 &&
        captureTitleFits(context, {ProductFontStyle::system, kSmallestCaptureSize},
                         wideCaptureWidth(context.bounds.width));
    const double rowsStart = placement.wideAdjustToolbar
                                 ? placeWideToolbar(context, placement)
                                 : placeCompactToolbar(context, placement.toolbarOffset, placement);

    const bool interactive = context.derived.interactive;
    for (const ProductControl control :
         {ProductControl::addTargetsButton, ProductControl::captureButton,
          ProductControl::varyingCountLabel, ProductControl::clearTargetsButton,
          ProductControl::expandCollapseRowsButton}) {
        // Only shown is set for all five. The count label and the expand button get no enabled
        // value in this step, so the default of true stands for them while the other three follow
        // interactive.
        placement[control].shown = true;
    }
    placement[ProductControl::addTargetsButton].enabled = interactive;
    placement[ProductControl::clearTargetsButton].enabled = interactive;
    ProductControlPlacement& capture = placement[ProductControl::captureButton];
    capture.enabled = interactive;
    capture.state = state.touchedTargetCaptureEnabled;
    // Fitted to the whole room before the frame is trimmed. The trim measures the title in this
    // font and dereferences the optional, so the order cannot be swapped.
    capture.font = captureButtonFont(context, capture.frame.width);
    if (placement.wideAdjustToolbar) {
        capture.frame = trimmedCaptureFrame(context, capture.frame, *capture.font);
    }
    setLabel(placement[ProductControl::varyingCountLabel], countText, context.fonts.base,
             palette::text);

    const TargetRowsExpansionControlPresentation expansion =
        targetRowsExpansionControlPresentation(state.anyAdjustTargetRowExpanded);
    ProductControlPlacement& expand = placement[ProductControl::expandCollapseRowsButton];
    expand.text = expansion.glyph;
    expand.toolTip = expansion.title;
    expand.accessibilityLabel = expansion.toolTip;
    return rowsStart;
}

void placeAdjustRows(const Context& context, double rowsStart, ProductPanelPlacement& placement) {
    const Bounds& b = context.bounds;
    // The contextual action button takes the bottom, the status sits above it.
    const double bottomMargin = context.contextualButtonShown ? (context.runStatusShown ? 100 : 50)
                                : context.runStatusShown      ? 60
                                                              : 10;
    // The height is what remains after the start and the margin, so the lower edge lands exactly
    // on the margin. With top 474, rowsStart 92 and margin 10 the height is 372 and y is 10.
    place(placement[ProductControl::adjustTargetRowsScroll], true, true,
          b.fromTop(18, rowsStart, b.width - 36, b.top - rowsStart - bottomMargin));
}

} // namespace placement

ProductPanelPlacement placeProductPanel(const ProductPanelState& state, double width, double height,
                                        const ProductTextMeasurer& measure) {
    ProductPanelPlacement placement;
    // Stored in the result before the context is built, because the context keeps a reference to
    // it.
    placement.derived = deriveProductState(state);
    const double top = height - kStripHeight;
    placement.typographyDelta =
        panelTypographyPolicyForSize(placement::wholePoints(width), placement::wholePoints(top))
            .bodyPointDelta;
    placement.fonts = productFonts(placement.typographyDelta);
    placement.caption = productActionCaption(state, placement.derived);

    placement::Context context{
        .state = state,
        .derived = placement.derived,
        .bounds = {width, height, top},
        .measure = measure,
        .fonts = placement.fonts,
        .outputStatusFits = measure(state.outputStatus, placement.fonts.base, 0).width <=
                            placement::leftOfLogo(width) - 24,
        .contextualButtonShown =
            state.outputStatus == kRestorationNeeded && state.contextualSituation != 0,
        .statusText = productStatusText(state),
    };
    // Set after construction because it reads the context's own status text. Rendering shows the
    // status even when that text is empty.
    context.runStatusShown = state.view.rendering || !context.statusText.empty();
    placement::placeHeaderBand(context, placement);
    // Needed before the Adjust step, whose compact toolbar starts here. In other modes the regions
    // below start directly at this offset.
    placement.toolbarOffset = context.outputStatusFits ? 94 : 112;
    double d = placement.toolbarOffset;
    if (placement.derived.adjustMode) {
        d = placement::placeAdjustToolbar(context, placement);
        placement::placeAdjustRows(context, d, placement);
    }
    ProductControlPlacement& caption = placement[ProductControl::actionCaption];
    // Must follow the Adjust step: the wide toolbar lowers the caption's height to 24, and a font
    // fitted to the earlier 69 could be too large.
    caption.font = fittedCaptionFont(context, placement.caption, caption.frame);
    // Recorded before the cursor moves on. In Adjust mode it is the value the toolbar returned,
    // otherwise the toolbar offset.
    placement.rowsStart = d;
    // Each call starts at the cursor the previous one returned, so reordering these lines moves
    // the regions on the panel.
    d = placement::placePrepareRegion(context, d, placement);
    d = placement::placeDecisionAndAudition(context, d, placement);
    d = placement::placeRunButtons(context, d, placement);
    placement::placeRunStatus(context, d, placement);
    placement.refreshTargetBrowser = state.view.targetBrowserShown;
    return placement;
}

} // namespace tonvik::mac
