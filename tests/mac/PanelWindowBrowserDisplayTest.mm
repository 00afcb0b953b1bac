// The project target browser popover of the panel window, over the fake host: how it opens,
// its list, the search typed key by key, ticking and unticking leaves.

#import "mac/DrawListPainter.h"
#import "mac/TonvikProbeView+TargetBrowser.h"
#import "tests/mac/DisplayEvents.h"
#import "tests/support/display/DisplayFixture.h"

#include "mac/logic/TargetBrowserListPlan.h"
#include "tests/mac/PanelWindowDisplayScene.h"

#include <algorithm>
#include <string>
#include <vector>

namespace tonvik::mac::test {
namespace {

using fixture::PanelScene;

constexpr std::uint16_t kDeleteKeyCode = 51;

class PanelWindowBrowserDisplayTest : public DisplayTest {
  protected:
    void openBrowser(PanelWindowDisplayScene& scene) {
        view_ = scene.view();
        // A focus the panel's window gets late would take the keyboard from the popover, which
        // closes.
        EXPECT_TRUE(waitForInputFocus(scene.window()));
        [view_ openTargetBrowser:nil];
        popover_ = [view_ valueForKey:@"targetBrowserPopover"];
        search_ = [view_ valueForKey:@"targetBrowserSearch"];
        // Keys reach the search field, and the popover stays open, once the display has given its
        // window the focus.
        EXPECT_TRUE(spinUntil([&] { return [popover_ isShown] == YES; }));
        EXPECT_TRUE(waitForInputFocus([search_ window]));
        scroll_ = [view_ valueForKey:@"targetBrowserScroll"];
        document_ = [view_ valueForKey:@"targetBrowserDocument"];
    }

    NSWindow* popoverWindow() { return [search_ window]; }

    // The item buttons as shown, top down.
    std::vector<NSButton*> items() {
        std::vector<NSButton*> buttons;
        for (NSView* subview in [document_ subviews]) {
            if ([subview isKindOfClass:[NSButton class]]) {
                buttons.push_back(static_cast<NSButton*>(subview));
            }
        }
        std::stable_sort(buttons.begin(), buttons.end(), [](NSButton* a, NSButton* b) {
            return NSMaxY([a frame]) > NSMaxY([b frame]);
        });
        return buttons;
    }

    NSButton* item(const std::string& identifier) {
        for (NSButton* button : items()) {
            if (utf8Text([button identifier]) == identifier) {
                return button;
            }
        }
        return nil;
    }

    std::vector<std::string> titles() {
        std::vector<std::string> shown;
        for (NSButton* button : items()) {
            shown.push_back(utf8Text([button title]));
        }
        return shown;
    }

    // A key typed into the search field (the popover's window has it).
    void type(NSString* characters, std::uint16_t keyCode = 0) {
        [popoverWindow() sendEvent:keyDown(popoverWindow(), keyCode, characters)];
        spin();
    }

    TonvikProbeView* view_ = nil;
    NSPopover* popover_ = nil;
    NSSearchField* search_ = nil;
    NSScrollView* scroll_ = nil;
    NSView* document_ = nil;
};

TEST_F(PanelWindowBrowserDisplayTest, AnEmptyProjectOpensAnEmptyListWithTheSearchFocused) {
    PanelWindowDisplayScene scene;
    scene.host.addProject(4, "Empty");
    scene.host.switchToProject(4);
    scene.open();
    openBrowser(scene);
    ASSERT_TRUE([popover_ isShown]);
    EXPECT_EQ([popover_ behavior], NSPopoverBehaviorTransient);
    EXPECT_EQ([popover_ contentSize].width, 392);
    EXPECT_EQ([popover_ contentSize].height, 430);
    NSView* content = [[popover_ contentViewController] view];
    EXPECT_EQ(utf8Text([[content appearance] name]), utf8Text(NSAppearanceNameDarkAqua));
    EXPECT_EQ(utf8Text([[search_ cell] placeholderString]), "Search tracks, sends, FX, parameters");
    EXPECT_TRUE([popoverWindow() isKeyWindow]);
    NSResponder* focused = [popoverWindow() firstResponder];
    EXPECT_TRUE(focused == search_ || ([focused isKindOfClass:[NSText class]] &&
                                       [static_cast<NSText*>(focused) delegate] == search_));
    EXPECT_TRUE(items().empty());
    EXPECT_EQ([document_ frame].size.height, 370);
    EXPECT_LE([document_ frame].size.width, 372 - [NSScroller scrollerWidth])
        << "beside the scroller";
    // Beside the Add targets button of the panel window: above it, or below where the screen
    // has no room above.
    NSButton* add = [view_ valueForKey:@"addTargetsButton"];
    const NSRect button = [[add window] convertRectToScreen:[add convertRect:[add bounds]
                                                                      toView:nil]];
    const NSRect shown = [popoverWindow() frame];
    EXPECT_FALSE(NSIntersectsRect(shown, button));
    const bool roomAbove =
        NSMaxY(button) + NSHeight(shown) <= NSMaxY([[NSScreen mainScreen] visibleFrame]);
    EXPECT_EQ(roomAbove ? NSMinY(shown) - NSMaxY(button) : NSMinY(button) - NSMaxY(shown), 0);
    screenshot(content);
}

TEST_F(PanelWindowBrowserDisplayTest, ManyItemsGrowTheListWhichOpensAtItsTop) {
    PanelWindowDisplayScene scene;
    for (int n = 3; n <= 16; ++n) {
        const std::string track = "T" + std::to_string(n);
        scene.host.addTrack(track, "Track " + std::to_string(n));
        scene.host.addFxParameter(track, "F" + std::to_string(n), 1, "Drive", "Amp");
    }
    scene.open();
    openBrowser(scene);
    const std::vector<NSButton*> shown = items();
    ASSERT_EQ(shown.size(), scene.panel->projectTargetBrowserItems().size());
    ASSERT_GE(shown.size(), 14u);
    const double height = 8 + 26.0 * static_cast<double>(shown.size());
    EXPECT_EQ([document_ frame].size.height, height);
    for (std::size_t n = 0; n < shown.size(); ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(height - NSMinY([shown[n] frame]), 26.0 * static_cast<double>(n + 1));
        EXPECT_EQ(NSHeight([shown[n] frame]), 24);
    }
    EXPECT_EQ(utf8Text([shown[0] title]), "▾ Vocals (2)");
    // The list shows its top: the first item is in sight, whole.
    const NSRect visible = [[scroll_ contentView] documentVisibleRect];
    EXPECT_EQ(NSMaxY(visible), height);
    EXPECT_GE(NSMinY([shown[0] frame]), NSMinY(visible));
    screenshot([[popover_ contentViewController] view]);
    // Rebuilt while shown, it keeps the part the user scrolled to.
    [[scroll_ contentView] scrollToPoint:NSMakePoint(0, 0)];
    [scroll_ reflectScrolledClipView:[scroll_ contentView]];
    [view_ rebuildTargetBrowser];
    EXPECT_EQ(NSMinY([[scroll_ contentView] documentVisibleRect]), 0);
}

TEST_F(PanelWindowBrowserDisplayTest, EachKeystrokeSearchesAndClearingBringsTheExpansionBack) {
    PanelWindowDisplayScene scene;
    scene.open();
    openBrowser(scene);
    // The user folds the track the list opened with.
    NSButton* vocals = items().at(0);
    ASSERT_EQ(utf8Text([vocals title]), "▾ Vocals (2)") << "two of its parameters are targets";
    const std::size_t unfolded = items().size();
    [vocals performClick:nil];
    spin();
    const std::vector<std::string> expanded = titles();
    ASSERT_EQ(expanded.at(0), "▸ Vocals (2)");
    ASSERT_LT(expanded.size(), unfolded);

    std::string typed;
    for (NSString* key : {@"M", @"o"}) {
        typed += utf8Text(key);
        type(key);
        EXPECT_EQ(utf8Text([search_ stringValue]), typed);
        EXPECT_EQ(scene.panel->projectTargetBrowserSearchText(), typed);
        EXPECT_EQ(items().size(), scene.panel->projectTargetBrowserItems().size()) << typed;
        EXPECT_EQ(utf8Text([view_ valueForKey:@"targetBrowserFingerprint"]),
                  utf8Text([view_ targetBrowserFingerprint]));
    }
    const std::vector<std::string> found = titles();
    EXPECT_NE(found, expanded);
    EXPECT_TRUE(std::find(found.begin(), found.end(), "Mode") != found.end());
    screenshot([[popover_ contentViewController] view], "searched");
    type(@"\x7f", kDeleteKeyCode);
    type(@"\x7f", kDeleteKeyCode);
    EXPECT_EQ(scene.panel->projectTargetBrowserSearchText(), "");
    EXPECT_EQ(titles(), expanded);
}

TEST_F(PanelWindowBrowserDisplayTest, TickingAHiddenLeafShowsItsRowAgain) {
    PanelWindowDisplayScene scene;
    scene.open();
    ASSERT_TRUE(scene.panel->setAdjustTargetRowHidden(PanelScene::gainId(), true, false));
    openBrowser(scene);
    type(@"G");
    type(@"a");
    NSButton* gain = item(std::string(kTargetBrowserLeafPrefix) + PanelScene::gainId());
    ASSERT_NE(gain, nil) << ::testing::PrintToString(titles());
    EXPECT_EQ(utf8Text([gain title]), "Gain — Hidden");
    EXPECT_EQ([gain state], NSControlStateValueOff);
    screenshot([[popover_ contentViewController] view]);
    [gain performClick:nil];
    spin();
    const std::vector<TargetRowSnapshot> rows = scene.panel->adjustTargetRowSnapshots();
    EXPECT_TRUE(std::any_of(rows.begin(), rows.end(), [](const TargetRowSnapshot& row) {
        return row.stableId == PanelScene::gainId();
    }));
    EXPECT_EQ(scene.panel->projectTargetBrowserItems().size(), items().size());
}

TEST_F(PanelWindowBrowserDisplayTest, UntickingAPreparedTargetAsksAndCancelKeepsIt) {
    for (const bool confirm : {false, true}) {
        SCOPED_TRACE(confirm ? "Hide targets" : "Cancel");
        [TonvikAnswerScript reset];
        PanelWindowDisplayScene scene;
        scene.open();
        scene.prepareRun();
        openBrowser(scene);
        type(@"G");
        type(@"a");
        NSButton* gain = nil;
        spinUntil([&] {
            gain = item(std::string(kTargetBrowserLeafPrefix) + PanelScene::gainId());
            return gain != nil;
        });
        ASSERT_NE(gain, nil) << ::testing::PrintToString(titles());
        ASSERT_EQ([gain state], NSControlStateValueOn);
        [TonvikAnswerScript
            answerNextWith:confirm ? NSAlertFirstButtonReturn : NSAlertSecondButtonReturn];
        [gain performClick:nil];
        spinUntil([] { return [[TonvikAnswerScript recordedTexts] count] > 0; });
        NSArray* asked = [TonvikAnswerScript recordedTexts];
        ASSERT_EQ([asked count], 1u);
        EXPECT_EQ(utf8Text([[asked objectAtIndex:0] objectAtIndex:0]),
                  "Hide targets used by prepared candidates?");
        const std::vector<TargetRowSnapshot> rows = scene.panel->adjustTargetRowSnapshots();
        const bool kept = std::any_of(rows.begin(), rows.end(), [](const TargetRowSnapshot& row) {
            return row.stableId == PanelScene::gainId();
        });
        EXPECT_EQ(kept, !confirm);
        EXPECT_TRUE([popover_ isShown]) << "an alert the popover asked for keeps it open";
    }
}

// The view's refreshes rebuild the list only when what it shows changed: here a target hidden
// from the rows, which the Gain leaf shows.
TEST_F(PanelWindowBrowserDisplayTest, RefreshesRebuildNothingUntilTheListChanges) {
    PanelWindowDisplayScene scene;
    scene.open();
    openBrowser(scene);
    type(@"G");
    const std::vector<NSButton*> built = items();
    ASSERT_FALSE(built.empty());
    for (int n = 0; n < 3; ++n) {
        [view_ refreshFromPanel];
        spin(0.05);
    }
    EXPECT_EQ(items(), built) << "the same buttons";
    ASSERT_TRUE(scene.panel->setAdjustTargetRowHidden(PanelScene::gainId(), true, false));
    [view_ refreshFromPanel];
    const std::vector<NSButton*> rebuilt = items();
    EXPECT_NE(rebuilt, built);
    NSButton* gain = item(std::string(kTargetBrowserLeafPrefix) + PanelScene::gainId());
    ASSERT_NE(gain, nil);
    EXPECT_EQ(utf8Text([gain title]), "Gain — Hidden");
}

// Every item lies inside the part of the list the user sees, beside the vertical scroller, and
// the list never scrolls sideways.
TEST_F(PanelWindowBrowserDisplayTest, TheItemsFitBesideTheVerticalScroller) {
    PanelWindowDisplayScene scene;
    scene.open();
    openBrowser(scene);
    type(@"a"); // every track opened down to its matching parameters
    ASSERT_GT(items().size(), 1u);
    const double visible = [NSScrollView contentSizeForFrameSize:[scroll_ frame].size
                                           hasHorizontalScroller:NO
                                             hasVerticalScroller:YES
                                                      borderType:[scroll_ borderType]]
                               .width;
    EXPECT_LE(NSWidth([document_ frame]), visible);
    for (NSButton* button : items()) {
        EXPECT_LE(NSMaxX([button frame]), visible) << utf8Text([button title]);
    }
    EXPECT_TRUE([scroll_ horizontalScroller] == nil || [[scroll_ horizontalScroller] isHidden] ||
                ![scroll_ hasHorizontalScroller]);
    screenshot([[popover_ contentViewController] view]);
}

TEST_F(PanelWindowBrowserDisplayTest, ClickingElsewhereClosesThePopover) {
    PanelWindowDisplayScene scene;
    scene.open();
    openBrowser(scene);
    ASSERT_TRUE([popover_ isShown]);
    [scene.window() makeKeyAndOrderFront:nil];
    EXPECT_TRUE(spinUntil([&] { return ![popover_ isShown]; }));
    EXPECT_FALSE([popoverWindow() isVisible]);
    // It opens again, with the same parts.
    [view_ openTargetBrowser:nil];
    EXPECT_TRUE(spinUntil([&] { return [popover_ isShown] && [popoverWindow() isVisible]; }));
    EXPECT_EQ([view_ valueForKey:@"targetBrowserPopover"], popover_);
}

} // namespace
} // namespace tonvik::mac::test
