/*
 * Copies what the panel reports into one plain record and draws the surface's first conclusions
 * from it. gatherProductPanelState is the only function here that starts from the panel and the
 * view's facts together; its helpers each fill a group of fields. deriveProductState and
 * productStatusText work on the finished record alone, so they give the same answer for equal
 * states and need no panel.
 */
#include "mac/logic/ProductPanelState.h"

#include "panel/ReaperProbePanel.h"

namespace tonvik::mac {
namespace {

// The comparison presentation's fields under the names the surface reads.
void takePresentation(ProductPanelState& state, const ComparisonPresentation& presentation) {
    // Two similar flags part ways here: comparisonVisible decides available, which gates the run's
    // status text, a live run and the winner, while comparisonAvailable only feeds
    // comparisonActionAvailable below.
    state.available = presentation.comparisonVisible;
    state.statusText = presentation.runStatus;
    state.statusHighlighted = presentation.runCompleted;
    state.statusEmphasized = presentation.visualDecisionAvailable;
    state.auditionLevelEditable = presentation.outputNormal;
    state.retryMutedAvailable = presentation.mutedRetryAvailable;
    state.comparisonActionAvailable = presentation.comparisonAvailable;
    state.comparisonActionTitle = presentation.comparisonActionTitle;
    state.applyWinnerAvailable = presentation.applyWinnerAvailable;
    state.applyWithLevelLabel = presentation.applyWithLevelLabel;
    state.applyWithLevelEnabled = presentation.applyWithLevelAvailable;
    state.keepBeforeAvailable = presentation.keepBeforeAvailable;
    state.saveWinnerRenderAvailable = presentation.winnerAuditionAvailable;
    state.furtherPreparationAvailable = presentation.furtherRefinementOffered;
    // An empty optional means that no further candidates are available, which keeps that case
    // apart from a reported count of 0.
    state.poolCount = presentation.furtherCandidatesAvailable
                          ? std::optional<std::int32_t>(presentation.furtherCandidateCount)
                          : std::nullopt;
    state.poolCountEmphasized = presentation.extendsUnfinishedIteration;
}

void takePreparation(ProductPanelState& state, const ReaperProbePanel& panel) {
    state.canPrepareCandidates = panel.canPrepareCandidates();
    state.canEditCandidateCount = panel.canEditCandidateCount();
    state.candidateCountChoices = panel.candidateCountChoices();
    state.selectedCandidateCount = panel.selectedCandidateCount();
    state.preparationRangeText = panel.preparationRangeText();
    state.nextPreparationIsFurther = panel.nextPreparationIsFurther();
}

void takeMenuSettings(ProductPanelState& state, const ReaperProbePanel& panel) {
    state.fxTargetPresetEntryPointVisible = panel.fxTargetPresetEntryPointVisible();
    state.rangeFollowsCenter = panel.adjustTargets().rangeFollowsCenter;
    state.canEditListenRenderCap = panel.canEditListenRenderCap();
    state.matchFadeDurationLabel = panel.matchFadeDurationLabel();
    state.visualMode = panel.visualMode();
    state.lowerQualityCandidateRendering = panel.lowerQualityCandidateRendering();
    state.auditionDiscardWarningVisible = panel.auditionDiscardWarningVisible();
}

} // namespace

ProductPanelState gatherProductPanelState(ReaperProbePanel& panel, const ProductViewFacts& view) {
    // Constructed before the first question and named, so that it lives until the function
    // returns. An unnamed temporary would be destroyed at the end of this statement, before the
    // reads below.
    const ReaperProbePanel::RefreshPass pass(panel);
    ProductPanelState state;
    state.view = view;
    state.modeSegment = panel.selectedModeSegment();
    state.reviewVisible = panel.blindPreparationReviewVisible();
    state.projectSwitchBlocked = panel.projectSwitchBlocked();
    state.staleAuditionRecoveryRequired = panel.staleAuditionRecoveryRequired();
    state.resumableListenRun = panel.hasResumableListenRun();
    state.auditionRoutingHandoffActive = panel.auditionRoutingHandoffActive();
    takePresentation(state, panel.comparisonPresentation());

    state.varyingTargetCount = panel.varyingTargetCount();
    state.touchedTargetCaptureEnabled = panel.touchedTargetCaptureEnabled();
    state.anyAdjustTargetRowExpanded = panel.anyAdjustTargetRowExpanded();
    takePreparation(state, panel);

    state.auditionLevel = panel.auditionLevel();
    state.auditionLevelText = panel.auditionLevelText();
    state.auditionMutePending = panel.auditionMutePending();
    state.listenDecision = panel.listenDecisionSnapshot();

    state.outputStatus = panel.productOutputStatus();
    state.productRunStatus = panel.productRunStatus();
    state.editStatus = panel.searchSetupEditStatus();
    // Kept in a local so that the situation and its heading come from the same answer;
    // placeProductPanel shows the contextual button only for a nonzero situation.
    const ContextualActionsPresentation contextual = panel.contextualActionsPresentation();
    state.contextualSituation = contextual.situation;
    state.contextualHeading = contextual.heading;
    takeMenuSettings(state, panel);
    return state;
}

ProductDerivedState deriveProductState(const ProductPanelState& state) {
    ProductDerivedState derived;
    // Segment 0 alone is not enough, since the review can be visible while that segment is
    // selected; then the review's caption and button rule apply.
    derived.adjustMode = state.modeSegment == 0 && !state.reviewVisible;
    // Needs a visible comparison, no pending recovery and a segment other than 0, plus either a
    // resumable run or a routing handoff. During a handoff the run therefore counts as live even
    // when none is reported as resumable.
    derived.runLive = state.available && !state.staleAuditionRecoveryRequired &&
                      state.modeSegment != 0 &&
                      (state.resumableListenRun || state.auditionRoutingHandoffActive);
    derived.interactive = !state.view.rendering && !state.projectSwitchBlocked;
    // Both flags are required, so a winner that can be applied is not offered while the comparison
    // is hidden, and the caption then falls back to "DISCARD RUN" outside Adjust mode and the
    // review.
    derived.winnerOnOffer = state.available && state.applyWinnerAvailable;
    return derived;
}

std::string productStatusText(const ProductPanelState& state) {
    // Both branches name strings inside the state, so the reference binds without a copy and stays
    // valid for the whole call.
    const std::string& run = state.available ? state.statusText : state.productRunStatus;
    // A substring test, not equality: an edit status "Range set" is dropped when the run's status
    // is "Ready. Range set".
    if (state.editStatus.empty() || run.find(state.editStatus) != std::string::npos) {
        return run;
    }
    // The line break is added only between two texts, so an edit status alone stays on one line.
    // The result is empty only when both sources are, and placeProductPanel relies on that to
    // leave the status out when nothing is rendering.
    return run.empty() ? state.editStatus : state.editStatus + "\n" + run;
}

} // namespace tonvik::mac
