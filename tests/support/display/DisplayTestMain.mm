// The display tests' main: GoogleTest inside a running AppKit application, so that windows
// are real windows of a real display (tests/mac/with-display.sh provides one).

#import "tests/support/display/DisplayAppKit.h"

#include <gtest/gtest.h>

namespace {

// What GNUstep's classes keep from their set-up here is theirs: the leak suppressions name this
// function (tests/mac/gnustep-leaks.supp), so nothing else may run in it.
void startDisplayApplication() {
    [NSApplication sharedApplication];
    [NSApp finishLaunching];
    [NSApp activateIgnoringOtherApps:YES];
}

} // namespace

int main(int argc, char** argv) {
    NSAutoreleasePool* pool = [[NSAutoreleasePool alloc] init];
    startDisplayApplication();
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    [pool release];
    return result;
}
