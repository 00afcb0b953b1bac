// The panel's content view in a real window over the panel on the fake host: its surfaces as
// screenshots, a refused edit's text under the rows, Space reaching REAPER's play/stop through the
// key monitor, the Options menu's refreshes and a refresh with nothing changed writing nothing.

#import "mac/TonvikPanelMenuButton.h"
#import "mac/TonvikProbeView.h"
#import "mac/TonvikStrings.h"
#import "tests/mac/DisplayEvents.h"
#import "tests/mac/ProbeViewScene.h"
#import "tests/support/display/ScreenshotContrast.h"

#include <cmath>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace tonvik::mac::test {
namespace {

constexpr std::uint16_t kSpace = kSpaceKey;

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

class ProbeViewDisplayTest : public ProbeViewScene {
  protected:
    NSMenuItem* optionsItem(int index) { return menuItem(@"optionsMenu", index); }
    void choose(int index) {
        NSPopUpButton* menu = ivar(@"optionsMenu");
        [menu selectItemAtIndex:index];
        [view_ optionsMenuSelected:menu];
    }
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

// On the widest panel the check box stays as wide as its title, beside "Add targets", and does
// not stretch into a bordered field across the toolbar.
TEST_F(ProbeViewDisplayTest, CaptureTouchedIsAsWideAsItsTitleOnTheWidestPanel) {
    show();
    [window_ setContentSize:NSMakeSize(1240, 900)];
    [view_ refreshFromPanel];
    spin(0.1);
    NSButton* capture = ivar(@"captureButton");
    NSButton* add = ivar(@"addTargetsButton");
    ASSERT_FALSE([capture isHidden]);
    const double title =
        [[capture title] sizeWithAttributes:[NSDictionary dictionaryWithObject:[capture font]
                                                                        forKey:NSFontAttributeName]]
            .width;
    EXPECT_LE(NSWidth([capture frame]), std::ceil(title) + 30);
    EXPECT_EQ(NSMaxX([capture frame]) + 8, NSMinX([add frame]));
    screenshot(view_, "widest");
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
    EXPECT_TRUE([menuItem(@"productMenu", 1) isEnabled]) << "FX Target Presets, before the block";
    for (int item : {1, 2, 5}) {
        EXPECT_TRUE([optionsItem(item) isEnabled]) << item << ", before the block";
    }
    scene_.blockInOther();
    ASSERT_FALSE(HasFatalFailure());
    [view_ refreshFromPanel];
    spin(0.1);

    EXPECT_TRUE([ivar(@"productMenu") isEnabled]);
    EXPECT_TRUE([ivar(@"optionsMenu") isEnabled]);
    EXPECT_FALSE([menuItem(@"productMenu", 1) isEnabled]) << "FX Target Presets";
    EXPECT_TRUE([menuItem(@"productMenu", 3) isEnabled]) << "About";
    for (int item : {1, 2, 5}) {
        EXPECT_FALSE([optionsItem(item) isEnabled]) << item;
    }
    for (int item : {3, 4, 6, 7}) {
        EXPECT_TRUE([optionsItem(item) isEnabled]) << item;
    }
    EXPECT_FALSE([ivar(@"productModeButton") isEnabled]);
    int shown = 0;
    for (NSString* name :
         {@"addTargetsButton", @"captureButton", @"clearTargetsButton", @"prepareButton",
          @"prepareSmaller", @"prepareLarger", @"visualMode", @"retryMuted", @"baselineMatchButton",
          @"applyWinnerLevel", @"keepBefore", @"concludedSave", @"cancelRunButton"}) {
        NSButton* button = ivar(name);
        if (![button isHiddenOrHasHiddenAncestor]) {
            ++shown;
            EXPECT_FALSE([button isEnabled]) << utf8Text(name);
        }
    }
    EXPECT_GT(shown, 0) << "some command button is shown";
    screenshot(view_, "blocked");
}

// A refused edit says why under the rows, at the panel's first width and at its narrowest, in
// pixels a reader can make out; the line goes, and the rows take its room, once the panel has
// taken the text back.
TEST_F(ProbeViewDisplayTest, ARefusedEditIsReadUnderTheRowsUntilThePanelClearsIt) {
    show();
    ReaperProbePanel& panel = *scene_.panel;
    NSScrollView* status = ivar(@"candidateStatusScroll");
    NSScrollView* rows = ivar(@"adjustTargetRowsScroll");
    for (const double width : {620.0, 390.0}) {
        SCOPED_TRACE(width);
        [window_ setContentSize:NSMakeSize(width, 586)];
        ASSERT_TRUE(panel.beginAdjustTargetRowGesture(fixture::PanelScene::gainId(),
                                                      ContinuousTargetGesture::Center));
        ASSERT_FALSE(panel.beginAdjustTargetRowGesture(fixture::PanelScene::modeId(),
                                                       ContinuousTargetGesture::Center));
        const std::string refusal = panel.searchSetupEditStatus();
        ASSERT_FALSE(refusal.empty());
        [view_ refreshFromPanel];
        spin(0.1);

        ASSERT_FALSE([status isHiddenOrHasHiddenAncestor]);
        EXPECT_EQ(utf8Text([ivar(@"candidateStatusText") string]), refusal);
        EXPECT_GE(NSMinY([status frame]), 0);
        EXPECT_GE(NSMinY([rows frame]), NSMaxY([status frame])) << "the rows reach over the status";
        NSTextView* text = ivar(@"candidateStatusText");
        const NSRect used = [[text layoutManager] usedRectForTextContainer:[text textContainer]];
        EXPECT_LE(NSHeight(used), [status contentSize].height) << "a line below the fold";
        const std::string png = screenshot(view_, width == 620 ? "refused" : "refused-narrowest");
        const TextContrast contrast = screenshotTextContrast(png, view_, [status frame]);
        EXPECT_GE(contrast.ratio, 4.5) << describe(contrast);

        ASSERT_TRUE(panel.cancelAdjustTargetRowGesture());
        ASSERT_EQ(panel.searchSetupEditStatus(), "");
        [view_ refreshFromPanel];
        spin(0.1);
        EXPECT_TRUE([status isHidden]);
        EXPECT_EQ(NSMinY([rows frame]), 10);
        screenshot(view_, width == 620 ? "cleared" : "cleared-narrowest");
    }
}

// A run command the gate refused says why in the Blind column too, above the review's own
// status, until a later run command gets through.
TEST_F(ProbeViewDisplayTest, ARefusedRunCommandIsReadInTheBlindColumnUntilOneGetsThrough) {
    show();
    ReaperProbePanel& panel = *scene_.panel;
    [view_ productModeClicked:nil]; // Adjust: to the blind mode's review
    ASSERT_TRUE(panel.blindPreparationReviewVisible());
    scene_.host.operationDepth = 1; // inside another command
    ASSERT_FALSE(panel.endListenRun());
    scene_.host.operationDepth = 0;
    const std::string refusal = panel.searchSetupEditStatus();
    ASSERT_FALSE(refusal.empty());
    [view_ refreshFromPanel];
    spin(0.1);

    NSScrollView* status = ivar(@"candidateStatusScroll");
    ASSERT_FALSE([status isHiddenOrHasHiddenAncestor]);
    const std::string review = panel.productRunStatus();
    EXPECT_EQ(utf8Text([ivar(@"candidateStatusText") string]),
              review.empty() ? refusal : refusal + "\n" + review);
    EXPECT_GE(NSMinY([ivar(@"prepareButton") frame]), NSMaxY([status frame]));
    EXPECT_GE(NSMinY([status frame]), 0);
    const std::string png = screenshot(view_, "refused");
    const TextContrast contrast = screenshotTextContrast(png, view_, [status frame]);
    EXPECT_GE(contrast.ratio, 4.5) << describe(contrast);

    [view_ productModeClicked:nil]; // the review: renders the contenders
    ASSERT_GT(scene_.snapshot().preparedCandidateCount, 0);
    [view_ refreshFromPanel];
    spin(0.1);
    EXPECT_EQ(panel.searchSetupEditStatus(), "");
    EXPECT_EQ(utf8Text([ivar(@"candidateStatusText") string]).find(refusal), std::string::npos);
    screenshot(view_, "through");
}

// What the surface shows a user: each control's frame, visibility, enabling, text, state, spoken
// text, tool tip and text colour, in the view's order. The surface gives a spoken text only to the
// controls it gives a tool tip; GNUstep was seen answering another control's spoken text for one
// never given any, so only those are compared on it.
std::vector<std::string> shownSurface(TonvikProbeView* view) {
    std::vector<std::string> shown;
    for (NSView* control in [view subviews]) {
        if ([control isHidden]) {
            shown.push_back(utf8Text(NSStringFromClass([control class])) + " hidden");
            continue;
        }
        const bool tipped = [[control toolTip] length] > 0;
        std::string line = utf8Text(NSStringFromClass([control class])) + " " +
                           utf8Text(NSStringFromRect([control frame])) + " " +
                           (tipped ? utf8Text([control accessibilityLabel]) : std::string()) +
                           " tip " + utf8Text([control toolTip]);
        if ([control isKindOfClass:[NSControl class]]) {
            NSControl* asControl = static_cast<NSControl*>(control);
            line += " enabled " + std::to_string([asControl isEnabled]) + " " +
                    utf8Text([asControl stringValue]) + " " +
                    utf8Text([[asControl font] fontName]) + " " +
                    std::to_string([[asControl font] pointSize]);
        }
        if ([control isKindOfClass:[NSButton class]]) {
            line += " state " + std::to_string([static_cast<NSButton*>(control) state]);
        }
        if ([control isKindOfClass:[NSTextField class]]) {
            line +=
                " colour " + utf8Text([[static_cast<NSTextField*>(control) textColor] description]);
        }
        shown.push_back(line);
    }
    return shown;
}

// The window's pixels below the rolling header, whose background rolls on with the time.
NSData* pixelsBelowTheHeader(NSWindow* window) {
    NSView* content = [window contentView];
    [window display];
    NSRect below = [content bounds];
    below.size.height = NSMinY([[content valueForKey:@"rollingHeader"] frame]);
    [content lockFocus];
    NSBitmapImageRep* image =
        [[[NSBitmapImageRep alloc] initWithFocusedViewRect:below] autorelease];
    [content unlockFocus];
    return [NSData dataWithBytes:[image bitmapData] length:[image bytesPerPlane]];
}

// The surface refreshed after each step shows what a view made afresh shows: the same controls,
// texts, states and pixels, whatever it kept from the refreshes before.
TEST_F(ProbeViewDisplayTest, ARefreshShowsWhatAFreshViewShows) {
    struct Step {
        const char* what;
        std::function<void()> apply;
    };
    const std::vector<Step> steps = {
        {"nothing", [] {}},
        {"row expanded",
         [this] { ASSERT_TRUE(scene_.panel->setAdjustTargetRowExpanded(scene_.gainId(), true)); }},
        {"value moved in the host", [this] { scene_.host.control(scene_.gainId()).value = 0.8; }},
        {"row's participation switched off",
         [this] {
             ASSERT_TRUE(scene_.panel->setAdjustTargetRowParticipation(scene_.gainId(), false));
         }},
        {"review", [this] { [view_ productModeClicked:nil]; }},
        {"blocked by a project switch", [this] { scene_.blockInOther(); }},
    };
    show();
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.apply();
        ASSERT_FALSE(HasFatalFailure());
        [view_ refreshFromPanel];
        NSData* shown = pixelsBelowTheHeader(window_);
        const std::vector<std::string> surface = shownSurface(view_);
        screenshot(view_, step.what);

        NSWindow* freshWindow = openWindow(NSMakeSize(620, 586));
        TonvikProbeView* fresh =
            [[[TonvikProbeView alloc] initWithPanel:scene_.panel.get()] autorelease];
        [freshWindow setContentView:fresh];
        [fresh setFrameSize:NSMakeSize(620, 586)];
        [freshWindow makeFirstResponder:fresh];
        [fresh refreshFromPanel];
        screenshot(fresh, std::string(step.what) + " afresh");
        EXPECT_EQ(surface, shownSurface(fresh));
        EXPECT_TRUE([shown isEqualToData:pixelsBelowTheHeader(freshWindow)]);
        [fresh shutdown];
        [freshWindow close];
        ASSERT_TRUE(makeKeyAndWait(window_));
    }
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

TEST_F(ProbeViewDisplayTest, ASecondRefreshWritesNothingInTheReviewTheRunAndTheResult) {
    show();
    const auto settled = [&](const char* situation) {
        [view_ refreshFromPanel];
        const NSUInteger writes = [view_ layoutWrites];
        [view_ refreshFromPanel];
        EXPECT_EQ([view_ layoutWrites], writes) << situation;
    };
    [view_ productModeClicked:nil];
    settled("review");
    scene_.prepareFromReview();
    scene_.beginAudition();
    settled("live run");
    scene_.voteToResult();
    settled("result");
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
