// The whole panel in its real window over the fake host, one screenshot per face the user meets:
// Adjust, the browser, the review, the audition, the prompts, the sheets, blocked and recovery.

#import "mac/DrawListPainter.h"
#import "mac/TonvikConfirmationOptions.h"
#import "mac/TonvikListenDecisionView.h"
#import "mac/TonvikProbeView+ContextualActions.h"
#import "mac/TonvikProbeView+TargetBrowser.h"
#import "tests/support/display/DisplayFixture.h"
#import "tests/support/display/ModalSteps.h"

#include "mac/FxTargetPresetManager.h"
#include "tests/mac/PanelWindowDisplayScene.h"

#include <string>

namespace tonvik::mac::test {
namespace {

class PanelWindowGalleryDisplayTest : public DisplayTest {
  protected:
    // The panel window's view after a refresh, as the user sees it.
    void shoot(PanelWindowDisplayScene& scene, const std::string& name) {
        [scene.view() refreshFromPanel];
        spin(0.1);
        screenshot(scene.view(), name);
    }

    // The sheet the panel window shows now, then closed.
    void shootSheet(PanelWindowDisplayScene& scene, const std::string& name) {
        NSWindow* sheet = [scene.window() attachedSheet];
        ASSERT_NE(sheet, nil) << name;
        ASSERT_TRUE(spinUntil([sheet] { return [sheet isVisible] == YES; })) << name;
        screenshot([sheet contentView], name);
        [scene.window() endSheet:sheet];
        spin(0.1);
    }

    // The alert or sheet that the opening code runs modally, then answered with that button.
    void shootModal(const std::function<void()>& open, const std::string& name,
                    const std::string& answer) {
        runWithModalSteps(open, {[&] {
                              NSWindow* alert = [NSApp modalWindow];
                              ASSERT_NE(alert, nil) << name;
                              screenshot([alert contentView], name);
                              for (NSView* view in [[alert contentView] subviews]) {
                                  if ([view isKindOfClass:[NSButton class]] &&
                                      utf8Text([static_cast<NSButton*>(view) title]) == answer) {
                                      [static_cast<NSButton*>(view) performClick:nil];
                                  }
                              }
                          }});
        spin(0.1);
    }
};

TEST_F(PanelWindowGalleryDisplayTest, Adjust) {
    {
        PanelWindowDisplayScene empty;
        empty.storeTargets({});
        empty.open();
        shoot(empty, "empty");
    }
    PanelWindowDisplayScene scene;
    scene.open();
    ASSERT_TRUE(scene.panel->setAdjustTargetRowExpanded(PanelWindowDisplayScene::gainId(), true));
    shoot(scene, "rows");
    [scene.view() openTargetBrowser:nil];
    NSPopover* popover = [scene.view() valueForKey:@"targetBrowserPopover"];
    NSView* browser = [[popover contentViewController] view];
    ASSERT_TRUE(spinUntil([&] { return [popover isShown] && [[browser window] isVisible]; }));
    screenshot(browser, "browser");
    shoot(scene, "browser-owner");
}

TEST_F(PanelWindowGalleryDisplayTest, TheReviewAndTheAudition) {
    PanelWindowDisplayScene scene;
    scene.open();
    ASSERT_TRUE(scene.panel->beginContextualCandidatePreparation());
    shoot(scene, "review");
    ASSERT_TRUE(scene.panel->renderBlindPreparationReview());
    scene.beginAudition();
    for (const bool visual : {true, false}) {
        ASSERT_TRUE(scene.panel->setVisualModeEnabled(visual));
        shoot(scene, visual ? "audition-visual" : "audition-blind");
    }
    shootModal([&] { [scene.view() openContextualActions:nil]; }, "contextual-sheet", "Back");
}

TEST_F(PanelWindowGalleryDisplayTest, TheDropBothConfirmation) {
    PanelWindowDisplayScene scene;
    scene.openInAudition();
    for (int n = 0;
         n < 20 && scene.snapshot().decisionKind != ListenRunDecisionKind::tournamentMatch; ++n) {
        scene.voteForSide(1);
    }
    if (scene.snapshot().decisionKind != ListenRunDecisionKind::tournamentMatch) {
        GTEST_SKIP() << "this run reaches no tournament match";
    }
    TonvikListenDecisionView* strip = [scene.view() valueForKey:@"listenDecisionView"];
    [scene.view() refreshFromPanel];
    shootModal([&] { [[strip buttonFor:ListenDecisionControl::DropBoth] performClick:nil]; },
               "drop-both", "Keep Listening");
    EXPECT_FALSE(scene.panel->tournamentDropConfirmationPending());
}

TEST_F(PanelWindowGalleryDisplayTest, TheSheets) {
    PanelWindowDisplayScene scene;
    scene.open();
    showNativeFxTargetPresetManager(*scene.panel, scene.window());
    shootSheet(scene, "presets");
    [scene.view() performSelector:@selector(showAbout)];
    NSWindow* about = [scene.window() attachedSheet];
    ASSERT_NE(about, nil);
    screenshot([about contentView], "about");
    for (NSView* view in [[about contentView] subviews]) {
        if ([view isKindOfClass:[NSButton class]] &&
            utf8Text([static_cast<NSButton*>(view) title]) == "License & notices\u2026") {
            [static_cast<NSButton*>(view) performClick:nil];
            break;
        }
    }
    shootSheet(scene, "notices");
    [[[TonvikConfirmationOptions alloc] initWithPanel:scene.panel.get() owner:scene.window()] show];
    shootSheet(scene, "confirmation-options");
}

TEST_F(PanelWindowGalleryDisplayTest, BlockedAndRecovery) {
    {
        PanelWindowDisplayScene blocked;
        blocked.open();
        blocked.prepareRun();
        blocked.blockTheSwitch();
        shoot(blocked, "blocked");
    }
    PanelWindowDisplayScene recovery;
    recovery.open();
    recovery.enterPresetRecovery();
    shoot(recovery, "recovery");
}

} // namespace
} // namespace tonvik::mac::test
