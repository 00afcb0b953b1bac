// The panel's window on a real display over the fake host: one window however often the panel
// action runs, what a raise reloads, what closing asks and forgets, the focus warning, and the
// Extensions menu item.

#import "mac/DrawListPainter.h"
#import "mac/MacExtensionMenu.h"
#import "mac/TonvikConfirmationOptions.h"
#import "tests/support/display/DisplayFixture.h"

#include "mac/FxTargetPresetManager.h"
#include "tests/mac/PanelWindowDisplayScene.h"

#include <functional>
#include <string>
#include <vector>

// A menu delegate that answers the panel item's action, as REAPER's does.
@interface SwellMenuDelegate : NSObject
- (void)onSwellCommand:(id)sender;
@end

@implementation SwellMenuDelegate
- (void)onSwellCommand:(id)sender {
    (void)sender;
}
@end

namespace tonvik::mac::test {
namespace {

using fixture::PanelScene;

constexpr long kFirst = NSAlertFirstButtonReturn;

// The message text of each alert that answered from the script, in order.
std::vector<std::string> answeredMessages() {
    std::vector<std::string> messages;
    for (NSArray* texts in [TonvikAnswerScript recordedTexts]) {
        messages.push_back(utf8Text([texts objectAtIndex:0]));
    }
    return messages;
}

class PanelWindowDisplayTest : public DisplayTest {};

TEST_F(PanelWindowDisplayTest, TwoRunsOfTheActionKeepOneWindow) {
    PanelWindowDisplayScene scene;
    scene.open();
    spin(0.2);
    NSWindow* window = scene.window();
    ASSERT_NE(window, nil);
    EXPECT_EQ(utf8Text([window title]), "Tonvik Panel - v0.99 - 2026-12-10 12:11:28 UTC");
    const NSRect content = [window contentRectForFrameRect:[window frame]];
    EXPECT_EQ(content.size.width, 620);
    EXPECT_EQ(content.size.height, 586);
    EXPECT_EQ([window contentMinSize].width, 390);
    EXPECT_EQ([window contentMinSize].height, 476);
    EXPECT_EQ([window styleMask], 11u);
    EXPECT_EQ([window level], NSFloatingWindowLevel);
    EXPECT_EQ(utf8Text([[window appearance] name]), utf8Text(NSAppearanceNameDarkAqua));
    EXPECT_FALSE([window isReleasedWhenClosed]);
    EXPECT_TRUE([window isVisible]);
    TonvikProbeView* view = scene.view();
    ASSERT_TRUE([view isKindOfClass:[TonvikProbeView class]]);
    EXPECT_EQ([window firstResponder], view);
    EXPECT_TRUE([[window delegate] isKindOfClass:[TonvikProbeWindowDelegate class]]);
    EXPECT_TRUE(scene.access().capture().isAdjustActive());

    // Something else re-titled and lowered it; the next run puts it back, raised.
    [window setTitle:@"Elsewhere"];
    [window setLevel:NSNormalWindowLevel];
    [window makeFirstResponder:nil];
    ASSERT_TRUE(scene.panel->showOrRaise(TonvikPanelSurface::product));
    spin(0.2);
    EXPECT_EQ(scene.window(), window);
    EXPECT_EQ(scene.view(), view);
    EXPECT_EQ(utf8Text([window title]), "Tonvik Panel - v0.99 - 2026-12-10 12:11:28 UTC");
    EXPECT_EQ([window level], NSFloatingWindowLevel);
    EXPECT_EQ([window firstResponder], view);
    EXPECT_TRUE([window isKeyWindow]);
    EXPECT_EQ(visiblePanelWindows(), 1u);
}

// A raise reads the stored targets back, unless a run's output or a preview uses the list.
TEST_F(PanelWindowDisplayTest, ARaiseReloadsTheTargetsOnlyWithoutAPreviewOrAHandOff) {
    struct Case {
        const char* name;
        std::function<void(PanelWindowDisplayScene&)> setUp;
        bool reloaded;
    };
    const std::vector<Case> cases = {
        {"nothing active", [](PanelWindowDisplayScene& s) { s.open(); }, true},
        {"the audition hand-off", [](PanelWindowDisplayScene& s) { s.openInAudition(); }, false},
        {"a live preview", [](PanelWindowDisplayScene& s) { s.openInPreview(); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PanelWindowDisplayScene scene;
        c.setUp(scene);
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_EQ(scene.panel->adjustTargets().targets.size(), 2u);
        scene.storeTargets({PanelScene::gainId()});
        ASSERT_TRUE(scene.panel->showOrRaise(TonvikPanelSurface::product));
        EXPECT_EQ(scene.panel->adjustTargets().targets.size(), c.reloaded ? 1u : 2u);
        EXPECT_EQ(visiblePanelWindows(), 1u);
    }
}

TEST_F(PanelWindowDisplayTest, ClosingDuringAnAuditionEndsTheRunUnlessTheEndIsRefused) {
    for (const bool refused : {false, true}) {
        SCOPED_TRACE(refused ? "refused" : "ended");
        PanelWindowDisplayScene scene;
        scene.openInAudition();
        ASSERT_FALSE(HasFatalFailure());
        if (refused) {
            scene.blockTheSwitch();
        }
        NSWindow* window = [[scene.window() retain] autorelease];
        [window performClose:nil];
        spin();
        EXPECT_EQ(scene.host.audition.routingHandoffActive, refused) << "the output is back";
        EXPECT_EQ([window isVisible], refused);
        EXPECT_EQ(scene.window(), refused ? window : nil);
        EXPECT_TRUE(answeredMessages().empty()) << "no preview, no question";
    }
}

// The close alert's answers while a preview is live, including the Replace question's.
TEST_F(PanelWindowDisplayTest, EachAnswerOfTheCloseAlertWithALivePreview) {
    struct Case {
        const char* name;
        bool automated;
        std::vector<long> answers;
        bool closed;
        bool previewKept; // the host holds the previewed values
    };
    const std::vector<Case> cases = {
        {"Restore & Close", false, {kFirst}, true, false},
        {"Apply Preview & Close", false, {kFirst + 1}, true, true},
        {"Discard Run & Close", false, {kFirst + 2}, true, false},
        {"Cancel", false, {kFirst + 3}, false, true},
        {"Apply, then Replace", true, {kFirst + 1, kFirst}, true, true},
        {"Apply, then Cancel", true, {kFirst + 1, kFirst + 1}, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        [TonvikAnswerScript reset];
        PanelWindowDisplayScene scene;
        if (c.automated) {
            scene.replaceTargetAutomation();
        }
        scene.openInPreview();
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_EQ(scene.panel->previewCandidateRequiresReplaceAutomationConfirmation(),
                  c.automated);
        for (const long answer : c.answers) {
            [TonvikAnswerScript answerNextWith:answer];
        }
        NSWindow* window = [[scene.window() retain] autorelease];
        [window performClose:nil];
        spin();
        std::vector<std::string> expected = {"Temporary live candidate active"};
        if (c.automated) {
            expected.push_back("Replace target automation?");
        }
        EXPECT_EQ(answeredMessages(), expected);
        EXPECT_EQ([window isVisible], !c.closed);
        EXPECT_EQ(scene.window() == nil, c.closed);
        EXPECT_EQ(scene.hostValues(), c.previewKept ? scene.previewed : scene.before);
        EXPECT_EQ(scene.panel->probeCandidateActive(), !c.closed);
    }
}

TEST_F(PanelWindowDisplayTest, ClosingForgetsTheDragAndTheRowsAndReopeningMakesANewView) {
    PanelWindowDisplayScene scene;
    scene.open();
    ReaperProbePanel& panel = *scene.panel;
    const std::optional<double> gainBefore = scene.host.control(PanelScene::gainId()).value;
    ASSERT_TRUE(panel.setAdjustTargetRowExpanded(PanelScene::gainId(), true));
    ASSERT_TRUE(
        panel.beginAdjustTargetRowGesture(PanelScene::gainId(), ContinuousTargetGesture::Target));
    ASSERT_TRUE(panel.updateAdjustTargetRowGesture(0.8));
    ASSERT_NE(scene.host.control(PanelScene::gainId()).value, gainBefore);
    TonvikProbeView* first = [[scene.view() retain] autorelease];
    NSWindow* firstWindow = [[scene.window() retain] autorelease];

    panel.close();
    spin();
    EXPECT_EQ(scene.window(), nil);
    EXPECT_FALSE([firstWindow isVisible]);
    EXPECT_EQ([firstWindow delegate], nil);
    EXPECT_FALSE(panel.adjustTargetRowGestureActive());
    EXPECT_EQ(scene.host.control(PanelScene::gainId()).value, gainBefore) << "the drag was undone";
    EXPECT_FALSE(panel.anyAdjustTargetRowExpanded());
    EXPECT_FALSE(scene.access().capture().isAdjustActive());
    EXPECT_EQ(visiblePanelWindows(), 0u);

    ASSERT_TRUE(panel.showOrRaise(TonvikPanelSurface::product));
    spin();
    EXPECT_NE(scene.window(), firstWindow);
    EXPECT_NE(scene.view(), first);
    EXPECT_TRUE(scene.access().capture().isAdjustActive());
    EXPECT_EQ(visiblePanelWindows(), 1u);
}

// Each of the panel's own sheets, up when the panel closes, ends with it: it is gone from the
// screen, and its controller (which its completion holds) is let go, as the leak check sees.
TEST_F(PanelWindowDisplayTest, ClosingThePanelEndsTheSheetItShows) {
    const std::vector<std::pair<std::string, std::function<void(PanelWindowDisplayScene&)>>>
        sheets = {
            {"FX Target Presets",
             [](PanelWindowDisplayScene& scene) {
                 showNativeFxTargetPresetManager(*scene.panel, scene.window());
             }},
            {"About",
             [](PanelWindowDisplayScene& scene) {
                 [scene.view() performSelector:@selector(showAbout)];
             }},
            {"Confirmation options",
             [](PanelWindowDisplayScene& scene) {
                 [[[TonvikConfirmationOptions alloc] initWithPanel:scene.panel.get()
                                                             owner:scene.window()] show];
             }},
        };
    for (const auto& [name, show] : sheets) {
        SCOPED_TRACE(name);
        PanelWindowDisplayScene scene;
        scene.open();
        NSWindow* window = [[scene.window() retain] autorelease];
        show(scene);
        NSWindow* sheet = [[[window attachedSheet] retain] autorelease];
        ASSERT_NE(sheet, nil);
        ASSERT_TRUE(spinUntil([&] { return [sheet isVisible] == YES; }));

        scene.panel->close();
        EXPECT_EQ(scene.window(), nil);
        EXPECT_EQ([window attachedSheet], nil);
        EXPECT_FALSE([sheet isVisible]);
        EXPECT_EQ(visiblePanelWindows(), 0u);
    }
}

// The real delegate when the user clicks another window: REAPER's own (a plain window) warns
// during an audition; another panel window's does not.
TEST_F(PanelWindowDisplayTest, LeavingForAnotherWindowDuringAnAuditionWarns) {
    for (const bool panelDelegate : {false, true}) {
        SCOPED_TRACE(panelDelegate ? "a panel delegate's window" : "REAPER's window");
        [TonvikAnswerScript reset];
        PanelWindowDisplayScene scene;
        scene.openInAudition();
        ASSERT_TRUE(scene.panel->activeStateFocusWarningRequired());
        ASSERT_TRUE(makeKeyAndWait(scene.window()));
        [TonvikAnswerScript answerNextWith:kFirst + 1]; // Stop Audition & Restore Live Output
        NSWindow* other = [[[NSWindow alloc] initWithContentRect:NSMakeRect(80, 80, 200, 100)
                                                       styleMask:NSWindowStyleMaskTitled
                                                         backing:NSBackingStoreBuffered
                                                           defer:NO] autorelease];
        [other setReleasedWhenClosed:NO];
        TonvikProbeWindowDelegate* detached =
            [[[TonvikProbeWindowDelegate alloc] initWithPanel:nullptr] autorelease];
        if (panelDelegate) {
            [other setDelegate:detached];
        }
        [other makeKeyAndOrderFront:nil];
        ASSERT_TRUE(waitForInputFocus(other));
        // The delegate asks on the run loop's next turn after the panel resigned key, which
        // may come after the display moved the focus.
        spinUntil([] { return !answeredMessages().empty(); }, panelDelegate ? 0.5 : 5);
        if (panelDelegate) {
            EXPECT_TRUE(answeredMessages().empty());
            EXPECT_TRUE(scene.host.audition.routingHandoffActive);
        } else {
            EXPECT_EQ(answeredMessages(), std::vector<std::string>{"Audition remains active"});
            EXPECT_FALSE(scene.snapshot().outputActive) << "the audition stopped";
        }
        [other setDelegate:nil];
        [other orderOut:nil];
    }
}

TEST_F(PanelWindowDisplayTest, TheExtensionsMenuGetsOneItemHoweverOftenItIsBuilt) {
    for (const bool answers : {true, false}) {
        SCOPED_TRACE(answers ? "the delegate answers the action" : "no delegate");
        NSMenu* menu = [[[NSMenu alloc] initWithTitle:@"Extensions"] autorelease];
        SwellMenuDelegate* delegate = [[[SwellMenuDelegate alloc] init] autorelease];
        if (answers) {
            [menu setDelegate:static_cast<id>(delegate)];
        }
        [menu addItemWithTitle:@"Something else" action:NULL keyEquivalent:@""];
        appendMacExtensionMenuItem(menu, 41234);
        appendMacExtensionMenuItem(menu, 41234);
        ASSERT_EQ([menu numberOfItems], 2);
        NSMenuItem* item = [menu itemAtIndex:1];
        EXPECT_EQ(utf8Text([item title]), "Open Tonvik Panel");
        EXPECT_EQ([item tag], 41234);
        EXPECT_EQ([item action], @selector(onSwellCommand:));
        EXPECT_EQ(utf8Text([item keyEquivalent]), "");
        EXPECT_EQ([item target], answers ? static_cast<id>(delegate) : nil);
        [menu setDelegate:nil];
    }
}

} // namespace
} // namespace tonvik::mac::test
