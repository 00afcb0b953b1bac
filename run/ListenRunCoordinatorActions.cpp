/*
 * Works out which actions a listen run may offer, as one 64-bit mask of flags. The first state
 * that applies decides: recovery, no prepared candidates, a muted audition, a fade, a stale set
 * and a live preview each return at once and hide what later branches would add. When none
 * applies, the idle branch joins the Save Render check, the resume and output controls and the
 * flags of the tournament and Baseline Match. The methods are const and work from the
 * coordinator's members, the partial snapshot and, in places, the adapter.
 */
#include "run/ListenRunCoordinator.h"

namespace tonvik {

// What the panel may offer now. The host is asked only on the paths that need it: the preview
// hand-back and the extension while a Live Preview is live, the Save Render checks otherwise.
std::uint64_t ListenRunCoordinator::availableActions(const ListenRunSnapshot& partial,
                                                     bool routingActive) const {
    const bool liveApply = preview_.liveApply().active();
    if (partial.phase == ListenRunPhase::recoveryPending) {
        std::uint64_t actions =
            kListenActionRecoverOutput | kListenActionCancelRun | kListenActionStopAudition;
        if (liveApply) {
            actions |= kListenActionRestorePreview;
        }
        if (recoveryKind_ == ListenRunRecoveryKind::winnerRollbackPending) {
            actions |= kListenActionRetryWinnerRollback;
        }
        return actions;
    }
    // Without candidates there is nothing to cancel, hear or decide, so preparing is the one
    // offer.
    if (!committed_.run.hasPreparedCandidates()) {
        return kListenActionPrepareCandidates;
    }
    constexpr std::uint64_t kOutputControls = kListenActionSwitchSide | kListenActionAuditionLevel;
    constexpr std::uint64_t kTransition = kListenActionCancelRun | kListenActionStopAudition;
    if (auditionMutedAwaitingRetry_) {
        return kListenActionUnmuteAndRetry | kListenActionCancelRun;
    }
    // An armed initial fade counts here only once output is active; armed alone, it falls through
    // to the checks below. Testing this before the transition phase keeps Decide and Further
    // Refinement on offer during the first fade.
    if (initialFadeRunning_ ||
        (initialFadeArmed_ && partial.phase == ListenRunPhase::auditionOutputActive)) {
        return kTransition | kOutputControls | kListenActionDecide | kListenActionFurtherRefinement;
    }
    // Side and level controls stay usable while fading in; any other running phase leaves just
    // cancel and stop.
    if (transitionPhase_ != ListenRunTransitionPhase::none) {
        return transitionPhase_ == ListenRunTransitionPhase::fadeIn ? kTransition | kOutputControls
                                                                    : kTransition;
    }
    if (preparedSetStale_) {
        return kListenActionCancelRun | (liveApply ? kListenActionRestorePreview : 0);
    }
    if (liveApply) {
        std::uint64_t actions = kListenActionCancelRun | kListenActionFurtherRefinement |
                                kListenActionRestorePreview | kListenActionKeepPreview;
        // An empty refusal text means resuming is allowed.
        if (previewAuditionResumeRefusal().empty()) {
            actions |= kListenActionResumeAudition;
        }
        if (canExtendUnfinishedIteration()) {
            actions |= kListenActionExtendIteration;
        }
        return actions;
    }
    return idleRunActions(partial, routingActive);
}

// A prepared run with no preview, transition or muted audition in the way.
std::uint64_t ListenRunCoordinator::idleRunActions(const ListenRunSnapshot& partial,
                                                   bool routingActive) const {
    std::uint64_t actions = kListenActionCancelRun | kListenActionFurtherRefinement;
    if (saveRenderAvailable(partial, routingActive)) {
        actions |= kListenActionSaveRender;
    }
    // Decide needs more than a resumable run: the phase must be prepared and the probe must not be
    // idle. Active output adds Decide by itself further down.
    if (hasResumableRun()) {
        actions |= kListenActionResumeAudition | kListenActionPreviewDecisionCandidate;
        if (partial.phase == ListenRunPhase::prepared && probe_.state() != ListenProbeState::idle) {
            actions |= kListenActionDecide;
        }
    }
    actions |= decisionActions();
    if (partial.phase == ListenRunPhase::auditionOutputActive) {
        actions |= kListenActionStopAudition | kListenActionSwitchSide |
                   kListenActionAuditionLevel | kListenActionDecide;
    }
    return actions;
}

// The tournament's and the Baseline Match's own actions, and applying the winner.
std::uint64_t ListenRunCoordinator::decisionActions() const {
    const PreparedListenRun& run = committed_.run;
    const bool noBaselineResult = run.baselineMatchResult() == BaselineMatchResult::none;
    std::uint64_t actions = 0;
    if (run.tournamentActive() || run.tournamentWinnerDecisionAvailable()) {
        actions |= kListenActionTournament;
    }
    // Zero means no drop is waiting for an answer.
    if (run.pendingTournamentDropConfirmation() != 0) {
        actions |= kListenActionConfirmTournamentDrop | kListenActionCancelTournamentDrop;
    }
    if (run.tournamentCompletionPromptVisible()) {
        actions |= kListenActionDismissTournamentCompletion;
    }
    if (run.baselineMatchAvailable() && noBaselineResult) {
        actions |= kListenActionStartBaselineMatch;
    }
    if (run.baselineMatchActive()) {
        const BaselineMatchSelection selection = run.baselineMatchPendingSelection();
        if (run.baselineMatchConclusionPromptVisible()) {
            actions |= kListenActionDismissBaselineConclusion;
        }
        // The pending selection picks one of two outcomes: candidate offers Apply Winner, before
        // offers Keep Before. Either one also allows the match to continue.
        if (selection == BaselineMatchSelection::candidate) {
            actions |= kListenActionApplyWinner;
        } else if (selection == BaselineMatchSelection::before) {
            actions |= kListenActionKeepBefore;
        }
        if (selection != BaselineMatchSelection::none) {
            actions |= kListenActionContinueBaselineMatch;
        }
    }
    // Three routes lead to Apply Winner. The single-contender and tournament routes close once a
    // Baseline Match result exists; the apply-ready route does not test for one.
    if (run.baselineMatchCandidateApplyReady() ||
        (run.completionRoute() == ListenRunCompletionRoute::singleContender && noBaselineResult) ||
        (run.tournamentWinnerDecisionAvailable() && noBaselineResult)) {
        actions |= kListenActionApplyWinner;
    }
    return actions;
}

// Save Render: the heard candidate's render exists and still stands for the project as it is.
bool ListenRunCoordinator::saveRenderAvailable(const ListenRunSnapshot& partial,
                                               bool routingActive) const {
    // These refusals come from state already at hand, so the host is not asked when one applies.
    if (partial.decisionKind == ListenRunDecisionKind::noContender || !committed_.listenWindow ||
        partial.staleAuditionRecovery) {
        return false;
    }
    // Taken before the host calls, so that current() can reject answers gathered while the context
    // changed.
    const Operation operation(adapter_);
    if (partial.outputActive) {
        if (probe_.state() != ListenProbeState::auditioning || !routingActive ||
            !adapter_.auditionRoutingInvariantHolds() || !operation.current()) {
            return false;
        }
    }
    if (!preparedWetTargetsResolvable()) {
        return false;
    }
    const bool fingerprintHolds =
        committed_.trackMixStates == adapter_.renderRelevantProjectStateFingerprint();
    const std::optional<std::uint64_t> handle = probe_.currentHandle();
    if (!fingerprintHolds || !operation.current() || !handle) {
        return false;
    }
    // Evaluated left to right: the host answers first, then the context is checked, so an answer
    // that outlived its context counts as no.
    return adapter_.candidateAuditionAvailable(*handle) && operation.current();
}

} // namespace tonvik
