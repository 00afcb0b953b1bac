// The setup window's screens as a user goes through them: consent, destination, result, with
// real installs and removals in a temporary resource folder.

#import "tests/setup/SetupWindowScene.h"

#import "installer/setup/SetupStrings.h"

#include "installer/InstallPaths.h"

namespace tonvik::setup::test {
namespace {

namespace fs = std::filesystem;

using Texts = std::vector<std::string>;

const std::string consentText =
    "For Apple Silicon, macOS 26 or later and native Apple Silicon REAPER 7.75 or "
    "later. Save your projects and close REAPER before installing.";
const std::string folderText =
    "Select the resource folder shown by REAPER's Options → Show REAPER resource "
    "path. Close every REAPER instance before continuing.";

TEST_F(SetupWindowTest, TheWindowOpensOnTheConsentScreen) {
    launch();
    NSWindow* window = [delegate_ window];
    EXPECT_EQ(utf8([window title]), "Tonvik 0.99 Setup");
    EXPECT_EQ([[window contentView] frame].size.width, 640);
    EXPECT_EQ([[window contentView] frame].size.height, 440);
    const NSUInteger style = [window styleMask];
    EXPECT_TRUE(style & NSWindowStyleMaskClosable);
    EXPECT_TRUE(style & NSWindowStyleMaskMiniaturizable);
    EXPECT_FALSE(style & NSWindowStyleMaskResizable);
    EXPECT_FALSE([window isReleasedWhenClosed]);
    EXPECT_TRUE([window isVisible]);
    EXPECT_TRUE(waitForInputFocus(window));
    EXPECT_EQ([NSApp activationPolicy], NSApplicationActivationPolicyRegular);

    // The application menu: "Remove Tonvik…" to the delegate, a separator, Command-Q.
    NSMenu* menu = [[[NSApp mainMenu] itemAtIndex:0] submenu];
    ASSERT_EQ([menu numberOfItems], 3);
    NSMenuItem* remove = [menu itemAtIndex:0];
    EXPECT_EQ(utf8([remove title]), "Remove Tonvik…");
    EXPECT_EQ([remove target], delegate_);
    EXPECT_EQ(utf8(NSStringFromSelector([remove action])), "selectRemoval:");
    EXPECT_EQ([[remove keyEquivalent] length], 0U);
    EXPECT_TRUE([[menu itemAtIndex:1] isSeparatorItem]);
    NSMenuItem* quit = [menu itemAtIndex:2];
    EXPECT_EQ(utf8([quit title]), "Quit Tonvik Setup");
    EXPECT_EQ(utf8(NSStringFromSelector([quit action])), "terminate:");
    EXPECT_EQ(utf8([quit keyEquivalent]), "q");

    EXPECT_EQ(labels(), (Texts{"Install Tonvik 0.99", consentText, ""}));
    for (const char* title : {"License Agreement", "Privacy Notice", "Third-party notices",
                              "Continue", "I accept the License Agreement."}) {
        EXPECT_TRUE(hasButton(title)) << title;
    }
    EXPECT_EQ([[delegate_ consent] state], NSControlStateValueOff);
    EXPECT_EQ(utf8([[delegate_ destination] stringValue]),
              (home_ / "Library/Application Support/REAPER").string());
    // The labels are laid out inside the insets, the heading first, none clipped by the window.
    NSView* heading = [[[delegate_ stack] arrangedSubviews] objectAtIndex:0];
    const NSRect frame = [heading convertRect:[heading bounds] toView:nil];
    EXPECT_GE(NSMinX(frame), 28);
    EXPECT_LE(NSMaxY(frame), 440 - 28 + 1);
    screenshot([window contentView]);
}

TEST_F(SetupWindowTest, ContinueWithoutConsentShowsTheHintAndStays) {
    launch();
    press("Continue");
    EXPECT_EQ([delegate_ flow].screen(), SetupScreen::consent);
    EXPECT_EQ(utf8([[delegate_ status] stringValue]), setup_text::consentHint);
    EXPECT_TRUE(hasButton("Continue"));
    screenshot([[delegate_ window] contentView]);
    // Pressed twice, the hint stays the same; once ticked, "Continue" leads on and empties it.
    press("Continue");
    EXPECT_EQ(utf8([[delegate_ status] stringValue]), setup_text::consentHint);
    continueToDestination();
    EXPECT_EQ(utf8([[delegate_ status] stringValue]), "");
}

TEST_F(SetupWindowTest, InstallIntoAFolderTypedWithATilde) {
    launch();
    continueToDestination();
    EXPECT_EQ(labels(), (Texts{"Choose your REAPER folder", folderText,
                               "Installs Tonvik, Norm Gain and the supplied factory preset. "
                               "Existing package files are "
                               "backed up before replacement. An older Tonvik probe extension is "
                               "backed up and removed "
                               "to prevent loading two copies.",
                               ""}));
    EXPECT_TRUE(hasButton("Browse…"));
    EXPECT_GE([[delegate_ destination] frame].size.width, 440);
    // A path far wider than the field scrolls inside it: Browse… stays in the window.
    NSTextField* field = [delegate_ destination];
    const CGFloat fieldWidth = [field frame].size.width;
    [field setStringValue:ns("/Volumes/" + std::string(300, 'x') + "/REAPER")];
    screenshot([[delegate_ window] contentView], "long-destination");
    EXPECT_EQ([field frame].size.width, fieldWidth);
    NSView* content = [[delegate_ window] contentView];
    for (NSView* view in [[field superview] subviews]) {
        const NSRect shown = [view convertRect:[view bounds] toView:content];
        EXPECT_LE(NSMaxX(shown), NSMaxX([content bounds])) << utf8([view description]);
    }
    [field setStringValue:@"~/REAPER"];
    screenshot(content, "destination");

    press("Install");
    ASSERT_EQ([delegate_ flow].screen(), SetupScreen::result);
    EXPECT_EQ(labels(), (Texts{"Tonvik installed",
                               "Open REAPER, then choose Extensions → Open Tonvik Panel."}));
    EXPECT_TRUE(hasButton("Close"));
    screenshot([[delegate_ window] contentView], "result");

    const VerifiedPackage package = verifiedPackage();
    ASSERT_EQ(package.payload.size(), 3U);
    for (const auto& [path, bytes] : package.payload) {
        EXPECT_EQ(fixture::readFile(resources_ / path), std::string(bytes.begin(), bytes.end()))
            << path;
    }
    const std::optional<std::string> record = fixture::readFile(resources_ / receiptPath);
    ASSERT_TRUE(record.has_value());
    EXPECT_NE(record->find("\"0.99\""), std::string::npos) << *record;
    EXPECT_TRUE(fs::is_directory(resources_ / backupsPath));
}

TEST_F(SetupWindowTest, RemoveKeepsNormGainUnlessAskedToRemoveIt) {
    launch();
    continueToDestination();
    [[delegate_ destination] setStringValue:ns(resources_.string())];
    press("Install");
    ASSERT_EQ([delegate_ flow].screen(), SetupScreen::result);

    // "Remove Tonvik…" from the result screen: the remove screen, the field as it was.
    [delegate_ selectRemoval:nil];
    spin();
    ASSERT_EQ([delegate_ flow].screen(), SetupScreen::destination);
    EXPECT_EQ(labels(),
              (Texts{"Remove Tonvik", folderText,
                     "Removes only unchanged files recorded by this setup. Your user presets and "
                     "projects are retained.",
                     ""}));
    EXPECT_TRUE(hasButton("Also remove Tonvik Norm Gain"));
    EXPECT_EQ(utf8([[delegate_ destination] stringValue]), resources_.string());
    screenshot([[delegate_ window] contentView], "remove");

    press("Remove");
    ASSERT_EQ([delegate_ flow].screen(), SetupScreen::result);
    EXPECT_EQ(labels(),
              (Texts{"Tonvik removed",
                     "You can reopen REAPER. Your projects and user presets are retained."}));
    EXPECT_FALSE(fs::exists(resources_ / libraryPath));
    EXPECT_FALSE(fs::exists(resources_ / templatePath));
    EXPECT_TRUE(fs::exists(resources_ / normGainPath));
    EXPECT_TRUE(fs::exists(resources_ / receiptPath));

    [delegate_ selectRemoval:nil];
    spin();
    press("Also remove Tonvik Norm Gain");
    press("Remove");
    ASSERT_EQ([delegate_ flow].screen(), SetupScreen::result);
    EXPECT_FALSE(fs::exists(resources_ / normGainPath));
    EXPECT_FALSE(fs::exists(resources_ / receiptPath));
    EXPECT_TRUE(fs::exists(resources_ / "reaper.ini"));
}

TEST_F(SetupWindowTest, RemoveRightAfterLaunchNeedsNeitherConsentNorPackage) {
    launch();
    continueToDestination();
    [[delegate_ destination] setStringValue:ns(resources_.string())];
    press("Install");
    ASSERT_EQ([delegate_ flow].screen(), SetupScreen::result);

    // A package that no longer verifies: "Continue" and every notice refuse it, removal does
    // not look at it.
    fixture::writeFile(contents_ / "Resources/manifest.json", "{}");
    launch();
    press(std::string(setup_text::consentBox));
    const std::string damaged = "The setup package was changed or damaged. Download a fresh copy.";
    for (const char* button :
         {"Continue", "License Agreement", "Privacy Notice", "Third-party notices"}) {
        EXPECT_EQ(errorAfterPressing(button), damaged) << button;
        EXPECT_EQ([delegate_ flow].screen(), SetupScreen::consent) << button;
    }
    [delegate_ selectRemoval:nil];
    spin();
    [[delegate_ destination] setStringValue:ns(resources_.string())];
    press("Also remove Tonvik Norm Gain");
    press("Remove");
    EXPECT_EQ([delegate_ flow].screen(), SetupScreen::result);
    EXPECT_FALSE(fs::exists(resources_ / receiptPath));
}

} // namespace
} // namespace tonvik::setup::test
