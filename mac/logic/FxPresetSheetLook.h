#pragma once

// The FX Target Presets sheet's fixed looks: the seven operation buttons' titles and places,
// the status colours, the two heights of the sheet and the fitting of control fonts.

#include "mac/logic/DrawList.h"
#include "mac/logic/TextFit.h"

#include <array>
#include <string>

namespace tonvik::mac {

// The operation buttons, by tag.
enum class FxPresetOperation : int {
    load = 1,
    loadCompatible = 2,
    saveAs = 3,
    rename = 4,
    erase = 5,
    retryRestore = 6,
    acceptCurrentState = 7,
};
inline constexpr int kFxPresetOperationCount = 7;

struct FxPresetSheetButton {
    int tag = 0;
    bool hidden = true;
    bool enabled = false;
    std::string title;
    DrawRect frame;
    bool operator==(const FxPresetSheetButton&) const = default;
};

// The initial title and frame of the operation with that tag (1 to 7).
FxPresetSheetButton fxPresetOperationButton(int tag);

// What the status's colour says.
enum class FxPresetStatusTone { ordinary, fault, armed };

// A colour of 0-255 components, or the system's own colour that replaces it with Increase
// Contrast on.
struct FxPresetStatusColor {
    enum class System { none, red, orange, label };
    System system = System::none;
    DrawColor rgb;
    bool operator==(const FxPresetStatusColor&) const = default;
};
FxPresetStatusColor fxPresetStatusColor(FxPresetStatusTone tone, bool increaseContrast);

// The sheet's content: 720 wide, 390 high with the status area, 340 without; the upper controls
// sit 50 points lower in the short form.
inline constexpr double kFxPresetSheetWidth = 720;
inline constexpr double kFxPresetSheetHeight = 390;
inline constexpr double kFxPresetSheetCompactHeight = 340;
inline constexpr double kFxPresetSheetCompactShift = 50;
double fxPresetSheetHeight(bool compact);
// The y of an upper control laid out for the full sheet, in the given form.
double fxPresetTopControlY(double fullY, bool compact);

// The point size a control's text gets: 13 + the density increment, down by 0.5 while the
// text measured at that size is wider than the control less 12, and never below 11.
double fittedFxPresetFontSize(const std::string& text, double controlWidth, double densityIncrement,
                              const TextWidthMeasurer& measure);

// Where the operation button goes with the title it shows: its own frame, or wider where the
// title does not fit it at the sheet's size, 13 + the density increment (an armed title such as
// "Confirm Delete"), so that it is set as large as its neighbours. Save As, at the right margin,
// grows to the left; the others to the right, where the row has room.
DrawRect fxPresetOperationFrame(const FxPresetSheetButton& button, double densityIncrement,
                                const TextWidthMeasurer& measure);

} // namespace tonvik::mac
