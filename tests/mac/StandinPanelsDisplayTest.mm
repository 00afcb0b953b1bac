// The stand-in open panel as a sheet, answered from the script or run for real; an alert with an
// accessory view; and the application's activation policy.

#import "tests/support/display/DisplayFixture.h"
#import "tests/support/display/ModalSteps.h"

#include <gtest/gtest.h>

namespace tonvik::mac::test {
namespace {

class StandinPanelsDisplayTest : public DisplayTest {
  protected:
    void SetUp() override {
        DisplayTest::SetUp();
        window_ = openWindow(NSMakeSize(640, 440));
    }

    // The setup's folder chooser, shown as a sheet; answers the response the block got (-1 when
    // it was not called).
    NSInteger chooseFolder(NSOpenPanel* panel) {
        [panel setCanChooseDirectories:YES];
        [panel setCanChooseFiles:NO];
        [panel setAllowsMultipleSelection:NO];
        [panel setPrompt:@"Choose resource folder"];
        __block NSInteger answer = -1;
        [panel beginSheetModalForWindow:window_
                      completionHandler:^(NSInteger response) {
                        answer = response;
                      }];
        return answer;
    }

    NSWindow* window_ = nil;
};

TEST_F(StandinPanelsDisplayTest, AScriptedFolderAnswersOkAndACancelAnswersNothing) {
    NSOpenPanel* panel = [NSOpenPanel openPanel];
    [TonvikAnswerScript answerNextOpenPanelWithPath:@"/tmp/Tonvik REAPER"];
    EXPECT_EQ(chooseFolder(panel), NSModalResponseOK);
    EXPECT_TRUE([[[panel URL] path] isEqualToString:@"/tmp/Tonvik REAPER"]);
    ASSERT_EQ([[panel URLs] count], 1u);
    EXPECT_TRUE([[[[panel URLs] objectAtIndex:0] path] isEqualToString:@"/tmp/Tonvik REAPER"]);

    [TonvikAnswerScript answerNextOpenPanelWithCancel];
    EXPECT_EQ(chooseFolder(panel), NSModalResponseCancel);
    EXPECT_FALSE([[[panel URL] path] isEqualToString:@"/tmp/Tonvik REAPER"])
        << "the old answer is gone";

    NSArray* recorded = [TonvikAnswerScript recordedOpenPanels];
    ASSERT_EQ([recorded count], 2u);
    for (TonvikOpenPanelSettings* settings in recorded) {
        EXPECT_TRUE([settings canChooseDirectories]);
        EXPECT_FALSE([settings canChooseFiles]);
        EXPECT_FALSE([settings allowsMultipleSelection]);
        EXPECT_TRUE([[settings prompt] isEqualToString:@"Choose resource folder"]);
    }
    EXPECT_EQ([[TonvikAnswerScript recordedTexts] count], 0u) << "alerts' answers are untouched";
}

// With no scripted answer the panel runs over the window until the user answers; the block gets
// the answer.
TEST_F(StandinPanelsDisplayTest, WithoutAScriptedAnswerThePanelRunsForReal) {
    NSOpenPanel* panel = [NSOpenPanel openPanel];
    NSInteger answer = -1;
    BOOL shown = NO;
    runWithModalSteps([&] { answer = chooseFolder(panel); }, {[&] {
                          shown = [panel isVisible];
                          screenshot([panel contentView]);
                          [panel cancel:nil];
                      }},
                      0.5);
    spin();
    EXPECT_TRUE(shown);
    EXPECT_EQ(answer, NSModalResponseCancel);
    EXPECT_FALSE([panel isVisible]);
    EXPECT_EQ([[TonvikAnswerScript recordedOpenPanels] count], 0u);
}

NSScrollView* noticeView(NSString* text) {
    NSScrollView* scroll =
        [[[NSScrollView alloc] initWithFrame:NSMakeRect(0, 0, 610, 380)] autorelease];
    [scroll setHasVerticalScroller:YES];
    const NSSize inside = [scroll contentSize];
    NSTextView* view = [[[NSTextView alloc]
        initWithFrame:NSMakeRect(0, 0, inside.width, inside.height)] autorelease];
    [view setEditable:NO];
    [view setSelectable:YES];
    [view setFont:[NSFont systemFontOfSize:13]];
    [view setVerticallyResizable:YES];
    [[view textContainer] setWidthTracksTextView:YES];
    [view setString:text];
    [scroll setDocumentView:view];
    return scroll;
}

NSString* noticeText() {
    NSMutableString* text = [NSMutableString string];
    for (int paragraph = 1; paragraph <= 30; ++paragraph) {
        [text appendFormat:
                  @"%d. The licensor grants you the right to use Tonvik on your own computers.\n\n",
                  paragraph];
    }
    return text;
}

// The accessory sits between the texts and the button, the panel widened to hold it; the test
// reaches it, and the text it shows, from the script.
TEST_F(StandinPanelsDisplayTest, AnAlertShowsItsAccessoryViewBetweenTheTextsAndTheButtons) {
    TonvikScriptedAlert* alert = [[[TonvikScriptedAlert alloc] init] autorelease];
    [alert setMessageText:@"License Agreement"];
    [alert addButtonWithTitle:@"Close"];
    NSScrollView* accessory = noticeView(noticeText());
    [alert setAccessoryView:accessory];
    EXPECT_EQ([alert accessoryView], accessory);
    NSModalResponse answer = 0;
    runWithModalSteps(
        [&] {
            [alert beginSheetModalForWindow:window_
                          completionHandler:^(NSModalResponse response) {
                            answer = response;
                          }];
        },
        {[&] {
            NSWindow* panel = [alert window];
            const NSRect content = [[panel contentView] bounds];
            EXPECT_EQ(content.size.width, 610 + 2 * 20);
            EXPECT_EQ([accessory superview], [panel contentView]);
            const NSRect frame = [accessory frame];
            EXPECT_TRUE(NSEqualSizes(frame.size, NSMakeSize(610, 380)));
            EXPECT_TRUE(NSContainsRect(content, frame));
            NSButton* close = [[alert buttons] objectAtIndex:0];
            EXPECT_GT(NSMinY(frame), NSMaxY([close frame])) << "above the button";
            for (NSView* view in [[panel contentView] subviews]) {
                if ([view isKindOfClass:[NSTextField class]] &&
                    [[static_cast<NSTextField*>(view) stringValue] length] > 0) {
                    EXPECT_LT(NSMaxY(frame), NSMinY([view frame])) << "below the message";
                }
            }
            screenshot([panel contentView]);
            [close performClick:nil];
        }});
    EXPECT_EQ(answer, NSAlertFirstButtonReturn);
    NSScrollView* shown = static_cast<NSScrollView*>([TonvikAnswerScript lastAccessoryView]);
    ASSERT_EQ(shown, accessory);
    EXPECT_TRUE(
        [[static_cast<NSTextView*>([shown documentView]) string] isEqualToString:noticeText()]);

    // Answered from the script, the alert still records its accessory view.
    TonvikScriptedAlert* scripted = [[[TonvikScriptedAlert alloc] init] autorelease];
    [scripted setMessageText:@"Privacy Notice"];
    [scripted addButtonWithTitle:@"Close"];
    [scripted setAccessoryView:noticeView(@"We collect nothing.")];
    [TonvikAnswerScript answerNextWith:NSAlertFirstButtonReturn];
    EXPECT_EQ([scripted runModal], NSAlertFirstButtonReturn);
    EXPECT_TRUE([[static_cast<NSTextView*>(
        [static_cast<NSScrollView*>([TonvikAnswerScript lastAccessoryView]) documentView]) string]
        isEqualToString:@"We collect nothing."]);
    [TonvikAnswerScript reset];
    EXPECT_EQ([TonvikAnswerScript lastAccessoryView], nil);
}

TEST(StandinActivationPolicy, ThePolicySetIsThePolicyAnswered) {
    const NSApplicationActivationPolicy before = [NSApp activationPolicy];
    EXPECT_EQ(before, NSApplicationActivationPolicyRegular) << "an application here starts regular";
    for (const NSApplicationActivationPolicy policy :
         {NSApplicationActivationPolicyAccessory, NSApplicationActivationPolicyProhibited,
          NSApplicationActivationPolicyRegular}) {
        EXPECT_TRUE([NSApp setActivationPolicy:policy]);
        EXPECT_EQ([NSApp activationPolicy], policy);
    }
    EXPECT_FALSE([NSApp setActivationPolicy:static_cast<NSApplicationActivationPolicy>(7)]);
    EXPECT_EQ([NSApp activationPolicy], NSApplicationActivationPolicyRegular)
        << "a value AppKit lacks is refused";
}

} // namespace
} // namespace tonvik::mac::test
