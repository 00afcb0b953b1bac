// Tab and Shift-Tab in the real window: the keyboard focus moves through the shown controls of
// the panel and of its sheets in reading order, skipping what is hidden or disabled, and wraps
// at both ends. And each control it reaches works from the keyboard: Space presses a sheet's
// focused button and Return its default one, Return a focused Visual mode, Escape closes a sheet
// or the target browser.

#import "mac/ProductAlert.h"
#import "mac/ProductAlertContentMac.h"
#import "mac/TonvikAdjustTargetRowsView.h"
#import "mac/TonvikConfirmationOptions.h"
#import "mac/TonvikNativeButton.h"
#import "mac/TonvikProbeView+ContextualActions.h"
#import "mac/TonvikProbeView+TargetBrowser.h"
#import "mac/TonvikStrings.h"
#import "tests/mac/DisplayEvents.h"
#import "tests/mac/FxPresetSheetControls.h"
#import "tests/support/display/DisplayFixture.h"
#import "tests/support/display/FindView.h"
#import "tests/support/display/ModalSteps.h"

#include "mac/FxTargetPresetManager.h"
#include "mac/logic/ContextualSheetPlan.h"
#include "mac/logic/ProbeViewKeyRouting.h"
#include "tests/mac/FxPresetSheetScene.h"
#include "tests/mac/PanelWindowDisplayScene.h"

#include <algorithm>
#include <string>
#include <vector>

namespace tonvik::mac::test {
namespace {

class KeyViewLoopDisplayTest : public DisplayTest {
  protected:
    static void tab(NSWindow* window, bool backwards = false) {
        [NSApp sendEvent:keyDown(window, kTabKeyCode, backwards ? @"\x19" : @"\t",
                                 backwards ? NSEventModifierFlagShift : 0)];
        spin(0.02);
    }

    // Tab once round the loop from where the focus is now (a view outside the loop counts as
    // before its first), so that it wraps from the last to the first on the way; then Shift-Tab
    // once round the other way, wrapping from the first to the last.
    void expectLoop(NSWindow* window, const std::vector<NSView*>& loop) {
        ASSERT_FALSE(loop.empty());
        for (NSView* view : loop) {
            ASSERT_NE(view, nil);
        }
        const std::size_t count = loop.size();
        const auto start = std::find(loop.begin(), loop.end(), focusedView(window));
        std::size_t at = start == loop.end() ? count - 1 : std::size_t(start - loop.begin());
        for (std::size_t step = 0; step < count; ++step) {
            tab(window);
            at = (at + 1) % count;
            EXPECT_EQ(focusedView(window), loop[at])
                << "Tab " << step + 1 << ": " << describeView(focusedView(window)) << ", not "
                << describeView(loop[at]);
        }
        for (std::size_t step = 0; step < count; ++step) {
            tab(window, true);
            at = (at + count - 1) % count;
            EXPECT_EQ(focusedView(window), loop[at])
                << "Shift-Tab " << step + 1 << ": " << describeView(focusedView(window)) << ", not "
                << describeView(loop[at]);
        }
    }

    static id part(PanelWindowDisplayScene& scene, NSString* name) {
        return [scene.view() valueForKey:name];
    }

    // The row control of that kind for the target.
    static NSView* rowControl(PanelWindowDisplayScene& scene, const std::string& kind,
                              const std::string& target) {
        const std::string identifier = "tonvik-target-row-" + kind + "|" + target;
        TonvikAdjustTargetRowsView* rows = part(scene, @"adjustTargetRowsView");
        for (NSView* control in [rows controls]) {
            if (utf8Text([control identifier]).starts_with(identifier)) {
                return control;
            }
        }
        return nil;
    }

    static void press(NSWindow* window, std::uint16_t keyCode, NSString* characters) {
        [NSApp sendEvent:keyDown(window, keyCode, characters)];
        spin(0.05);
    }

    // Tabs until the view holds the keyboard; false when a round of the loop never reaches it.
    static bool tabTo(NSWindow* window, NSView* view) {
        for (int step = 0; step < 40 && focusedView(window) != view; ++step) {
            tab(window);
        }
        return focusedView(window) == view;
    }

    // The target browser opened and on the screen; its popover.
    static NSPopover* openBrowser(PanelWindowDisplayScene& scene) {
        [scene.view() openTargetBrowser:nil];
        NSPopover* popover = [scene.view() valueForKey:@"targetBrowserPopover"];
        NSView* browser = [[popover contentViewController] view];
        EXPECT_TRUE(spinUntil([&] { return [popover isShown] && [[browser window] isVisible]; }));
        return popover;
    }

    static void closeBrowser(NSPopover* popover) {
        [popover close];
        EXPECT_TRUE(spinUntil([&] { return ![popover isShown]; }));
    }

    static NSView* titled(NSWindow* window, NSString* title) {
        return findView<NSButton>([window contentView], ^BOOL(NSButton* button) {
          return [[button title] isEqualToString:title];
        });
    }
};

TEST_F(KeyViewLoopDisplayTest, TabGoesThroughAdjustsToolbarAndRowsInReadingOrder) {
    PanelWindowDisplayScene scene;
    scene.open();
    ASSERT_TRUE(makeKeyAndWait(scene.window()));
    const std::string gain = PanelWindowDisplayScene::gainId();
    const std::string mode = PanelWindowDisplayScene::modeId();
    ASSERT_TRUE(scene.panel->setAdjustTargetRowExpanded(gain, true));
    [scene.view() refreshFromPanel];
    ASSERT_EQ([scene.window() firstResponder], scene.view());
    // The logo button is the mouse's alone; the count is a label. At this width the toolbar
    // takes its compact form: capture and add on the first line, expand and clear below.
    expectLoop(scene.window(),
               {part(scene, @"productMenu"), part(scene, @"optionsMenu"),
                part(scene, @"captureButton"), part(scene, @"addTargetsButton"),
                part(scene, @"expandCollapseRowsButton"), part(scene, @"clearTargetsButton"),
                rowControl(scene, "disclosure", gain), rowControl(scene, "vary", gain),
                rowControl(scene, "hide", gain), rowControl(scene, "setup", gain),
                rowControl(scene, "ghost", gain), rowControl(scene, "disclosure", mode),
                rowControl(scene, "ghost", mode)});
    tab(scene.window());
    screenshot(scene.view(), "menu-focused");

    // Collapsing the row takes its controls out of the loop at once.
    ASSERT_TRUE(scene.panel->setAdjustTargetRowExpanded(gain, false));
    [scene.view() refreshFromPanel];
    [scene.window() makeFirstResponder:scene.view()];
    expectLoop(scene.window(),
               {part(scene, @"productMenu"), part(scene, @"optionsMenu"),
                part(scene, @"captureButton"), part(scene, @"addTargetsButton"),
                part(scene, @"expandCollapseRowsButton"), part(scene, @"clearTargetsButton"),
                rowControl(scene, "disclosure", gain), rowControl(scene, "ghost", gain),
                rowControl(scene, "disclosure", mode), rowControl(scene, "ghost", mode)});
    screenshot(scene.view(), "button-focused");
}

TEST_F(KeyViewLoopDisplayTest, TabGoesThroughTheReviewAndTheAuditionsShownControls) {
    PanelWindowDisplayScene scene;
    scene.open();
    ASSERT_TRUE(makeKeyAndWait(scene.window()));
    ASSERT_TRUE(scene.panel->beginContextualCandidatePreparation());
    [scene.view() refreshFromPanel];
    // The Adjust controls are hidden and out of the loop.
    expectLoop(scene.window(), {part(scene, @"productMenu"), part(scene, @"optionsMenu"),
                                part(scene, @"prepareSmaller"), part(scene, @"prepareLarger"),
                                part(scene, @"prepareButton"), part(scene, @"cancelRunButton")});

    ASSERT_TRUE(scene.panel->renderBlindPreparationReview());
    scene.beginAudition();
    [scene.view() refreshFromPanel];
    [scene.window() makeFirstResponder:scene.view()];
    const ListenDecisionSnapshot before = scene.panel->listenDecisionSnapshot();
    // The decision strip's buttons are the mouse's: its keys are the panel's own shortcuts.
    expectLoop(scene.window(), {part(scene, @"productMenu"), part(scene, @"optionsMenu"),
                                part(scene, @"visualMode"), part(scene, @"auditionLevel")});
    // Tab is no decision and no switch.
    const ListenDecisionSnapshot after = scene.panel->listenDecisionSnapshot();
    EXPECT_EQ(after.armedPosition, before.armedPosition);
    EXPECT_EQ(after.candidateNumbers, before.candidateNumbers);
}

TEST_F(KeyViewLoopDisplayTest, ASheetHasALoopOfItsOwnAndTheWindowsFocusLeftAloneItsOwnOne) {
    PanelWindowDisplayScene scene;
    scene.open();
    ASSERT_TRUE(makeKeyAndWait(scene.window()));
    [[[TonvikConfirmationOptions alloc] initWithPanel:scene.panel.get() owner:scene.window()] show];
    NSWindow* sheet = [scene.window() attachedSheet];
    ASSERT_NE(sheet, nil);
    ASSERT_TRUE(waitForInputFocus(sheet));
    NSPopUpButton* style = findView<NSPopUpButton>([sheet contentView], ^BOOL(NSPopUpButton*) {
      return YES;
    });
    expectLoop(sheet, {style, titled(sheet, @"Preview"), titled(sheet, @"Apply"),
                       titled(sheet, @"Cancel")});
    screenshot([sheet contentView], "options");
    EXPECT_EQ([scene.window() firstResponder], scene.view()) << "the panel keeps its own focus";
    [scene.window() endSheet:sheet];

    [scene.view() performSelector:@selector(showAbout)];
    sheet = [scene.window() attachedSheet];
    ASSERT_NE(sheet, nil);
    ASSERT_TRUE(waitForInputFocus(sheet));
    NSTextField* stamp = findView<NSTextField>([sheet contentView], ^BOOL(NSTextField*) {
      return YES;
    });
    expectLoop(sheet,
               {stamp, titled(sheet, ns("License & notices\u2026")), titled(sheet, @"Done")});
    [scene.window() endSheet:sheet];
}

TEST_F(KeyViewLoopDisplayTest, ThePresetsSheetSkipsItsHiddenAndDisabledOperations) {
    PanelWindowDisplayScene scene;
    scene.open();
    ASSERT_TRUE(makeKeyAndWait(scene.window()));
    showNativeFxTargetPresetManager(*scene.panel, scene.window());
    NSWindow* sheet = [scene.window() attachedSheet];
    ASSERT_NE(sheet, nil);
    ASSERT_TRUE(waitForInputFocus(sheet));
    NSMutableArray* popUps = [NSMutableArray array];
    for (NSView* view in [[sheet contentView] subviews]) {
        if ([view isKindOfClass:[NSPopUpButton class]]) {
            [popUps addObject:view];
        }
    }
    ASSERT_EQ([popUps count], 2u);
    expectLoop(sheet, {[popUps objectAtIndex:0], [popUps objectAtIndex:1],
                       titled(sheet, @"Refresh"), titled(sheet, @"Close")});
    [scene.window() endSheet:sheet];
}

// In the narrowest panel the sheet's buttons take two rows; Tab still reads them in order, Space
// works the one it reaches and Escape closes the sheet.
TEST_F(KeyViewLoopDisplayTest, InTheNarrowestPanelThePresetsSheetWalksItsReflowedButtons) {
    fixture::PresetPanelScene scene;
    scene.writePreset("bright.json", fixture::eqPreset());
    scene.open();
    NSWindow* owner = openWindow(NSMakeSize(390, 476));
    ASSERT_TRUE(makeKeyAndWait(owner));
    showNativeFxTargetPresetManager(*scene.panel, owner);
    NSWindow* sheet = [owner attachedSheet];
    ASSERT_NE(sheet, nil);
    ASSERT_TRUE(waitForInputFocus(sheet));
    NSPopUpButton* instances = presetSheetControl<NSPopUpButton>(sheet, @"FX instance");
    NSPopUpButton* presets = presetSheetControl<NSPopUpButton>(sheet, @"Preset");
    choosePresetSheetItem(instances, 0);
    choosePresetSheetItem(presets, 0);
    spin();
    ASSERT_GT(NSMinY([presetOperation(sheet, 1) frame]), NSMaxY([presetOperation(sheet, 3) frame]))
        << "Save As on a row of its own";
    const std::vector<NSView*> order = {instances,
                                        presets,
                                        presetSheetControl<NSTextField>(sheet, @"Preset name"),
                                        presetOperation(sheet, 1),
                                        presetOperation(sheet, 5),
                                        presetOperation(sheet, 3),
                                        titled(sheet, @"Refresh"),
                                        titled(sheet, @"Close")};
    ASSERT_TRUE(tabTo(sheet, order.front()));
    for (std::size_t step = 1; step <= order.size(); ++step) {
        tab(sheet);
        EXPECT_EQ(focusedView(sheet), order[step % order.size()])
            << "Tab " << step << ": " << describeView(focusedView(sheet));
    }
    ASSERT_TRUE(tabTo(sheet, presetOperation(sheet, 5)));
    press(sheet, kSpaceKeyCode, @" ");
    EXPECT_TRUE([[presetOperation(sheet, 5) title] isEqualToString:@"Confirm Delete"]);
    screenshot([sheet contentView], "presets-narrowest");
    press(sheet, kEscapeKeyCode, @"\x1b");
    EXPECT_TRUE(spinUntil([&] { return [owner attachedSheet] == nil; }));
}

// With more rows than the view shows, each row control Tab reaches is scrolled into view.
TEST_F(KeyViewLoopDisplayTest, TabShowsTheRowControlItReaches) {
    PanelWindowDisplayScene scene;
    const std::vector<std::string> targets = {PanelWindowDisplayScene::gainId(),
                                              PanelWindowDisplayScene::modeId(),
                                              stableTargetId(fixture::parameterOf("T2", "F2", 3)),
                                              stableTargetId(fixture::parameterOf("T2", "F2", 5))};
    scene.storeTargets(targets);
    scene.open();
    ASSERT_TRUE(makeKeyAndWait(scene.window()));
    for (const std::string& target : targets) {
        ASSERT_TRUE(scene.panel->setAdjustTargetRowExpanded(target, true));
    }
    [scene.view() refreshFromPanel];
    TonvikAdjustTargetRowsView* rows = part(scene, @"adjustTargetRowsView");
    NSClipView* clip = static_cast<NSClipView*>([rows superview]);
    ASSERT_GT(NSHeight([rows frame]), NSHeight([clip bounds])) << "rows out of view";
    std::size_t reached = 0;
    for (int step = 0; step < 40; ++step) {
        tab(scene.window());
        NSView* control = focusedView(scene.window());
        if (control == nil || ![control isDescendantOf:rows]) {
            continue;
        }
        ++reached;
        const NSRect shown = [rows convertRect:[control bounds] fromView:control];
        EXPECT_TRUE(NSContainsRect([clip documentVisibleRect], shown))
            << "Tab " << step + 1 << ": " << describeView(control) << " out of view "
            << utf8Text(NSStringFromRect(shown)) << " in "
            << utf8Text(NSStringFromRect([clip documentVisibleRect]));
    }
    EXPECT_GT(reached, 12u);
    screenshot(scene.view(), "last-row-control");
}

// An alert's buttons: two in a row with the first at the right; more one above the other in
// their order, the disabled ones skipped, as in the contextual actions.
TEST_F(KeyViewLoopDisplayTest, AlertsHaveALoopThroughTheirEnabledButtons) {
    PanelWindowDisplayScene scene;
    scene.openInAudition();
    ASSERT_TRUE(makeKeyAndWait(scene.window()));
    bool shown = false;
    runWithModalSteps(
        [] {
            runProductAlertModally({.messageText = "Replace target automation?",
                                    .informativeText = "Two targets are automated.",
                                    .buttonTitles = {"Replace", "Cancel"}});
        },
        {[&] {
            NSWindow* alert = [NSApp modalWindow];
            ASSERT_NE(alert, nil);
            shown = true;
            expectLoop(alert, {titled(alert, @"Cancel"), titled(alert, @"Replace")});
            screenshot([alert contentView], "alert");
            [NSApp abortModal];
        }});
    EXPECT_TRUE(shown);

    const std::optional<ContextualSheetPlan> plan =
        contextualSheetPlan(scene.panel->contextualActionsPresentation());
    ASSERT_TRUE(plan);
    shown = false;
    runWithModalSteps([&] { [scene.view() openContextualActions:nil]; }, {[&] {
                          NSWindow* alert = [NSApp modalWindow];
                          ASSERT_NE(alert, nil);
                          shown = true;
                          std::vector<NSView*> enabled;
                          for (const ContextualSheetButton& button : plan->buttons) {
                              if (button.enabled) {
                                  enabled.push_back(titled(alert, ns(button.title)));
                              }
                          }
                          expectLoop(alert, enabled);
                          screenshot([alert contentView], "contextual-actions");
                          [NSApp abortModal];
                      }});
    EXPECT_TRUE(shown);

    NSAlert* choice = productAlert();
    [choice setMessageText:@"Choose"];
    for (NSString* title in @[ @"First", @"Second", @"Third" ]) {
        [choice addButtonWithTitle:title];
    }
    [[[choice buttons] objectAtIndex:1] setEnabled:NO];
    shown = false;
    runWithModalSteps([&] { runProductAlert(choice); }, {[&] {
                          NSWindow* alert = [NSApp modalWindow];
                          ASSERT_NE(alert, nil);
                          shown = true;
                          expectLoop(alert, {titled(alert, @"First"), titled(alert, @"Third")});
                          [NSApp abortModal];
                      }});
    EXPECT_TRUE(shown);
}

// The target browser's popover: from its search field down its list.
TEST_F(KeyViewLoopDisplayTest, TheTargetBrowserHasALoopFromItsSearchDownItsList) {
    PanelWindowDisplayScene scene;
    scene.open();
    ASSERT_TRUE(makeKeyAndWait(scene.window()));
    NSPopover* popover = openBrowser(scene);
    NSView* browser = [[popover contentViewController] view];
    NSSearchField* search = [scene.view() valueForKey:@"targetBrowserSearch"];
    const auto shownList = [&] {
        std::vector<NSView*> loop{search};
        for (NSView* row in static_cast<NSArray*>(
                 [scene.view() valueForKey:@"targetBrowserRows"])) {
            loop.push_back(row);
        }
        return loop;
    };
    const std::vector<NSView*> opened = shownList();
    ASSERT_GT(opened.size(), 2u);
    expectLoop([browser window], opened);
    screenshot(browser, "browser");

    // A search shows another list, and Tab goes through that one.
    [search setStringValue:@"Mode"];
    [scene.view() targetBrowserSearchChanged:search];
    const std::vector<NSView*> found = shownList();
    ASSERT_NE(found.size(), opened.size());
    expectLoop([browser window], found);
    screenshot(browser, "browser-searched");
    closeBrowser(popover);
}

TEST_F(KeyViewLoopDisplayTest, InASheetSpacePressesTheFocusedButtonAndReturnTheDefaultOne) {
    PanelWindowDisplayScene scene;
    scene.open();
    ASSERT_TRUE(makeKeyAndWait(scene.window()));
    [scene.view() performSelector:@selector(showAbout)];
    NSWindow* sheet = [scene.window() attachedSheet];
    ASSERT_NE(sheet, nil);
    ASSERT_TRUE(waitForInputFocus(sheet));
    ASSERT_TRUE(tabTo(sheet, titled(sheet, ns("License & notices\u2026"))));
    press(sheet, kSpaceKeyCode, @" ");
    EXPECT_TRUE([[sheet title] isEqualToString:@"Tonvik License & notices"])
        << utf8Text([sheet title]);
    EXPECT_TRUE(scene.reaper.executedCommands().empty()) << "REAPER's play/stop stays still";
    screenshot([sheet contentView], "notices");
    press(sheet, kReturnKeyCode, @"\r");
    EXPECT_TRUE(spinUntil([&] { return [scene.window() attachedSheet] == nil; }))
        << "Return is the notices' Done";

    [[[TonvikConfirmationOptions alloc] initWithPanel:scene.panel.get() owner:scene.window()] show];
    sheet = [scene.window() attachedSheet];
    ASSERT_NE(sheet, nil);
    ASSERT_TRUE(waitForInputFocus(sheet));
    NSButton* preview = static_cast<NSButton*>(titled(sheet, @"Preview"));
    ASSERT_TRUE(tabTo(sheet, preview));
    press(sheet, kSpaceKeyCode, @" ");
    EXPECT_NE([[preview target] valueForKey:@"previewTimer"], nil) << "Space runs the preview";
    EXPECT_EQ([scene.window() attachedSheet], sheet) << "and leaves the sheet up";
    screenshot([sheet contentView], "preview");
    press(sheet, kReturnKeyCode, @"\r");
    EXPECT_TRUE(spinUntil([&] { return [scene.window() attachedSheet] == nil; }))
        << "Return is Apply";
    EXPECT_TRUE(scene.reaper.executedCommands().empty());
}

TEST_F(KeyViewLoopDisplayTest, EscapeClosesAboutTheNoticesThePresetsSheetAndTheBrowser) {
    PanelWindowDisplayScene scene;
    scene.open();
    ASSERT_TRUE(makeKeyAndWait(scene.window()));
    const auto closesOnEscape = [&](NSWindow* sheet, NSView* focus) {
        ASSERT_NE(sheet, nil);
        ASSERT_TRUE(waitForInputFocus(sheet));
        if (focus != nil) {
            ASSERT_TRUE(tabTo(sheet, focus));
        }
        press(sheet, kEscapeKeyCode, @"\x1b");
        EXPECT_TRUE(spinUntil([&] { return [scene.window() attachedSheet] == nil; }))
            << utf8Text([sheet title]) << " with " << describeView(focusedView(sheet));
    };
    [scene.view() performSelector:@selector(showAbout)];
    closesOnEscape([scene.window() attachedSheet], nil);
    [scene.view() performSelector:@selector(showAbout)];
    NSWindow* about = [scene.window() attachedSheet];
    closesOnEscape(about, titled(about, ns("License & notices\u2026")));
    [scene.view() performSelector:@selector(showAbout)];
    about = [scene.window() attachedSheet];
    [static_cast<NSButton*>(titled(about, ns("License & notices\u2026"))) performClick:nil];
    closesOnEscape(about, nil);
    showNativeFxTargetPresetManager(*scene.panel, scene.window());
    NSWindow* presets = [scene.window() attachedSheet];
    closesOnEscape(presets, titled(presets, @"Refresh"));

    // The browser, from its search field and from a row of its list.
    for (const bool onRow : {false, true}) {
        NSPopover* popover = openBrowser(scene);
        NSWindow* window = [[[popover contentViewController] view] window];
        ASSERT_TRUE(
            tabTo(window, onRow ? [[scene.view() valueForKey:@"targetBrowserRows"] objectAtIndex:0]
                                : [scene.view() valueForKey:@"targetBrowserSearch"]));
        press(window, kEscapeKeyCode, @"\x1b");
        EXPECT_TRUE(spinUntil([&] { return ![popover isShown]; }))
            << "Escape closes the browser, on a row: " << onRow;
    }
    EXPECT_EQ([[scene.view() valueForKey:@"adjustTargetRowsView"] window], scene.window());
}

// In the target browser a row is a button of a window of its own: Space ticks it, as Return does.
TEST_F(KeyViewLoopDisplayTest, SpaceOnATargetBrowserRowPressesIt) {
    PanelWindowDisplayScene scene;
    scene.open();
    ASSERT_TRUE(makeKeyAndWait(scene.window()));
    NSPopover* popover = openBrowser(scene);
    NSView* browser = [[popover contentViewController] view];
    NSArray* rows = [scene.view() valueForKey:@"targetBrowserRows"];
    ASSERT_GT([rows count], 0u);
    const std::string before = utf8Text([scene.view() targetBrowserFingerprint]);
    ASSERT_TRUE(tabTo([browser window], [rows objectAtIndex:0]));
    press([browser window], kSpaceKeyCode, @" ");
    EXPECT_NE(utf8Text([scene.view() targetBrowserFingerprint]), before);
    EXPECT_TRUE(scene.reaper.executedCommands().empty()) << "REAPER's play/stop stays still";
    screenshot(browser, "pressed");
    closeBrowser(popover);
}

// In the audition Space is the transport's and Return the vote's; Return on a focused Visual
// mode turns it over instead, and a vote is still one Tab away.
TEST_F(KeyViewLoopDisplayTest, ReturnOnVisualModeTurnsItOverAndCastsNoVote) {
    PanelWindowDisplayScene scene;
    scene.openInAudition();
    ASSERT_TRUE(makeKeyAndWait(scene.window()));
    [scene.view() refreshFromPanel];
    NSView* visual = part(scene, @"visualMode");
    ASSERT_TRUE(tabTo(scene.window(), visual));
    const ListenDecisionSnapshot before = scene.panel->listenDecisionSnapshot();
    const bool wasVisual = scene.panel->visualMode();
    press(scene.window(), kReturnKeyCode, @"\r");
    EXPECT_NE(scene.panel->visualMode(), wasVisual);
    screenshot(scene.view(), "visual-mode");
    press(scene.window(), kReturnKeyCode, @"\r");
    EXPECT_EQ(scene.panel->visualMode(), wasVisual);
    const ListenDecisionSnapshot after = scene.panel->listenDecisionSnapshot();
    EXPECT_EQ(after.candidateNumbers, before.candidateNumbers) << "no vote";
    EXPECT_EQ(after.armedPosition, before.armedPosition);
    EXPECT_EQ(focusedView(scene.window()), visual);
    press(scene.window(), kSpaceKeyCode, @" ");
    EXPECT_EQ(scene.reaper.executedCommands(), (std::vector<int>{40044})) << "Space is play/stop";

    // With the view holding the keyboard, Return votes.
    [scene.window() makeFirstResponder:scene.view()];
    press(scene.window(), kReturnKeyCode, @"\r");
    EXPECT_NE(scene.panel->listenDecisionSnapshot().candidateNumbers, before.candidateNumbers);
}

} // namespace
} // namespace tonvik::mac::test
