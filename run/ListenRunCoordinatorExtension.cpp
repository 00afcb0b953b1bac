/*
 * Adds contenders to an iteration that has not finished, with or without a live Candidate Preview.
 * With one, the preview is parked, the preparation transaction runs, and then either the commit is
 * taken over and the audition resumed, or the parked preview is brought back. Without one, the
 * work goes through the general prepare path, and an audition that was running is picked up again
 * afterwards. The paths share the coordinator's committed state, the probe's pending transport and
 * the preview session's suspended preview. The suspend and restore helpers at the end serve
 * ordinary preparation as well.
 */
#include "run/ListenRunCoordinator.h"

#include <cmath>

namespace tonvik {

namespace {

constexpr const char* kExtensionPreviewNotRestored =
    "Candidate extension failed and the prior Live Preview could not be restored: ";

// A missing snapshot, a NaN or infinite position, or an invalid loop range makes the transport
// unreadable; having no loop at all is fine.
bool readableTransport(const std::optional<AuditionTransportSnapshot>& transport) {
    return transport && std::isfinite(transport->position) &&
           (!transport->loopRange || validListenTimeRange(*transport->loopRange));
}

// The audition resumes where the parked preview left the transport.
AuditionTransportSnapshot previewTransport(const PreviewOrigin& origin) {
    AuditionTransportSnapshot transport{!origin.transportStopped, origin.playPosition, std::nullopt,
                                        origin.repeat};
    // A loop needs both ends: start 10 and end 14 give the range 10 to 14, while an origin with
    // only a start gives no loop.
    if (origin.loopStart && origin.loopEnd) {
        transport.loopRange = ListenTimeRange{*origin.loopStart, *origin.loopEnd};
    }
    return transport;
}

} // namespace

ListenRunCommandResult
ListenRunCoordinator::extendUnfinishedIteration(const ListenRunPreparationCommand& command) {
    const Operation operation(adapter_);
    if (preview_.liveApply().active()) {
        return extendDuringPreview(command);
    }
    return extendWithoutPreview(command);
}

ListenRunCommandResult
ListenRunCoordinator::extendDuringPreview(const ListenRunPreparationCommand& command) {
    const Operation operation(adapter_);
    if (command.refine) {
        return rejected("Candidate extension is unavailable for this Candidate Preview.");
    }
    ListenRunCommandResult routing = validateAuditionRoutingInternal(false);
    if (routing.status != ListenRunCommandStatus::applied) {
        return routing;
    }
    if (!canExtendUnfinishedIteration()) {
        return rejected("Candidate extension became stale before preparation began.");
    }
    const CandidatePreviewResult suspended = suspendPreview();
    // A done status alone is not enough: the next step reads the origin of the suspended preview,
    // so that preview has to exist.
    if (suspended.status != CandidatePreviewStatus::done || !preview_.suspended()) {
        return previewResult(suspended);
    }
    probe_.setPendingTransport(previewTransport(preview_.suspended()->resolution.origin));
    if (!command.adjustTargets.targets.empty()) {
        targets_ = command.adjustTargets;
    }
    CandidatePreparationTransactionInput input = preparationInput(command, true, false);
    CandidatePreparationTransactionResult result = preparation_.execute(adapter_, input);
    notePreparationResult(result);
    if (result.status == CandidatePreparationTransactionStatus::recoveryRequired) {
        // A recovery in the source project drops the parked preview and asks for restoration;
        // otherwise the preview is brought back first, and the answer is still a recovery.
        if (result.recoveryInSourceProject) {
            preview_.clearRestored();
            return recovery(result.message, ListenRunSafety::restorationRequired);
        }
        return extensionPreviewFailed(result.message, ListenRunCommandStatus::recovery);
    }
    if (!result.committedState) {
        return extensionPreviewFailed(result.message, ListenRunCommandStatus::rejected);
    }
    takeCommittedPreparation(result, input);
    syncPoolMetadata();
    storeVoteHistograms(runVoteHistograms());
    // Checked before the preview is settled and the audition resumed, so neither happens in a
    // context that has moved on.
    if (!operation.current()) {
        return interruptedComparison();
    }
    preview_.preparationSucceeded(true);
    ListenRunCommandResult resumed = resumeAudition();
    if (resumed.status != ListenRunCommandStatus::applied) {
        return resumed;
    }
    return applied(result.message);
}

// The extension did not commit: the parked preview comes back, or is dropped when it cannot.
ListenRunCommandResult ListenRunCoordinator::extensionPreviewFailed(const std::string& message,
                                                                    ListenRunCommandStatus status) {
    // The restore decides first: if it fails, the answer is a recovery with the restore's message,
    // even where the preparation itself was merely rejected.
    ListenRunCommandResult restored = restoreSuspendedPreview();
    if (restored.status != ListenRunCommandStatus::applied) {
        preview_.clearRestored();
        return recovery(kExtensionPreviewNotRestored + restored.message,
                        ListenRunSafety::restorationRequired);
    }
    if (status == ListenRunCommandStatus::recovery) {
        return recovery(message, ListenRunSafety::restorationRequired);
    }
    return rejected(message);
}

ListenRunCommandResult
ListenRunCoordinator::extendWithoutPreview(const ListenRunPreparationCommand& command) {
    const Operation operation(adapter_);
    if (!canExtendUnfinishedIteration()) {
        return rejected("Adding contenders is unavailable during this transition.");
    }
    // Transport and probe state are read before prepare, which stops the probe and, on a commit,
    // moves it to pairLoaded; read later, they would no longer show the audition that was running.
    const std::optional<AuditionTransportSnapshot> transport = adapter_.captureAuditionTransport();
    const bool auditioning = probe_.state() == ListenProbeState::auditioning;
    if (auditioning && !readableTransport(transport)) {
        return rejected("Adding contenders requires readable audition transport.");
    }
    ListenRunCommandResult prepared = prepare(command, true);
    // A rejected preparation resumes too, as long as the run has prepared candidates, so a refused
    // extension does not end the listening. After a recovery nothing is resumed.
    if (auditioning && committed_.run.hasPreparedCandidates() &&
        prepared.status != ListenRunCommandStatus::recovery) {
        probe_.setPendingTransport(transport);
        ListenRunCommandResult resumed = resumeAudition();
        if (resumed.status != ListenRunCommandStatus::applied) {
            return resumed;
        }
    }
    // Written after the resume so that the preparation's message stands: a rejection is shown as
    // needing attention even though the audition plays again.
    statusText_ = prepared.message;
    statusIsAttention_ = prepared.status != ListenRunCommandStatus::applied;
    return commandResult(prepared.status, prepared.message);
}

ListenRunCommandResult ListenRunCoordinator::suspendPreviewForPreparation() {
    const Operation operation(adapter_);
    // The ordinary case. What falls through is a live preview with a recovery still pending, which
    // is not suspended here: a matching context gets a plain rejection, a changed one is sent back
    // to the source project.
    if (preview_.suspended() || !preview_.liveApply().active() ||
        recoverySafety_ == ListenRunSafety::none) {
        return previewResult(suspendPreview());
    }
    if (preview_.liveApply().contextMatches(adapter_.generation)) {
        return rejected("Candidate preparation refused: current Live Preview values are stale.");
    }
    return recovery("Preview suspension interrupted; restore the Preview in its source project.",
                    ListenRunSafety::restorationRequired);
}

CandidatePreviewResult ListenRunCoordinator::suspendPreview() {
    return preview_.suspend([this] { return restoreWinnerRollbackInternal(); });
}

ListenRunCommandResult ListenRunCoordinator::restoreSuspendedPreview() {
    const Operation operation(adapter_);
    const std::optional<CandidatePreviewSession::SuspendedPreview>& suspended =
        preview_.suspended();
    // Nothing suspended counts as success, so the failure paths can call this without asking
    // whether a preview was parked.
    if (!suspended) {
        return applied("No suspended Candidate Preview requires restoration.");
    }
    // The candidate is validated again before its values are reinstated; a failed check returns
    // with the preview still not reinstated.
    const CandidatePreviewResult valid = validatePreviewCandidate(suspended->resolution);
    if (valid.status != CandidatePreviewStatus::done) {
        return previewResult(valid);
    }
    return previewResult(preview_.reinstate(previewEnvironment(suspended->resolution),
                                            [this] { return restorePreviewOutput(); }));
}

} // namespace tonvik
