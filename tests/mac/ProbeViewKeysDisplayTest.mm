// The content view's keyboard in a real window: Space typed into a text field of the panel, and
// Esc, which cancels a row drag alone and otherwise means Drop Both while the strip is shown.

#import "mac/TonvikStrings.h"
#import "tests/mac/DisplayEvents.h"
#import "tests/mac/ProbeViewScene.h"

#include "panel/ReaperProbePanel.h"

namespace tonvik::mac::test {
namespace {

class ProbeViewKeysDisplayTest : public ProbeViewScene {};

TEST_F(ProbeViewKeysDisplayTest, SpaceInATextFieldOfThePanelTypesASpace) {
    show();
    NSTextField* field =
        [[[NSTextField alloc] initWithFrame:NSMakeRect(18, 300, 200, 24)] autorelease];
    [view_ addSubview:field];
    ASSERT_TRUE([window_ makeFirstResponder:field]);
    [NSApp sendEvent:keyDown(window_, kSpaceKey, @" ")];
    spin();
    EXPECT_TRUE(scene_.reaper.executedCommands().empty()) << "REAPER's play/stop stays still";
    NSText* editor = [window_ fieldEditor:NO forObject:field];
    EXPECT_TRUE([[editor string] isEqualToString:@" "]) << utf8Text([editor string]);
}

TEST_F(ProbeViewKeysDisplayTest, EscapeCancelsARowDragAloneAndIsDropBothWhileTheStripIsShown) {
    show();
    const std::string gain = fixture::PanelScene::gainId();
    const std::optional<double> before = scene_.host.control(gain).value;
    ASSERT_TRUE(scene_.panel->beginAdjustTargetRowGesture(gain, ContinuousTargetGesture::Center));
    ASSERT_TRUE(scene_.panel->updateAdjustTargetRowGesture(0.9));
    ASSERT_NE(scene_.host.control(gain).value, before);
    [NSApp sendEvent:keyDown(window_, kEscapeKey, @"\x1b")];
    EXPECT_FALSE(scene_.panel->adjustTargetRowGestureActive());
    EXPECT_EQ(scene_.host.control(gain).value, before) << "the drag is undone, not kept";
    EXPECT_EQ([[TonvikAnswerScript recordedTexts] count], 0u) << "nothing is asked";

    scene_.prepareFromReview();
    scene_.beginAudition();
    for (int vote = 0; vote < 4 && !scene_.panel->tournamentIndicatorActive(); ++vote) {
        scene_.voteForSide(1);
    }
    ASSERT_TRUE(scene_.panel->tournamentIndicatorActive());
    [view_ refreshFromPanel];
    ASSERT_FALSE([ivar(@"listenDecisionView") isHidden]);
    [TonvikAnswerScript answerNextWith:NSAlertSecondButtonReturn];
    [NSApp sendEvent:keyDown(window_, kEscapeKey, @"\x1b")];
    NSArray* asked = [TonvikAnswerScript recordedTexts];
    ASSERT_EQ([asked count], 1u);
    EXPECT_TRUE([[[asked objectAtIndex:0] objectAtIndex:0]
        isEqualToString:@"Drop both tournament candidates?"]);
    EXPECT_TRUE(scene_.panel->hasResumableListenRun()) << "Keep Listening keeps the run";
}

} // namespace
} // namespace tonvik::mac::test
