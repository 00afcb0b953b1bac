// The scrolling caption in a real window: it scrolls only while animating, and stops with
// Reduce Motion on, when the window hides and when it leaves the window.

#import "mac/TonvikProductBackground.h"
#import "mac/TonvikRollingHeader.h"
#import "tests/support/display/DisplayFixture.h"

#include "tests/mac/DrawListMatchers.h"

namespace tonvik::mac::test {
namespace {

class RollingHeaderDisplayTest : public DisplayTest {
  protected:
    void SetUp() override {
        DisplayTest::SetUp();
        window_ = openWindow(NSMakeSize(560, 180));
        TonvikProductBackground* content = [[[TonvikProductBackground alloc]
            initWithFrame:NSMakeRect(0, 0, 560, 180)] autorelease];
        [window_ setContentView:content];
        header_ =
            [[[TonvikRollingHeader alloc] initWithFrame:NSMakeRect(0, 10, 560, 160)] autorelease];
        [content addSubview:header_];
    }

    NSWindow* window_ = nil;
    TonvikRollingHeader* header_ = nil;
};

TEST_F(RollingHeaderDisplayTest, ScrollsWhileAnimatingAndRestartsOnANewCaption) {
    EXPECT_EQ([header_ hitTest:NSMakePoint(20, 20)], nil);
    [header_ setAction:@"Listening" animate:YES];
    ASSERT_TRUE([header_ isScrolling]);
    EXPECT_TRUE(spinUntil([&] { return [header_ distance] > 155 * 0.1; }));
    const double scrolled = [header_ distance];
    EXPECT_LT(scrolled, 155 * 1.5);
    EXPECT_FALSE(commandsOf<DrawText>([header_ drawList]).empty());
    [header_ setHighlighted:YES];
    screenshot([window_ contentView], "highlighted");

    [header_ setAction:@"Listening" animate:YES];
    EXPECT_GE([header_ distance], scrolled);
    [header_ setAction:@"Rendering" animate:YES];
    EXPECT_LT([header_ distance], scrolled);

    [header_ setAction:@"Rendering" animate:NO];
    EXPECT_FALSE([header_ isScrolling]);
    EXPECT_TRUE([header_ drawList].empty());
    const double stopped = [header_ distance];
    spin(0.1);
    EXPECT_EQ([header_ distance], stopped);
    screenshot([window_ contentView], "stopped");

    [header_ setAction:@"" animate:YES];
    EXPECT_TRUE([header_ drawList].empty());
}

TEST_F(RollingHeaderDisplayTest, ReduceMotionHidingAndLeavingTheWindowStopIt) {
    [NSWorkspace setStandinReduceMotion:YES];
    [header_ setAction:@"Listening" animate:YES];
    EXPECT_FALSE([header_ isScrolling]);
    [NSWorkspace setStandinReduceMotion:NO];

    [header_ setAction:@"Listening" animate:YES];
    ASSERT_TRUE([header_ isScrolling]);
    [window_ orderOut:nil];
    EXPECT_TRUE(spinUntil([&] { return ![header_ isScrolling]; })) << "the next tick stops it";
    [header_ setAction:@"Listening" animate:YES];
    EXPECT_FALSE([header_ isScrolling]);

    ASSERT_TRUE(makeKeyAndWait(window_));
    [header_ setAction:@"Listening" animate:YES];
    ASSERT_TRUE([header_ isScrolling]);
    [header_ retain];
    [header_ removeFromSuperview];
    EXPECT_FALSE([header_ isScrolling]);
    [header_ release];
}

} // namespace
} // namespace tonvik::mac::test
