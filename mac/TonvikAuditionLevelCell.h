#pragma once

// The cell of the audition loudness slider: a thin bar and the panel's grip as its knob.

#import "mac/TonvikAppKit.h"

#include "mac/logic/DrawList.h"

@interface TonvikAuditionLevelCell : NSSliderCell
- (tonvik::mac::DrawList)barDrawList:(NSRect)rect;
@end
