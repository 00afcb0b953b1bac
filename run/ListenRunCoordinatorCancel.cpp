#include "run/ListenRunCoordinator.h"

namespace tonvik {

ListenRunCommandResult ListenRunCoordinator::cancelRun() {
    const Operation operation(adapter_);
    if (!operation.current()) {
        return interruptedComparison();
    }
    resetMatchTransition();
    const std::optional<std::uint64_t>& source = probe_.sourceProject();
    if (!source && !committed_.run.hasPreparedCandidates() && !preview_.liveApply().active() &&
        !probe_.outputActive() && recoveryKind_ == ListenRunRecoveryKind::none) {
        const bool stale = adapter_.staleAuditionRecoveryRequired();
        if (!operation.current()) {
            return interruptedComparison();
        }
        if (!stale) {
            return applied("No comparison is active.");
        }
    }
    if (source && *source != operation.projectIdentity()) {
        return interruptedComparison();
    }
    const bool rolledBack = restoreWinnerRollbackInternal();
    if (!operation.current()) {
        return interruptedComparison();
    }
    if (!rolledBack) {
        return recovery("Winner rollback remains incomplete; run retained.",
                        ListenRunSafety::restorationRequired);
    }
    if (preview_.liveApply().active()) {
        const bool restored = restorePreviewInternal();
        if (!operation.current()) {
            return interruptedComparison();
        }
        if (!restored) {
            return recovery(
                "Cancel Run could not restore Temporary Live Candidate Apply; run retained.",
                ListenRunSafety::restorationRequired);
        }
    }
    const bool stopped = probe_.stop(false);
    if (!operation.current()) {
        return interruptedComparison();
    }
    if (!stopped) {
        return recovery("Cancel Run could not restore transport, routing, or Norm Gain; run "
                        "retained.",
                        ListenRunSafety::restorationRequired);
    }
    const bool editsRestored = adapter_.restorePendingProjectEdits();
    if (!operation.current()) {
        return interruptedComparison();
    }
    if (!editsRestored) {
        return recovery("Cancel Run could not restore pending project edits; run retained.",
                        ListenRunSafety::restorationRequired);
    }
    const bool cleared = adapter_.clearAuditionRenderMedia();
    if (!operation.current()) {
        return interruptedComparison();
    }
    if (!cleared) {
        return recovery("Cancel Run could not clear render media; run retained.",
                        ListenRunSafety::restorationRequired);
    }
    discardCommittedRun();
    return applied("Listen run cancelled.");
}

ListenRunCommandResult ListenRunCoordinator::recoverOutput() {
    const Operation operation(adapter_);
    if (!operation.current()) {
        return interruptedComparison();
    }
    if (comparisonDiscardPending_) {
        return cancelRun();
    }
    const std::optional<std::uint64_t>& source = probe_.sourceProject();
    if (source && *source != operation.projectIdentity()) {
        return recovery("Return to the source project to restore the comparison.",
                        ListenRunSafety::restorationRequired);
    }
    const std::optional<WinnerApplyTransaction::Rollback>& rollback =
        winnerApply_.pendingRollback();
    if (rollback && rollback->project != operation.projectIdentity()) {
        return recovery("Return to the source project to restore output and winner state.",
                        ListenRunSafety::restorationRequired);
    }
    resetMatchTransition();
    if (preview_.liveApply().active()) {
        const bool restored = restorePreviewInternal();
        if (!restored) {
            return recovery("Temporary Live Candidate Apply restoration remains incomplete.",
                            ListenRunSafety::restorationRequired);
        }
        if (!operation.current()) {
            return interruptedComparison();
        }
    }
    const bool stopped = probe_.stop(false);
    if (!operation.current()) {
        return interruptedComparison();
    }
    if (!stopped) {
        // The safety in force stays: a stale routing is still stale.
        const ListenRunSafety safety = recoverySafety_ == ListenRunSafety::none
                                           ? ListenRunSafety::restorationRequired
                                           : recoverySafety_;
        return recovery("Output restoration remains incomplete.", safety);
    }
    const bool editsRestored = adapter_.restorePendingProjectEdits();
    if (!operation.current()) {
        return interruptedComparison();
    }
    if (!editsRestored) {
        return recovery("Project edit restoration remains incomplete.",
                        ListenRunSafety::restorationRequired);
    }
    if (winnerRollbackPending()) {
        return recovery("Output restored; winner rollback remains incomplete.",
                        ListenRunSafety::restorationRequired);
    }
    recoverySafety_ = ListenRunSafety::none;
    recoveryKind_ = ListenRunRecoveryKind::none;
    recoveryText_.clear();
    return applied("Output restoration completed.");
}

void ListenRunCoordinator::resetMatchTransition() {
    clearMatchTransition();
    initialFadeArmed_ = false;
}

void ListenRunCoordinator::discardCommittedRun() {
    auditionMutedAwaitingRetry_ = false;
    comparisonDiscardPending_ = false;
    resetMatchTransition();
    committed_ = CandidatePreparationCommittedState{};
    preparationBindings_.clear();
    auditionLevel_ = CandidateAppliedGainRequest{};
    probe_.clearPair();
    preview_.clearRestored();
    preparationOutcome_ = CandidatePreparationStatus::prepared;
    runNotice_.clear();
    renderShortfall_ = false;
    statusText_.clear();
    statusIsAttention_ = false;
    preparedSetStale_ = false;
    staleHiddenTargetIds_.clear();
    recoverySafety_ = ListenRunSafety::none;
    recoveryKind_ = ListenRunRecoveryKind::none;
    recoveryText_.clear();
}

} // namespace tonvik
