/*
 * Checks how a panel state, a view size and a text measurer become the frames, texts, colours and
 * flags of the product panel's controls. The state builders stack on one another: the live run and
 * the review start from the Adjust state and the winner starts from the live run, so a change to
 * the first reaches them all. The tests alter a built state, pass it through the placement and
 * compare the result with numbers worked out by hand. Those numbers hold because the measurer is a
 * plain formula that needs no real font. Frames are given from the bottom of the view, while most
 * expectations are written from the top of the surface below the menu row and converted by a
 * helper.
 */
#include "mac/logic/ProductPanelPlacement.h"
#include "mac/logic/PanelPalette.h"
#include "rows/AdjustToolbarGeometry.h"
#include "rows/PanelLayoutPolicy.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace tonvik::mac::test {
namespace {

using C = ProductControl;

// Every character is half the font size wide and a line is 1.5 sizes high; a wrapped text
// takes as many lines as its width needs.
ProductTextExtent fixedWidth(std::string_view text, const ProductFont& font, double wrapWidth) {
    // "Capture touched" has 15 characters, so at size 11.5 it is 15 * 11.5 / 2 = 86.25 wide and
    // 17.25 high. Expected frames in this file are derived from this formula, and changing it
    // moves many of them.
    const double width = static_cast<double>(text.size()) * font.size / 2;
    // A wrap width of 0 means no wrapping and gives one line. With wrapping, even an empty text
    // counts as one line, because of the lower bound of 1.
    const double lines = wrapWidth > 0 ? std::max(1.0, std::ceil(width / wrapWidth)) : 1.0;
    return {wrapWidth > 0 ? std::min(width, wrapWidth) : width, lines * font.size * 1.5};
}

// The default size is the smallest width the tests use for the wide toolbar plus some slack, with
// 560 points of surface left below the 26-point menu row.
ProductPanelPlacement placed(const ProductPanelState& state, double width = 620,
                             double height = 586) {
    return placeProductPanel(state, width, height, fixedWidth);
}

// The mode segment is left at its default, which is Adjust. A selected count of 4 lies inside the
// list of choices, so the stepper can move both ways from it.
ProductPanelState adjustWithTargets(std::int32_t varying = 2) {
    ProductPanelState state;
    state.outputStatus = "Live output";
    state.varyingTargetCount = varying;
    state.candidateCountChoices = {2, 4, 10, 20};
    state.selectedCandidateCount = 4;
    return state;
}

// A Listen Run the user is in, in the Blind segment.
ProductPanelState liveRun() {
    // Segment 1 leaves Adjust mode. The run counts as live through available and
    // resumableListenRun together; tests switch off one of them to get a run that is over or
    // hidden.
    ProductPanelState state = adjustWithTargets();
    state.modeSegment = 1;
    state.available = true;
    state.resumableListenRun = true;
    state.outputStatus = "Audition output";
    state.auditionLevelEditable = true;
    state.auditionLevel = -18;
    state.auditionLevelText = "Audition loudness: -18.0 LUFS-I";
    state.statusText = "Match 1 of 3";
    state.keepBeforeAvailable = true;
    return state;
}

ProductPanelState review() {
    // There is no run here: available is not set, so a status would come from productRunStatus and
    // not from statusText.
    ProductPanelState state = adjustWithTargets();
    state.modeSegment = 1;
    state.reviewVisible = true;
    state.canPrepareCandidates = true;
    state.canEditCandidateCount = true;
    state.preparationRangeText = "2 to 20 contenders";
    return state;
}

ProductPanelState winnerOnOffer() {
    // The run underneath stays live, which lets the tests show that a winner on offer takes
    // precedence over the live run, for example in the caption.
    ProductPanelState state = liveRun();
    state.applyWinnerAvailable = true;
    state.applyWithLevelLabel = "Apply winner with audition level";
    state.applyWithLevelEnabled = true;
    return state;
}

// (x, d, width, height) of the surface in a view of height 586: y = 560 - d - height.
DrawRect fromTop(double x, double d, double width, double height, double viewHeight = 586) {
    // The y axis points up, so a distance from the top has to be turned round. The header band at
    // d = 0 with height 84 gets y = 586 - 26 - 0 - 84 = 476. A test with another view height must
    // pass it, or the y values are off by the difference.
    return {x, viewHeight - 26 - d - height, width, height};
}

TEST(ProductPanelPlacement, DerivedStateFollowsTheRunTheModeAndTheBlock) {
    struct Case {
        const char* name;
        ProductPanelState state;
        ProductDerivedState expected;
    };
    // The run is still resumable here, and the recovery flag alone is enough to make it no longer
    // live.
    ProductPanelState stale = liveRun();
    stale.staleAuditionRecoveryRequired = true;
    // The opposite case: nothing is resumable, but an active routing handoff keeps the run live by
    // itself.
    ProductPanelState handoff = liveRun();
    handoff.resumableListenRun = false;
    handoff.auditionRoutingHandoffActive = true;
    ProductPanelState gone = liveRun();
    gone.resumableListenRun = false;
    // The run stays resumable while the user is in the Adjust segment. The segment decides, so
    // runLive must be off.
    ProductPanelState adjustKeepingRun = liveRun();
    adjustKeepingRun.modeSegment = 0;
    ProductPanelState rendering = review();
    rendering.view.rendering = true;
    ProductPanelState blocked = winnerOnOffer();
    blocked.projectSwitchBlocked = true;
    ProductPanelState hiddenWinner = winnerOnOffer();
    hiddenWinner.available = false;
    // Fields that a row does not name keep their defaults. A project switch takes away interactive
    // but leaves runLive and winnerOnOffer, so the panel goes on showing the run while its
    // commands are off. Without available, both the run and its winner disappear even though their
    // own flags are still set.
    const std::vector<Case> cases = {
        {"adjust", adjustWithTargets(), {.adjustMode = true, .interactive = true}},
        {"review", review(), {.interactive = true}},
        {"live", liveRun(), {.runLive = true, .interactive = true}},
        {"handoff only", handoff, {.runLive = true, .interactive = true}},
        {"stale recovery", stale, {.interactive = true}},
        {"nothing to resume", gone, {.interactive = true}},
        {"adjust segment", adjustKeepingRun, {.adjustMode = true, .interactive = true}},
        {"rendering", rendering, {}},
        {"blocked", blocked, {.runLive = true, .winnerOnOffer = true}},
        {"not available", hiddenWinner, {.interactive = true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(deriveProductState(c.state), c.expected);
    }
}

TEST(ProductPanelPlacement, CaptionToolTipAndLabelFollowTheSituation) {
    ProductPanelState reviewBlocked = review();
    reviewBlocked.canPrepareCandidates = false;
    struct Case {
        const char* name;
        ProductPanelState state;
        std::string caption;
        bool logoEnabled;
        bool highlighted;
    };
    // The rows show the precedence of the captions. The winner state is also a live run, yet it
    // reads "APPLY WINNER" and not "DISCARD RUN". The logo is disabled where its action has
    // nothing to work on: without targets in Adjust mode, and in the review when nothing can be
    // prepared. The caption stays the same in that second case.
    const std::vector<Case> cases = {
        {"no targets", adjustWithTargets(0), "ADD TARGETS", false, true},
        {"targets", adjustWithTargets(2), "BLIND TOURNAMENT", true, false},
        {"review", review(), "RENDER TOURNAMENT CONTENDERS", true, false},
        {"review, nothing to prepare", reviewBlocked, "RENDER TOURNAMENT CONTENDERS", false, false},
        {"winner", winnerOnOffer(), "APPLY WINNER", true, false},
        {"live", liveRun(), "DISCARD RUN", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ProductPanelPlacement p = placed(c.state);
        EXPECT_EQ(p.caption, c.caption);
        // One string feeds the caption, the tool tip and the accessibility label, so the three
        // cannot drift apart when a caption changes.
        EXPECT_EQ(p[C::actionCaption].text, c.caption);
        EXPECT_EQ(p[C::actionCaption].color, palette::actionCaption);
        EXPECT_EQ(p[C::productModeButton].toolTip, c.caption);
        EXPECT_EQ(p[C::productModeButton].accessibilityLabel, "Tonvik logo. " + c.caption);
        EXPECT_EQ(p[C::productModeButton].enabled, c.logoEnabled);
        EXPECT_EQ(p.headerHighlighted, c.highlighted);
    }
    // A live run is not highlighted in the table above, so the highlight here comes from the
    // hovering alone.
    ProductPanelState hovered = liveRun();
    hovered.view.logoHovered = true;
    EXPECT_TRUE(placed(hovered).headerHighlighted);
}

TEST(ProductPanelPlacement, HeaderAnimatesExceptWhileRenderingOrLiveWithoutVisualMode) {
    ProductPanelState rendering = review();
    rendering.view.rendering = true;
    // Uses the panel's own visualMode, not the field of the same name inside listenDecision that a
    // later test sets.
    ProductPanelState visual = liveRun();
    visual.visualMode = true;
    EXPECT_TRUE(placed(adjustWithTargets()).headerAnimates);
    EXPECT_TRUE(placed(review()).headerAnimates);
    EXPECT_FALSE(placed(rendering).headerAnimates);
    EXPECT_FALSE(placed(liveRun()).headerAnimates);
    EXPECT_TRUE(placed(visual).headerAnimates);
}

// Width, height and state against the header band and the Adjust toolbar.
TEST(ProductPanelPlacement, AdjustToolbarIsWideOnlyFromSixHundredPointsWithTheStatusBeside) {
    {
        SCOPED_TRACE("620 x 586: wide");
        const ProductPanelPlacement p = placed(adjustWithTargets());
        EXPECT_TRUE(p.wideAdjustToolbar);
        EXPECT_EQ(p.typographyDelta, 2.0);
        // The menus sit in the top 26 points of the view, above the surface, so their y of 560 is
        // written directly. The second starts where the first ends: 4 + 74 = 78.
        EXPECT_EQ(p[C::productMenu].frame, (DrawRect{4, 560, 74, 26}));
        EXPECT_EQ(p[C::optionsMenu].frame, (DrawRect{78, 560, 72, 26}));
        // The 120-point logo is centred: (620 - 120) / 2 = 250. The caption starts 8 points after
        // it at 378 and runs to the right margin of 12, which gives 620 - 12 - 378 = 230. On the
        // left, the status and the count both end at 238, 12 points before the logo.
        EXPECT_EQ(p[C::productModeButton].frame, fromTop(250, 11, 120, 69));
        EXPECT_EQ(p[C::rollingHeader].frame, fromTop(0, 0, 620, 84));
        EXPECT_EQ(p[C::actionCaption].frame, fromTop(378, 11, 230, 24));
        EXPECT_EQ(p[C::outputStatus].frame, fromTop(14, 38, 224, 20));
        EXPECT_EQ(p[C::expandCollapseRowsButton].frame, fromTop(14, 62, 38, 20));
        EXPECT_EQ(p[C::varyingCountLabel].frame, fromTop(64, 62, 174, 20));
        EXPECT_EQ(p[C::varyingCountLabel].text, "Varying Target Count: 2");
        // The two target buttons share a right edge, 504 + 104 = 608, and are stacked at 38 and 62
        // so that they end inside the 84-point header band.
        EXPECT_EQ(p[C::addTargetsButton].frame, fromTop(504, 38, 104, 20));
        EXPECT_EQ(p[C::clearTargetsButton].frame, fromTop(504, 62, 104, 20));
        // The title's 87 and 30 for the box and margins, at the right end of its room.
        EXPECT_EQ(p[C::captureButton].frame, fromTop(379, 62, 117, 20));
        // The rows start 8 points below the 84-point band. Their height is 560 - 92 - 10 = 458,
        // which leaves a bottom margin of 10 when there is no status and no contextual button.
        EXPECT_EQ(p.rowsStart, 92);
        EXPECT_EQ(p[C::adjustTargetRowsScroll].frame, fromTop(18, 92, 584, 458));
        // From 13 down until "Capture touched" is at most 88 wide and 18 high.
        EXPECT_EQ(p[C::captureButton].font, (ProductFont{ProductFontStyle::system, 11.5}));
    }
    {
        SCOPED_TRACE("1240 x 900: the check box as wide as its title, beside Add targets");
        const ProductPanelPlacement p = placed(adjustWithTargets(), 1240, 900);
        ASSERT_TRUE(p.wideAdjustToolbar);
        const DrawRect capture = p[C::captureButton].frame;
        // The title is measured again with the font the placement chose, since a larger panel may
        // pick another size than the 11.5 of the first case.
        const double title =
            fixedWidth(std::string("Capture touched"), *p[C::captureButton].font, 0).width;
        EXPECT_EQ(capture.width, std::ceil(title) + 30);
        // The 124 points are the right margin of 12, the 104 of Add targets and a gap of 8. The
        // same sum at 620 gives the right edge of 496 seen above.
        EXPECT_EQ(capture.maxX(), 1240 - 124);
    }
    // 599 is one point short of the limit and 480 lies well below it. Both must take the compact
    // toolbar under the header.
    for (const double width : {599.0, 480.0}) {
        SCOPED_TRACE(width);
        const ProductPanelPlacement p = placed(adjustWithTargets(), width);
        EXPECT_FALSE(p.wideAdjustToolbar);
        EXPECT_EQ(p.toolbarOffset, 94);
        // The compact toolbar's bounds are taken from the shared geometry functions, called with
        // the surface height of 560 and not the view height of 586. The test thus checks where the
        // toolbar is put, not how it is divided.
        const AdjustToolbarGeometry geometry = adjustToolbarGeometryForWidth(
            static_cast<std::int32_t>(width),
            panelLayoutPolicyForSize(static_cast<std::int32_t>(width), 560).density, true);
        const PanelRect& add =
            adjustToolbarControlBounds(geometry, AdjustToolbarControl::AddTargets);
        // The geometry counts from the toolbar's own top, so the offset of 94 is added to y while
        // x is used as it stands.
        EXPECT_EQ(p[C::addTargetsButton].frame, fromTop(add.x, 94 + add.y, add.width, add.height));
        EXPECT_EQ(p.rowsStart, 94 + geometry.height + 8);
        // With no buttons below it, the caption gets the full height of the logo, 69, instead of
        // the 24 it has beside the wide toolbar.
        EXPECT_EQ(p[C::actionCaption].frame.height, 69);
        // At 480 the status is 180 - 30 = 150 wide. It runs from 18 to 168 and stops 12 points
        // before the logo at 180.
        EXPECT_EQ(p[C::outputStatus].frame, fromTop(18, 60, (width - 120) / 2 - 30, 24));
    }
    {
        SCOPED_TRACE("a varying count wider than its place keeps the compact toolbar");
        // The label grows from 23 characters to 29, while its place in the wide toolbar stays 174
        // points. Width alone would allow the wide form here.
        EXPECT_FALSE(placed(adjustWithTargets(1234567), 620).wideAdjustToolbar);
    }
}

TEST(ProductPanelPlacement, AnOutputStatusTooWideForTheBandMovesBelowItAndTheToolbarTo112) {
    ProductPanelState state = adjustWithTargets();
    state.outputStatus = "Output restoration needed"; // 137.5 wide; 126 fit beside the logo
    const ProductPanelPlacement p = placed(state, 420);
    // On its own line the status takes the full width less two margins of 18, 420 - 36 = 384. It
    // ends at 84 + 24 = 108, and the toolbar follows 4 points later at 112.
    EXPECT_EQ(p[C::outputStatus].frame, fromTop(18, 84, 384, 24));
    EXPECT_EQ(p[C::outputStatus].color, palette::green);
    EXPECT_FALSE(p.wideAdjustToolbar);
    EXPECT_EQ(p.toolbarOffset, 112);
    const AdjustToolbarGeometry geometry =
        adjustToolbarGeometryForWidth(420, panelLayoutPolicyForSize(420, 560).density, true);
    const PanelRect& clear =
        adjustToolbarControlBounds(geometry, AdjustToolbarControl::ClearTargets);
    EXPECT_EQ(p[C::clearTargetsButton].frame,
              fromTop(clear.x, 112 + clear.y, clear.width, clear.height));

    // The Blind column starts at the same offset as the compact toolbar, so a status that moves
    // down must push the decision view from 94 to 112 too. Otherwise the two would overlap.
    ProductPanelState blind = liveRun();
    blind.outputStatus = state.outputStatus;
    EXPECT_EQ(placed(blind, 420)[C::listenDecisionView].frame.maxY(), 560 - 112);
}

TEST(ProductPanelPlacement, RowsBottomMarginLeavesRoomForTheStatusOrTheContextualButton) {
    ProductPanelState status = adjustWithTargets();
    status.productRunStatus = "Targets cleared";
    ProductPanelState restoration = adjustWithTargets();
    restoration.outputStatus = "Output restoration needed";
    restoration.contextualSituation = 1;
    restoration.contextualHeading = "Restore first";
    // The rows end 10 points above the bottom by default. A status needs 10 + 44 + 6 = 60, and a
    // contextual button needs 10 + 32 + 8 = 50. These are y values from the bottom, so a larger
    // number means shorter rows.
    EXPECT_EQ(placed(adjustWithTargets())[C::adjustTargetRowsScroll].frame.y, 10);
    EXPECT_EQ(placed(status)[C::adjustTargetRowsScroll].frame.y, 60);
    EXPECT_EQ(placed(restoration)[C::adjustTargetRowsScroll].frame.y, 50);
    const ProductPanelPlacement p = placed(status);
    EXPECT_TRUE(p[C::candidateStatusScroll].shown);
    EXPECT_EQ(p[C::candidateStatusScroll].frame, (DrawRect{18, 10, 584, 44}));
    EXPECT_EQ(p[C::candidateStatusScroll].text, "Targets cleared");
    EXPECT_FALSE(placed(adjustWithTargets())[C::candidateStatusScroll].shown);
}

// The status line carries the edit status, first and on its own line, in Adjust mode and in the
// Blind column alike; the rows leave it room and take the room back once it is gone, and a
// refusal is never drawn in the green of a completed run.
TEST(ProductPanelPlacement, TheStatusLineCarriesTheEditStatusFirst) {
    struct Case {
        const char* name;
        ProductPanelState state;
        std::string editStatus;
        std::string runStatus;
        std::string shown; // empty: the status is hidden
    };
    const std::string refusal = "Finish or cancel the target drag first.";
    // The edit status is put before the run's text with a line break, unless that text already
    // contains it. In the third row the refusal is the second line of the run's status, so it is
    // not added again. When both are empty the control is hidden.
    const std::vector<Case> cases = {
        {"adjust, the edit alone", adjustWithTargets(), refusal, "", refusal},
        {"adjust, both", adjustWithTargets(), refusal, "Targets cleared",
         refusal + "\nTargets cleared"},
        {"adjust, the run already says it", adjustWithTargets(), refusal,
         "Run stopped.\n" + refusal, "Run stopped.\n" + refusal},
        {"adjust, cleared", adjustWithTargets(), "", "", ""},
        {"blind, both", liveRun(), refusal, "Match 1 of 3", refusal + "\nMatch 1 of 3"},
        {"review, the edit alone", review(), refusal, "", refusal},
    };
    // The case is taken by value because the loop writes the two statuses into its state.
    for (Case c : cases) {
        SCOPED_TRACE(c.name);
        // The run status goes where the state reads it from: statusText when a run is available,
        // productRunStatus otherwise. Writing to the wrong field would make the row test nothing.
        c.state.editStatus = c.editStatus;
        (c.state.available ? c.state.statusText : c.state.productRunStatus) = c.runStatus;
        const ProductPanelPlacement p = placed(c.state);
        EXPECT_EQ(p[C::candidateStatusScroll].shown, !c.shown.empty());
        if (!c.shown.empty()) {
            EXPECT_EQ(p[C::candidateStatusScroll].text, c.shown);
        }
        // The target rows matter here in Adjust mode only. They must return to 10 as soon as the
        // status is empty.
        if (p.derived.adjustMode) {
            EXPECT_EQ(p[C::adjustTargetRowsScroll].frame.y, c.shown.empty() ? 10 : 60);
        }
    }
    // The highlight flag stays set while the edit status is added, so the change from green to the
    // plain text colour comes from the edit status alone.
    ProductPanelState completed = liveRun();
    completed.statusHighlighted = true;
    EXPECT_EQ(placed(completed)[C::candidateStatusScroll].color, palette::green);
    completed.editStatus = refusal;
    EXPECT_EQ(placed(completed)[C::candidateStatusScroll].color, palette::text)
        << "a refusal in the green of a completed run";
}

TEST(ProductPanelPlacement, AdjustStatusSitsAboveTheContextualButtonAndTheRowsAboveBoth) {
    struct Case {
        const char* name;
        std::string productRunStatus;
        bool available;
        std::string statusText;
    };
    // Both sources of a status are tried in Adjust mode. The second row sets available with the
    // segment still at Adjust, so the run's text has to show up there as well.
    const std::vector<Case> cases = {
        {"the panel's status", "Recovery is available only in the owning project.", false, ""},
        {"the run's status", "", true, "Project changed while Tonvik restore state is active"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProductPanelState state = adjustWithTargets();
        state.outputStatus = "Output restoration needed";
        state.contextualSituation = 1;
        state.contextualHeading = "Go back to the original project";
        state.productRunStatus = c.productRunStatus;
        state.available = c.available;
        state.statusText = c.statusText;
        const ProductPanelPlacement p = placed(state);
        // Both controls must be shown before their frames are compared, since the stacking is
        // meaningful only when they appear together.
        ASSERT_TRUE(p[C::contextualActionButton].shown);
        ASSERT_TRUE(p[C::candidateStatusScroll].shown);
        // Counted from the bottom, the button fills 10 to 42, the status starts 8 points higher at
        // 50 and ends at 94, and the rows start 6 points above that at 100. All share the width
        // 620 - 2 * 18 = 584.
        EXPECT_EQ(p[C::contextualActionButton].frame, (DrawRect{18, 10, 584, 32}));
        EXPECT_EQ(p[C::candidateStatusScroll].frame, (DrawRect{18, 50, 584, 44}));
        EXPECT_EQ(p[C::adjustTargetRowsScroll].frame.y, 100);
    }
}

TEST(ProductPanelPlacement, ContextualButtonOnlyOnExactlyOutputRestorationNeeded) {
    struct Case {
        std::string outputStatus;
        std::int32_t situation;
        bool shown;
    };
    // Both conditions are needed: the exact status text and a situation other than 0. One added
    // full stop is enough to hide the button, so rewording the status text where it is produced
    // would silently remove it.
    const std::vector<Case> cases = {
        {"Output restoration needed", 1, true},
        {"Output restoration needed", 0, false},
        {"Output restoration needed.", 1, false},
        {"Audition output", 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.outputStatus + " " + std::to_string(c.situation));
        ProductPanelState state = liveRun();
        state.outputStatus = c.outputStatus;
        state.contextualSituation = c.situation;
        state.contextualHeading = "Restore the project's sound";
        const ProductPanelPlacement p = placed(state);
        EXPECT_EQ(p[C::contextualActionButton].shown, c.shown);
        if (c.shown) {
            EXPECT_EQ(p[C::contextualActionButton].frame, (DrawRect{18, 10, 584, 32}));
            EXPECT_EQ(p[C::contextualActionButton].text, "Restore the project's sound");
            // The status in the Blind column also moves above the button: 10 + 32 + 8 = 50.
            EXPECT_EQ(p[C::candidateStatusScroll].frame.y, 50);
        }
    }
}

TEST(ProductPanelPlacement, PoolLinePlainTakesTheFullWidthAndEmphasisedSitsBesideTheDivider) {
    {
        SCOPED_TRACE("plain");
        ProductPanelState state = liveRun();
        state.poolCount = 6;
        state.furtherPreparationAvailable = true;
        const ProductPanelPlacement p = placed(state);
        // The plain line is on a row of its own above the stepper and the button. It ends at 96 +
        // 24 = 120, and the button begins at 121.
        EXPECT_EQ(p[C::prepareRange].text, "6 in pool. Find more of what you liked.");
        EXPECT_EQ(p[C::prepareRange].frame, fromTop(18, 96, 584, 24));
        EXPECT_EQ(p[C::prepareRange].font, p.fonts.base);
        EXPECT_FALSE(p[C::preparePoolDivider].shown);
        // The stepper and the button share the centre line at 141: 123 + 18 and 121 + 20. Across,
        // the stepper ends at 18 + 97 = 115, a gap of 10 follows, and the button runs from 125 to
        // the margin at 602.
        EXPECT_EQ(p[C::prepareStepper].frame, fromTop(18, 123, 97, 36));
        EXPECT_EQ(p[C::prepareButton].frame, fromTop(125, 121, 477, 40));
        EXPECT_EQ(p[C::prepareButton].text, "Prepare 4 contenders.");
        EXPECT_EQ(p[C::prepareButton].font, p.fonts.prepare);
        EXPECT_TRUE(p[C::prepareButton].enabled);
        EXPECT_TRUE(p[C::prepareCount].enabled);
        EXPECT_EQ(p[C::prepareCount].color, palette::text);
        // The region ends at 121 + 40 = 161, and 14 points later the decision view begins.
        EXPECT_EQ(p[C::listenDecisionView].frame.maxY(), 560 - 175);
        EXPECT_FALSE(p.stopVoteFlight);
    }
    {
        SCOPED_TRACE("emphasised");
        ProductPanelState state = liveRun();
        state.poolCount = 6;
        state.poolCountEmphasized = true;
        state.furtherPreparationAvailable = true;
        const ProductPanelPlacement p = placed(state);
        // "6 in pool." in bold 16: 80 x 24, in a cell 4 points wider.
        EXPECT_EQ(p[C::prepareRange].text, "6 in pool.");
        EXPECT_EQ(p[C::prepareRange].font, (ProductFont{ProductFontStyle::bold, 16}));
        EXPECT_EQ(p[C::prepareRange].frame, fromTop(18, 102, 84, 24));
        EXPECT_TRUE(p[C::preparePoolDivider].shown);
        // Everything sits on one row centred at 114: 97 + 17 for the divider, 96 + 18 for the
        // stepper, 94 + 20 for the button. Across, the cell ends at 18 + 84 = 102, the divider
        // follows after 14 at 116, and the stepper 14 after the 1-point divider at 131.
        EXPECT_EQ(p[C::preparePoolDivider].frame, fromTop(116, 97, 1, 34));
        EXPECT_EQ(p[C::prepareStepper].frame, fromTop(131, 96, 97, 36));
        EXPECT_EQ(p[C::prepareButton].frame, fromTop(238, 94, 364, 40));
        // The count is frozen while the pool count is emphasised, even though further preparation
        // is available. The plain case has the same flag and keeps it enabled.
        EXPECT_FALSE(p[C::prepareCount].enabled);
        EXPECT_EQ(p[C::prepareCount].color, palette::frozenCount);
        // One row instead of two saves 27 points: the button ends at 94 + 40 = 134, and 14 more
        // give 148 in place of 175.
        EXPECT_EQ(p[C::listenDecisionView].frame.maxY(), 560 - 148);
        const ProductPanelPlacement narrow = placed(state, 470);
        // Below 480 points (and 560, so bold 14: 70 wide, its cell 74) the divider keeps closer.
        EXPECT_EQ(narrow[C::preparePoolDivider].frame.x, 8 + 74 + 18);
        EXPECT_EQ(narrow[C::prepareStepper].frame.x, 16 + 74 + 19);
    }
    {
        SCOPED_TRACE("no pool count: no region, the flight stops");
        const ProductPanelPlacement p = placed(liveRun());
        EXPECT_FALSE(p[C::prepareRange].shown);
        EXPECT_FALSE(p[C::prepareStepper].shown);
        // Without a prepare region the flight has no place to go to, so the caller is told to stop
        // it, and the decision view moves up to 94.
        EXPECT_TRUE(p.stopVoteFlight);
        EXPECT_EQ(p[C::listenDecisionView].frame.maxY(), 560 - 94);
    }
}

TEST(ProductPanelPlacement, PrepareRegionTextsAndEnabledFlagsFollowTheTable) {
    struct Case {
        const char* name;
        ProductPanelState state;
        std::string text;
        bool smaller, larger, button;
    };
    // The same count of 4 gets another name when the next preparation adds to an earlier one.
    ProductPanelState further = review();
    further.nextPreparationIsFurther = true;
    // 6 is added to the choices so that the stepper still works. No name belongs to this count,
    // which gives an empty line while the control stays shown.
    ProductPanelState unnamed = review();
    unnamed.selectedCandidateCount = 6;
    unnamed.candidateCountChoices = {2, 4, 6, 10, 20};
    ProductPanelState cannotPrepare = review();
    cannotPrepare.canPrepareCandidates = false;
    ProductPanelState cannotEdit = review();
    cannotEdit.canEditCandidateCount = false;
    ProductPanelState rendering = review();
    rendering.view.rendering = true;
    ProductPanelState firstChoice = review();
    firstChoice.selectedCandidateCount = 2;
    ProductPanelState lastChoice = review();
    lastChoice.selectedCandidateCount = 20;
    // In a live run the enabled flags follow furtherPreparationAvailable, while in the review they
    // follow canPrepareCandidates and canEditCandidateCount. The line about the pool stays the
    // same in the three pool rows, whether or not more can be prepared.
    ProductPanelState pool = liveRun();
    pool.poolCount = 3;
    pool.furtherPreparationAvailable = true;
    ProductPanelState poolNotOffered = pool;
    poolNotOffered.furtherPreparationAvailable = false;
    ProductPanelState poolBlocked = pool;
    poolBlocked.projectSwitchBlocked = true;
    const std::string poolLine = "3 in pool. Find more of what you liked.";
    // The last three columns are the smaller, larger and prepare buttons. Editing the count and
    // preparing are separate rights in the review: without the first the button still works, and
    // without the second the stepper does. At either end of the choices just the step that would
    // leave the list is off. Rendering or a project switch turns off all three.
    const std::vector<Case> cases = {
        {"review", review(), "Quick test (4)", true, true, true},
        {"review, further", further, "Just a little more (4)", true, true, true},
        {"review, unnamed count", unnamed, "", true, true, true},
        {"review, cannot prepare", cannotPrepare, "2 to 20 contenders", true, true, false},
        {"review, cannot edit", cannotEdit, "Quick test (4)", false, false, true},
        {"review, rendering", rendering, "Quick test (4)", false, false, false},
        {"review, first choice", firstChoice, "Soundcheck (2)", false, true, true},
        {"review, last choice", lastChoice, "Tournament (20)", true, false, true},
        {"pool", pool, poolLine, true, true, true},
        {"pool, not offered", poolNotOffered, poolLine, false, false, false},
        {"pool, blocked", poolBlocked, poolLine, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ProductPanelPlacement p = placed(c.state);
        EXPECT_TRUE(p[C::prepareRange].shown);
        EXPECT_EQ(p[C::prepareRange].text, c.text);
        EXPECT_EQ(p[C::prepareSmaller].enabled, c.smaller);
        EXPECT_EQ(p[C::prepareLarger].enabled, c.larger);
        EXPECT_EQ(p[C::prepareButton].enabled, c.button);
    }
    const ProductPanelPlacement p = placed(review());
    // These frames are relative to the stepper, not to the surface. The cells touch, from 2 to 33,
    // to 62 and to 93, inside its 97 points.
    EXPECT_EQ(p[C::prepareSmaller].frame, (DrawRect{2, 2, 31, 30}));
    EXPECT_EQ(p[C::prepareCount].frame, (DrawRect{33, 6, 29, 22}));
    EXPECT_EQ(p[C::prepareLarger].frame, (DrawRect{62, 2, 31, 30}));
    EXPECT_EQ(p[C::prepareCount].text, "4");
    EXPECT_EQ(p[C::prepareCount].font,
              (ProductFont{ProductFontStyle::monospacedDigitSemibold, 16}));
}

TEST(ProductPanelPlacement, PrepareButtonFallsBackToTheBaseFontWhenItsTitleDoesNotFit) {
    // At 420 points the button is 277 wide; at 280 it is 137, less than 136.5 + 12.
    const ProductPanelPlacement wide = placed(review(), 420);
    EXPECT_EQ(wide[C::prepareButton].font, (ProductFont{ProductFontStyle::semibold, 13}));
    const ProductPanelPlacement narrow = placed(review(), 280);
    EXPECT_EQ(narrow[C::prepareButton].frame.width, 137);
    // At 11 the title of 21 characters is 115.5 wide, and with the 12 points of padding it comes
    // to 127.5, which fits 137. At 13 it would need 148.5.
    EXPECT_EQ(narrow[C::prepareButton].font, (ProductFont{ProductFontStyle::system, 11}));
}

TEST(ProductPanelPlacement, TheCaptionShrinksUntilEachWordFitsItsWidthAndItsLinesItsHeight) {
    // Characters 0.8 sizes wide; wrapped, every word takes a line of 1.2 sizes.
    const ProductTextMeasurer wordPerLine = [](std::string_view text, const ProductFont& font,
                                               double wrapWidth) -> ProductTextExtent {
        double widest = 0;
        double lines = 0;
        // The loop runs while start is at most the size, so that the last word is counted. With no
        // further space, find gives npos and min turns that into the end of the text; start then
        // passes the size and the loop ends.
        for (std::size_t start = 0; start <= text.size();) {
            const std::size_t end = std::min(text.find(' ', start), text.size());
            widest = std::max(widest, static_cast<double>(end - start) * font.size * 0.8);
            lines += 1;
            start = end + 1;
        }
        // Unwrapped text is a fixed 14 high whatever the font size, so in this test the size can
        // affect height only through the wrapped measurement.
        return wrapWidth > 0
                   ? ProductTextExtent{widest, lines * font.size * 1.2}
                   : ProductTextExtent{static_cast<double>(text.size()) * font.size * 0.8, 14};
    };
    struct Case {
        const char* name;
        ProductPanelState state;
        double width;
        double size;
    };
    // "TOURNAMENT" at size 14 would be 10 * 14 * 0.8 = 112 wide and miss the 111 points by one; at
    // 13.5 it is 108. "CONTENDERS" has 10 characters as well, so the review's caption stops at the
    // same size.
    const Case cases[] = {
        // 390: the caption is 115 wide; "TOURNAMENT" (10 characters) fits 111 at 13.5.
        {"narrowest", adjustWithTargets(), 390, 13.5},
        {"review, narrowest", review(), 390, 13.5},
        // 620 (bold 17): 230 wide, every word fits.
        {"first size", adjustWithTargets(), 620, 17},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ProductPanelPlacement p = placeProductPanel(c.state, c.width, 586, wordPerLine);
        EXPECT_EQ(p[C::actionCaption].font, (ProductFont{ProductFontStyle::bold, c.size}));
    }
    // A caption that fits at no size stops at 11.
    const ProductTextMeasurer neverFits = [](std::string_view, const ProductFont&, double) {
        // No size can satisfy this measurer, so the search for a font must end at its lower limit
        // and not run on towards 0.
        return ProductTextExtent{1e6, 1e6};
    };
    EXPECT_EQ(placeProductPanel(review(), 620, 586, neverFits)[C::actionCaption].font,
              (ProductFont{ProductFontStyle::bold, 11}));
}

TEST(ProductPanelPlacement, BlindColumnStacksEveryRegionInOrder) {
    // Every optional region is switched on, so the test fixes both the heights and the order. A
    // region added to the column needs its own step in the running distance below.
    ProductPanelState state = winnerOnOffer();
    state.poolCount = 5;
    state.retryMutedAvailable = true;
    state.comparisonActionAvailable = true;
    state.comparisonActionTitle = "Hear winner against Before";
    state.applyWithLevelLabel = "Apply winner with\naudition level";
    // Tall enough for every region and a status below them.
    const ProductPanelPlacement p = placed(state, 620, 800);
    const auto at = [](double x, double d, double width, double height) {
        return fromTop(x, d, width, height, 800);
    };
    // The height of the decision view is read from the result, because it depends on that view's
    // own layout. The checks below are relative to it and test the stacking alone.
    const double decisionHeight = p[C::listenDecisionView].frame.height;
    EXPECT_GT(decisionHeight, 0);
    EXPECT_EQ(p[C::listenDecisionView].frame, at(0, 175, 620, decisionHeight));
    // The variable d is the distance from the top of the surface and moves on by each region's
    // height plus its gap: 20 + 24 + 2 = 46 for the audition level, 28 + 4 = 32 for a plain button
    // and 44 + 4 = 48 for the two-line one.
    double d = 175 + decisionHeight + 2;
    EXPECT_EQ(p[C::auditionLevelLabel].frame, at(18, d, 584, 20));
    EXPECT_EQ(p[C::auditionLevelLabel].text, "Audition loudness: -18.0 LUFS-I");
    EXPECT_EQ(p[C::auditionLevel].frame, at(18, d + 20, 584, 24));
    d += 46;
    EXPECT_EQ(p[C::retryMuted].frame, at(18, d, 584, 28));
    EXPECT_EQ(p[C::retryMuted].text, "Retry muted audition");
    d += 32;
    EXPECT_EQ(p[C::baselineMatchButton].frame, at(18, d, 584, 28));
    EXPECT_EQ(p[C::baselineMatchButton].text, "Hear winner against Before");
    d += 32;
    // A label with a line break makes the button 44 high.
    EXPECT_EQ(p[C::applyWinnerLevel].frame, at(18, d, 584, 44));
    d += 48;
    EXPECT_EQ(p[C::keepBefore].frame, at(18, d, 584, 28));
    d += 32;
    EXPECT_FALSE(p[C::concludedSave].shown); // only once the run is over
    // The status takes what is left of the 774 points of surface. The 50 at the bottom are the
    // discard button, which reaches up to 18 + 28 = 46, and a gap of 4.
    EXPECT_EQ(p[C::candidateStatusScroll].frame, at(18, d, 584, 774 - d - 50));
    EXPECT_EQ(p[C::cancelRunButton].frame, (DrawRect{18, 18, 118, 28}));
    EXPECT_EQ(p[C::cancelRunButton].text, "Discard run");
    EXPECT_TRUE(p[C::visualMode].shown);
    // The check box ends at 475 + 133 = 608, 12 from the right edge, and at 64 + 24 = 88 from the
    // top, above the prepare region.
    EXPECT_EQ(p[C::visualMode].frame, at(475, 64, 133, 24));

    // The same words without the line break bring the height back to 28, so the break and not the
    // length of the label decides.
    state.applyWithLevelLabel = "Apply winner with audition level";
    EXPECT_EQ(placed(state, 620, 800)[C::applyWinnerLevel].frame.height, 28);
}

TEST(ProductPanelPlacement, ConcludedRunOffersSaveAndTheStatusKeepsAtLeast24Points) {
    ProductPanelState state = liveRun();
    // The run can no longer be resumed but is still available, which is what concluded means here:
    // the decision view goes and the save button comes.
    state.resumableListenRun = false;
    state.saveWinnerRenderAvailable = true;
    state.auditionMutePending = true;
    state.statusHighlighted = true;
    state.statusEmphasized = true;
    // At 260 the surface is 234 high. The column uses 94 at the top, 46 for the audition level, 32
    // for keeping Before and 32 for saving, 204 in all, so the status gets less than its minimum.
    const ProductPanelPlacement p = placed(state, 620, 260);
    EXPECT_FALSE(p[C::listenDecisionView].shown);
    EXPECT_FALSE(p[C::visualMode].shown);
    EXPECT_TRUE(p[C::auditionLevel].shown); // the mute is still pending
    EXPECT_TRUE(p[C::concludedSave].shown);
    EXPECT_EQ(p[C::concludedSave].text, "Save Winner Render");
    const ProductControlPlacement& status = p[C::candidateStatusScroll];
    EXPECT_EQ(status.frame.height, 24); // 234 - 204 - 10 would leave 20
    EXPECT_EQ(status.color, palette::green);
    // Emphasised, set smaller in the 24 points than its lines would need at the panel's size.
    ASSERT_TRUE(status.font);
    EXPECT_EQ(status.font->style, p.fonts.emphasised.style);
    EXPECT_LT(status.font->size, p.fonts.emphasised.size);
    // The same state in a tall panel keeps the full emphasised font, which shows that the lack of
    // height caused the smaller size.
    EXPECT_EQ(placed(state, 620, 586)[C::candidateStatusScroll].font,
              placed(state, 620, 586).fonts.emphasised);
    // With the run over, the pending mute was the one thing keeping the slider in place.
    state.auditionMutePending = false;
    EXPECT_FALSE(placed(state)[C::auditionLevel].shown);
}

TEST(ProductPanelPlacement, WhileRenderingMenusAreDisabledTheStatusIsKeptAndCancelHidden) {
    ProductPanelState state = review();
    state.view.rendering = true;
    const ProductPanelPlacement p = placed(state);
    EXPECT_FALSE(p[C::productMenu].enabled);
    EXPECT_FALSE(p[C::optionsMenu].enabled);
    EXPECT_FALSE(p.fxTargetPresetsItemEnabled);
    EXPECT_TRUE(p[C::candidateStatusScroll].shown); // the progress text is shown
    // No value is different from an empty text: the placement supplies no text for the control
    // during rendering, although it is shown.
    EXPECT_EQ(p[C::candidateStatusScroll].text, std::nullopt);
    EXPECT_EQ(p[C::candidateStatusScroll].font, p.fonts.base);
    EXPECT_FALSE(p[C::cancelRunButton].shown);
    EXPECT_FALSE(p[C::prepareButton].enabled);
    EXPECT_TRUE(p.listenDecisionSuspended);
    EXPECT_FALSE(p.headerAnimates);

    // The same review without rendering, as a counter-check: the cancel button comes back, and
    // with no status in the state the status control is hidden.
    const ProductPanelPlacement idle = placed(review());
    EXPECT_TRUE(idle[C::cancelRunButton].shown);
    EXPECT_EQ(idle[C::cancelRunButton].text, "Cancel");
    EXPECT_FALSE(idle[C::candidateStatusScroll].shown); // nothing to say
}

TEST(ProductPanelPlacement, WhileBlockedMenusStayEnabledButNoCommandIs) {
    // The states are copied since the loop changes them. Everything that could enable a command is
    // switched on first, so the block is the reason for any disabled control.
    for (ProductPanelState state : {adjustWithTargets(), review(), winnerOnOffer()}) {
        state.projectSwitchBlocked = true;
        state.fxTargetPresetEntryPointVisible = true;
        state.retryMutedAvailable = true;
        state.comparisonActionAvailable = true;
        state.poolCount = 4;
        state.furtherPreparationAvailable = true;
        const ProductPanelPlacement p = placed(state);
        SCOPED_TRACE(p.caption);
        EXPECT_FALSE(p.derived.interactive); // Options items 1, 2 and 5 follow it
        EXPECT_TRUE(p[C::productMenu].enabled);
        EXPECT_TRUE(p[C::optionsMenu].enabled);
        EXPECT_FALSE(p.fxTargetPresetsItemEnabled);
        EXPECT_FALSE(p[C::productModeButton].enabled);
        for (const C control :
             {C::visualMode, C::addTargetsButton, C::captureButton, C::clearTargetsButton,
              C::prepareSmaller, C::prepareLarger, C::prepareButton, C::auditionLevel,
              C::retryMuted, C::baselineMatchButton, C::applyWinnerLevel, C::keepBefore,
              C::concludedSave, C::cancelRunButton}) {
            // The three states show different controls, so the hidden ones are skipped. A new
            // command button has to be added to this list by hand to be covered.
            if (p[control].shown) {
                EXPECT_FALSE(p[control].enabled) << static_cast<int>(control);
            }
        }
    }
    // The entry point is visible here too and the item is enabled, so it was the block that
    // disabled it above.
    ProductPanelState free = adjustWithTargets();
    free.fxTargetPresetEntryPointVisible = true;
    EXPECT_TRUE(placed(free).fxTargetPresetsItemEnabled);
}

TEST(ProductPanelPlacement, DecisionViewIsSuspendedInReviewWithoutVisualModeAndSliderSparesADrag) {
    ProductPanelState state = review();
    state.listenDecision.visualMode = true;
    const ProductPanelPlacement p = placed(state);
    EXPECT_TRUE(p[C::listenDecisionView].shown);
    EXPECT_TRUE(p.listenDecisionSuspended);
    EXPECT_FALSE(p.listenDecisionSnapshot.visualMode);
    // The height is computed from the adjusted snapshot, whose visual mode is off, and not from
    // the state passed in. Using the state's own copy could reserve room for controls that are not
    // drawn.
    EXPECT_EQ(p[C::listenDecisionView].frame.height,
              layoutPanelListenDecisionControls(p.listenDecisionSnapshot, 620).bounds.height);

    ProductPanelState live = liveRun();
    live.listenDecision.visualMode = true;
    const ProductPanelPlacement l = placed(live);
    EXPECT_FALSE(l.listenDecisionSuspended);
    EXPECT_TRUE(l.listenDecisionSnapshot.visualMode);
    EXPECT_EQ(l[C::listenDecisionView].frame.height,
              layoutPanelListenDecisionControls(live.listenDecision, 620).bounds.height);
    EXPECT_EQ(l.auditionLevelValue, -18);
    EXPECT_TRUE(l[C::auditionLevel].enabled);
    // While the left button is held down no slider value is supplied, so a refresh does not pull
    // the knob away from the pointer. The enabled flag has no such exception and still follows the
    // state.
    live.view.leftMouseDragging = true;
    live.auditionLevelEditable = false;
    const ProductPanelPlacement dragging = placed(live);
    EXPECT_EQ(dragging.auditionLevelValue, std::nullopt);
    EXPECT_FALSE(dragging[C::auditionLevel].enabled);
}

TEST(ProductPanelPlacement, NarrowAndDegenerateSizesKeepWidthsAtLeastOne) {
    // A width of 0 or 100 is less than the fixed margins and buttons need, so plain subtraction
    // would go negative. For the NaN width, a NaN that reached a frame would fail the comparison
    // below, as any comparison with NaN is false.
    for (const double width : {0.0, 100.0, std::nan("")}) {
        SCOPED_TRACE(width);
        for (const ProductPanelState& state : {adjustWithTargets(), review(), winnerOnOffer()}) {
            const ProductPanelPlacement p = placeProductPanel(state, width, 200, fixedWidth);
            for (const ProductControlPlacement& control : p.controls) {
                if (control.shown) {
                    EXPECT_GE(control.frame.width, 1);
                }
            }
        }
    }
}

} // namespace
} // namespace tonvik::mac::test
