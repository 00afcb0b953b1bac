/*
 * Supports Candidate Preview inside the coordinator: it assembles the environment a preview works
 * in, checks that a resolved preview still matches committed state, hands audition output back and
 * retries a pending winner rollback. The check and the output hand-back both report a
 * CandidatePreviewResult, where refused is an ordinary no and recoveryRequired means that the
 * setup was interrupted or that output is still not restored. Both hold an Operation from entry
 * and test it after their adapter or probe calls, so an interruption outranks whatever those calls
 * answered.
 */
#include "run/ListenRunCoordinator.h"

namespace tonvik {

namespace {

constexpr const char* kPreviewSetupInterrupted =
    "Preview setup interrupted; recover the run in its source project.";

CandidatePreviewResult previewStatus(CandidatePreviewStatus status, std::string message = {}) {
    return {status, std::move(message)};
}

} // namespace

CandidatePreviewEnvironment
ListenRunCoordinator::previewEnvironment(const PreviewResolution& resolution) const {
    // The committed record with this id wins over the copy carried in the resolution, which serves
    // only when no record matches.
    const CandidateRecord* candidate = &resolution.origin.candidate;
    for (const CandidateRecord& record : committed_.records) {
        if (record.candidateId == resolution.origin.candidateId) {
            candidate = &record;
            break;
        }
    }
    return {preparationBindings_, auditionLevel_.mode, committed_.normGainStage, *candidate};
}

CandidatePreviewResult
ListenRunCoordinator::validatePreviewCandidate(const PreviewResolution& resolution) {
    const Operation operation(adapter_);
    if (preview_.liveApply().active()) {
        return previewStatus(CandidatePreviewStatus::refused,
                             "Candidate Preview is already active.");
    }
    if (recoverySafety_ != ListenRunSafety::none) {
        return previewStatus(CandidatePreviewStatus::refused,
                             "Recover the interrupted run before entering Preview.");
    }
    const PreviewOrigin& origin = resolution.origin;
    const CandidateRecord& candidate = resolution.origin.candidate;
    std::optional<CandidateRecord> record;
    // A Before preview is checked against the run's own baseline record, because the search by id
    // covers only committed_.records.
    if (origin.kind == PreviewKind::before) {
        record = committed_.run.baselineCandidateRecord();
    } else {
        for (const CandidateRecord& committed : committed_.records) {
            if (committed.candidateId == origin.candidateId) {
                record = committed;
                break;
            }
        }
    }
    // Id, number and revision must all agree, and the revision is compared with both the origin
    // and its candidate copy. If the record has moved to revision 4 while the origin still says 3,
    // the preview is refused as stale.
    bool available = record && record->candidateId == candidate.candidateId &&
                     record->candidateNumber == candidate.candidateNumber &&
                     record->auditionRevision == origin.auditionRevision &&
                     record->auditionRevision == candidate.auditionRevision;
    // Media is queried only once identity holds, which also guarantees that record has a value to
    // dereference. A candidate without a render handle counts as unavailable.
    if (available) {
        if (origin.kind == PreviewKind::before) {
            available = adapter_.baselineAuditionAvailable();
        } else {
            available = record->renderHandle.has_value() &&
                        adapter_.candidateAuditionAvailable(*record->renderHandle);
        }
    }
    if (!operation.current()) {
        return previewStatus(CandidatePreviewStatus::recoveryRequired, kPreviewSetupInterrupted);
    }
    if (available) {
        return previewStatus(CandidatePreviewStatus::done);
    }
    return previewStatus(CandidatePreviewStatus::refused,
                         "Candidate Preview refused: exact candidate identity or media is stale.");
}

// Hands the project's output back from the audition tracks, so that the preview is heard
// through the project's own routing.
CandidatePreviewResult ListenRunCoordinator::restorePreviewOutput() {
    const Operation operation(adapter_);
    const bool stopped = adapter_.stopAuditionPlayback();
    if (!operation.current()) {
        return previewStatus(CandidatePreviewStatus::recoveryRequired, kPreviewSetupInterrupted);
    }
    if (!stopped) {
        return previewStatus(CandidatePreviewStatus::refused,
                             "Candidate Preview failed: transport could not be stopped.");
    }
    const bool active = probe_.outputActive();
    if (!operation.current()) {
        return previewStatus(CandidatePreviewStatus::recoveryRequired, kPreviewSetupInterrupted);
    }
    // Output that is not active counts as restored, so restoreOutput() runs only when there is
    // something to give back.
    const bool restored = !active || probe_.restoreOutput();
    if (!operation.current()) {
        return previewStatus(CandidatePreviewStatus::recoveryRequired, kPreviewSetupInterrupted);
    }
    if (!restored) {
        return previewStatus(CandidatePreviewStatus::recoveryRequired,
                             "Candidate Preview blocked: output restoration remains pending.");
    }
    return previewStatus(CandidatePreviewStatus::done);
}

// On success only a pending winner rollback is cleared; another recovery kind stays, and
// recoverySafety_ is left to the caller. On failure no recovery field changes here.
bool ListenRunCoordinator::restoreWinnerRollbackInternal() {
    if (!winnerApply_.retryRollback()) {
        return false;
    }
    if (recoveryKind_ == ListenRunRecoveryKind::winnerRollbackPending) {
        recoveryKind_ = ListenRunRecoveryKind::none;
    }
    return true;
}

} // namespace tonvik
