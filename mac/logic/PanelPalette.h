#pragma once

// The panel's dark palette and the colours the controls draw with.

#include "mac/logic/DrawList.h"

namespace tonvik::mac::palette {

inline const DrawColor background = DrawColor::rgb(39, 44, 50);
inline const DrawColor raisedStrip = DrawColor::rgb(47, 53, 60);
inline const DrawColor field = DrawColor::rgb(27, 32, 37);
inline const DrawColor border = DrawColor::rgb(129, 147, 165);
inline const DrawColor text = DrawColor::rgb(211, 223, 231);
inline const DrawColor dimText = DrawColor::rgb(174, 189, 202);
inline const DrawColor green = DrawColor::rgb(156, 205, 119);
inline const DrawColor quietBorder = DrawColor::rgb(72, 83, 96);
inline const DrawColor focusRing = DrawColor::rgb(123, 189, 232);
inline const DrawColor actionCaption = DrawColor::rgb(92, 161, 217);
inline const DrawColor frozenCount = DrawColor::rgb(172, 190, 177);
// A title on a plate lit with the border colour, a pressed button's.
inline const DrawColor pressedTitle = DrawColor::rgb(27, 32, 37);

// The flat style of the prepare controls.
inline const DrawColor preparationButtonFill = DrawColor::rgb(46, 100, 72);
inline const DrawColor preparationDisabledFill = DrawColor::rgb(37, 70, 53);
inline const DrawColor preparationStepperFill = DrawColor::rgb(28, 36, 35);

} // namespace tonvik::mac::palette
