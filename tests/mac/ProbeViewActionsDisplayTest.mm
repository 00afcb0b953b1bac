// The content view's actions in a real window over the panel on the fake host: the contenders'
// render with its flag and progress texts, the primary action's paths, and the vote flight.

#import "mac/TonvikStrings.h"
#import "tests/mac/DisplayEvents.h"
#import "tests/mac/ProbeViewScene.h"

#include "panel/ReaperProbePanel.h"

#include <string>
#include <vector>

namespace tonvik::mac::test {
namespace {

class ProbeViewActionsDisplayTest : public ProbeViewScene {
  protected:
    // A run from the review, heard, with the view showing it.
    void showLiveRun() {
        show();
        scene_.prepareFromReview();
        scene_.beginAudition();
        [view_ refreshFromPanel];
    }
};

// What the view shows while the host renders.
struct DuringRender {
    bool rendering = false;
    bool menusEnabled = true;
    bool cancelShown = true;
    bool statusShown = false;
    std::vector<std::string> statusTexts; // after each progress report
    std::size_t handles = 0;
};

TEST_F(ProbeViewActionsDisplayTest, TheRenderHoldsTheFlagShowsEachProgressTextAndEndsCleared) {
    show();
    [view_ productModeClicked:nil]; // Adjust: to the review
    ASSERT_TRUE(scene_.panel->blindPreparationReviewVisible());
    DuringRender during;
    fake::FakeHostAdapter& host = scene_.host;
    const auto render = host.rendering.batchScript;
    host.rendering.batchScript = [&, render](const std::vector<std::uint64_t>& handles,
                                             const LiveCandidateValueLists& candidates,
                                             RenderBaselineMode mode) {
        during.rendering = [view_ isRendering];
        during.menusEnabled = [ivar(@"productMenu") isEnabled] || [ivar(@"optionsMenu") isEnabled];
        during.cancelShown = ![ivar(@"cancelRunButton") isHidden];
        during.statusShown = ![ivar(@"candidateStatusScroll") isHidden];
        during.handles = handles.size();
        // Clicks and Space meanwhile change nothing.
        [view_ productModeClicked:nil];
        [view_ cancelRun:nil];
        [NSApp sendEvent:keyDown(window_, kSpaceKey, @" ")];
        const auto viewCallback = host.renderProgress;
        host.renderProgress = [&, viewCallback](const std::string& text) {
            viewCallback(text);
            during.statusTexts.push_back(utf8Text([ivar(@"candidateStatusText") string]));
        };
        return render(handles, candidates, mode);
    };
    [view_ productModeClicked:nil]; // the review: renders the contenders

    EXPECT_TRUE(during.rendering);
    EXPECT_FALSE(during.menusEnabled);
    EXPECT_FALSE(during.cancelShown);
    EXPECT_TRUE(during.statusShown);
    ASSERT_GT(during.handles, 0u);
    std::vector<std::string> expected;
    for (std::size_t i = 1; i <= during.handles; ++i) {
        expected.push_back("Preparing candidate " + std::to_string(i) + "/" +
                           std::to_string(during.handles) + " ... Please wait.");
    }
    EXPECT_EQ(during.statusTexts, expected);
    EXPECT_FALSE([view_ isRendering]);
    EXPECT_FALSE(host.renderProgress) << "the callback lives only while the render runs";
    EXPECT_EQ(host.rendering.batches.size(), 1u) << "the click meanwhile rendered nothing";
    EXPECT_EQ(scene_.snapshot().preparedCandidateCount, static_cast<int>(during.handles))
        << "the cancel meanwhile cancelled nothing";
    EXPECT_TRUE(scene_.reaper.executedCommands().empty()) << "Space during the render";
    EXPECT_TRUE([ivar(@"productMenu") isEnabled]);
    EXPECT_EQ([window_ firstResponder], view_);
}

TEST_F(ProbeViewActionsDisplayTest, ThePrimaryActionEndsALiveRunAndAppliesAWinnerOnOffer) {
    showLiveRun();
    ASSERT_FALSE(scene_.panel->comparisonPresentation().applyWinnerAvailable);
    ASSERT_TRUE(scene_.panel->hasResumableListenRun());
    [view_ productModeClicked:nil];
    EXPECT_FALSE(scene_.panel->hasResumableListenRun()) << "no winner on offer: the run ends";
    EXPECT_EQ(scene_.panel->selectedModeSegment(), 0);
    EXPECT_FALSE([ivar(@"addTargetsButton") isHidden]) << "and the view is back in Adjust";

    scene_.runToResult();
    [view_ refreshFromPanel];
    ASSERT_TRUE(scene_.panel->comparisonPresentation().applyWinnerAvailable);
    if (scene_.panel->auditionWinnerRequiresReplaceAutomationConfirmation()) {
        [TonvikAnswerScript answerNextWith:NSAlertFirstButtonReturn];
    }
    const std::size_t applied = scene_.host.activeProject().winnerUndo.size();
    [view_ productModeClicked:nil];
    EXPECT_EQ(scene_.host.activeProject().winnerUndo.size(), applied + 1) << "the winner applied";
}

TEST_F(ProbeViewActionsDisplayTest, AVoteFlightRunsFromTheButtonIntoThePoolCountUnlessSkipped) {
    showLiveRun();
    NSTextField* range = ivar(@"prepareRange");
    ASSERT_FALSE([range isHidden]);
    NSString* text = [range stringValue];
    const NSRange marker = [text rangeOfString:@" in pool."];
    ASSERT_NE(marker.location, NSNotFound) << utf8Text(text);
    const NSPoint from = NSMakePoint(120, 140);
    [view_ showVoteFlightFrom:from];

    CAShapeLayer* layer = ivar(@"voteFlightLayer");
    ASSERT_NE(layer, nil);
    EXPECT_TRUE([[layer name] isEqualToString:@"Tonvik vote flight"]);
    EXPECT_EQ([layer superlayer], [view_ layer]);
    CAKeyframeAnimation* flight = [layer animationForKey:@"vote"];
    ASSERT_NE(flight, nil);
    EXPECT_TRUE([[flight keyPath] isEqualToString:@"position"]);
    EXPECT_DOUBLE_EQ([flight duration], 0.4);
    NSArray* values = [flight values];
    ASSERT_EQ([values count], 41u);
    const NSPoint start = [[values objectAtIndex:0] pointValue];
    EXPECT_DOUBLE_EQ(start.x, from.x);
    EXPECT_DOUBLE_EQ(start.y, from.y);
    // It lands left of " in pool.", in the middle of the text's height.
    NSDictionary* font = [NSDictionary dictionaryWithObject:[range font]
                                                     forKey:NSFontAttributeName];
    const double before = [[text substringToIndex:marker.location] sizeWithAttributes:font].width;
    const NSPoint target =
        NSMakePoint(NSMinX([range frame]) + before / 2 + 2, NSMidY([range frame]));
    const NSPoint end = [[values lastObject] pointValue];
    EXPECT_NEAR(end.x, target.x, 1e-6);
    EXPECT_NEAR(end.y, target.y, 1e-6);
    const NSPoint entry = [[values objectAtIndex:24] pointValue]; // s = 0.6: 11 above the target
    EXPECT_NEAR(entry.x, target.x, 1e-6);
    EXPECT_NEAR(entry.y, target.y - 11, 1e-6) << "the view is not flipped: y down is minus";

    const auto skipped = [&](const char* why) {
        [view_ stopVoteFlight];
        [view_ showVoteFlightFrom:from];
        EXPECT_EQ([layer animationForKey:@"vote"], nil) << why;
    };
    [range setHidden:YES];
    skipped("the prepare range is hidden");
    [range setHidden:NO];
    [NSWorkspace setStandinReduceMotion:YES];
    skipped("the system asks to reduce motion");
}

} // namespace
} // namespace tonvik::mac::test
