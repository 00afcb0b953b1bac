#pragma once

// Key events for the display tests, sent as a user's keys are ([NSApp sendEvent:]), and what
// holds the keyboard.

#import "tests/support/display/DisplayAppKit.h"

#include <cstdint>
#include <string>

namespace tonvik::mac::test {

// A key-down event in that window.
NSEvent* keyDown(NSWindow* window, std::uint16_t keyCode, NSString* characters,
                 NSEventModifierFlags flags = 0);

// What holds the keyboard in the window, by a name a reader finds on screen: a text field's
// editor stands for its field; nil when no view does.
NSView* focusedView(NSWindow* window);

// The view as a reader finds it on the screen, for a test's messages: its class, its title or
// text, its identifier and where it is in its window; "(nothing)" for nil.
std::string describeView(NSView* view);

} // namespace tonvik::mac::test
