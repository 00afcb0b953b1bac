#pragma once

// Where every control of the product surface goes and what it shows, worked out from the
// gathered state, the view's size and a text measurer. Frames are in the view's own
// coordinates (y grows upwards, the top strip is the upper 26 points); the stepper's three
// parts are in the stepper box's coordinates. The view applies a value only when it differs
// from the one shown.

#include "mac/logic/DrawList.h"
#include "mac/logic/ProductPanelState.h"
#include "rows/ListenDecisionLayout.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tonvik::mac {

enum class ProductFontStyle : std::int32_t {
    system = 0,
    bold = 1,
    semibold = 2,
    monospacedDigitSemibold = 3,
};

// A system font.
struct ProductFont {
    ProductFontStyle style = ProductFontStyle::system;
    double size = 11;
    bool operator==(const ProductFont&) const = default;
};

// The surface's fonts for a typography delta t.
struct ProductFonts {
    ProductFont base;       // system 11 + t
    ProductFont caption;    // bold 15 + t
    ProductFont prepare;    // semibold 13 + t
    ProductFont count;      // monospaced digits, semibold 16
    ProductFont emphasised; // bold, base size + 3
    bool operator==(const ProductFonts&) const = default;
};

ProductFonts productFonts(double typographyDelta);

struct ProductTextExtent {
    double width = 0;
    double height = 0;
    bool operator==(const ProductTextExtent&) const = default;
};

// The size of a text set in a font: on one line when wrapWidth is 0, else wrapped at it.
using ProductTextMeasurer = std::function<ProductTextExtent(
    std::string_view text, const ProductFont& font, double wrapWidth)>;

enum class ProductControl : std::int32_t {
    productMenu,
    optionsMenu,
    productModeButton, // the logo button
    actionCaption,
    rollingHeader,
    outputStatus,
    visualMode,
    contextualActionButton,
    addTargetsButton,
    captureButton,
    varyingCountLabel,
    clearTargetsButton,
    expandCollapseRowsButton,
    adjustTargetRowsScroll,
    prepareRange,
    preparePoolDivider,
    prepareStepper,
    prepareSmaller, // in the stepper box
    prepareCount,   // in the stepper box
    prepareLarger,  // in the stepper box
    prepareButton,
    listenDecisionView,
    auditionLevelLabel,
    auditionLevel,
    retryMuted,
    baselineMatchButton,
    applyWinnerLevel,
    keepBefore,
    concludedSave,
    cancelRunButton,
    candidateStatusScroll, // with its text view
};

inline constexpr std::size_t productControlCount =
    static_cast<std::size_t>(ProductControl::candidateStatusScroll) + 1;

// One control. An empty optional leaves that property as it is; a hidden control's frame and
// texts are not worked out and are left as they are.
struct ProductControlPlacement {
    bool shown = false;
    bool enabled = true;
    DrawRect frame;
    std::optional<std::string> text; // title, label text or status text
    std::optional<ProductFont> font;
    std::optional<DrawColor> color; // text colour
    std::optional<bool> state;      // check boxes
    std::optional<std::string> toolTip;
    std::optional<std::string> accessibilityLabel;
    bool operator==(const ProductControlPlacement&) const = default;
};

struct ProductPanelPlacement {
    std::array<ProductControlPlacement, productControlCount> controls{};

    ProductDerivedState derived;
    double typographyDelta = 0;
    ProductFonts fonts;

    // Menus: the pull-downs' enabled flags are their controls'; this is the one item of the
    // product menu that has its own.
    bool fxTargetPresetsItemEnabled = false;

    // Header band.
    std::string caption; // the primary action caption
    bool headerHighlighted = false;
    bool headerAnimates = false;

    // Adjust toolbar: the wide form or the compact geometry; the toolbar's offset below the
    // top strip and (in Adjust mode) where the rows start, both measured downwards from the
    // strip. The Blind column starts at rowsStart.
    bool wideAdjustToolbar = false;
    double toolbarOffset = 0;
    double rowsStart = 0;

    // The listen decision view, when shown.
    bool listenDecisionSuspended = false;
    ListenDecisionSnapshot listenDecisionSnapshot;

    // The loudness slider's value; none while a left-mouse drag is under way.
    std::optional<double> auditionLevelValue;

    bool stopVoteFlight = false;       // no pool count to fly to
    bool refreshTargetBrowser = false; // the popover is shown: refresh its model

    ProductControlPlacement& operator[](ProductControl control) {
        return controls[static_cast<std::size_t>(control)];
    }
    const ProductControlPlacement& operator[](ProductControl control) const {
        return controls[static_cast<std::size_t>(control)];
    }
};

// The primary action caption: "BLIND TOURNAMENT", "ADD TARGETS",
// "RENDER TOURNAMENT CONTENDERS", "APPLY WINNER" or "DISCARD RUN".
std::string productActionCaption(const ProductPanelState& state,
                                 const ProductDerivedState& derived);

// The prepare region's name for a contender count; empty for a count without one.
std::string preparationRangeName(std::int32_t count, bool further);

ProductPanelPlacement placeProductPanel(const ProductPanelState& state, double width, double height,
                                        const ProductTextMeasurer& measure);

} // namespace tonvik::mac
