#pragma once

// Key events and a responder that records transportSpace:, for the display tests.

#import "mac/TonvikAppKit.h"

#include <cstdint>

namespace tonvik::mac::test {

// A key-down event in that window.
NSEvent* keyDown(NSWindow* window, std::uint16_t keyCode, NSString* characters,
                 NSEventModifierFlags flags = 0);

} // namespace tonvik::mac::test

// A view that takes focus and counts the transportSpace: actions that reach it.
@interface TransportSpaceRecorder : NSView {
    int _received;
}
- (int)received;
- (void)transportSpace:(id)sender;
@end
