/*
 * Turns a tag, a tone or the sheet's form into fixed values, and a caller's text measurer into
 * font sizes and button frames. Nothing is kept between calls, so a widened frame has to be worked
 * out again whenever a title changes. The font size and the inset serve both the fitting of
 * control text and the widening of buttons, so changing either affects both.
 */
#include "mac/logic/FxPresetSheetLook.h"

#include "mac/logic/PanelPalette.h"

#include <algorithm>
#include <cmath>

namespace tonvik::mac {
namespace {

constexpr double kFxPresetFontSize = 13;
constexpr double kSmallestFxPresetFontSize = 11;
constexpr double kFxPresetTitleInsets = 12;

} // namespace

FxPresetSheetButton fxPresetOperationButton(int tag) {
    struct Initial {
        const char* title;
        DrawRect frame;
    };
    static const std::array<Initial, kFxPresetOperationCount> initial = {{
        {"Load Preset", {16, 61, 112, 28}},
        {"Load Compatible Targets", {132, 61, 180, 28}},
        {"Save As", {604, 61, 100, 28}},
        {"Rename", {132, 61, 92, 28}},
        {"Delete", {228, 61, 92, 28}},
        {"Retry Restore", {16, 17, 120, 28}},
        {"Accept Current State", {140, 17, 174, 28}},
    }};
    // Tags start at 1, slots at 0. For a tag outside 1 to 7, at() throws std::out_of_range; tag 0
    // becomes a huge index and throws too.
    const Initial& chosen = initial.at(static_cast<std::size_t>(tag - 1));
    FxPresetSheetButton button;
    button.tag = tag;
    button.title = chosen.title;
    button.frame = chosen.frame;
    return button;
}

FxPresetStatusColor fxPresetStatusColor(FxPresetStatusTone tone, bool increaseContrast) {
    using System = FxPresetStatusColor::System;
    switch (tone) {
    case FxPresetStatusTone::fault:
        return increaseContrast ? FxPresetStatusColor{System::red, {}}
                                : FxPresetStatusColor{System::none, DrawColor::rgb(246, 141, 141)};
    case FxPresetStatusTone::armed:
        return increaseContrast ? FxPresetStatusColor{System::orange, {}}
                                : FxPresetStatusColor{System::none, DrawColor::rgb(237, 190, 120)};
    case FxPresetStatusTone::ordinary:
        break;
    }
    return increaseContrast ? FxPresetStatusColor{System::label, {}}
                            : FxPresetStatusColor{System::none, palette::text};
}

double fxPresetSheetHeight(bool compact) {
    return compact ? kFxPresetSheetCompactHeight : kFxPresetSheetHeight;
}

double fxPresetTopControlY(double fullY, bool compact) {
    // The shift equals the difference of the two heights, 390 - 340 = 50. A y of 300 becomes 250,
    // which leaves 90 above it in either form.
    return compact ? fullY - kFxPresetSheetCompactShift : fullY;
}

double fittedFxPresetFontSize(const std::string& text, double controlWidth, double densityIncrement,
                              const TextWidthMeasurer& measure) {
    return fittedPointSize(text, controlWidth - kFxPresetTitleInsets,
                           kFxPresetFontSize + densityIncrement, kSmallestFxPresetFontSize,
                           measure);
}

DrawRect fxPresetOperationFrame(const FxPresetSheetButton& button, double densityIncrement,
                                const TextWidthMeasurer& measure) {
    DrawRect frame = button.frame;
    const double needed = std::ceil(measure(button.title, kFxPresetFontSize + densityIncrement)) +
                          kFxPresetTitleInsets;
    if (needed <= frame.width) {
        return frame;
    }
    if (button.tag == static_cast<int>(FxPresetOperation::saveAs)) {
        // The right edge must be read before the width changes. Save As spans 604 to 704, so a
        // title needing 130 starts at 574.
        frame.x = frame.maxX() - needed; // it ends at the sheet's right margin
    }
    frame.width = needed;
    return frame;
}

} // namespace tonvik::mac
