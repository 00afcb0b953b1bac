// The About sheet and the notices sheet it turns into, on a real window; and the dark alert
// the views share.

#import "mac/ProductAlert.h"
#import "mac/TonvikNativeButton.h"
#import "mac/TonvikNoticeSheet.h"
#import "mac/TonvikProductBackground.h"
#import "mac/TonvikStrings.h"
#import "tests/mac/DisplayEvents.h"
#import "tests/support/display/DisplayFixture.h"
#import "tests/support/display/FindView.h"

#include "mac/logic/NoticeTexts.h"
#include "mac/logic/ProductAssets.h"
#include "panel/ReaperProbePanel.h"

#include <string>

namespace tonvik::mac::test {
namespace {

TonvikNativeButton* buttonTitled(NSWindow* sheet, NSString* title) {
    return findView<TonvikNativeButton>([sheet contentView], ^BOOL(TonvikNativeButton* button) {
      return [[button title] isEqualToString:title];
    });
}

class NoticeSheetDisplayTest : public DisplayTest {
  protected:
    void SetUp() override {
        DisplayTest::SetUp();
        owner_ = openWindow(NSMakeSize(700, 560));
        [owner_ setAppearance:[NSAppearance appearanceNamed:NSAppearanceNameDarkAqua]];
        [owner_ setContentView:[[[TonvikProductBackground alloc]
                                   initWithFrame:NSMakeRect(0, 0, 700, 560)] autorelease]];
    }

    NSWindow* showAbout() {
        const std::string notices =
            noticesText(licenseAgreementText(), privacyNoticeText(), thirdPartyNoticesText());
        [[[TonvikNoticeSheet alloc] init]
            showAbout:owner_
               detail:ns(aboutDetailText(ReaperProbePanel::buildStamp()))
              notices:ns(notices)];
        NSWindow* sheet = [owner_ attachedSheet];
        // Keys reach the sheet once the window manager has made it key.
        EXPECT_TRUE(waitForInputFocus(sheet));
        return sheet;
    }

    NSWindow* owner_ = nil;
};

NSString* licenseTitle() {
    return [NSString stringWithUTF8String:"License & notices\u2026"];
}

TEST_F(NoticeSheetDisplayTest, TheAboutSheetShowsTheProductLineAndASelectableStamp) {
    NSWindow* sheet = showAbout();
    ASSERT_NE(sheet, nil);
    EXPECT_TRUE([sheet isVisible]);
    EXPECT_TRUE([[sheet title] isEqualToString:@"About Tonvik"]);
    EXPECT_EQ([[sheet contentView] frame].size.width, 470);
    EXPECT_EQ([[sheet contentView] frame].size.height, 260);
    EXPECT_TRUE([[sheet contentView] isKindOfClass:[TonvikProductBackground class]]);
    EXPECT_TRUE([[[sheet appearance] name] isEqualToString:NSAppearanceNameDarkAqua]);
    NSTextField* detail = findView<NSTextField>([sheet contentView], ^BOOL(NSTextField*) {
      return YES;
    });
    ASSERT_NE(detail, nil);
    EXPECT_TRUE([detail isSelectable]);
    EXPECT_FALSE([detail isEditable]);
    EXPECT_TRUE([[detail stringValue] hasPrefix:@"Tonvik - REAPER extension\n"]);
    EXPECT_TRUE([[detail stringValue] hasSuffix:ns(std::string(ReaperProbePanel::buildStamp()))]);
    EXPECT_NE(buttonTitled(sheet, licenseTitle()), nil);
    // It opens with nothing selected.
    spin(0.2);
    NSResponder* focus = [sheet firstResponder];
    if ([focus isKindOfClass:[NSText class]]) {
        EXPECT_EQ([static_cast<NSText*>(focus) selectedRange].length, 0u)
            << utf8Text([static_cast<NSText*>(focus) string]);
    }
    screenshot([sheet contentView]);
    [buttonTitled(sheet, @"Done") performClick:nil];
    EXPECT_EQ([owner_ attachedSheet], nil);
}

TEST_F(NoticeSheetDisplayTest, TheNoticesReuseTheSheetAndDoneClosesItWhole) {
    NSWindow* sheet = showAbout();
    ASSERT_NE(sheet, nil);
    [buttonTitled(sheet, licenseTitle()) performClick:nil];
    spin(0.2);
    EXPECT_EQ([owner_ attachedSheet], sheet);
    EXPECT_TRUE([[sheet title] isEqualToString:@"Tonvik License & notices"]);
    EXPECT_EQ([[sheet contentView] frame].size.width, 620);
    EXPECT_EQ([[sheet contentView] frame].size.height, 480);
    EXPECT_EQ(buttonTitled(sheet, licenseTitle()), nil);
    NSTextView* text = findView<NSTextView>([sheet contentView], ^BOOL(NSTextView*) {
      return YES;
    });
    ASSERT_NE(text, nil);
    EXPECT_FALSE([text isEditable]);
    EXPECT_TRUE([[text string] hasPrefix:@"LICENSE AGREEMENT\n\n"]);
    EXPECT_TRUE([[text string] rangeOfString:@"THIRD-PARTY NOTICES"].location != NSNotFound);
    TonvikNativeButton* done = buttonTitled(sheet, @"Done");
    ASSERT_NE(done, nil);
    EXPECT_EQ([sheet firstResponder], done);
    screenshot([sheet contentView]);

    [done performClick:nil];
    EXPECT_TRUE(spinUntil([sheet] { return [sheet isVisible] == NO; }));
    EXPECT_EQ([owner_ attachedSheet], nil);
    EXPECT_FALSE([sheet isVisible]);
}

TEST_F(NoticeSheetDisplayTest, ReturnClosesTheSheetInBothForms) {
    for (const bool notices : {false, true}) {
        SCOPED_TRACE(notices ? "notices" : "about");
        NSWindow* sheet = showAbout();
        ASSERT_NE(sheet, nil);
        if (notices) {
            [buttonTitled(sheet, licenseTitle()) performClick:nil];
        }
        ASSERT_TRUE(waitForInputFocus(sheet));
        [NSApp sendEvent:keyDown(sheet, kReturnKeyCode, @"\r")];
        EXPECT_TRUE(spinUntil([sheet] { return [sheet isVisible] == NO; }));
        EXPECT_EQ([owner_ attachedSheet], nil);
        EXPECT_FALSE([sheet isVisible]);
    }
}

TEST_F(NoticeSheetDisplayTest, AlertsAreDarkAndAnswerFromTheScript) {
    NSAlert* alert = productAlert();
    NSWindow* window = [alert window];
    EXPECT_TRUE([[[window appearance] name] isEqualToString:NSAppearanceNameDarkAqua]);
    [alert setMessageText:@"Drop both tournament candidates?"];
    [alert addButtonWithTitle:@"Drop Both"];
    [alert addButtonWithTitle:@"Keep Listening"];
    [TonvikAnswerScript answerNextWith:NSAlertSecondButtonReturn];
    [TonvikAnswerScript answerNextWith:NSAlertFirstButtonReturn];
    EXPECT_EQ([alert runModal], NSAlertSecondButtonReturn);
    __block NSModalResponse answered = 0;
    [alert beginSheetModalForWindow:owner_
                  completionHandler:^(NSModalResponse response) {
                    answered = response;
                  }];
    EXPECT_EQ(answered, NSAlertFirstButtonReturn);
    NSArray* recorded = [TonvikAnswerScript recordedTexts];
    ASSERT_EQ([recorded count], 2u);
    NSArray* expected = [NSArray arrayWithObjects:@"Drop both tournament candidates?", @"",
                                                  @"Drop Both", @"Keep Listening", nil];
    EXPECT_TRUE([[recorded objectAtIndex:0] isEqualToArray:expected]);
}

} // namespace
} // namespace tonvik::mac::test
