// The FX Target Presets sheet on a panel window over the fake host with FX instances and a
// preset folder of its own: its forms as screenshots, one sheet at a time, and Close.

#import "mac/TonvikNativeButton.h"
#import "mac/TonvikProductBackground.h"
#import "tests/mac/FxPresetSheetControls.h"
#import "tests/support/display/DisplayFixture.h"

#include "mac/FxTargetPresetManager.h"
#include "tests/mac/FxPresetSheetScene.h"

#include <string>

namespace tonvik::mac::test {
namespace {

NSButton* buttonTitled(NSWindow* sheet, NSString* title) {
    for (NSView* view in [[sheet contentView] subviews]) {
        if ([view isKindOfClass:[NSButton class]] && ![view isKindOfClass:[NSPopUpButton class]] &&
            [[static_cast<NSButton*>(view) title] isEqualToString:title]) {
            return static_cast<NSButton*>(view);
        }
    }
    return nil;
}

// The scroll view of the sheet's text view with that accessibility label.
NSScrollView* textArea(NSWindow* sheet, NSString* accessibility) {
    for (NSView* view in [[sheet contentView] subviews]) {
        if ([view isKindOfClass:[NSScrollView class]] &&
            [[[static_cast<NSScrollView*>(view) documentView] accessibilityLabel]
                isEqualToString:accessibility]) {
            return static_cast<NSScrollView*>(view);
        }
    }
    return nil;
}

bool showsScroller(NSScrollView* scroll) {
    NSScroller* scroller = [scroll verticalScroller];
    return scroller != nil && [scroller superview] != nil &&
           ![scroller isHiddenOrHasHiddenAncestor];
}

class FxPresetSheetDisplayTest : public DisplayTest {
  protected:
    void SetUp() override {
        DisplayTest::SetUp();
        scene_.writePreset("bright.json", fixture::eqPreset());
        scene_.open();
        owner_ = openWindow(NSMakeSize(760, 520));
        [owner_ setAppearance:[NSAppearance appearanceNamed:NSAppearanceNameDarkAqua]];
        [owner_ setContentView:[[[TonvikProductBackground alloc]
                                   initWithFrame:NSMakeRect(0, 0, 760, 520)] autorelease]];
    }

    NSWindow* showSheet() {
        showNativeFxTargetPresetManager(*scene_.panel, owner_);
        spin(0.2);
        return [owner_ attachedSheet];
    }

    fixture::PresetPanelScene scene_;
    NSWindow* owner_ = nil;
};

TEST_F(FxPresetSheetDisplayTest, TheSheetShowsItsCompactNormalAndArmedForms) {
    NSWindow* sheet = showSheet();
    ASSERT_NE(sheet, nil);
    EXPECT_TRUE([sheet isKindOfClass:[NSPanel class]]);
    EXPECT_TRUE([[sheet title] isEqualToString:@"Tonvik FX Target Presets"]);
    EXPECT_TRUE([[sheet contentView] isKindOfClass:[TonvikProductBackground class]]);
    EXPECT_TRUE(scene_.panel->fxTargetPresetLibraryOpen());
    // Nothing to report: the short form, the upper controls 50 points lower.
    EXPECT_EQ([[sheet contentView] frame].size.height, 340);
    NSPopUpButton* instances = presetSheetControl<NSPopUpButton>(sheet, @"FX instance");
    ASSERT_NE(instances, nil);
    EXPECT_EQ([instances frame].origin.y, 270);
    ASSERT_EQ([instances numberOfItems], 2);
    EXPECT_TRUE(
        [[instances itemTitleAtIndex:0] isEqualToString:@"1 -- Vocals -- Channel EQ [FX 1]"]);
    choosePresetSheetItem(instances, 0);
    // Its two targets fit the members area: nothing there to scroll.
    NSScrollView* members = textArea(sheet, @"Targets saved in new preset");
    [[members documentView] scrollPoint:NSMakePoint(0, 100)];
    EXPECT_EQ(NSMinY([[members contentView] bounds]), 0);
    NSPopUpButton* presets = presetSheetControl<NSPopUpButton>(sheet, @"Preset");
    ASSERT_EQ([presets numberOfItems], 1);
    choosePresetSheetItem(presets, 0);
    spin();
    EXPECT_FALSE([presetOperation(sheet, 1) isHidden]);
    screenshot([sheet contentView], "compact");

    [presetOperation(sheet, 5) performClick:nil];
    spin();
    EXPECT_TRUE([[presetOperation(sheet, 5) title] isEqualToString:@"Confirm Delete"]);
    // Set as large as the buttons beside it, its button grown to the right for it.
    EXPECT_EQ([[presetOperation(sheet, 5) font] pointSize],
              [[presetOperation(sheet, 1) font] pointSize]);
    EXPECT_EQ(NSMinX([presetOperation(sheet, 5) frame]), 228);
    EXPECT_LT(NSMaxX([presetOperation(sheet, 5) frame]), NSMinX([presetOperation(sheet, 3) frame]));
    EXPECT_EQ([[sheet contentView] frame].size.height, 390);
    EXPECT_EQ([instances frame].origin.y, 320);
    // The status's two lines fit: no scroller beside them.
    EXPECT_FALSE(showsScroller(textArea(sheet, @"FX Target Preset status")));
    screenshot([sheet contentView], "armed");

    [buttonTitled(sheet, @"Refresh") performClick:nil];
    choosePresetSheetItem(instances, 0);
    choosePresetSheetItem(presets, 0);
    [presetOperation(sheet, 3) performClick:nil]; // no name yet
    spin();
    EXPECT_TRUE([[presetOperation(sheet, 5) title] isEqualToString:@"Delete"]);
    EXPECT_EQ([[sheet contentView] frame].size.height, 390);
    screenshot([sheet contentView], "normal");
    [buttonTitled(sheet, @"Close") performClick:nil];
}

TEST_F(FxPresetSheetDisplayTest, RecoveryShowsOnlyItsTwoWaysOut) {
    scene_.enterPresetRecovery();
    NSWindow* sheet = showSheet();
    ASSERT_NE(sheet, nil);
    EXPECT_EQ([[sheet contentView] frame].size.height, 390);
    for (NSInteger tag = 1; tag <= 7; ++tag) {
        EXPECT_EQ([presetOperation(sheet, tag) isHidden], tag < 6) << tag;
    }
    screenshot([sheet contentView], "recovery");
    [buttonTitled(sheet, @"Close") performClick:nil];
}

TEST_F(FxPresetSheetDisplayTest, ASecondRequestWhileASheetIsAttachedDoesNothingAndCloseEndsIt) {
    NSWindow* other = [[[NSWindow alloc] initWithContentRect:NSMakeRect(0, 0, 200, 100)
                                                   styleMask:NSWindowStyleMaskTitled
                                                     backing:NSBackingStoreBuffered
                                                       defer:NO] autorelease];
    [other setReleasedWhenClosed:NO];
    [owner_ beginSheet:other
        completionHandler:^(NSModalResponse){
        }];
    showNativeFxTargetPresetManager(*scene_.panel, owner_);
    spin();
    EXPECT_EQ([owner_ attachedSheet], other);
    EXPECT_FALSE(scene_.panel->fxTargetPresetLibraryOpen());
    [owner_ endSheet:other];
    showNativeFxTargetPresetManager(*scene_.panel, nullptr);

    NSWindow* sheet = showSheet();
    ASSERT_NE(sheet, nil);
    ASSERT_NE(sheet, other);
    showNativeFxTargetPresetManager(*scene_.panel, owner_);
    spin();
    EXPECT_EQ([owner_ attachedSheet], sheet);
    [buttonTitled(sheet, @"Close") performClick:nil];
    spin();
    EXPECT_EQ([owner_ attachedSheet], nil);
    EXPECT_FALSE([sheet isVisible]);
    EXPECT_FALSE(scene_.panel->fxTargetPresetLibraryOpen());
}

} // namespace
} // namespace tonvik::mac::test
