// The setup window by keyboard alone: on each screen Tab goes round the screen's controls, and
// only those; Space presses the focused one, Return the screen's default button and Escape its
// cancel one, where it has one.

#import "tests/setup/SetupWindowScene.h"

#import "installer/setup/SetupStrings.h"
#import "tests/support/display/KeyEvents.h"

#include "installer/InstallPaths.h"

#include <string>
#include <vector>

namespace tonvik::setup::test {
namespace {

namespace fs = std::filesystem;

constexpr std::uint16_t kTabKey = 48;
constexpr std::uint16_t kSpaceKey = 49;
constexpr std::uint16_t kReturnKey = 36;
constexpr std::uint16_t kEscapeKey = 53;

class SetupKeysTest : public SetupWindowTest {
  protected:
    NSWindow* window() const { return [delegate_ window]; }
    NSView* focus() const { return mac::test::focusedView(window()); }

    void key(std::uint16_t code, NSString* characters, NSEventModifierFlags flags = 0) {
        [NSApp sendEvent:mac::test::keyDown(window(), code, characters, flags)];
        spin(0.05);
    }

    NSView* button(const std::string& title) const {
        for (NSView* view : shownControls()) {
            if ([view isKindOfClass:[NSButton class]] &&
                utf8([static_cast<NSButton*>(view) title]) == title) {
                return view;
            }
        }
        return nil;
    }

    // The buttons and fields shown on the screen, for the messages.
    std::vector<NSView*> shownControls() const {
        std::vector<NSView*> controls;
        std::vector<NSView*> pending{[window() contentView]};
        while (!pending.empty()) {
            NSView* view = pending.back();
            pending.pop_back();
            if ([view isKindOfClass:[NSButton class]] || [view isKindOfClass:[NSTextField class]]) {
                controls.push_back(view);
            }
            for (NSView* subview in [view subviews]) {
                pending.push_back(subview);
            }
        }
        return controls;
    }

    // The focus is on the first of the loop; Tab goes once round it to the first again, then
    // Shift-Tab once round the other way. Every view it reaches is in the window.
    void expectLoop(const std::vector<NSView*>& loop) {
        for (NSView* view : loop) {
            ASSERT_NE(view, nil);
        }
        EXPECT_EQ(focus(), loop.front())
            << mac::test::describeView(focus()) << " holds the keyboard";
        for (std::size_t step = 1; step <= loop.size(); ++step) {
            key(kTabKey, @"\t");
            NSView* expected = loop[step % loop.size()];
            EXPECT_EQ(focus(), expected)
                << "Tab " << step << ": " << mac::test::describeView(focus()) << ", not "
                << mac::test::describeView(expected);
            EXPECT_EQ([focus() window], window())
                << mac::test::describeView(focus()) << " is off the screen";
        }
        for (std::size_t step = 1; step <= loop.size(); ++step) {
            key(kTabKey, @"\x19", NSEventModifierFlagShift);
            NSView* expected = loop[(loop.size() - step) % loop.size()];
            EXPECT_EQ(focus(), expected)
                << "Shift-Tab " << step << ": " << mac::test::describeView(focus()) << ", not "
                << mac::test::describeView(expected);
        }
    }

    void tabTo(NSView* view) {
        for (int step = 0; step < 12 && focus() != view; ++step) {
            key(kTabKey, @"\t");
        }
        ASSERT_EQ(focus(), view) << mac::test::describeView(focus());
    }
};

TEST_F(SetupKeysTest, TheConsentScreenIsWorkedByKeyboard) {
    launch();
    expectLoop({button("License Agreement"), button("Privacy Notice"),
                button("Third-party notices"), [delegate_ consent], button("Continue")});
    screenshot([window() contentView], "focus");

    // Space presses the focused notice button: its sheet is shown.
    tabTo(button("Privacy Notice"));
    [TonvikAnswerScript reset];
    [TonvikAnswerScript answerNextWith:NSAlertFirstButtonReturn];
    key(kSpaceKey, @" ");
    NSArray* shown = [TonvikAnswerScript recordedTexts];
    ASSERT_EQ([shown count], 1U);
    EXPECT_EQ(utf8([[shown objectAtIndex:0] objectAtIndex:0]), "Privacy Notice");

    // Return is "Continue", whatever holds the keyboard: without consent it only hints.
    key(kReturnKey, @"\r");
    EXPECT_EQ([delegate_ flow].screen(), SetupScreen::consent);
    EXPECT_EQ(utf8([[delegate_ status] stringValue]), setup_text::consentHint);
    // Escape: the screen has no cancel button, and nothing happens.
    key(kEscapeKey, @"\x1b");
    EXPECT_EQ([delegate_ flow].screen(), SetupScreen::consent);

    tabTo([delegate_ consent]);
    key(kSpaceKey, @" ");
    EXPECT_EQ([[delegate_ consent] state], NSControlStateValueOn);
    key(kReturnKey, @"\r");
    EXPECT_EQ([delegate_ flow].screen(), SetupScreen::destination);
}

TEST_F(SetupKeysTest, TheDestinationAndResultScreensAreWorkedByKeyboard) {
    launch();
    tabTo([delegate_ consent]);
    key(kSpaceKey, @" ");
    key(kReturnKey, @"\r");
    ASSERT_EQ([delegate_ flow].screen(), SetupScreen::destination);
    // The consent screen's views are gone from the loop: the field comes first.
    NSTextField* field = [delegate_ destination];
    expectLoop({field, button("Browse…"), button("Install")});
    EXPECT_EQ([[delegate_ consent] nextKeyView], nil) << "the hidden box leads nowhere";
    screenshot([window() contentView], "destination");

    // Space on Browse… opens the chooser; a chosen folder replaces the field's text.
    tabTo(button("Browse…"));
    [TonvikAnswerScript answerNextOpenPanelWithPath:ns(resources_.string())];
    key(kSpaceKey, @" ");
    EXPECT_EQ(utf8([field stringValue]), resources_.string());
    [TonvikAnswerScript answerNextOpenPanelWithCancel];
    key(kSpaceKey, @" ");
    EXPECT_EQ(utf8([field stringValue]), resources_.string()) << "a cancel keeps it";
    EXPECT_EQ([[TonvikAnswerScript recordedOpenPanels] count], 2U);
    // Return in the field, the path just typed, installs there.
    tabTo(field);
    [field setStringValue:ns(resources_.string())];
    key(kEscapeKey, @"\x1b");
    EXPECT_EQ([delegate_ flow].screen(), SetupScreen::destination) << "no cancel button here";
    key(kReturnKey, @"\r");
    ASSERT_EQ([delegate_ flow].screen(), SetupScreen::result);
    EXPECT_TRUE(fs::exists(resources_ / receiptPath));
    expectLoop({button("Close")});
    screenshot([window() contentView], "result");

    // The remove screen: the field, Browse…, the Norm Gain box, Remove.
    [delegate_ selectRemoval:nil];
    spin();
    expectLoop({field, button("Browse…"), [delegate_ removeNorm], button("Remove")});
    tabTo([delegate_ removeNorm]);
    key(kSpaceKey, @" ");
    EXPECT_EQ([[delegate_ removeNorm] state], NSControlStateValueOn);
    key(kReturnKey, @"\r");
    ASSERT_EQ([delegate_ flow].screen(), SetupScreen::result);
    EXPECT_FALSE(fs::exists(resources_ / normGainPath));
}

} // namespace
} // namespace tonvik::setup::test
