#pragma once

// The decision strip in a real window over a Listen Run prepared on the fake host, inside a
// host view that records what the strip asks of it.

#import "mac/TonvikListenDecisionHost.h"
#import "mac/TonvikListenDecisionView.h"

#include "tests/panel/RunPanelScene.h"

@interface RecordingDecisionHost : NSView <TonvikListenDecisionHost> {
    NSMutableArray* _calls;
    NSPoint _flightSource;
}
// "stop flight", "fly" and "refresh", in order; the last flight's source point.
- (NSArray*)calls;
- (void)forgetCalls;
- (NSPoint)flightSource;
@end

namespace tonvik::mac::test {

// Waits, turning the run loop, until the condition holds or the bound passes; answers whether
// it held.
bool pumpUntil(double boundSeconds, bool (^condition)());

} // namespace tonvik::mac::test
