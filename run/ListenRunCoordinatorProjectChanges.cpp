/*
 * Answers changes in the project around a listen run: switching the Norm Gain stage, replacing or
 * closing the project, and a project Undo. prepareForProjectChange cancels whatever the run still
 * holds and tells whether the change may go ahead; projectLifecycleChange builds on it and drops
 * the histogram cache afterwards. Where restoration has to come first, awaitProjectRestoration
 * writes the pending recovery into the coordinator's shared recovery and status fields, which the
 * resume commands and snapshots read.
 */
#include "run/ListenRunCoordinator.h"

namespace tonvik {

namespace {

constexpr const char* kNormGainChangeFailed = "Norm Gain Enable/Bypass change failed.";

} // namespace

ListenRunCommandResult ListenRunCoordinator::toggleNormGainEnabled() {
    const Operation operation(adapter_);
    if (probe_.outputActive() || preview_.liveApply().active()) {
        return rejected("Norm Gain Enable/Bypass is unavailable during active Listen output or "
                        "Candidate Preview.");
    }
    // Only the run's own project, and only the project the command began in: a stage found in
    // one tab is never switched in another.
    const std::optional<std::uint64_t>& source = probe_.sourceProject();
    if (!operation.current() || (source && *source != operation.projectIdentity())) {
        return rejected(kNormGainChangeFailed);
    }
    const NormGainStageDiscovery discovery = adapter_.discoverNormGainStage();
    if (!operation.current()) {
        return rejected(kNormGainChangeFailed);
    }
    // The identity is tested along with the status because it is dereferenced in the calls below.
    if (discovery.status != NormGainStageDiscoveryStatus::found || !discovery.identity) {
        return rejected("Exactly one readable Tonvik Norm Gain Stage is required.");
    }
    const std::optional<NormGainStageState> state =
        adapter_.readNormGainStageState(*discovery.identity);
    // The new setting is the negation of the state read here, so a stage that cannot be read is
    // not switched. The operation is tested after the read and directly before the write.
    if (!state || !operation.current()) {
        return rejected(kNormGainChangeFailed);
    }
    if (!adapter_.setNormGainStageEnabled(*discovery.identity, !state->enabled)) {
        return rejected(kNormGainChangeFailed);
    }
    return applied("Norm Gain Enable/Bypass changed.");
}

ListenRunCommandResult ListenRunCoordinator::prepareForProjectChange() {
    const Operation operation(adapter_);
    if (!operation.current()) {
        return interruptedComparison();
    }
    // All five conditions must be clear to skip the cancellation. Stale audition routing alone,
    // with no candidates prepared, still goes through cancelRun().
    if (!committed_.run.hasPreparedCandidates() && !preview_.liveApply().active() &&
        !probe_.sourceProject() && !probe_.outputActive() &&
        !adapter_.staleAuditionRecoveryRequired()) {
        return applied("No Listen run restoration is required.");
    }
    ListenRunCommandResult cancelled = cancelRun();
    switch (cancelled.status) {
    case ListenRunCommandStatus::applied:
        return applied("Listen run restored and discarded before project change.");
    case ListenRunCommandStatus::recovery:
        return cancelled;
    // A refused cancellation is turned into a recovery, because the test above found something
    // that is still held and the project must not change over it.
    case ListenRunCommandStatus::rejected:
        break;
    }
    return recovery("Project change blocked until Listen run restoration succeeds.",
                    ListenRunSafety::restorationRequired);
}

ListenRunCommandResult ListenRunCoordinator::projectLifecycleChange(bool awaitRestoration) {
    const Operation operation(adapter_);
    if (!operation.current()) {
        return interruptedComparison();
    }
    // The fade state is dropped on both paths, including the one that only waits for restoration.
    resetMatchTransition();
    if (awaitRestoration) {
        return awaitProjectRestoration(
            "Project change awaits target or preset restoration in the source project.",
            ListenRunRecoveryKind::projectChangePending);
    }
    ListenRunCommandResult prepared = prepareForProjectChange();
    // The cache belongs to the project being left, so it is emptied only when the change may go
    // ahead; a blocked change keeps it.
    if (prepared.status == ListenRunCommandStatus::applied) {
        // The next preparation loads the new project's histograms.
        voteHistogramCache_.clear();
        voteHistogramSaveFailed_ = false;
        voteHistogramTextUnreadable_ = false;
        voteHistogramCacheProject_.reset();
    }
    return prepared;
}

ListenRunCommandResult ListenRunCoordinator::projectUndoNotification(bool restorationActive) {
    const Operation operation(adapter_);
    if (!restorationActive && !preview_.liveApply().active() && !probe_.outputActive() &&
        !adapter_.staleAuditionRecoveryRequired()) {
        // A prepared run that is not playing follows the list Undo brought back.
        ListenRunTargetSettingsCommand reload;
        reload.targets = adapter_.loadAdjustTargets();
        return targetSettingsChanged(reload);
    }
    // The recovery kind records the cause: projectChangePending when the caller reports a
    // restoration under way, restoration when a preview, audition output or stale routing found
    // here is in the way.
    return awaitProjectRestoration("Project Undo reload blocked until active restoration "
                                   "completes.",
                                   restorationActive ? ListenRunRecoveryKind::projectChangePending
                                                     : ListenRunRecoveryKind::restoration);
}

// Whatever recovery was pending, this one replaces it.
ListenRunCommandResult ListenRunCoordinator::awaitProjectRestoration(const std::string& message,
                                                                     ListenRunRecoveryKind kind) {
    // Safety and kind are set together; resumeAudition blocks on the safety unless it returns from
    // a preview, and phaseOf reports recoveryPending while either is set.
    recoverySafety_ = ListenRunSafety::restorationRequired;
    recoveryKind_ = kind;
    recoveryText_ = message;
    statusText_ = message;
    statusIsAttention_ = true;
    return commandResult(ListenRunCommandStatus::recovery, message);
}

} // namespace tonvik
