#pragma once

// The large caption that scrolls behind the panel's header while something runs.

#import "mac/TonvikAppKit.h"

#include "mac/logic/DrawList.h"

namespace tonvik::mac {
class RollingHeaderScroll;
}

@interface TonvikRollingHeader : NSView {
    tonvik::mac::RollingHeaderScroll* _scroll; // the caption (_action) and _distance
    NSTimer* _timer;
    double _last; // steady-clock seconds of the last tick
    BOOL _highlighted;
}

@property(nonatomic) BOOL highlighted;

- (void)setAction:(NSString*)action animate:(BOOL)animate;
- (void)tick:(NSTimer*)timer;
- (void)stop;
- (BOOL)isScrolling;
- (double)distance;
- (tonvik::mac::DrawList)drawList;
@end
