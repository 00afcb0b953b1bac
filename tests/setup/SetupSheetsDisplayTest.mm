// The setup window's sheets: the error sheet with the failure's text verbatim, the notice sheet
// with the verified text, and the folder chooser.

#import "tests/setup/SetupWindowScene.h"

#import "installer/setup/SetupStrings.h"
#import "tests/support/display/ModalSteps.h"

#include "installer/InstallPaths.h"
#include "installer/ReaperProcessList.h"

#include <csignal>
#include <spawn.h>
#include <sys/wait.h>

namespace tonvik::setup::test {
namespace {

namespace fs = std::filesystem;

template <typename Kind> Kind* firstView(NSView* view) {
    for (NSView* child in [view subviews]) {
        if ([child isKindOfClass:[Kind class]]) {
            return static_cast<Kind*>(child);
        }
        if (Kind* found = firstView<Kind>(child)) {
            return found;
        }
    }
    return nil;
}

// The texts of the labels on a sheet, top to bottom as added.
std::vector<std::string> sheetLabels(NSWindow* sheet) {
    std::vector<std::string> texts;
    for (NSView* view in [[sheet contentView] subviews]) {
        if ([view isKindOfClass:[NSTextField class]] &&
            [[static_cast<NSTextField*>(view) stringValue] length] > 0) {
            texts.push_back(utf8([static_cast<NSTextField*>(view) stringValue]));
        }
    }
    return texts;
}

void pressOnSheet(NSWindow* sheet, NSString* title) {
    for (NSView* view in [[sheet contentView] subviews]) {
        if ([view isKindOfClass:[NSButton class]] &&
            [[static_cast<NSButton*>(view) title] isEqualToString:title]) {
            [static_cast<NSButton*>(view) performClick:nil];
            return;
        }
    }
    ADD_FAILURE() << "no button " << utf8(title) << " on the sheet";
}

// A process whose executable is named "REAPER": a copy of sleep, ended by its id.
class RunningReaper {
  public:
    explicit RunningReaper(const fs::path& folder) {
        std::string executable = (folder / "REAPER").string();
        fs::copy_file("/bin/sleep", executable);
        char seconds[] = "60";
        char* arguments[] = {executable.data(), seconds, nullptr};
        started_ =
            ::posix_spawn(&pid_, executable.c_str(), nullptr, nullptr, arguments, nullptr) == 0;
    }
    ~RunningReaper() {
        if (started_) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    bool started() const { return started_; }

  private:
    pid_t pid_ = 0;
    bool started_ = false;
};

TEST_F(SetupWindowTest, TheErrorSheetShowsTheRefusalVerbatimWhileReaperRuns) {
    // The process list is the machine's: a copy of this test run beside this one may have its
    // own REAPER up for a moment. The refusal must come from ours, so wait for the list to be
    // clear first.
    ASSERT_TRUE(spinUntil([] { return !reaperIsRunning(); }, 120))
        << "a REAPER process already runs on this machine";
    RunningReaper reaper(scratch_->path());
    ASSERT_TRUE(reaper.started());
    ASSERT_TRUE(spinUntil([] { return reaperIsRunning(); }));
    SetupServices services = this->services();
    services.reaperRunning = reaperIsRunning;
    launch(std::move(services));
    continueToDestination();
    [[delegate_ destination] setStringValue:ns(resources_.string())];

    std::vector<std::string> shown;
    mac::test::runWithModalSteps([&] { press("Install"); }, {[&] {
                                     NSWindow* sheet = [NSApp modalWindow];
                                     ASSERT_NE(sheet, nil);
                                     shown = sheetLabels(sheet);
                                     screenshot([sheet contentView], "sheet");
                                     pressOnSheet(sheet, @"OK");
                                 }});
    EXPECT_EQ(shown, (std::vector<std::string>{
                         "Tonvik setup could not continue",
                         "Save your projects and quit every REAPER instance, then try again."}));
    EXPECT_EQ([delegate_ flow].screen(), SetupScreen::destination);
    EXPECT_FALSE(fs::exists(resources_ / libraryPath));
}

// Each refusal is the core's message as it stands, in the sheet; an empty field is refused as
// no resource folder, not with the file system's own words, and the field's text reaches the
// core whole, a NUL included.
TEST_F(SetupWindowTest, DestinationsThatAreNoResourceFolderAreRefusedInTheSheet) {
    fixture::writeFile(scratch_->path() / "a file", "text");
    fs::create_directory_symlink(resources_, scratch_->path() / "a link");
    const std::string notResources =
        "Choose REAPER's resource folder containing reaper.ini. In REAPER, use "
        "Options → Show REAPER resource path.";
    const struct {
        std::string typed;
        std::string error;
    } cases[] = {
        {(scratch_->path() / "a file").string(), notResources},
        {(scratch_->path() / "a link").string(), notResources},
        {"", notResources},
        {"~", notResources},
        {"~REAPER", notResources},
        {(scratch_->path() / "missing").string(), notResources},
        {"/" + std::string(5000, 'a'), notResources},
        // Only the part before a NUL is a real resource folder: the whole text is none.
        {resources_.string() + std::string("\0junk", 5), notResources},
    };
    launch();
    continueToDestination();
    for (const auto& test : cases) {
        [[delegate_ destination] setStringValue:ns(test.typed)];
        EXPECT_EQ(errorAfterPressing("Install"), test.error) << test.typed;
        EXPECT_EQ([delegate_ flow].screen(), SetupScreen::destination) << test.typed;
    }
    EXPECT_FALSE(fs::exists(resources_ / libraryPath));
}

// A refusal after the lock was taken releases it: pressed again, the same refusal, not another
// installer's.
TEST_F(SetupWindowTest, EachPressAfterAFailureRunsAFreshOperation) {
    launch();
    [delegate_ selectRemoval:nil];
    spin();
    [[delegate_ destination] setStringValue:ns(resources_.string())];
    for (int press = 0; press < 2; ++press) {
        EXPECT_EQ(errorAfterPressing("Remove"),
                  "No installation record was found. This setup removes only files it installed.");
        EXPECT_EQ([delegate_ flow].screen(), SetupScreen::destination);
    }
}

TEST_F(SetupWindowTest, TheNoticeSheetShowsTheVerifiedTextNotTheFileSwappedAfterTheCheck) {
    const std::string verified = *fixture::readFile(contents_ / "Resources/agreement.txt");
    const std::string swapped = "A licence agreement swapped in after the check.\n";
    SetupServices services = this->services();
    services.packagePayload = [contents = contents_, swapped, verify = services.packagePayload] {
        VerifiedPackage package = verify();
        fixture::writeFile(contents / "Resources/agreement.txt", swapped);
        return package;
    };
    launch(std::move(services));

    std::string shownText;
    std::vector<std::string> shownLabels;
    mac::test::runWithModalSteps(
        [&] { press("License Agreement"); }, {[&] {
            NSWindow* sheet = [NSApp modalWindow];
            ASSERT_NE(sheet, nil);
            shownLabels = sheetLabels(sheet);
            NSScrollView* scroll = firstView<NSScrollView>([sheet contentView]);
            ASSERT_NE(scroll, nil);
            // The sheet hangs inside the window it belongs to.
            const NSSize room = [[[delegate_ window] contentView] frame].size;
            EXPECT_LE([sheet frame].size.width, room.width);
            EXPECT_LE([sheet frame].size.height, room.height);
            EXPECT_GE([scroll frame].size.width, 500);
            EXPECT_GE([scroll frame].size.height, 250);
            EXPECT_TRUE([scroll hasVerticalScroller]);
            NSTextView* text = static_cast<NSTextView*>([scroll documentView]);
            ASSERT_TRUE([text isKindOfClass:[NSTextView class]]);
            EXPECT_FALSE([text isEditable]);
            EXPECT_TRUE([text isSelectable]);
            EXPECT_EQ([[text font] pointSize], 13);
            shownText = utf8([text string]);
            screenshot([sheet contentView], "sheet");
            pressOnSheet(sheet, @"Close");
        }});
    EXPECT_EQ(shownLabels, (std::vector<std::string>{"License Agreement"}));
    EXPECT_EQ(shownText, verified);
    EXPECT_EQ(*fixture::readFile(contents_ / "Resources/agreement.txt"), swapped);
    EXPECT_EQ([delegate_ flow].screen(), SetupScreen::consent);
}

TEST_F(SetupWindowTest, ANoticeThatIsNotTextGivesTheErrorSheet) {
    SetupServices services = this->services();
    services.packagePayload = [verify = services.packagePayload] {
        VerifiedPackage package = verify();
        package.notices["privacy.txt"] = Bytes{'a', 0xff, 'b'};
        return package;
    };
    launch(std::move(services));
    EXPECT_EQ(errorAfterPressing("Privacy Notice"),
              std::string(setup_text::noticeNotText) + "privacy.txt");
}

TEST_F(SetupWindowTest, BrowseSetsTheFieldToTheChosenFolderAndACancelChangesNothing) {
    launch();
    continueToDestination();
    const std::string before = utf8([[delegate_ destination] stringValue]);
    [TonvikAnswerScript answerNextOpenPanelWithCancel];
    press("Browse…");
    EXPECT_EQ(utf8([[delegate_ destination] stringValue]), before);

    [TonvikAnswerScript answerNextOpenPanelWithPath:ns(resources_.string())];
    press("Browse…");
    EXPECT_EQ(utf8([[delegate_ destination] stringValue]), resources_.string());
    // A cancel after a choice keeps the chosen folder.
    [TonvikAnswerScript answerNextOpenPanelWithCancel];
    press("Browse…");
    EXPECT_EQ(utf8([[delegate_ destination] stringValue]), resources_.string());

    NSArray* panels = [TonvikAnswerScript recordedOpenPanels];
    ASSERT_EQ([panels count], 3U);
    for (TonvikOpenPanelSettings* panel in panels) {
        EXPECT_TRUE([panel canChooseDirectories]);
        EXPECT_FALSE([panel canChooseFiles]);
        EXPECT_FALSE([panel allowsMultipleSelection]);
        EXPECT_EQ(utf8([panel prompt]), "Choose resource folder");
    }
    // The chosen folder is the one installed into.
    press("Install");
    EXPECT_EQ([delegate_ flow].screen(), SetupScreen::result);
    EXPECT_TRUE(fs::exists(resources_ / receiptPath));
}

} // namespace
} // namespace tonvik::setup::test
