// The self-drawn buttons in a real window: focus, Return and Enter, Space up the responder
// chain, and the logo button's own Space into the panel and REAPER.

#import "mac/TonvikNativeButton.h"
#import "mac/TonvikProductModeButton.h"
#import "tests/mac/DisplayEvents.h"
#import "tests/support/display/DisplayFixture.h"

#include "mac/ReaperProbePanelNativeWindow.h"
#include "mac/logic/ProductControlsLook.h"
#include "panel/ReaperProbePanel.h"
#include "standin/reaper/ReaperStandin.h"
#include "tests/support/FakeHostAdapter.h"

#include <memory>
#include <vector>

// Counts the clicks of the buttons it is the target of.
@interface ClickCounter : NSObject {
    int _clicks;
}
- (int)clicks;
- (void)clicked:(id)sender;
@end

@implementation ClickCounter
- (int)clicks {
    return _clicks;
}
- (void)clicked:(id)sender {
    (void)sender;
    ++_clicks;
}
@end

namespace tonvik::mac::test {
namespace {

class NativeButtonsDisplayTest : public DisplayTest {
  protected:
    void SetUp() override {
        DisplayTest::SetUp();
        window_ = openWindow(NSMakeSize(320, 140));
        recorder_ =
            [[[TransportSpaceRecorder alloc] initWithFrame:NSMakeRect(0, 0, 320, 140)] autorelease];
        [window_ setContentView:recorder_];
        counter_ = [[[ClickCounter alloc] init] autorelease];
    }

    TonvikNativeButton* addButton(Class kind, NSRect frame) {
        TonvikNativeButton* button = [[[kind alloc] initWithFrame:frame] autorelease];
        [button setTitle:@"Listen"];
        [button setTarget:counter_];
        [button setAction:@selector(clicked:)];
        [recorder_ addSubview:button];
        return button;
    }

    NSWindow* window_ = nil;
    TransportSpaceRecorder* recorder_ = nil;
    ClickCounter* counter_ = nil;
};

TEST_F(NativeButtonsDisplayTest, AMouseOnlyButtonNeverTakesFocusAndSwallowsReturnAndEnter) {
    TonvikNativeButton* button = addButton([TonvikNativeButton class], NSMakeRect(20, 20, 120, 32));
    [button setMouseOnly:YES];
    EXPECT_FALSE([window_ makeFirstResponder:button]);
    EXPECT_NE([window_ firstResponder], button);
    for (const std::uint16_t code : {kReturnKeyCode, kEnterKeyCode}) {
        [button keyDown:keyDown(window_, code, @"\r")];
        [button keyDown:keyDown(window_, code, @"\r", NSEventModifierFlagShift)];
    }
    EXPECT_EQ([counter_ clicks], 0);

    [button setMouseOnly:NO];
    ASSERT_TRUE([window_ makeFirstResponder:button]);
    [window_ sendEvent:keyDown(window_, kReturnKeyCode, @"\r")];
    [window_ sendEvent:keyDown(window_, kEnterKeyCode, @"\x03")];
    EXPECT_EQ([counter_ clicks], 2);
}

TEST_F(NativeButtonsDisplayTest, APlainSpaceOnAnyButtonReachesTransportSpaceUpTheChain) {
    TonvikNativeButton* focusable =
        addButton([TonvikNativeButton class], NSMakeRect(20, 20, 120, 32));
    TonvikNativeButton* mouseOnly =
        addButton([TonvikNativeButton class], NSMakeRect(160, 20, 120, 32));
    [mouseOnly setMouseOnly:YES];

    ASSERT_TRUE([window_ makeFirstResponder:focusable]);
    [window_ sendEvent:keyDown(window_, kSpaceKeyCode, @" ")];
    EXPECT_EQ([recorder_ received], 1);

    ASSERT_TRUE([window_ makeFirstResponder:recorder_]);
    [mouseOnly keyDown:keyDown(window_, kSpaceKeyCode, @" ")];
    EXPECT_EQ([recorder_ received], 2);
    EXPECT_EQ([counter_ clicks], 0);
}

// A panel over the fake host whose REAPER record is the simulated REAPER's.
struct LogoPanel {
    standin::ReaperStandin reaper;
    std::unique_ptr<ReaperProbePanel> panel = std::make_unique<ReaperProbePanel>(
        *reaper.api(), nullptr, std::make_unique<fake::FakeHostAdapter>(),
        std::make_unique<ReaperProbePanelNativeWindow>());
    LogoPanel() { panel->showOrRaise(TonvikPanelSurface::product); }
};

TEST_F(NativeButtonsDisplayTest,
       TheLogosPlainSpaceIsThePanelsPlayStopAndCapsLockTakesTheGeneralPath) {
    LogoPanel scene;
    // The panel opened its own window; actions sent to no one go to the test's window.
    [window_ makeKeyAndOrderFront:nil];
    spin();
    TonvikProductModeButton* logo =
        [[[TonvikProductModeButton alloc] initWithFrame:NSMakeRect(20, 20, 48, 48)
                                                  panel:scene.panel.get()] autorelease];
    [recorder_ addSubview:logo];
    ASSERT_TRUE([window_ makeFirstResponder:logo]);

    [window_ sendEvent:keyDown(window_, kSpaceKeyCode, @" ")];
    EXPECT_EQ(scene.reaper.executedCommands(), (std::vector<int>{40044}));
    EXPECT_EQ([recorder_ received], 0);

    [window_ sendEvent:keyDown(window_, kSpaceKeyCode, @" ", NSEventModifierFlagCapsLock)];
    EXPECT_EQ(scene.reaper.executedCommands(), (std::vector<int>{40044}));
    EXPECT_EQ([recorder_ received], 1);
}

TEST_F(NativeButtonsDisplayTest, TheLogoFadesByStateAndKeepsOneTrackingArea) {
    LogoPanel scene;
    TonvikProductModeButton* logo =
        [[[TonvikProductModeButton alloc] initWithFrame:NSMakeRect(20, 20, 96, 96)
                                                  panel:scene.panel.get()] autorelease];
    [recorder_ addSubview:logo];
    EXPECT_EQ([[logo trackingAreas] count], 1u);
    [logo updateTrackingAreas];
    EXPECT_EQ([[logo trackingAreas] count], 1u);

    const auto opacity = [&] {
        const DrawList list = [logo drawList];
        return std::get<DrawImage>(list.commands().at(0)).opacity;
    };
    EXPECT_EQ(opacity(), 0.84);
    screenshot(recorder_, "resting");
    [logo mouseEntered:nil];
    EXPECT_TRUE([logo isHovered]);
    EXPECT_EQ(opacity(), 1.0);
    screenshot(recorder_, "hovered");
    [logo mouseExited:nil];
    EXPECT_EQ(opacity(), 0.84);
    [logo setEnabled:NO];
    EXPECT_EQ(opacity(), 0.35);
    screenshot(recorder_, "disabled");
}

} // namespace
} // namespace tonvik::mac::test
