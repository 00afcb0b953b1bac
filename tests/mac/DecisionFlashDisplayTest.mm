// The confirmation flash and the options sheet in real windows: the overlay's place, level and
// end (the owner resigning key, closing, the fade running out), and the sheet's preview, Apply
// through the panel over the fake host, a failed save, and Cancel.

#import "mac/TonvikConfirmationOptions.h"
#import "mac/TonvikDecisionFlash.h"
#import "mac/TonvikFlashWindow.h"
#import "mac/TonvikNativeButton.h"
#import "mac/TonvikProductBackground.h"
#import "tests/mac/ListenDecisionScene.h"
#import "tests/support/display/DisplayFixture.h"

#include "tests/panel/PanelScene.h"

namespace tonvik::mac::test {
namespace {

using Style = DecisionConfirmationStyle;

bool sameRect(NSRect a, NSRect b) {
    return NSEqualRects(a, b);
}

class DecisionFlashDisplayTest : public DisplayTest {
  protected:
    void SetUp() override {
        DisplayTest::SetUp();
        owner_ = openWindow(NSMakeSize(600, 360));
        [owner_ setLevel:NSFloatingWindowLevel];
        flash_ = [[TonvikDecisionFlash alloc] init];
    }
    void TearDown() override {
        [flash_ release];
        DisplayTest::TearDown();
    }
    bool flashEnds(double bound = 2.0) {
        TonvikDecisionFlash* flash = flash_;
        return pumpUntil(bound, ^{
          return [flash overlay] == nil;
        });
    }

    NSWindow* owner_ = nil;
    TonvikDecisionFlash* flash_ = nil;
};

TEST_F(DecisionFlashDisplayTest, TheOverlayLiesAboveItsOwnerWithTheLevelAndFrameOfItsStyle) {
    struct Case {
        Style style;
        NSRect frame;
        double peak;
    };
    const Case cases[] = {{Style::prominent, [owner_ frame], 128.0 / 255},
                          {Style::flashbang, [[owner_ screen] frame], 210.0 / 255}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.style));
        [flash_ start:c.style owner:owner_];
        NSWindow* overlay =
            [[[flash_ overlay] retain] autorelease]; // looked at after the flash lets it go
        ASSERT_NE(overlay, nil);
        EXPECT_TRUE([overlay isKindOfClass:[TonvikFlashWindow class]]);
        EXPECT_FALSE([overlay canBecomeKeyWindow]);
        EXPECT_FALSE([overlay canBecomeMainWindow]);
        EXPECT_EQ([overlay level], NSFloatingWindowLevel + 1);
        EXPECT_TRUE(sameRect([overlay frame], c.frame));
        EXPECT_EQ([overlay parentWindow], owner_);
        EXPECT_TRUE([[owner_ childWindows] containsObject:overlay]);
        EXPECT_TRUE([overlay isVisible]);
        EXPECT_TRUE([overlay ignoresMouseEvents]);
        EXPECT_TRUE([overlay hidesOnDeactivate]);
        EXPECT_FALSE([overlay isOpaque]);
        EXPECT_LE([overlay alphaValue], c.peak);
        EXPECT_GT([overlay alphaValue], c.peak / 2);
        EXPECT_NE([flash_ timer], nil);
        EXPECT_TRUE([owner_ isKeyWindow]) << "the overlay takes no focus";
        ASSERT_TRUE(flashEnds());
        EXPECT_EQ([[owner_ childWindows] count], 0u);
        EXPECT_FALSE([overlay isVisible]);
    }
}

TEST_F(DecisionFlashDisplayTest, TheDefaultStyleAndReduceMotionShowNoOverlayButStopARunningOne) {
    [flash_ start:Style::flashbang owner:owner_];
    ASSERT_NE([flash_ overlay], nil);
    [flash_ start:Style::standard owner:owner_];
    EXPECT_EQ([flash_ overlay], nil);
    EXPECT_EQ([flash_ timer], nil);
    EXPECT_EQ([[owner_ childWindows] count], 0u);

    [flash_ start:Style::prominent owner:nil];
    EXPECT_EQ([flash_ overlay], nil);
    [NSWorkspace setStandinReduceMotion:YES];
    [flash_ start:Style::prominent owner:owner_];
    EXPECT_EQ([flash_ overlay], nil);
    EXPECT_EQ([flash_ timer], nil);
}

TEST_F(DecisionFlashDisplayTest,
       TheOverlayGoesWhenItsOwnerResignsKeyTheApplicationDeactivatesOrTheOwnerCloses) {
    NSWindow* other = openWindow(NSMakeSize(200, 100));
    [owner_ makeKeyAndOrderFront:nil];
    ASSERT_TRUE(pumpUntil(2.0, ^{
      return [owner_ isKeyWindow] == YES;
    }));
    [flash_ start:Style::flashbang owner:owner_];
    ASSERT_NE([flash_ overlay], nil);
    [other makeKeyWindow];
    EXPECT_EQ([flash_ overlay], nil) << "resigning key ends the flash at once";
    EXPECT_EQ([flash_ timer], nil);

    // So does the application losing its active status (a click into another application).
    [owner_ makeKeyAndOrderFront:nil];
    ASSERT_TRUE(pumpUntil(2.0, ^{
      return [owner_ isKeyWindow] == YES;
    }));
    [flash_ start:Style::flashbang owner:owner_];
    ASSERT_NE([flash_ overlay], nil);
    [[NSNotificationCenter defaultCenter]
        postNotificationName:NSApplicationDidResignActiveNotification
                      object:NSApp];
    EXPECT_EQ([flash_ overlay], nil);

    [owner_ makeKeyAndOrderFront:nil];
    ASSERT_TRUE(pumpUntil(2.0, ^{
      return [owner_ isKeyWindow] == YES;
    }));
    [flash_ start:Style::flashbang owner:owner_];
    ASSERT_NE([flash_ overlay], nil);
    [owner_ close];
    EXPECT_EQ([flash_ overlay], nil);
    EXPECT_EQ([flash_ timer], nil);
}

class ConfirmationOptionsDisplayTest : public DisplayTest {
  protected:
    void SetUp() override {
        DisplayTest::SetUp();
        scene_.open();
        owner_ = openWindow(NSMakeSize(640, 420));
        [owner_ setAppearance:[NSAppearance appearanceNamed:NSAppearanceNameDarkAqua]];
        [owner_ setContentView:[[[TonvikProductBackground alloc]
                                   initWithFrame:NSMakeRect(0, 0, 640, 420)] autorelease]];
    }

    TonvikConfirmationOptions* show() {
        TonvikConfirmationOptions* options =
            [[TonvikConfirmationOptions alloc] initWithPanel:scene_.panel.get() owner:owner_];
        [options show];
        spin(0.2);
        return options; // owned by its sheet from here on
    }
    NSView* content() { return [[owner_ attachedSheet] contentView]; }
    NSPopUpButton* selector() {
        for (NSView* view in [content() subviews]) {
            if ([view isKindOfClass:[NSPopUpButton class]]) {
                return static_cast<NSPopUpButton*>(view);
            }
        }
        return nil;
    }
    TonvikNativeButton* button(NSString* title) {
        for (NSView* view in [content() subviews]) {
            if ([view isKindOfClass:[TonvikNativeButton class]] &&
                [[static_cast<NSButton*>(view) title] isEqualToString:title]) {
                return static_cast<TonvikNativeButton*>(view);
            }
        }
        return nil;
    }
    NSString* detail() {
        for (NSView* view in [content() subviews]) {
            if ([view isKindOfClass:[NSTextField class]] && NSMinY([view frame]) == 100) {
                return [static_cast<NSTextField*>(view) stringValue];
            }
        }
        return nil;
    }
    void choose(NSInteger index) {
        [selector() selectItemAtIndex:index];
        [[selector() target] performSelector:[selector() action] withObject:selector()];
    }

    fixture::PanelScene scene_;
    NSWindow* owner_ = nil;
};

TEST_F(ConfirmationOptionsDisplayTest,
       TheSheetOffersTheThreeStylesAndPreviewsProminentOverThePanel) {
    ASSERT_TRUE(scene_.panel->setDecisionConfirmationStyle(Style::prominent));
    TonvikConfirmationOptions* options = show();
    NSWindow* sheet = [owner_ attachedSheet];
    ASSERT_EQ(sheet, [options sheet]);
    EXPECT_TRUE([[sheet title] isEqualToString:@"Switch / Vote confirmation"]);
    EXPECT_TRUE([[sheet contentView] isKindOfClass:[TonvikProductBackground class]]);
    ASSERT_EQ([selector() numberOfItems], 3);
    EXPECT_TRUE([[selector() itemTitleAtIndex:0] isEqualToString:@"Default (flashes the button)"]);
    EXPECT_TRUE([[selector() itemTitleAtIndex:1]
        isEqualToString:@"Prominent (flashes the entire Tonvik panel)"]);
    EXPECT_TRUE([[selector() itemTitleAtIndex:2]
        isEqualToString:@"Flashbang (brighter flash across the entire screen)"]);
    EXPECT_EQ([selector() indexOfSelectedItem], 1);
    EXPECT_TRUE([[selector() accessibilityLabel] isEqualToString:@"Confirmation style"]);
    screenshot([sheet contentView], "sheet");

    [button(@"Preview") performClick:nil];
    NSWindow* overlay = [[options flash] overlay];
    ASSERT_NE(overlay, nil);
    EXPECT_TRUE(NSEqualRects([overlay frame], [owner_ frame]));
    EXPECT_GT([overlay level], [sheet level]);
    EXPECT_TRUE([button(@"Preview") confirmationPressed]);
    screenshot([sheet contentView], "prominent-preview");
    screenshot([overlay contentView], "prominent-overlay");
    TonvikNativeButton* preview = button(@"Preview");
    ASSERT_TRUE(pumpUntil(2.0, ^{
      return [[options flash] overlay] == nil && ![preview confirmationPressed];
    }));
    EXPECT_EQ([preview confirmationPulse], 0);

    // The sheet losing key status ends the preview and its flash.
    [button(@"Preview") performClick:nil];
    ASSERT_NE([[options flash] overlay], nil);
    [[NSNotificationCenter defaultCenter] postNotificationName:NSWindowDidResignKeyNotification
                                                        object:sheet];
    EXPECT_EQ([[options flash] overlay], nil);
    EXPECT_FALSE([preview confirmationPressed]);

    // Changing the selection clears a running preview at once.
    [button(@"Preview") performClick:nil];
    ASSERT_NE([[options flash] overlay], nil);
    choose(2);
    EXPECT_EQ([[options flash] overlay], nil);
    EXPECT_FALSE([preview confirmationPressed]);
    [button(@"Cancel") performClick:nil];
    spin();
    EXPECT_EQ([owner_ attachedSheet], nil);
    EXPECT_EQ(scene_.panel->decisionConfirmationStyle(), Style::prominent);
}

TEST_F(ConfirmationOptionsDisplayTest, ApplySavesThroughThePanelAndAFailedSaveKeepsTheSheet) {
    show();
    choose(2);
    [button(@"Apply") performClick:nil];
    spin();
    EXPECT_EQ([owner_ attachedSheet], nil);
    EXPECT_EQ(scene_.panel->decisionConfirmationStyle(), Style::flashbang);
    EXPECT_EQ(scene_.host.settings.decisionConfirmationStyle, Style::flashbang);

    scene_.host.failing.insert("saveDecisionConfirmationStyle");
    show();
    EXPECT_EQ([selector() indexOfSelectedItem], 2);
    choose(0);
    [button(@"Apply") performClick:nil];
    spin();
    ASSERT_NE([owner_ attachedSheet], nil);
    EXPECT_TRUE([detail() isEqualToString:@"Could not save. Try Apply again or Cancel."]);
    EXPECT_EQ(scene_.panel->decisionConfirmationStyle(), Style::flashbang);
    screenshot(content(), "failed-save");

    const std::size_t saves = scene_.host.callCount("saveDecisionConfirmationStyle");
    [button(@"Cancel") performClick:nil];
    spin();
    EXPECT_EQ([owner_ attachedSheet], nil);
    EXPECT_EQ(scene_.host.callCount("saveDecisionConfirmationStyle"), saves);
    EXPECT_EQ(scene_.panel->decisionConfirmationStyle(), Style::flashbang);
    EXPECT_EQ(scene_.host.settings.decisionConfirmationStyle, Style::flashbang);
}

} // namespace
} // namespace tonvik::mac::test
