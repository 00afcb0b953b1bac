#pragma once

// Key events and a responder that records transportSpace:, for the display tests.

#import "mac/TonvikAppKit.h"
#import "tests/support/display/KeyEvents.h"

// A view that takes focus and counts the transportSpace: actions that reach it.
@interface TransportSpaceRecorder : NSView {
    int _received;
}
- (int)received;
- (void)transportSpace:(id)sender;
@end
