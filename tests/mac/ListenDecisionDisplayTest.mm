// The decision strip in a real window over a Listen Run prepared on the fake host: its forms
// as screenshots, the buttons driving the panel (and REAPER's play/stop through the stand-in),
// the Drop Both question, and the acknowledgement ending when the strip leaves its window.

#import "mac/TonvikDecisionFlash.h"
#import "mac/TonvikNativeButton.h"
#import "tests/mac/ListenDecisionScene.h"
#import "tests/support/display/DisplayFixture.h"

#include <tuple>
#include <vector>

namespace tonvik::mac::test {
namespace {

using Control = ListenDecisionControl;

NSArray* strings(std::initializer_list<NSString*> items) {
    NSMutableArray* all = [NSMutableArray array];
    for (NSString* item : items) {
        [all addObject:item];
    }
    return all;
}

// Where the run stands: a decided match moves it on.
std::tuple<int, int, int, ListenRunDecisionKind> position(const ListenRunSnapshot& snapshot) {
    return {snapshot.currentMatchNumber, snapshot.tournamentRoundNumber,
            snapshot.tournamentMatchNumber, snapshot.decisionKind};
}

class ListenDecisionDisplayTest : public DisplayTest {
  protected:
    void SetUp() override {
        DisplayTest::SetUp();
        scene_.open();
        // The strip is tested in a window of its own: the panel's window, whose view ticks the
        // run by the real clock, would tick it alongside the test's own clock.
        scene_.panel->close();
        window_ = openWindow(NSMakeSize(720, 250));
        host_ =
            [[[RecordingDecisionHost alloc] initWithFrame:NSMakeRect(0, 0, 720, 250)] autorelease];
        [window_ setContentView:host_];
        strip_ = [[[TonvikListenDecisionView alloc] initWithPanel:scene_.panel.get()] autorelease];
        [strip_ setFrame:NSMakeRect(0, 0, 720, 250)];
        [host_ addSubview:strip_];
    }

    void beginRun() {
        scene_.prepareFromReview();
        scene_.beginAudition();
        [strip_ refreshLayout];
    }

    TonvikNativeButton* button(Control control) { return [strip_ buttonFor:control]; }
    // The Vote button of the side that is heard.
    Control audibleVote() {
        return scene_.snapshot().heardSide == 1 ? Control::VoteSecond : Control::VoteFirst;
    }
    bool pulseEnds() {
        TonvikListenDecisionView* strip = strip_;
        return pumpUntil(2.0, ^{
          return [strip pulseTimer] == nil;
        });
    }

    fixture::RunPanelScene scene_;
    NSWindow* window_ = nil;
    RecordingDecisionHost* host_ = nil;
    TonvikListenDecisionView* strip_ = nil;
};

TEST_F(ListenDecisionDisplayTest, TheStripShowsItsNormalVisualSuspendedAndAcknowledgingForms) {
    beginRun();
    ASSERT_TRUE(scene_.panel->setVisualModeEnabled(false)); // blind: no sides shown
    [strip_ refreshLayout];
    for (int index = 0; index < 6; ++index) {
        EXPECT_GT([[button(static_cast<Control>(index)) title] length], 0u) << index;
        EXPECT_FALSE([[strip_ hintFor:static_cast<Control>(index)] isHidden]) << index;
    }
    EXPECT_TRUE([button(Control::Switch) isEnabled]);
    EXPECT_TRUE([button(Control::PlayStop) isEnabled]);
    EXPECT_TRUE([button(audibleVote()) isEnabled]);
    EXPECT_TRUE(
        [[button(Control::Switch) toolTip] hasPrefix:@"Press [ARROW LEFT/RIGHT] to switch"]);
    EXPECT_TRUE([[button(Control::SaveRender) toolTip]
        containsString:[NSString stringWithUTF8String:"candidate\u2019s audio"]]);
    EXPECT_EQ([button(Control::PlayStop) toolTip], nil);
    EXPECT_EQ([[button(Control::Switch) font] pointSize], [NSFont systemFontSize] + 5);
    EXPECT_TRUE([[strip_ captionOfSide:0] isHidden]);
    EXPECT_TRUE([[strip_ infoButtonOfSide:1] isHidden]);
    screenshot(strip_, "normal");

    ASSERT_TRUE(scene_.panel->setVisualModeEnabled(true));
    [strip_ refreshLayout];
    const int heard = scene_.snapshot().heardSide;
    for (int side = 0; side < 2; ++side) {
        SCOPED_TRACE(side);
        ASSERT_FALSE([[strip_ captionOfSide:side] isHidden]);
        ASSERT_FALSE([[strip_ infoButtonOfSide:side] isHidden]);
        NSString* expected = side != heard ? @"SWITCH TO HEAR"
                             : side == 0   ? @"ACTIVE - LEFT"
                                           : @"ACTIVE - RIGHT";
        EXPECT_TRUE([[[strip_ captionOfSide:side] stringValue] isEqualToString:expected]);
        NSString* values =
            [NSString stringWithUTF8String:scene_.panel->visualCandidateTargetValues(side).c_str()];
        EXPECT_GT([values length], 0u);
        EXPECT_TRUE([[[strip_ infoButtonOfSide:side] toolTip] isEqualToString:values]);
        EXPECT_TRUE([[[strip_ infoButtonOfSide:side] title] isEqualToString:@"i"]);
    }
    EXPECT_TRUE([button(audibleVote()) visualActive]);
    screenshot(strip_, "visual");

    [strip_ setInteractionSuspended:YES];
    [strip_ refreshLayout];
    for (int index = 0; index < 6; ++index) {
        EXPECT_FALSE([button(static_cast<Control>(index)) isEnabled]) << index;
    }
    for (int side = 0; side < 2; ++side) {
        EXPECT_TRUE([[strip_ captionOfSide:side] isHidden]);
        EXPECT_TRUE([[strip_ infoButtonOfSide:side] isHidden]);
    }
    screenshot(strip_, "suspended");

    [strip_ setInteractionSuspended:NO];
    ASSERT_TRUE(scene_.panel->setVisualModeEnabled(false));
    [strip_ acknowledgeDecision:Control::Switch];
    EXPECT_TRUE([button(Control::Switch) confirmationPressed]);
    EXPECT_GT([button(Control::Switch) confirmationPulse], 0.5);
    EXPECT_TRUE([[button(Control::Switch) accessibilityHelp] isEqualToString:@"Decision accepted"]);
    EXPECT_FALSE([button(Control::DropBoth) confirmationPressed]);
    screenshot(strip_, "acknowledging");
    ASSERT_TRUE(pulseEnds());
    EXPECT_FALSE([button(Control::Switch) confirmationPressed]);
    EXPECT_EQ([button(Control::Switch) accessibilityHelp], nil);
}

TEST_F(ListenDecisionDisplayTest, TheButtonsDriveThePanel) {
    beginRun();
    [button(Control::PlayStop) performClick:nil];
    EXPECT_EQ(scene_.reaper.executedCommands(), (std::vector<int>{40044}));

    const int heard = scene_.snapshot().heardSide;
    [button(Control::Switch) performClick:nil];
    EXPECT_EQ(scene_.snapshot().heardSide, 1 - heard);
    EXPECT_NE([strip_ pulseTimer], nil);
    EXPECT_TRUE([button(Control::Switch) confirmationPressed]);
    EXPECT_EQ([[host_ calls] count], 0u);
    ASSERT_TRUE(pulseEnds());
    scene_.tickThrough();
    [strip_ refreshLayout];

    // Votes until one grows the pool and one does not; each flies only when it grew.
    bool sawGrowth = false;
    bool sawNoGrowth = false;
    for (int vote = 0; vote < 6 && !(sawGrowth && sawNoGrowth) &&
                       scene_.panel->tournamentDropConfirmationPending() == false;
         ++vote) {
        SCOPED_TRACE(vote);
        const auto before = scene_.snapshot();
        if (before.decisionKind == ListenRunDecisionKind::soleSelection ||
            before.decisionKind == ListenRunDecisionKind::tournamentWinner) {
            break;
        }
        const Control control = audibleVote();
        [host_ forgetCalls];
        [button(control) performClick:nil];
        const auto after = scene_.snapshot();
        EXPECT_NE(position(after), position(before));
        const bool grew = after.tournamentCandidateCount > before.tournamentCandidateCount;
        EXPECT_TRUE(
            [[host_ calls] isEqualToArray:grew ? strings({@"stop flight", @"refresh", @"fly"})
                                               : strings({@"stop flight", @"refresh"})])
            << [[[host_ calls] description] UTF8String];
        EXPECT_TRUE([button(control) confirmationPressed]);
        if (grew) {
            NSButton* voted = button(control);
            EXPECT_TRUE(NSPointInRect([host_ flightSource], [host_ convertRect:[voted bounds]
                                                                      fromView:voted]));
        }
        (grew ? sawGrowth : sawNoGrowth) = true;
        ASSERT_TRUE(pulseEnds());
        scene_.tickThrough();
        [strip_ refreshLayout];
    }
    EXPECT_TRUE(sawGrowth);
    EXPECT_TRUE(sawNoGrowth);

    const std::size_t saved = scene_.host.audition.savedRenders.size();
    [button(Control::SaveRender) performClick:nil];
    EXPECT_EQ(scene_.host.audition.savedRenders.size(), saved + 1);
    EXPECT_EQ([strip_ pulseTimer], nil) << "Save Render is not acknowledged";
}

TEST_F(ListenDecisionDisplayTest, RefusedVotesAndSwitchesNeitherPulseNorFly) {
    [strip_ voteForControl:Control::VoteFirst];
    EXPECT_TRUE([[host_ calls] isEqualToArray:strings({@"stop flight", @"refresh"})]);
    EXPECT_EQ([strip_ pulseTimer], nil);
    EXPECT_FALSE([button(Control::VoteFirst) confirmationPressed]);

    [host_ forgetCalls];
    [strip_ switchPressed:button(Control::Switch)];
    EXPECT_EQ([strip_ pulseTimer], nil) << "a refused switch changes nothing";
    EXPECT_FALSE([button(Control::Switch) confirmationPressed]);
    EXPECT_EQ([[host_ calls] count], 0u);
}

TEST_F(ListenDecisionDisplayTest, DropBothAsksFirstAndTheAnswerDecides) {
    beginRun();
    for (int vote = 0; vote < 4 && !scene_.panel->tournamentIndicatorActive(); ++vote) {
        scene_.voteForSide(1);
    }
    ASSERT_TRUE(scene_.panel->tournamentIndicatorActive());
    [strip_ refreshLayout];
    const auto decided = position(scene_.snapshot());

    [TonvikAnswerScript answerNextWith:NSAlertSecondButtonReturn];
    [button(Control::DropBoth) performClick:nil];
    ASSERT_EQ([[TonvikAnswerScript recordedTexts] count], 1u);
    NSArray* asked = [[TonvikAnswerScript recordedTexts] objectAtIndex:0];
    EXPECT_TRUE(
        [asked isEqualToArray:strings({@"Drop both tournament candidates?", [asked objectAtIndex:1],
                                       @"Drop Both", @"Keep Listening"})]);
    EXPECT_GT([[asked objectAtIndex:1] length], 0u) << "the informative text is the panel's detail";
    EXPECT_FALSE(scene_.panel->tournamentDropConfirmationPending());
    EXPECT_EQ(position(scene_.snapshot()), decided) << "Keep Listening drops nothing";
    EXPECT_TRUE(scene_.host.transport.playing);
    EXPECT_EQ([strip_ pulseTimer], nil) << "Drop Both is not acknowledged";

    [TonvikAnswerScript answerNextWith:NSAlertFirstButtonReturn];
    [button(Control::DropBoth) performClick:nil];
    ASSERT_EQ([[TonvikAnswerScript recordedTexts] count], 2u);
    NSString* askedDetail = [[[TonvikAnswerScript recordedTexts] objectAtIndex:1] objectAtIndex:1];
    EXPECT_GT([askedDetail length], 0u);
    EXPECT_FALSE(scene_.panel->tournamentDropConfirmationPending());
    EXPECT_FALSE(scene_.host.transport.playing) << "the confirmed drop ends the audition";
}

TEST_F(ListenDecisionDisplayTest,
       LeavingTheWindowWhileAcknowledgingStopsTheTimerAndTheFlashAtOnce) {
    beginRun();
    ASSERT_TRUE(scene_.panel->setDecisionConfirmationStyle(DecisionConfirmationStyle::prominent));
    [strip_ acknowledgeDecision:Control::VoteSecond];
    [strip_ acknowledgeDecision:Control::VoteSecond];
    EXPECT_EQ([[window_ childWindows] count], 1u) << "the second flash replaces the first";
    ASSERT_NE([strip_ pulseTimer], nil);
    ASSERT_NE([[strip_ decisionFlash] overlay], nil);
    EXPECT_EQ([[[strip_ decisionFlash] overlay] parentWindow], window_);

    [strip_ retain];
    [strip_ removeFromSuperview];
    EXPECT_EQ([strip_ pulseTimer], nil);
    EXPECT_EQ([[strip_ decisionFlash] overlay], nil);
    EXPECT_EQ([[strip_ decisionFlash] timer], nil);
    EXPECT_EQ([[window_ childWindows] count], 0u);
    [strip_ release];
}

} // namespace
} // namespace tonvik::mac::test
