// The panel's content view in a real window over the panel on the fake host: its surfaces as
// screenshots, Space reaching REAPER's play/stop through the key monitor, the Options menu's
// refreshes and a refresh with nothing changed writing nothing.

#import "mac/TonvikProbeView.h"
#import "mac/TonvikPanelMenuButton.h"
#import "tests/mac/DisplayEvents.h"
#import "tests/mac/DisplayFixture.h"

#include "tests/panel/RunPanelScene.h"

#include <vector>

namespace tonvik::mac::test {
namespace {

constexpr std::uint16_t kSpace = 49;

NSEvent* repeatedSpace(NSWindow* window) {
    return [NSEvent keyEventWithType:NSEventTypeKeyDown
                            location:NSZeroPoint
                       modifierFlags:0
                           timestamp:0
                        windowNumber:[window windowNumber]
                             context:nil
                          characters:@" "
         charactersIgnoringModifiers:@" "
                           isARepeat:YES
                             keyCode:kSpace];
}

class ProbeViewDisplayTest : public DisplayTest {
  protected:
    void SetUp() override {
        DisplayTest::SetUp();
        scene_.open();
    }
    void TearDown() override {
        [view_ shutdown];
        DisplayTest::TearDown();
    }

    // The view as the panel window's content, 620 by 586.
    void show() {
        window_ = openWindow(NSMakeSize(620, 586));
        view_ = [[[TonvikProbeView alloc] initWithPanel:scene_.panel.get()] autorelease];
        [window_ setContentView:view_];
        [view_ setFrameSize:NSMakeSize(620, 586)];
        [window_ makeFirstResponder:view_];
        spin(0.1);
    }
    id ivar(NSString* name) { return [view_ valueForKey:name]; }
    NSMenuItem* optionsItem(int index) {
        return (NSMenuItem*)[static_cast<NSPopUpButton*>(ivar(@"optionsMenu")) itemAtIndex:index];
    }
    void choose(int index) {
        NSPopUpButton* menu = ivar(@"optionsMenu");
        [menu selectItemAtIndex:index];
        [view_ optionsMenuSelected:menu];
    }

    fixture::RunPanelScene scene_;
    NSWindow* window_ = nil;
    TonvikProbeView* view_ = nil;
};

TEST_F(ProbeViewDisplayTest, AdjustWithRowsAndEmpty) {
    show();
    EXPECT_FALSE([ivar(@"addTargetsButton") isHidden]);
    EXPECT_FALSE([ivar(@"adjustTargetRowsScroll") isHidden]);
    EXPECT_TRUE([ivar(@"listenDecisionView") isHidden]);
    screenshot(view_, "rows");
    ASSERT_TRUE(scene_.panel->clearAdjustTargets(true));
    [view_ refreshFromPanel];
    spin(0.1);
    screenshot(view_, "empty");
}

TEST_F(ProbeViewDisplayTest, ReviewRunAndWinner) {
    show();
    [view_ productModeClicked:nil]; // Adjust: to the blind mode's review
    ASSERT_TRUE(scene_.panel->blindPreparationReviewVisible());
    EXPECT_FALSE([ivar(@"prepareButton") isHidden]);
    EXPECT_TRUE([ivar(@"addTargetsButton") isHidden]);
    screenshot(view_, "review");

    [view_ productModeClicked:nil]; // review: renders the contenders
    EXPECT_FALSE([view_ isRendering]);
    ASSERT_GT(scene_.snapshot().preparedCandidateCount, 0);
    scene_.beginAudition();
    ASSERT_TRUE(scene_.panel->setVisualModeEnabled(true));
    [view_ refreshFromPanel];
    EXPECT_FALSE([ivar(@"listenDecisionView") isHidden]);
    EXPECT_FALSE([ivar(@"visualMode") isHidden]);
    screenshot(view_, "live-visual");
    [view_ toggleVisualMode:nil];
    EXPECT_FALSE(scene_.panel->visualMode());
    screenshot(view_, "live");

    scene_.voteToResult();
    [view_ refreshFromPanel];
    if (scene_.panel->comparisonPresentation().applyWinnerAvailable) {
        EXPECT_FALSE([ivar(@"applyWinnerLevel") isHidden]);
        EXPECT_FALSE([ivar(@"cancelRunButton") isHidden]);
    }
    screenshot(view_, "winner");
}

TEST_F(ProbeViewDisplayTest, BlockedByAProjectSwitch) {
    show();
    scene_.host.switchToProject(fixture::PanelScene::kOther);
    scene_.panel->tickTargetCaptureForAdjust();
    if (!scene_.panel->projectSwitchBlocked()) {
        GTEST_SKIP() << "the fake's project switch does not block the panel here";
    }
    [view_ refreshFromPanel];
    EXPECT_TRUE([ivar(@"productMenu") isEnabled]);
    EXPECT_TRUE([ivar(@"optionsMenu") isEnabled]);
    EXPECT_FALSE([ivar(@"productModeButton") isEnabled]);
    EXPECT_FALSE([ivar(@"addTargetsButton") isEnabled]);
    for (int item : {1, 2, 5}) {
        EXPECT_FALSE([optionsItem(item) isEnabled]) << item;
    }
    screenshot(view_, "blocked");
}

TEST_F(ProbeViewDisplayTest, SpaceThroughTheMonitorTogglesOnce) {
    show();
    [NSApp sendEvent:keyDown(window_, kSpace, @" ")];
    [NSApp sendEvent:repeatedSpace(window_)];
    [NSApp sendEvent:repeatedSpace(window_)];
    EXPECT_EQ(scene_.reaper.executedCommands(), (std::vector<int>{40044}));
    [view_ nativeMenuEnded:nil]; // an end without its begin
    [view_ nativeMenuBegan:nil];
    [NSApp sendEvent:keyDown(window_, kSpace, @" ")];
    EXPECT_EQ(scene_.reaper.executedCommands().size(), 1u) << "a menu is open";
    [view_ nativeMenuEnded:nil];
    [NSApp sendEvent:keyDown(window_, kSpace, @" ")];
    EXPECT_EQ(scene_.reaper.executedCommands().size(), 2u);
}

TEST_F(ProbeViewDisplayTest, ASecondRefreshWritesNothing) {
    show();
    [view_ refreshFromPanel];
    const NSUInteger writes = [view_ layoutWrites];
    EXPECT_GT(writes, 0u);
    [view_ refreshFromPanel];
    EXPECT_EQ([view_ layoutWrites], writes);
}

TEST_F(ProbeViewDisplayTest, EveryOptionsChoiceRefreshes) {
    show();
    // A change the view has not yet shown: the choice's refresh shows it.
    for (int item = 1; item <= 6; ++item) {
        const bool visual = !scene_.panel->visualMode();
        ASSERT_TRUE(scene_.panel->setVisualModeEnabled(visual));
        choose(item); // the prompts answer cancel
        EXPECT_EQ([optionsItem(4) state] == NSControlStateValueOn, scene_.panel->visualMode())
            << item;
    }
}

} // namespace
} // namespace tonvik::mac::test
