/*
 * Cancels a run, recovers the output while keeping the run, and clears what the coordinator
 * remembers of a run. Cancelling and recovering go through ordered restoration steps and return at
 * the first failure, with the run retained so that the command can be issued again. The stored
 * state is discarded only after the last step of a cancel. The checks for another project and for
 * leftover restoration also serve stopAudition.
 */
#include "run/ListenRunCoordinator.h"

namespace tonvik {

ListenRunCommandResult ListenRunCoordinator::cancelRun() {
    const Operation operation(adapter_);
    if (!operation.current()) {
        return interruptedComparison();
    }
    resetMatchTransition();
    const std::optional<std::uint64_t>& source = probe_.sourceProject();
    // With no source, candidates, preview, output or recovery there is normally nothing to cancel.
    // The host can still report a stale audition to recover, and then the full sequence below
    // runs.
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
    // The steps below act on the open project, so they must not run in another one. With source 7
    // and project 9 open, the command ends here and the run stays.
    if (source && *source != operation.projectIdentity()) {
        return interruptedComparison();
    }
    // The restoration order: a pending winner rollback, the Live Preview, the output, the
    // pending project edits, and only then the render media.
    if (auto failed = failedStep(restoreWinnerRollbackInternal(), operation,
                                 "Winner rollback remains incomplete; run retained.")) {
        return *failed;
    }
    if (preview_.liveApply().active()) {
        if (auto failed = failedStep(
                restorePreviewInternal(), operation,
                "Cancel Run could not restore Temporary Live Candidate Apply; run retained.")) {
            return *failed;
        }
    }
    // The output is given back after the preview, and a failure here keeps the project edits and
    // the render media in place for the next attempt.
    if (auto failed = failedStep(
            probe_.stop(false), operation,
            "Cancel Run could not restore transport, routing, or Norm Gain; run retained.")) {
        return *failed;
    }
    if (auto failed =
            failedStep(adapter_.restorePendingProjectEdits(), operation,
                       "Cancel Run could not restore pending project edits; run retained.")) {
        return *failed;
    }
    // The media goes last because a run retained by an earlier failure still needs its renders.
    if (auto failed = failedStep(adapter_.clearAuditionRenderMedia(), operation,
                                 "Cancel Run could not clear render media; run retained.")) {
        return *failed;
    }
    // Each failure above has already returned, so the run is forgotten only when nothing is left
    // to restore.
    discardCommittedRun();
    return applied("Listen run cancelled.");
}

ListenRunCommandResult ListenRunCoordinator::recoverOutput() {
    const Operation operation(adapter_);
    if (!operation.current()) {
        return interruptedComparison();
    }
    // A comparison marked for discard has no run worth keeping, so recovering it means cancelling
    // it.
    if (comparisonDiscardPending_) {
        return cancelRun();
    }
    if (auto elsewhere = restorationElsewhere(operation)) {
        return *elsewhere;
    }
    resetMatchTransition();
    if (preview_.liveApply().active()) {
        if (auto failed =
                failedStep(restorePreviewInternal(), operation,
                           "Temporary Live Candidate Apply restoration remains incomplete.")) {
            return *failed;
        }
    }
    // The safety in force stays: a stale routing is still stale.
    const ListenRunSafety safety = recoverySafety_ == ListenRunSafety::none
                                       ? ListenRunSafety::restorationRequired
                                       : recoverySafety_;
    // With no safety recorded, a failure here reports restorationRequired; with staleRouting
    // recorded, it reports staleRouting again.
    if (auto failed = failedStep(probe_.stop(false), operation,
                                 "Output restoration remains incomplete.", safety)) {
        return *failed;
    }
    if (auto left = restorationLeftAfterOutput(operation)) {
        return *left;
    }
    // Cleared together and only after the last step, while committed_ is left alone so that the
    // run stays available.
    recoverySafety_ = ListenRunSafety::none;
    recoveryKind_ = ListenRunRecoveryKind::none;
    recoveryText_.clear();
    return applied("Output restoration completed.");
}

// The output and a pending winner rollback are given back only in the project they belong to.
std::optional<ListenRunCommandResult>
ListenRunCoordinator::restorationElsewhere(const Operation& operation) {
    // With no source there is no output to tie to a project, so only the rollback can object. An
    // empty result lets the caller go on.
    const std::optional<std::uint64_t>& source = probe_.sourceProject();
    if (source && *source != operation.projectIdentity()) {
        return recovery("Return to the source project to restore the comparison.",
                        ListenRunSafety::restorationRequired);
    }
    const std::optional<WinnerApplyTransaction::Rollback>& rollback =
        winnerApply_.pendingRollback();
    // The rollback records its own project, so it is checked even when the probe has no source.
    if (rollback && rollback->project != operation.projectIdentity()) {
        return recovery("Return to the source project to restore output and winner state.",
                        ListenRunSafety::restorationRequired);
    }
    return std::nullopt;
}

// Once the output is back: the pending project edits, and the winner rollback still pending.
std::optional<ListenRunCommandResult>
ListenRunCoordinator::restorationLeftAfterOutput(const Operation& operation) {
    if (auto failed = failedStep(adapter_.restorePendingProjectEdits(), operation,
                                 "Project edit restoration remains incomplete.")) {
        return *failed;
    }
    // The rollback is only reported here, not attempted; cancelRun is the command that tries it,
    // as its first restoration step.
    if (winnerRollbackPending()) {
        return recovery("Output restored; winner rollback remains incomplete.",
                        ListenRunSafety::restorationRequired);
    }
    return std::nullopt;
}

// Drops the transition without touching the gain. stopAudition clears the same state itself
// because it has to silence the candidate first.
void ListenRunCoordinator::resetMatchTransition() {
    clearMatchTransition();
    initialFadeArmed_ = false;
}

// Goes straight to the discard, without the restoration steps that cancelRun performs.
void ListenRunCoordinator::forgetRunOfClosedProject() {
    discardCommittedRun();
}

// Restores nothing in the project itself, so a caller with something to give back must do that
// first; afterwards the records that lead there are gone.
void ListenRunCoordinator::discardCommittedRun() {
    auditionMutedAwaitingRetry_ = false;
    comparisonDiscardPending_ = false;
    resetMatchTransition();
    // Replacing the whole state drops the run, its records and the stored fingerprint together, so
    // no old render handle outlives its run.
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

ListenRunCommandResult ListenRunCoordinator::endKeptRun(const Operation& operation,
                                                        const char* endedText,
                                                        const char* interruptedText) {
    // Nothing of the run is left to restore in the source project, so it ends whatever tab is
    // active now, and the result says the values are in the project even when the tab moved
    // while it was built.
    const bool held = operation.current();
    discardCommittedRun();
    // The result is a recovery although the run has already been discarded, because the project
    // changed before the end could be confirmed.
    if (!held) {
        return recovery(interruptedText, ListenRunSafety::restorationRequired);
    }
    ListenRunCommandResult ended = applied(endedText);
    // Only the message is replaced; the status and the snapshot stay as applied() returned them.
    if (ended.status != ListenRunCommandStatus::applied) {
        ended.message = interruptedText;
    }
    return ended;
}

} // namespace tonvik
