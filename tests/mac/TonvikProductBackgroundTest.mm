// The sheets' background in a real window.

#import "mac/TonvikProductBackground.h"
#import "tests/support/display/DisplayFixture.h"

namespace tonvik::mac::test {
namespace {

using TonvikProductBackgroundTest = DisplayTest;

TEST_F(TonvikProductBackgroundTest, FillsTheWindowInThePanelBackground) {
    NSWindow* window = openWindow(NSMakeSize(200, 120));
    TonvikProductBackground* background =
        [[[TonvikProductBackground alloc] initWithFrame:NSMakeRect(0, 0, 200, 120)] autorelease];
    [window setContentView:background];
    EXPECT_TRUE([background isOpaque]);
    screenshot(background);

    [background lockFocus];
    NSBitmapImageRep* pixels =
        [[[NSBitmapImageRep alloc] initWithFocusedViewRect:[background bounds]] autorelease];
    [background unlockFocus];
    NSColor* middle = [[pixels colorAtX:100
                                      y:60] colorUsingColorSpaceName:NSCalibratedRGBColorSpace];
    EXPECT_NEAR([middle redComponent] * 255, 39, 1);
    EXPECT_NEAR([middle greenComponent] * 255, 44, 1);
    EXPECT_NEAR([middle blueComponent] * 255, 50, 1);
}

} // namespace
} // namespace tonvik::mac::test
