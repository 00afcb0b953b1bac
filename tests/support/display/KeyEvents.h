#pragma once

// Key events for the display tests, sent as a user's keys are ([NSApp sendEvent:]), and what
// holds the keyboard.

#import "tests/support/display/DisplayAppKit.h"

#include <cstdint>

namespace tonvik::mac::test {

// A key-down event in that window.
NSEvent* keyDown(NSWindow* window, std::uint16_t keyCode, NSString* characters,
                 NSEventModifierFlags flags = 0);

// What holds the keyboard in the window, by a name a reader finds on screen: a text field's
// editor stands for its field; nil when no view does.
NSView* focusedView(NSWindow* window);

} // namespace tonvik::mac::test
