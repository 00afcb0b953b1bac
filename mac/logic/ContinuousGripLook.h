#pragma once

// The grip of a slider or range handle, and the audition loudness slider's knob and bar.

#include "mac/logic/DrawList.h"

namespace tonvik::mac {

struct GripStyle {
    bool product = false;
    bool outline = false;
    bool split = false;
};

// separator: the system's separator colour, which strokes a grip without product style.
DrawList continuousGripDrawList(const DrawRect& rect, const DrawColor& color, GripStyle style,
                                const DrawColor& separator);

// The 14 x 22 knob centred on the base class's knob rectangle, centre rounded to whole points.
DrawRect levelKnobGripRect(const DrawRect& baseKnob);
// The knob rectangle: the base one joined with the grip's.
DrawRect levelKnobRect(const DrawRect& baseKnob);
DrawColor levelKnobColor(bool enabled);
DrawList levelBarDrawList(const DrawRect& rect, bool increaseContrast);

} // namespace tonvik::mac
