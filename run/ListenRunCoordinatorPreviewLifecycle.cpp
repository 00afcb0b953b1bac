/*
 * Ends or adjusts a live Candidate Preview: its values are restored, its targets are tracked,
 * restored or released, or its values are kept and the run ended. The preview session does the
 * work on the targets, while the methods here check the state first and turn the session's results
 * into command results. A pending recovery blocks both edit tracking and applying, and a
 * successful restore lifts it.
 */
#include "run/ListenRunCoordinator.h"

namespace tonvik {

namespace {

constexpr const char* kNoPreview = "No Candidate Preview is active.";
constexpr const char* kPreviewCleanupInterrupted =
    "Preview values were applied, but source-project cleanup was interrupted.";

} // namespace

ListenRunCommandResult ListenRunCoordinator::restorePreview() {
    const Operation operation(adapter_);
    if (!preview_.liveApply().active()) {
        return rejected(kNoPreview);
    }
    // Safety and text are cleared only once the restore has succeeded; clearing them earlier would
    // allow edits and an apply on a half-restored preview.
    if (!restorePreviewInternal()) {
        return recovery("Preview Restore Snapshot recovery remains active.",
                        ListenRunSafety::restorationRequired);
    }
    // The recovery kind is left to the winner rollback's retry.
    recoverySafety_ = ListenRunSafety::none;
    recoveryText_.clear();
    return applied("Candidate Preview restored.");
}

ListenRunCommandResult ListenRunCoordinator::promoteExternallyEditedPreviewTargets() {
    const Operation operation(adapter_);
    if (!preview_.liveApply().active() || !preview_.activeResolution()) {
        return rejected(kNoPreview);
    }
    // Asked before the recovery state, so a changed context leads back to the source project
    // instead of to a plain rejection.
    if (!preview_.checkContext(adapter_.generation)) {
        return recovery(
            "Preview target promotion interrupted; restore the Preview in its source project.",
            ListenRunSafety::restorationRequired);
    }
    if (recoverySafety_ != ListenRunSafety::none) {
        return rejected("Restore the incomplete Preview before editing more targets.");
    }
    return previewResult(preview_.trackManualEdits());
}

ListenRunCommandResult
ListenRunCoordinator::restorePreviewTargets(const std::vector<std::string>& targetIds) {
    const Operation operation(adapter_);
    // The ids are passed on unchecked; an empty list or an unknown target is for the session to
    // judge.
    return previewResult(preview_.restoreTargets(targetIds));
}

ListenRunCommandResult ListenRunCoordinator::releasePreviewTarget(const std::string& targetId) {
    const Operation operation(adapter_);
    return previewResult(preview_.releaseTarget(targetId));
}

ListenRunCommandResult ListenRunCoordinator::applyPreviewCandidate(bool confirmReplaceAutomation) {
    const Operation operation(adapter_);
    // The window is required because the values are written for it further down, where it is
    // dereferenced.
    if (!preview_.liveApply().active() || !committed_.listenWindow) {
        return rejected("No Candidate Preview is apply-ready.");
    }
    if (!adapter_.restorePendingProjectEdits()) {
        return recovery("Pending project edit restoration remains incomplete; run retained.",
                        ListenRunSafety::restorationRequired);
    }
    // Any pending recovery stops the apply; the context check only chooses between a rejection and
    // a recovery.
    if (recoverySafety_ != ListenRunSafety::none) {
        if (preview_.checkContext(adapter_.generation)) {
            return rejected("Preview targets are stale or unavailable.");
        }
        return recovery("Preview apply interrupted; restore the Preview in its source project.",
                        ListenRunSafety::restorationRequired);
    }
    const CandidatePreviewCommit commit = preview_.prepareCommit(confirmReplaceAutomation);
    if (commit.status != CandidatePreviewStatus::done) {
        return previewResult({commit.status, commit.message});
    }
    const WinnerValueApplyResult written =
        winnerApply_.applyPreviewValues(commit.values, *committed_.listenWindow);
    // Noted before the commit is finalized, so an incomplete rollback is remembered even if the
    // method returns just below.
    if (!written.rollbackComplete) {
        recoveryKind_ = ListenRunRecoveryKind::winnerRollbackPending;
    }
    const CandidatePreviewResult finalized = preview_.finalizeCommit(commit, written);
    if (finalized.status != CandidatePreviewStatus::done) {
        return previewResult(finalized);
    }
    // The values are in the project from here on, so failures are recoveries and not rejections.
    // The run ends last, once output and render media are cleaned up.
    if (probe_.outputActive() && !probe_.restoreOutput()) {
        return recovery("Preview values were applied, but output restoration is incomplete.",
                        ListenRunSafety::restorationRequired);
    }
    if (!adapter_.clearAuditionRenderMedia()) {
        return recovery("Preview values were applied, but render-media cleanup is incomplete.",
                        ListenRunSafety::restorationRequired);
    }
    return endKeptRun(operation, "Preview candidate applied and Listen run ended.",
                      kPreviewCleanupInterrupted);
}

} // namespace tonvik
