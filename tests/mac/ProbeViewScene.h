#pragma once

// The panel's content view as the content of a 620 by 586 window, over a panel on the fake host
// that runs Listen Runs, for the view's window tests.

#import "mac/TonvikProbeView.h"
#import "tests/support/display/DisplayFixture.h"

#include "tests/panel/RunPanelScene.h"

#include <cstdint>

namespace tonvik::mac::test {

inline constexpr std::uint16_t kSpaceKey = 49;
inline constexpr std::uint16_t kEscapeKey = 53;

class ProbeViewScene : public DisplayTest {
  protected:
    void SetUp() override {
        DisplayTest::SetUp();
        scene_.open();
    }
    void TearDown() override {
        [view_ shutdown];
        DisplayTest::TearDown();
    }

    void show() {
        window_ = openWindow(NSMakeSize(620, 586));
        view_ = [[[TonvikProbeView alloc] initWithPanel:scene_.panel.get()] autorelease];
        [window_ setContentView:view_];
        [view_ setFrameSize:NSMakeSize(620, 586)];
        [window_ makeFirstResponder:view_];
        spin(0.1);
    }
    // One of the view's controls, by its instance variable's name without the underscore.
    id ivar(NSString* name) { return [view_ valueForKey:name]; }
    NSMenuItem* menuItem(NSString* menu, int index) {
        return (NSMenuItem*)[static_cast<NSPopUpButton*>(ivar(menu)) itemAtIndex:index];
    }

    fixture::RunPanelScene scene_;
    NSWindow* window_ = nil;
    TonvikProbeView* view_ = nil;
};

} // namespace tonvik::mac::test
