/*
 * Turns the outcome of a preview operation into a status and a sentence for the caller. An
 * operation passes one of these texts to done, refused or recovery and returns the result, while
 * prepareCommit puts the text into its own commit record. Two kinds of text are mixed here: whole
 * sentences, returned as they stand, and lower-case reasons, which enterValues completes with
 * kRefusedPrefix. A text given to the wrong kind of call would lose its prefix or carry it twice.
 */
#pragma once

// The fixed texts and result helpers shared by the Candidate Preview session's sources.

#include "candidates/CandidatePreviewSession.h"

#include <string>
#include <utility>

namespace tonvik::candidate_preview {

using Status = CandidatePreviewStatus;

// Ends in a space because enterValues appends the reason directly, giving for example "Candidate
// Preview refused: the rendered candidate requires one Norm Gain Stage."
inline constexpr const char* kRefusedPrefix = "Candidate Preview refused: ";
inline constexpr const char* kAlreadyActive = "Candidate Preview is already active.";
// Already contains the prefix, as do the next two, so it goes to refused without kRefusedPrefix.
inline constexpr const char* kTargetIdentityStale =
    "Candidate Preview refused: exact target identity is stale.";
inline constexpr const char* kLiveValueStale =
    "Candidate Preview refused: exact live value is stale.";
// Used when there are more preset values than live targets, after each live target has found its
// preset.
inline constexpr const char* kTargetScopeStale =
    "Candidate Preview refused: exact live target scope is stale.";
inline constexpr const char* kSetupInterrupted =
    "Preview setup interrupted; recover the run in its source project.";
inline constexpr const char* kPreviewActive = "Candidate Preview active.";
// After a failed beginPreview, this one is chosen while the live apply session is still active,
// and kApplicationRolledBack once it is not.
inline constexpr const char* kApplicationIncomplete =
    "Candidate Preview application failed and rollback is incomplete.";
inline constexpr const char* kApplicationRolledBack =
    "Candidate Preview application failed; live values were rolled back.";

// From here to kLegacyStage the texts are reasons that candidateGain puts into its message
// argument.
inline constexpr const char* kGainProvenanceUnavailable =
    "exact Candidate Applied Gain provenance is unavailable.";
inline constexpr const char* kGainProjectChanged = "project changed during Norm Gain validation.";
inline constexpr const char* kStageRequired =
    "the rendered candidate requires one Norm Gain Stage.";
inline constexpr const char* kDuplicateStages =
    "duplicate Norm Gain Stages prevent an exact live preview.";
inline constexpr const char* kStageIdentityUnavailable =
    "the prepared Norm Gain Stage identity is unavailable.";
// Covers two cases in candidateGain: the stage's state cannot be read, or the gain lies outside
// the stage's range.
inline constexpr const char* kStageOrGainStale =
    "the prepared Norm Gain Stage or rendered gain is stale.";
inline constexpr const char* kLegacyStage =
    "replace legacy Norm Gain with Tonvik Norm Gain (Fixed).";

inline constexpr const char* kNoPreviewActive = "No Candidate Preview is active.";
inline constexpr const char* kPromotionInterrupted =
    "Preview target promotion interrupted; restore the Preview in its source project.";
inline constexpr const char* kPromotionFailed = "Candidate Preview target promotion failed.";
inline constexpr const char* kPromotionApplied = "Candidate Preview target promotion applied.";
// Returned as refused although nothing failed; a caller that polls for edits has to expect it.
inline constexpr const char* kNoEditedTarget = "No externally edited Preview target was found.";

inline constexpr const char* kNoRestorationRequired =
    "No Candidate Preview target restoration required.";
inline constexpr const char* kRestorationInterrupted =
    "Preview target restoration interrupted; restore the Preview in its source project.";
inline constexpr const char* kRestorationStale =
    "Preview target restoration refused: target identity is stale.";
inline constexpr const char* kRestorationIncomplete =
    "Preview target restoration remains incomplete.";
inline constexpr const char* kRestoreVerificationFailed =
    "Preview target restore verification failed.";
inline constexpr const char* kTargetsRestored = "Preview targets restored.";

inline constexpr const char* kReleaseStale = "Preview target release refused: target is stale.";
inline constexpr const char* kReleaseIncomplete = "Preview target release remains incomplete.";
inline constexpr const char* kReleased = "Preview target released.";

// Returned as done, so a second suspend counts as success and leaves the first parked preview
// untouched.
inline constexpr const char* kAlreadySuspended =
    "Candidate Preview is already suspended for preparation.";
inline constexpr const char* kNothingToSuspend = "No Candidate Preview is available to suspend.";
inline constexpr const char* kSuspensionInterrupted =
    "Preview suspension interrupted; restore the Preview in its source project.";
inline constexpr const char* kSuspendedValuesStale =
    "Candidate preparation refused: current Live Preview values are stale.";
// Stands for a declined approval as well as for a restore that failed.
inline constexpr const char* kSuspensionBlocked =
    "Candidate preparation blocked: Temporary Live Candidate Apply restoration is incomplete.";
inline constexpr const char* kSuspended = "Candidate Preview suspended for preparation.";
inline constexpr const char* kNothingSuspended =
    "No suspended Candidate Preview requires restoration.";

inline constexpr const char* kNotApplyReady = "No Candidate Preview is apply-ready.";
inline constexpr const char* kApplyInterrupted =
    "Preview apply interrupted; restore the Preview in its source project.";
inline constexpr const char* kTargetsUnavailable = "Preview targets are stale or unavailable.";
inline constexpr const char* kApplyValidationInterrupted =
    "Preview apply validation interrupted; restore the Preview in its source project.";
// Calling prepareCommit again with the confirmation set gets past this refusal.
inline constexpr const char* kConfirmationRequired =
    "Replace Target Automation requires confirmation.";
inline constexpr const char* kGainCommitInterrupted =
    "Preview gain commit interrupted; restore the Preview in its source project.";
inline constexpr const char* kGainNotRevalidated =
    "Exact rendered Norm Gain could not be revalidated; preview remains restorable.";
inline constexpr const char* kCommitInterrupted =
    "Preview commit interrupted; restore the Preview in its source project.";
// Chosen over the next text when the winner apply reports its rollback as complete.
inline constexpr const char* kNotFullyAppliedRestorable =
    "Preview values were not fully applied; preview remains restorable.";
inline constexpr const char* kNotFullyAppliedIncomplete =
    "Preview values were not fully applied and target rollback is incomplete.";

// The message may be empty, as when finalizeCommit succeeds.
inline CandidatePreviewResult done(std::string message) {
    return {Status::done, std::move(message)};
}
// A refusal does not mean that no preview is live: refusals while committing leave the current one
// in place.
inline CandidatePreviewResult refused(std::string message) {
    return {Status::refused, std::move(message)};
}
// Tells the caller that the operation was interrupted or left incomplete, so the project may still
// need restoring.
inline CandidatePreviewResult recovery(std::string message) {
    return {Status::recoveryRequired, std::move(message)};
}

} // namespace tonvik::candidate_preview
