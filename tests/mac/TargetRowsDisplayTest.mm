// The target rows view in a real window, in its scroll view over the panel on the fake host:
// the rows as drawn, their controls, focus across rebuilds, revealing rows and the hide
// confirmation.

#import "mac/DrawListPainter.h"
#import "mac/TonvikAdjustTargetRowsView.h"
#import "mac/TonvikGhostButton.h"
#import "mac/TonvikStrings.h"
#import "standin/appkit/TonvikSyntheticEvents.h"
#import "tests/mac/DisplayEvents.h"
#import "tests/support/display/DisplayFixture.h"

#include "mac/logic/TargetRowControlPlans.h"
#include "tests/mac/TargetRowsScene.h"
#include "tests/panel/ReaperProbePanelTestAccess.h"
#include "tests/support/SimulatedReaperPanel.h"

#include <functional>
#include <string>
#include <vector>

namespace tonvik::mac::test {
namespace {

using fixture::PanelScene;

class TargetRowsDisplayTest : public DisplayTest {
  protected:
    void show(TargetRowsScene& scene, NSSize size = NSMakeSize(820, 420)) {
        show(*scene.panel, size);
    }

    void show(ReaperProbePanel& panel, NSSize size = NSMakeSize(820, 420)) {
        window_ = openWindow(size);
        scroll_ = [[[NSScrollView alloc] initWithFrame:NSMakeRect(0, 0, size.width, size.height)]
            autorelease];
        [scroll_ setHasVerticalScroller:NO];
        [window_ setContentView:scroll_];
        view_ = [[[TonvikAdjustTargetRowsView alloc] initWithPanel:&panel owner:nil] autorelease];
        [scroll_ setDocumentView:view_];
        [view_ refreshFromPanel];
        spin();
    }

    NSView* control(const std::string& identifier) {
        for (NSView* candidate in [view_ controls]) {
            if ([[candidate identifier]
                    isEqualToString:[NSString stringWithUTF8String:identifier.c_str()]]) {
                return candidate;
            }
        }
        return nil;
    }

    NSEvent* mouse(NSEventType type, const TargetRowRect& rect) {
        const NSPoint inView = NSMakePoint(rect.x + rect.width / 2, rect.y + rect.height / 2);
        return tonvikMouseEvent(type, view_, inView);
    }

    double scrollTop() { return [[scroll_ contentView] bounds].origin.y; }

    // The view's pixels as the window holds them now, drawn only where something asked for it.
    NSData* pixelsDrawnIfNeeded(NSView* view) {
        [[view window] displayIfNeeded];
        [view lockFocus];
        NSBitmapImageRep* image =
            [[[NSBitmapImageRep alloc] initWithFocusedViewRect:[view bounds]] autorelease];
        [view unlockFocus];
        return [NSData dataWithBytes:[image bitmapData] length:[image bytesPerPlane]];
    }

    // What a view's rows show a user: the rows' spoken texts and each control's identifier,
    // frame, title and state, in order.
    static std::vector<std::string> shownControls(TonvikAdjustTargetRowsView* view) {
        std::vector<std::string> shown;
        for (NSView* row in [view semanticRows]) {
            shown.push_back(utf8Text([row accessibilityLabel]));
        }
        for (NSControl* control in [view controls]) {
            const NSRect frame = [control frame];
            shown.push_back(utf8Text([control identifier]) + " " +
                            utf8Text(NSStringFromRect(frame)) + " " +
                            utf8Text([control accessibilityLabel]) + " " +
                            std::to_string([control isEnabled]) + " " +
                            ([control isKindOfClass:[NSButton class]]
                                 ? utf8Text([(NSButton*)control title]) + " " +
                                       std::to_string([(NSButton*)control state])
                                 : std::string()));
        }
        return shown;
    }

    NSWindow* window_ = nil;
    NSScrollView* scroll_ = nil;
    TonvikAdjustTargetRowsView* view_ = nil;
};

TEST_F(TargetRowsDisplayTest, ContinuousAndDiscreteRowsWithTheirControls) {
    TargetRowsScene scene(true);
    show(scene);
    ASSERT_EQ([view_ state].rows.size(), 2u);
    EXPECT_EQ([[view_ semanticRows] count], 2u);
    EXPECT_EQ([[[view_ semanticRows] objectAtIndex:0] hitTest:NSMakePoint(50, 20)], nil);
    EXPECT_NE(control("tonvik-target-row-disclosure|" + PanelScene::gainId()), nil);
    EXPECT_NE(control("tonvik-target-row-ghost|" + PanelScene::modeId() + "|"), nil);
    EXPECT_EQ([view_ frame].size.width, 820);
    ASSERT_EQ([[view_ trackingAreas] count], 1u);
    EXPECT_TRUE(NSEqualRects([[[view_ trackingAreas] objectAtIndex:0] rect], [view_ bounds]));
    screenshot(view_, "collapsed");

    ASSERT_TRUE(scene.panel->activatePillSuggestion(PanelScene::modeId(),
                                                    TargetRowSnapshot::Suggestion::Available));
    [view_ refreshFromPanel];
    NSUInteger ghosts = 0;
    for (NSView* candidate in [view_ controls]) {
        if ([candidate isKindOfClass:[TonvikGhostButton class]] &&
            [[(TonvikGhostButton*)candidate ghostId] length] > 0) {
            ++ghosts;
            EXPECT_EQ([candidate hitTest:NSMakePoint(NSMidX([candidate frame]),
                                                     NSMidY([candidate frame]))],
                      nil);
        }
    }
    EXPECT_GT(ghosts, 0u);
    screenshot(view_, "ghost-pills");

    ASSERT_TRUE(scene.panel->dismissPillSuggestion());
    ASSERT_TRUE(scene.panel->setAdjustTargetRowExpanded(PanelScene::gainId(), true));
    ASSERT_TRUE(scene.panel->setAdjustTargetRowExpanded(PanelScene::modeId(), true));
    [view_ refreshFromPanel];
    NSPopUpButton* setup =
        (NSPopUpButton*)control("tonvik-target-row-setup|" + PanelScene::gainId());
    ASSERT_NE(setup, nil);
    EXPECT_EQ(static_cast<std::size_t>([setup numberOfItems]),
              [view_ state].snapshots[0].setupDestinations.size());
    EXPECT_NE(control("tonvik-target-row-hide|" + PanelScene::modeId()), nil);
    screenshot(view_, "expanded");
}

TEST_F(TargetRowsDisplayTest, AnEmptyListIsAsHighAsTheVisibleAreaWithNoControls) {
    TargetRowsScene scene;
    scene.storeTargets({});
    scene.panel->notifyProjectLifecycleChange();
    scene.panel->refreshProjectStateIfChanged(true);
    show(scene, NSMakeSize(200, 300));
    EXPECT_TRUE([view_ state].rows.empty());
    EXPECT_EQ([[view_ controls] count], 0u);
    EXPECT_EQ([view_ frame].size.width, 240);
    EXPECT_EQ([view_ frame].size.height, 300);
    screenshot(view_, "empty");
}

TEST_F(TargetRowsDisplayTest, ARebuildFocusesTheSameRowsHideButtonAgainAndNothingWhenItWent) {
    TargetRowsScene scene;
    ASSERT_TRUE(scene.panel->setAdjustTargetRowExpanded(PanelScene::gainId(), true));
    ASSERT_TRUE(scene.panel->setAdjustTargetRowExpanded(PanelScene::modeId(), true));
    show(scene);
    const std::string hide = "tonvik-target-row-hide|" + PanelScene::modeId();
    NSView* before = control(hide);
    ASSERT_TRUE([window_ makeFirstResponder:before]);
    [view_ refreshFromPanel];
    NSView* after = control(hide);
    EXPECT_NE(after, before);
    EXPECT_EQ([window_ firstResponder], after);
    EXPECT_EQ(utf8Text([view_ focusedTargetRowControlIdentifier]), hide);

    ASSERT_TRUE(scene.panel->setAdjustTargetRowHidden(PanelScene::modeId(), true, false));
    [view_ refreshFromPanel];
    EXPECT_EQ(control(hide), nil);
    EXPECT_EQ([view_ focusedTargetRowControlIdentifier], nil);
}

TEST_F(TargetRowsDisplayTest, AClickOnAPillSelectsItAndHoverKeepsTheFocusedControl) {
    TargetRowsScene scene;
    ASSERT_TRUE(scene.panel->setAdjustTargetRowExpanded(PanelScene::gainId(), true));
    show(scene);
    const std::string hide = "tonvik-target-row-hide|" + PanelScene::gainId();
    ASSERT_TRUE([window_ makeFirstResponder:control(hide)]);
    NSResponder* focused = [window_ firstResponder];
    const TargetRowRect pill = discreteTargetPill(*[view_ state].rows[1].discrete, "pill-3")->rect;
    [view_ mouseMoved:mouse(NSMouseMoved, pill)];
    EXPECT_EQ([view_ state].snapshots[1].hoveredPillId, std::optional<std::string>("pill-3"));
    EXPECT_EQ([window_ firstResponder], focused); // the light refresh kept the controls
    EXPECT_EQ(control(hide), focused);
    screenshot(view_, "hovered");

    [view_ mouseDown:mouse(NSLeftMouseDown, pill)];
    EXPECT_EQ([window_ firstResponder], view_);
    [view_ mouseUp:mouse(NSLeftMouseUp, pill)];
    ASSERT_FALSE(scene.host.undoBlocks.empty());
    EXPECT_EQ(scene.host.undoBlocks.back(), "Tonvik: Select Current Value Pill");
    const auto& pills = [view_ state].snapshots[1].discrete->pills;
    EXPECT_TRUE(std::any_of(pills.begin(), pills.end(),
                            [](const auto& p) { return p.pillId == "pill-3" && p.current; }));
}

// At the narrowest panel a current value that wraps grows its row; the pointer over a pill shows
// that pill's shorter value in the same field and the row keeps its height, the rows below
// their place.
TEST_F(TargetRowsDisplayTest, HoverNeverChangesARowsHeightAtTheNarrowestWidth) {
    TargetRowsScene scene;
    scene.host.control(PanelScene::modeId()).label = [](double value) {
        return value < 0.4 ? std::string("Low shelf, gentle slope, wide band, tape colour on")
                           : fake::FakeHostAdapter::plainValueLabel(value);
    };
    show(scene, NSMakeSize(366, 420));
    const auto bounds = [&] {
        std::vector<std::pair<double, double>> rows;
        for (const TargetRowGeometry& row : [view_ state].rows) {
            rows.emplace_back(row.bounds.y, row.bounds.height);
        }
        return rows;
    };
    const auto resting = bounds();
    const TargetRowGeometry& mode = [view_ state].rows[1];
    ASSERT_EQ(mode.stableId, PanelScene::modeId());
    ASSERT_EQ(mode.discrete->readOnlyField->label, "CURRENT");
    screenshot(view_, "resting");
    const TargetRowRect pill = discreteTargetPill(*mode.discrete, "pill-2")->rect;
    [view_ mouseMoved:mouse(NSMouseMoved, pill)];
    ASSERT_EQ([view_ state].snapshots[1].hoveredPillId, std::optional<std::string>("pill-2"));
    EXPECT_EQ([view_ state].rows[1].discrete->readOnlyField->value, "0.5");
    EXPECT_EQ(bounds(), resting);
    screenshot(view_, "hovered");
}

TEST_F(TargetRowsDisplayTest, APointerMoveOverTheRowsAsksTheHostNothing) {
    TargetRowsScene scene;
    show(scene);
    const TargetRowRect pill = discreteTargetPill(*[view_ state].rows[1].discrete, "pill-3")->rect;
    const TargetRowRect gain = [view_ state].rows[0].bounds;
    scene.host.calls.clear();
    [view_ mouseMoved:mouse(NSMouseMoved, pill)];
    EXPECT_EQ([view_ state].snapshots[1].hoveredPillId, std::optional<std::string>("pill-3"));
    [view_ mouseMoved:mouse(NSMouseMoved, gain)];
    EXPECT_EQ([view_ state].snapshots[1].hoveredPillId, std::nullopt);
    EXPECT_EQ(scene.host.calls, std::vector<std::string>{});

    // A refresh asks the panel again, and the panel the host.
    [view_ refreshReadOnly];
    EXPECT_FALSE(scene.host.calls.empty());
}

// Over REAPER's side the panel answers the rows it built while nothing they show moved, and the
// view keeps the frame it holds; after a change of the host or of the panel's own state, the
// next refresh shows what a view made afresh from fresh reads shows: the same rows, spoken
// texts, controls and pixels, the window redrawn only where the view asked. The changes follow
// one another in one scene: the simulated REAPER is one at a time.
TEST_F(TargetRowsDisplayTest, OverReaperARefreshKeepsTheFrameUntilWhatItShowsMoved) {
    struct Change {
        const char* what;
        std::function<void(fixture::SimulatedReaperPanel&)> apply;
    };
    const std::vector<Change> changes = {
        {"value moved by the user",
         [](fixture::SimulatedReaperPanel& s) {
             s.vocals->fx.at(0).parameters.at(0).value = 0.75;
             s.reaper.touch(s.owning);
         }},
        {"row expanded",
         [](fixture::SimulatedReaperPanel& s) {
             ASSERT_TRUE(s.panel->setAdjustTargetRowExpanded(s.gainId(), true));
         }},
        {"expanded row's participation switched off",
         [](fixture::SimulatedReaperPanel& s) {
             ASSERT_TRUE(s.panel->setAdjustTargetRowParticipation(s.gainId(), false));
         }},
        {"the second row's value moved by the user",
         [](fixture::SimulatedReaperPanel& s) {
             s.vocals->fx.at(0).parameters.at(1).value = 0.9;
             s.reaper.touch(s.owning);
         }},
        {"row hidden",
         [](fixture::SimulatedReaperPanel& s) {
             ASSERT_TRUE(s.panel->setAdjustTargetRowHidden(s.gainId(), true, true));
         }},
        {"row shown again",
         [](fixture::SimulatedReaperPanel& s) {
             ASSERT_TRUE(s.panel->setAdjustTargetRowHidden(s.gainId(), false, true));
         }},
        {"both values moved by the user",
         [](fixture::SimulatedReaperPanel& s) {
             s.vocals->fx.at(0).parameters.at(0).value = 0.2;
             s.vocals->fx.at(0).parameters.at(1).value = 0.1;
             s.reaper.touch(s.owning);
         }},
    };
    fixture::SimulatedReaperPanel scene;
    ReaperProbePanel& panel = scene.open();
    show(panel);
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        const std::vector<TargetRowSnapshot> held = [view_ state].snapshots;
        const std::vector<TargetRowGeometry> rows = [view_ state].rows;
        [view_ refreshReadOnly];
        EXPECT_EQ([view_ state].snapshots, held);
        EXPECT_EQ([view_ state].rows, rows);

        (void)pixelsDrawnIfNeeded(view_);
        change.apply(scene);
        [view_ refreshReadOnly];
        EXPECT_NE([view_ state].snapshots, held);
        NSData* shown = pixelsDrawnIfNeeded(view_);
        screenshot(view_, change.what);
        ReaperProbePanelTestAccess(panel).forgetTargetReads();
        TonvikAdjustTargetRowsView* kept = [view_ retain];
        TonvikAdjustTargetRowsView* fresh =
            [[[TonvikAdjustTargetRowsView alloc] initWithPanel:&panel owner:nil] autorelease];
        [scroll_ setDocumentView:fresh];
        [fresh refreshFromPanel];
        [window_ display];
        EXPECT_EQ([kept state].snapshots, [fresh state].snapshots);
        EXPECT_EQ([kept state].rows, [fresh state].rows);
        EXPECT_EQ(shownControls(kept), shownControls(fresh));
        EXPECT_TRUE([shown isEqualToData:pixelsDrawnIfNeeded(fresh)]);
        [scroll_ setDocumentView:kept];
        [kept release];
        [kept refreshReadOnly];
    }
}

TEST_F(TargetRowsDisplayTest, EscapeOnAGhostButtonReachesTheRowsViewAndDropsThePreview) {
    TargetRowsScene scene(true);
    ASSERT_TRUE(scene.panel->activatePillSuggestion(PanelScene::modeId(),
                                                    TargetRowSnapshot::Suggestion::Available));
    show(scene);
    NSView* button = control("tonvik-target-row-ghost|" + PanelScene::modeId() + "|");
    ASSERT_NE(button, nil);
    [button keyDown:keyDown(window_, 53, @"\x1b")];
    EXPECT_EQ([view_ state].snapshots[1].suggestion, TargetRowSnapshot::Suggestion::Available);
    EXPECT_TRUE([view_ state].rows[1].ghostPills.empty());
}

TEST_F(TargetRowsDisplayTest, RevealedRowsScrollIntoView) {
    TargetRowsScene scene;
    ASSERT_TRUE(scene.panel->setAdjustTargetRowExpanded(PanelScene::gainId(), true));
    ASSERT_TRUE(scene.panel->setAdjustTargetRowExpanded(PanelScene::modeId(), true));
    ASSERT_TRUE(scene.panel->setAdjustTargetRowHidden(PanelScene::modeId(), true, false));
    show(scene, NSMakeSize(820, 160));
    EXPECT_EQ(scrollTop(), 0);
    ASSERT_TRUE(scene.panel->setAdjustTargetRowHidden(PanelScene::modeId(), false, false));
    [view_ refreshFromPanel];
    const TargetRowRect mode = [view_ state].rows.back().bounds;
    EXPECT_GE(scrollTop(), mode.y + mode.height - 160 - 0.5);
    EXPECT_LE(scrollTop(), mode.y + 0.5);
    screenshot(scroll_, "revealed");
}

TEST_F(TargetRowsDisplayTest, TheHideConfirmationHidesOnHideTargetsAndKeepsTheRowOnCancel) {
    for (const bool confirm : {true, false}) {
        SCOPED_TRACE(confirm);
        TargetRowsScene scene;
        scene.prepareRun();
        ASSERT_TRUE(scene.panel->setAdjustTargetRowExpanded(PanelScene::gainId(), true));
        show(scene);
        NSButton* hide = (NSButton*)control("tonvik-target-row-hide|" + PanelScene::gainId());
        ASSERT_NE(hide, nil);
        [TonvikAnswerScript
            answerNextWith:confirm ? NSAlertFirstButtonReturn : NSAlertSecondButtonReturn];
        [hide performClick:nil];
        NSArray* asked = [TonvikAnswerScript recordedTexts];
        ASSERT_EQ([asked count], 1u);
        EXPECT_TRUE([[[asked objectAtIndex:0] objectAtIndex:0]
            isEqualToString:@"Hide targets used by prepared candidates?"]);
        EXPECT_FALSE(scene.panel->preparedTargetHideConfirmationPending());
        const auto& rows = [view_ state].snapshots;
        const bool shown = std::any_of(rows.begin(), rows.end(), [](const TargetRowSnapshot& row) {
            return row.stableId == PanelScene::gainId();
        });
        EXPECT_EQ(shown, !confirm);
        [TonvikAnswerScript reset];
        // The view goes with this scene's panel: out of its window, it hears the pointer no more.
        [scroll_ setDocumentView:nil];
        EXPECT_EQ([[view_ trackingAreas] count], 0u);
    }
}

} // namespace
} // namespace tonvik::mac::test
