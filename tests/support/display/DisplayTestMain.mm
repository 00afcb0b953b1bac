// The display tests' main: GoogleTest inside a running AppKit application, so that windows
// are real windows of a real display (tests/mac/with-display.sh provides one).

#import "tests/support/display/DisplayAppKit.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    NSAutoreleasePool* pool = [[NSAutoreleasePool alloc] init];
    [NSApplication sharedApplication];
    [NSApp finishLaunching];
    [NSApp activateIgnoringOtherApps:YES];
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    [pool release];
    return result;
}
