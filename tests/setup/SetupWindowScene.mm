#import "tests/setup/SetupWindowScene.h"

#import "installer/setup/SetupStrings.h"

#include "installer/package/ExpectedManifestDigest.h"

#include <functional>

namespace tonvik::setup::test {
namespace {

namespace fs = std::filesystem;

// Every view under `view` that matches, depth first.
void collect(NSView* view, const std::function<bool(NSView*)>& match, NSMutableArray* found) {
    for (NSView* child in [view subviews]) {
        if (match(child)) {
            [found addObject:child];
        }
        collect(child, match, found);
    }
}

NSButton* buttonTitled(NSWindow* window, const std::string& title) {
    NSMutableArray* found = [NSMutableArray array];
    NSString* wanted = ns(title);
    collect(
        [window contentView],
        [&](NSView* view) {
            return [view isKindOfClass:[NSButton class]] &&
                   [[static_cast<NSButton*>(view) title] isEqualToString:wanted];
        },
        found);
    return [found count] == 1 ? [found objectAtIndex:0] : nil;
}

} // namespace

void SetupWindowTest::SetUp() {
    DisplayTest::SetUp();
    [TonvikAnswerScript reset];
    scratch_ = std::make_unique<fixture::TemporaryFolder>();
    contents_ = scratch_->path() / "TonvikSetup.app/Contents";
    fs::create_directories(contents_.parent_path());
    fs::copy(TONVIK_PACKAGE_CONTENTS, contents_, fs::copy_options::recursive);
    home_ = scratch_->path() / "home";
    resources_ = home_ / "REAPER";
    fixture::writeFile(resources_ / "reaper.ini", "[reaper]\n");
}

void SetupWindowTest::TearDown() {
    [delegate_ release];
    delegate_ = nil;
    DisplayTest::TearDown();
    scratch_.reset();
}

VerifiedPackage SetupWindowTest::verifiedPackage() const {
    return packagePayload(contents_, expectedManifestSHA256);
}

SetupServices SetupWindowTest::services() const {
    const fs::path contents = contents_;
    return SetupServices{
        .packagePayload = [contents] { return packagePayload(contents, expectedManifestSHA256); },
        .reaperRunning = [] { return false; },
        .home = home_,
    };
}

SetupDelegate* SetupWindowTest::launch(SetupServices services) {
    [delegate_ release];
    delegate_ = [[SetupDelegate alloc] initWithServices:std::move(services)];
    [delegate_ applicationDidFinishLaunching:nil];
    [windows_ addObject:[delegate_ window]];
    EXPECT_TRUE(waitForInputFocus([delegate_ window]))
        << "the setup window did not get the input focus";
    return delegate_;
}

bool SetupWindowTest::hasButton(const std::string& title) const {
    return buttonTitled([delegate_ window], title) != nil;
}

void SetupWindowTest::press(const std::string& title) {
    NSButton* button = buttonTitled([delegate_ window], title);
    ASSERT_NE(button, nil) << "no button \"" << title << "\" on the screen";
    ASSERT_TRUE([button isEnabled]) << title;
    [button performClick:nil];
    spin();
}

std::vector<std::string> SetupWindowTest::labels() const {
    std::vector<std::string> texts;
    for (NSView* view in [[delegate_ stack] arrangedSubviews]) {
        if ([view isKindOfClass:[NSTextField class]] && view != [delegate_ destination]) {
            texts.push_back(utf8([static_cast<NSTextField*>(view) stringValue]));
        }
    }
    return texts;
}

void SetupWindowTest::continueToDestination() {
    press(std::string(setup_text::consentBox));
    press("Continue");
    ASSERT_EQ([delegate_ flow].screen(), SetupScreen::destination);
}

std::string SetupWindowTest::errorAfterPressing(const std::string& title) {
    [TonvikAnswerScript reset];
    [TonvikAnswerScript answerNextWith:NSAlertFirstButtonReturn];
    press(title);
    NSArray* recorded = [TonvikAnswerScript recordedTexts];
    if ([recorded count] != 1) {
        ADD_FAILURE() << "no error sheet after \"" << title << "\"";
        return "";
    }
    NSArray* texts = [recorded objectAtIndex:0];
    EXPECT_EQ(utf8([texts objectAtIndex:0]), setup_text::errorMessage);
    EXPECT_EQ([texts count], 3U);
    EXPECT_EQ(utf8([texts lastObject]), setup_text::errorButton);
    return utf8([texts objectAtIndex:1]);
}

} // namespace tonvik::setup::test
