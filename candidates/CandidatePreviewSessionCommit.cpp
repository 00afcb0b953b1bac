/*
 * Parks a live preview while candidates are prepared, brings it back, and keeps its values as the
 * result. suspend records the live values before restoring the project, and reinstate sends them
 * through enterValues again. A commit takes two calls around the caller's winner apply:
 * prepareCommit checks and collects the values, and finalizeCommit closes the preview if they were
 * applied. The generation stored in the commit ties both calls to the same context.
 */
#include "candidates/CandidatePreviewSession.h"

#include "candidates/CandidatePreviewMessages.h"
#include "candidates/LiveCandidateValues.h"
#include "model/HostAdapter.h"
#include "model/TargetIdentity.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>

namespace tonvik {

using namespace candidate_preview;

CandidatePreviewResult CandidatePreviewSession::suspend(const SuspendApproval& approval) {
    const HostAdapter::OperationDepthScope depth(adapter_);
    if (suspended_) {
        return done(kAlreadySuspended);
    }
    if (!liveApply_.active() || !activeResolution_) {
        return refused(kNothingToSuspend);
    }
    const std::uint64_t generation = adapter_.generation;
    // Read before restore, which takes the previewed values, manual edits included, out of the
    // project.
    std::optional<std::vector<LiveCandidateValue>> values = currentValues();
    if (!liveApply_.checkContext(generation)) {
        return recovery(kSuspensionInterrupted);
    }
    if (!values) {
        return refused(kSuspendedValuesStale);
    }
    SuspendedPreview parked{*activeResolution_, std::move(*values)};
    // An empty approval counts as consent. The order matters: restore must not run when approval
    // is declined, and nothing is parked unless both succeed.
    if ((approval && !approval()) || !restore()) {
        return recovery(kSuspensionBlocked);
    }
    suspended_ = std::move(parked);
    return done(kSuspended);
}

CandidatePreviewResult
CandidatePreviewSession::reinstate(const CandidatePreviewEnvironment& environment,
                                   const OutputHandBack& handBack) {
    if (!suspended_) {
        return done(kNothingSuspended);
    }
    // Works on a copy and clears the parked preview only on success, so a refused or interrupted
    // attempt can be repeated.
    const SuspendedPreview parked = *suspended_;
    CandidatePreviewResult result =
        enterValues(parked.resolution, environment, handBack, parked.values);
    if (result.status == Status::done) {
        suspended_.reset();
    }
    return result;
}

// Repeated calls do nothing once the flag is set. With no live preview there is nothing to
// restore, and the call succeeds.
bool CandidatePreviewSession::restoreForAudition() {
    if (!restoredForAudition_) {
        if (liveApply_.active() && !liveApply_.restore()) {
            return false;
        }
        restoredForAudition_ = true;
    }
    return true;
}

// On success the parked resolution becomes the active one without being written to the project;
// the parked live values are dropped. On failure everything remembered is cleared.
bool CandidatePreviewSession::preparationSucceeded(bool succeeded) {
    if (liveApply_.active()) {
        return false;
    }
    if (!succeeded) {
        return clearRestored();
    }
    if (!suspended_) {
        return false;
    }
    activeResolution_ = std::move(suspended_->resolution);
    suspended_.reset();
    restoredForAudition_ = true;
    return true;
}

// Refuses while values are live, because restoring or tracking them still needs the resolution and
// bindings.
bool CandidatePreviewSession::clearRestored() {
    if (liveApply_.active()) {
        return false;
    }
    activeResolution_.reset();
    suspended_.reset();
    bindings_.clear();
    bindingByStableId_.clear();
    restoredForAudition_ = false;
    return true;
}

CandidatePreviewCommit CandidatePreviewSession::prepareCommit(bool replaceAutomationConfirmed) {
    const HostAdapter::OperationDepthScope depth(adapter_);
    CandidatePreviewCommit commit;
    commit.generation = adapter_.generation;
    // Leaves values empty, so a stopped commit carries nothing to apply.
    const auto stop = [&commit](Status status, const char* message) {
        commit.status = status;
        commit.message = message;
        return commit;
    };
    if (!liveApply_.active()) {
        return stop(Status::refused, kNotApplyReady);
    }
    std::optional<std::vector<LiveCandidateValue>> values = currentValues();
    if (!liveApply_.checkContext(commit.generation)) {
        return stop(Status::recoveryRequired, kApplyInterrupted);
    }
    if (!values || values->empty()) {
        return stop(Status::refused, kTargetsUnavailable);
    }
    const bool confirmationRequired =
        winnerValuesRequireReplaceAutomationConfirmation(adapter_, *values);
    if (!liveApply_.checkContext(commit.generation)) {
        return stop(Status::recoveryRequired, kApplyValidationInterrupted);
    }
    // Checked before the gain step, so that an unconfirmed commit ends without reaching it.
    if (confirmationRequired && !replaceAutomationConfirmed) {
        return stop(Status::refused, kConfirmationRequired);
    }
    const bool gainWritten = liveApply_.ensureNormGainForCommit();
    if (!liveApply_.checkContext(commit.generation)) {
        return stop(Status::recoveryRequired, kGainCommitInterrupted);
    }
    if (!gainWritten) {
        return stop(Status::refused, kGainNotRevalidated);
    }
    commit.status = Status::done;
    commit.values = std::move(*values);
    return commit;
}

// Must receive the commit from prepareCommit; one that was stopped there is passed back with its
// own status and message.
CandidatePreviewResult
CandidatePreviewSession::finalizeCommit(const CandidatePreviewCommit& commit,
                                        const WinnerValueApplyResult& applied) {
    if (commit.status != Status::done) {
        return {commit.status, commit.message};
    }
    if (!liveApply_.checkContext(commit.generation)) {
        return recovery(kCommitInterrupted);
    }
    // The preview's state is kept on both paths, so the user can still restore it or try again.
    if (!applied.applied) {
        return applied.rollbackComplete ? refused(kNotFullyAppliedRestorable)
                                        : recovery(kNotFullyAppliedIncomplete);
    }
    // The resolution is dropped only after this succeeds; on failure it remains for recovery.
    if (!liveApply_.adjustApply()) {
        return recovery(kCommitInterrupted);
    }
    activeResolution_.reset();
    restoredForAudition_ = false;
    return done({});
}

} // namespace tonvik
