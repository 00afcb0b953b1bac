/*
 * Gathers the product panel's state from a scripted scene and lays it out at a fixed size,
 * checking both halves of that path. A scene is set up and opened, gathered() reads the state
 * twice while watching the host's calls, and placedFrom() turns the state into captions,
 * visibility and enabled flags. The scenes go from adjusting without targets, through review and a
 * prepared run, to a run blocked by a project switch. Many expectations compare the state with the
 * panel's own getters instead of literals, so the panel must not be changed between gathering and
 * comparing.
 */
#include "mac/logic/ProductPanelState.h"
#include "mac/logic/ProductPanelPlacement.h"
#include "tests/panel/RunPanelScene.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace tonvik::mac::test {
namespace {

using C = ProductControl;

// Replaces real font metrics so that placement gives the same result on any machine: 7 points for
// each byte, 16 high, with font and wrap width ignored. It counts bytes, so "Cancel" is 42 wide,
// while a non-ASCII sign counts once for each byte of its UTF-8 form.
ProductTextExtent sevenPerCharacter(std::string_view text, const ProductFont&, double) {
    return {7.0 * static_cast<double>(text.size()), 16};
}

// Gathers twice: the second pass must see what the first saw, and neither may write to the host.
ProductPanelState gathered(fixture::PanelScene& scene, const ProductViewFacts& view = {}) {
    // Drops the calls made while the scene was set up, which may well be writes, so the loop below
    // judges gathering alone.
    scene.host.calls.clear();
    const ProductPanelState state = gatherProductPanelState(*scene.panel, view);
    // The state is compared as a whole, so a gather that altered something it reports would show
    // up as a difference here.
    EXPECT_EQ(gatherProductPanelState(*scene.panel, view), state);
    for (const std::string& call : scene.host.calls) {
        // rfind with position 0 matches only at the start of the call, so a name that merely
        // contains "set" further in passes. The check relies on the host's naming: a writer whose
        // recorded call starts with some other word would go unnoticed.
        for (const std::string_view writer : {"save", "set", "write", "apply", "restore"}) {
            EXPECT_NE(call.rfind(writer, 0), 0u) << call;
        }
    }
    return state;
}

// All tests place at the same 620 by 586, so differences between placements come from the state
// and not from the size.
ProductPanelPlacement placedFrom(const ProductPanelState& state) {
    return placeProductPanel(state, 620, 586, sevenPerCharacter);
}

TEST(ProductPanelState, AdjustWithoutTargetsAsksForTargets) {
    fixture::PanelScene scene;
    // The empty target list has to be stored before open() so that the panel starts without rows.
    scene.storeTargets({});
    scene.open();
    const ProductPanelState state = gathered(scene);
    EXPECT_EQ(state.modeSegment, 0);
    EXPECT_FALSE(state.reviewVisible);
    EXPECT_EQ(state.varyingTargetCount, 0);
    EXPECT_EQ(state.outputStatus, "Live output");
    const ProductPanelPlacement p = placedFrom(state);
    EXPECT_EQ(p.caption, "ADD TARGETS");
    EXPECT_TRUE(p.headerHighlighted);
    // With nothing to vary there is no tournament to go to, so the mode button stays disabled
    // while the caption asks for targets. The next test shows both change once two targets vary.
    EXPECT_FALSE(p[C::productModeButton].enabled);
    EXPECT_TRUE(p[C::adjustTargetRowsScroll].shown);
    EXPECT_EQ(p[C::varyingCountLabel].text, "Varying Target Count: 0");
    EXPECT_FALSE(p[C::listenDecisionView].shown);
}

TEST(ProductPanelState, AdjustWithRowsOffersTheTournamentAndKeepsTheMenusSettings) {
    fixture::PanelScene scene;
    ReaperProbePanel& panel = scene.open();
    // These three switches are set through the panel first, so the true values expected below come
    // from the panel and not from defaults. ASSERT stops the test if one is refused, as the rest
    // would then mean nothing.
    ASSERT_TRUE(panel.setAdjustTargetRowExpanded(fixture::PanelScene::gainId(), true));
    ASSERT_TRUE(panel.setTouchedTargetCaptureEnabled(true));
    ASSERT_TRUE(panel.setAdjustRangeFollowsCenter(true));
    // The view facts are supplied by the caller and not read from the panel; the hover flag must
    // come through the gather unchanged.
    const ProductPanelState state = gathered(scene, {.logoHovered = true});
    EXPECT_TRUE(state.view.logoHovered);
    EXPECT_EQ(state.varyingTargetCount, 2);
    EXPECT_TRUE(state.anyAdjustTargetRowExpanded);
    EXPECT_TRUE(state.touchedTargetCaptureEnabled);
    EXPECT_TRUE(state.rangeFollowsCenter);
    EXPECT_EQ(state.matchFadeDurationLabel, panel.matchFadeDurationLabel());
    EXPECT_EQ(state.lowerQualityCandidateRendering,
              panel.hostAdapter().lowerQualityCandidateRendering());
    EXPECT_EQ(state.auditionDiscardWarningVisible,
              panel.hostAdapter().auditionDiscardWarningVisible());
    EXPECT_EQ(state.candidateCountChoices, panel.candidateCountChoices());
    const ProductPanelPlacement p = placedFrom(state);
    EXPECT_EQ(p.caption, "BLIND TOURNAMENT");
    EXPECT_TRUE(p[C::productModeButton].enabled);
    EXPECT_EQ(p[C::captureButton].state, true);
    // The sign shown on this button follows anyAdjustTargetRowExpanded, which one expanded row is
    // enough to set.
    EXPECT_EQ(p[C::expandCollapseRowsButton].text, "≡⌃");
}

TEST(ProductPanelState, ReviewShowsTheNamedRangeOfTheSelectedCount) {
    fixture::RunPanelScene scene;
    ReaperProbePanel& panel = scene.open();
    ASSERT_TRUE(panel.beginContextualCandidatePreparation());
    const ProductPanelState state = gathered(scene);
    // Fatal, because the placement expected below applies only to the review stage.
    ASSERT_TRUE(state.reviewVisible);
    EXPECT_EQ(state.canPrepareCandidates, panel.canPrepareCandidates());
    EXPECT_EQ(state.selectedCandidateCount, panel.selectedCandidateCount());
    EXPECT_FALSE(state.nextPreparationIsFurther);
    const ProductPanelPlacement p = placedFrom(state);
    EXPECT_EQ(p.caption, "RENDER TOURNAMENT CONTENDERS");
    EXPECT_TRUE(p[C::prepareRange].shown);
    // Two sources feed this label. When candidates can be prepared it names the range for the
    // selected count; otherwise it shows the panel's own range text. The test accepts whichever
    // case the scene is in.
    EXPECT_EQ(p[C::prepareRange].text,
              state.canPrepareCandidates ? preparationRangeName(state.selectedCandidateCount, false)
                                         : panel.preparationRangeText());
    // The comparison above would also hold if both sides were empty, so the text is checked on its
    // own.
    EXPECT_FALSE(p[C::prepareRange].text->empty());
    EXPECT_TRUE(p[C::listenDecisionView].shown);
    // During review the decision view is placed but suspended; the prepared run below shows the
    // same flag cleared.
    EXPECT_TRUE(p.listenDecisionSuspended);
    EXPECT_EQ(p[C::cancelRunButton].text, "Cancel");
    EXPECT_FALSE(p[C::adjustTargetRowsScroll].shown);
}

TEST(ProductPanelState, PreparedRunMapsThePresentationOntoTheSurfaceNames) {
    fixture::RunPanelScene scene;
    ReaperProbePanel& panel = scene.open();
    scene.prepareFromReview();
    scene.beginAudition();
    // The drag flag is set for the sake of the slider check near the end, where placement must
    // leave the level value unset.
    const ProductPanelState state = gathered(scene, {.leftMouseDragging = true});
    const ComparisonPresentation presentation = panel.comparisonPresentation();
    // From here on each field is matched with the presentation member it is taken from, under a
    // different name in most cases. A new field in the mapping needs its own line, since nothing
    // else here would notice two flags swapped.
    EXPECT_EQ(state.available, presentation.comparisonVisible);
    EXPECT_EQ(state.statusText, presentation.runStatus);
    EXPECT_EQ(state.statusHighlighted, presentation.runCompleted);
    EXPECT_EQ(state.statusEmphasized, presentation.visualDecisionAvailable);
    EXPECT_EQ(state.auditionLevelEditable, presentation.outputNormal);
    EXPECT_EQ(state.comparisonActionAvailable, presentation.comparisonAvailable);
    EXPECT_EQ(state.applyWithLevelEnabled, presentation.applyWithLevelAvailable);
    EXPECT_EQ(state.saveWinnerRenderAvailable, presentation.winnerAuditionAvailable);
    EXPECT_EQ(state.furtherPreparationAvailable, presentation.furtherRefinementOffered);
    // The count's presence carries the flag: an empty optional means that no further candidates
    // are available.
    EXPECT_EQ(state.poolCount.has_value(), presentation.furtherCandidatesAvailable);
    EXPECT_EQ(state.poolCountEmphasized, presentation.extendsUnfinishedIteration);
    EXPECT_EQ(state.listenDecision, panel.listenDecisionSnapshot());
    EXPECT_EQ(state.outputStatus, "Audition output");
    EXPECT_EQ(state.auditionLevelText, panel.auditionLevelText());

    // The comparisons above would pass with false on both sides, so these two pin down that the
    // scene really reached a live run.
    EXPECT_TRUE(state.available);
    EXPECT_TRUE(state.auditionLevelEditable);
    const ProductPanelPlacement p = placedFrom(state);
    EXPECT_TRUE(p.derived.runLive);
    EXPECT_EQ(p.caption, "DISCARD RUN");
    EXPECT_TRUE(p[C::visualMode].shown);
    EXPECT_TRUE(p[C::auditionLevel].shown);
    EXPECT_EQ(p.auditionLevelValue, std::nullopt); // the drag owns the slider
    EXPECT_FALSE(p.listenDecisionSuspended);
    EXPECT_EQ(p[C::candidateStatusScroll].text, presentation.runStatus);
}

TEST(ProductPanelState, BlockedRunOffersOnlyTheWayBack) {
    fixture::RunPanelScene scene;
    scene.open();
    scene.blockInOther();
    const ProductPanelState state = gathered(scene);
    EXPECT_TRUE(state.projectSwitchBlocked);
    EXPECT_EQ(state.outputStatus, "Output restoration needed");
    // Only a nonzero situation is required, not which one; the heading that belongs to it must
    // then appear on the action button.
    EXPECT_NE(state.contextualSituation, 0);
    const ProductPanelPlacement p = placedFrom(state);
    EXPECT_TRUE(p[C::contextualActionButton].shown);
    EXPECT_EQ(p[C::contextualActionButton].text, state.contextualHeading);
    // The menu stays usable while blocked, unlike the mode button.
    EXPECT_TRUE(p[C::productMenu].enabled);
    EXPECT_FALSE(p[C::productModeButton].enabled);
}

} // namespace
} // namespace tonvik::mac::test
