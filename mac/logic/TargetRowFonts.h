#pragma once

// The fonts a row's texts are set in, from the panel's typography for the window's size.

#include "mac/logic/DrawList.h"
#include "mac/logic/TextFit.h"

namespace tonvik::mac {

struct TargetRowFonts {
    DrawFont title;
    DrawFont secondary;
    DrawFont badge;
    DrawFont field;
    TextWidthMeasurer fieldWidths; // the field font's widths, at any size
};

// From the panel's typography for the window's content size.
TargetRowFonts targetRowFonts(double contentWidth, double contentHeight,
                              TextWidthMeasurer fieldWidths);

} // namespace tonvik::mac
