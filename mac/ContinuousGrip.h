#pragma once

// The grip painter of the loudness slider and the target rows' range handles.

#import "mac/TonvikAppKit.h"

void drawContinuousGrip(CGRect rect, NSColor* color, bool productStyle, bool outline, bool split);
