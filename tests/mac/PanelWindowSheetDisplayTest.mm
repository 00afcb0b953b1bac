// The contextual actions sheet of the panel window, over a Listen Run on the fake host: real
// sheets pressed and keyed, scripted answers where only the answer matters.

#import "mac/DrawListPainter.h"
#import "mac/TonvikProbeView+ContextualActions.h"
#import "standin/appkit/TonvikSyntheticEvents.h"
#import "tests/mac/DisplayEvents.h"
#import "tests/support/display/DisplayFixture.h"
#import "tests/support/display/ModalSteps.h"

#include "mac/logic/ContextualSheetPlan.h"
#include "tests/mac/PanelWindowDisplayScene.h"

#include <string>
#include <vector>

namespace tonvik::mac::test {
namespace {

using Command = ContextualActionCommand;

constexpr std::uint16_t kEscapeKeyCode = 53;
constexpr std::uint16_t kReturnKeyCode = 36;

NSButton* buttonTitled(NSWindow* window, const std::string& prefix) {
    for (NSView* subview in [[window contentView] subviews]) {
        if ([subview isKindOfClass:[NSButton class]] &&
            utf8Text([static_cast<NSButton*>(subview) title]).starts_with(prefix)) {
            return static_cast<NSButton*>(subview);
        }
    }
    return nil;
}

long rowAnswer(const ContextualActionsPresentation& presentation, Command command) {
    for (std::size_t n = 0; n < presentation.rows.size(); ++n) {
        if (presentation.rows[n].command == command) {
            return NSAlertFirstButtonReturn + static_cast<long>(n);
        }
    }
    ADD_FAILURE() << "no row for command " << static_cast<int>(command);
    return 0;
}

class PanelWindowSheetDisplayTest : public DisplayTest {
  protected:
    static bool sheetOpen(TonvikProbeView* view) {
        return [[view valueForKey:@"completionSheetOpen"] boolValue] == YES;
    }
};

// Back is this sheet's default command: Return answers it.
TEST_F(PanelWindowSheetDisplayTest, ADisabledRowCannotBePressedAndShowsItsReason) {
    PanelWindowDisplayScene scene;
    scene.open();
    scene.runToResult();
    ASSERT_TRUE(scene.panel->performPreviewAction(NativePanelPreviewAction::previewWinner, false));
    // Before's render is gone: the blind audition cannot be taken up again from the preview.
    scene.host.failing.insert("baselineAuditionAvailable");
    scene.host.failing.insert("candidateAuditionAvailable");
    const ContextualActionsPresentation presentation = scene.panel->contextualActionsPresentation();
    const std::optional<ContextualActionRow> resume =
        contextualActionRow(presentation, Command::resumeAudition);
    ASSERT_TRUE(resume && !resume->enabled);
    const auto previewed = scene.hostValues();
    TonvikProbeView* view = scene.view();

    bool pressedWhileDisabled = false;
    bool stillAsking = false;
    NSWindow* sheet = nil;
    runWithModalSteps(
        [&] { [view openContextualActions:nil]; },
        {
            [&] {
                sheet = [NSApp modalWindow];
                NSButton* button = buttonTitled(sheet, resume->label);
                ASSERT_NE(button, nil);
                EXPECT_FALSE([button isEnabled]);
                EXPECT_EQ(utf8Text([button toolTip]), resume->disabledReason);
                EXPECT_EQ(utf8Text([buttonTitled(sheet, "Back") keyEquivalent]), "\r");
                EXPECT_TRUE(sheetOpen(view));
                screenshot([sheet contentView]);
                [NSApp postEvent:tonvikMouseEvent(NSLeftMouseDown, button) atStart:NO];
                [NSApp postEvent:tonvikMouseEvent(NSLeftMouseUp, button) atStart:NO];
            },
            [&] {
                stillAsking = [NSApp modalWindow] == sheet;
                pressedWhileDisabled = !stillAsking;
                [NSApp postEvent:keyDown(sheet, kReturnKeyCode, @"\r") atStart:NO];
            },
        });
    spin();
    EXPECT_TRUE(stillAsking);
    EXPECT_FALSE(pressedWhileDisabled);
    EXPECT_FALSE(sheetOpen(view)) << "Back closed the sheet";
    EXPECT_FALSE([sheet isVisible]);
    EXPECT_TRUE(scene.panel->probeCandidateActive()) << "no command ran";
    EXPECT_EQ(scene.hostValues(), previewed);
}

// While the audition output is held, Continue audition is the default: Esc answers Back, which
// runs no command and dismisses nothing of the run.
TEST_F(PanelWindowSheetDisplayTest, EscapeAnswersBack) {
    PanelWindowDisplayScene scene;
    scene.openInAudition();
    const ContextualActionsPresentation presentation = scene.panel->contextualActionsPresentation();
    ASSERT_EQ(presentation.defaultCommand, Command::continueAudition);
    NSWindow* sheet = nil;
    runWithModalSteps(
        [&] { [scene.view() openContextualActions:nil]; }, {[&] {
            sheet = [NSApp modalWindow];
            EXPECT_EQ(utf8Text([buttonTitled(sheet, "Back") keyEquivalent]), "\033");
            EXPECT_EQ(utf8Text([buttonTitled(sheet, "Continue audition") keyEquivalent]), "\r");
            screenshot([sheet contentView]);
            [NSApp postEvent:keyDown(sheet, kEscapeKeyCode, @"\033") atStart:NO];
        }});
    spin();
    EXPECT_NE(sheet, nil);
    EXPECT_FALSE([sheet isVisible]);
    EXPECT_FALSE(sheetOpen(scene.view()));
    EXPECT_TRUE(scene.snapshot().outputActive) << "the audition goes on";
    EXPECT_EQ(scene.panel->contextualActionsPresentation().contextKey, presentation.contextKey);
}

// Keeping the winner over target automation asks first; Cancel there brings the sheet back,
// built again from the panel, and Replace keeps the winner.
TEST_F(PanelWindowSheetDisplayTest, KeepingTheWinnerOverAutomationAsksFirst) {
    for (const bool replace : {false, true}) {
        SCOPED_TRACE(replace ? "Replace" : "Cancel");
        [TonvikAnswerScript reset];
        PanelWindowDisplayScene scene;
        scene.replaceTargetAutomation();
        scene.open();
        scene.runToResult();
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(scene.panel->auditionWinnerRequiresReplaceAutomationConfirmation());
        const ContextualActionsPresentation presentation =
            scene.panel->contextualActionsPresentation();
        const std::string detail = scene.panel->auditionWinnerReplaceAutomationDetail();
        ASSERT_FALSE(detail.empty());
        [TonvikAnswerScript answerNextWith:rowAnswer(presentation, Command::keepWinnerAndFinish)];
        [TonvikAnswerScript
            answerNextWith:replace ? NSAlertFirstButtonReturn : NSAlertSecondButtonReturn];
        if (!replace) {
            [TonvikAnswerScript answerNextWith:rowAnswer(presentation, Command::back)];
        }
        [scene.view() openContextualActions:nil];
        spin();
        NSArray* asked = [TonvikAnswerScript recordedTexts];
        ASSERT_EQ([asked count], replace ? 2u : 3u);
        EXPECT_EQ(utf8Text([[asked objectAtIndex:0] objectAtIndex:0]), presentation.heading);
        EXPECT_EQ(utf8Text([[asked objectAtIndex:1] objectAtIndex:0]),
                  "Replace target automation?");
        EXPECT_EQ(utf8Text([[asked objectAtIndex:1] objectAtIndex:1]), detail);
        if (!replace) {
            const std::optional<ContextualSheetPlan> again =
                contextualSheetPlan(scene.panel->contextualActionsPresentation());
            ASSERT_TRUE(again);
            EXPECT_EQ(utf8Text([[asked objectAtIndex:2] objectAtIndex:0]), again->messageText);
            EXPECT_EQ([[asked objectAtIndex:2] count], again->buttons.size() + 2);
        }
        EXPECT_EQ(scene.snapshot().phase == ListenRunPhase::idle, replace) << "the winner was kept";
        EXPECT_FALSE(sheetOpen(scene.view()));
    }
}

// A choice made on a sheet whose situation moved on does nothing; on a current one it runs.
TEST_F(PanelWindowSheetDisplayTest, AStaleSheetsChoiceIsIgnored) {
    for (const bool stale : {false, true}) {
        SCOPED_TRACE(stale ? "stale" : "current");
        PanelWindowDisplayScene scene;
        scene.openInAudition();
        ASSERT_EQ(scene.panel->contextualActionsPresentation().situation, 3);
        std::string stopLabel;
        for (const ContextualActionRow& row : scene.panel->contextualActionsPresentation().rows) {
            if (row.command == Command::stopAuditionKeepCandidates) {
                stopLabel = row.label;
            }
        }
        ASSERT_FALSE(stopLabel.empty());
        runWithModalSteps([&] { [scene.view() openContextualActions:nil]; }, {[&] {
                              if (stale) {
                                  scene.voteForSide(1); // the sheet was built before this vote
                              }
                              NSButton* stop = buttonTitled([NSApp modalWindow], stopLabel);
                              ASSERT_NE(stop, nil);
                              [stop performClick:nil];
                          }});
        spin();
        EXPECT_EQ(scene.snapshot().outputActive, stale);
        EXPECT_FALSE(sheetOpen(scene.view()));
    }
}

} // namespace
} // namespace tonvik::mac::test
