#pragma once

// What the display tests share: a real window on the display, the run loop turned until the
// window manager and AppKit have caught up, and screenshots of a view written to
// build/test/screenshots/ under the running test's name.

#import "tests/support/display/DisplayAppKit.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace tonvik::mac::test {

class DisplayTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // A titled window of that content size, shown and key; closed by TearDown.
    NSWindow* openWindow(NSSize contentSize);
    // Orders the window front and makes it key, then waits for the input focus as below.
    static bool makeKeyAndWait(NSWindow* window);
    // Waits until the display has given the window, which asked for it, the input focus and AppKit
    // holds it key in the active application; asks the window manager as a user would while the
    // focus does not come. Answers whether it got there.
    static bool waitForInputFocus(NSWindow* window);
    // Turns the run loop for the given seconds.
    static void spin(double seconds = 0.05);
    // Turns the run loop until the condition holds or the seconds have passed; answers whether
    // it holds. For what waits on the window manager, which is slower on a busy machine.
    static bool spinUntil(const std::function<bool()>& condition, double seconds = 5);
    // The view's content as a PNG: build/test/screenshots/<Suite>.<Test>[-suffix].png.
    // Returns the file's path.
    std::string screenshot(NSView* view, const std::string& suffix = "");

    NSAutoreleasePool* pool_ = nil;
    NSMutableArray* windows_ = nil;
};

} // namespace tonvik::mac::test
