/*
 * Switches the heard candidate, changes the audition loudness, saves the heard candidate as a
 * render, and stops the audition. Each command holds an Operation while it runs, validates before
 * it changes anything of its own, and answers with applied, rejected or recovery. probe_ holds the
 * loaded pair and the output, while committed_.run tracks the current side, so a switch has to
 * move both. Saving builds on the others: it settles the loudness through setAuditionLevel, gives
 * the output back, renders, then resumes the audition.
 */
#include "run/ExactAuditionTransport.h"
#include "run/ListenRunAuditionMessages.h"
#include "run/ListenRunCoordinator.h"

#include <cmath>

namespace tonvik {

namespace {

constexpr const char* kSaveRenderInterrupted =
    "Save Render interrupted; restore the comparison in its source project.";
// Stands in when auditionLevel() has no value, so callers can compare and pass on a plain number.
// It lies inside the -35 to -3 range that setAuditionLevel accepts.
constexpr double kDefaultAuditionLevel = -18.0;

} // namespace

// The preview is restored before the routing is validated, so the check sees the project without
// the temporary apply.
ListenRunCommandResult ListenRunCoordinator::switchCandidate() {
    const Operation operation(adapter_);
    if (transitionPhase_ != ListenRunTransitionPhase::none) {
        return commandResult(ListenRunCommandStatus::rejected, "Next match...");
    }
    // Read before the restoration and used again further down: a preview that was live at the
    // start still counts after it has been restored.
    const bool previewLive = preview_.liveApply().active();
    if (previewLive && !restorePreviewInternal()) {
        return recovery(
            "Candidate switch blocked by incomplete Temporary Live Candidate Apply restoration.",
            ListenRunSafety::restorationRequired);
    }
    ListenRunCommandResult routing = validateAuditionRoutingInternal(false);
    if (routing.status != ListenRunCommandStatus::applied) {
        return routing;
    }
    const ListenProbeState state = probe_.state();
    // An audition in progress can always switch. A pair that is merely loaded can switch only with
    // a resumable run and no preview live at the start, so pairLoaded with previewLive true is
    // rejected even though the preview is restored by now.
    const bool allowed =
        state == ListenProbeState::auditioning ||
        (state == ListenProbeState::pairLoaded && !previewLive && hasResumableRun());
    if (!allowed) {
        return rejected("Candidate switch requires a prepared Listen match.");
    }
    // The probe goes first and the run follows only on success, so a failed toggle leaves the run
    // on the side it had.
    if (probe_.toggleCandidate()) {
        committed_.run.toggleCurrentCandidate();
        return applied("Candidate switched.");
    }
    return switchFailed();
}

// While the routing handoff still holds, a failed toggle is a plain rejection and nothing is torn
// down. Once it is gone, playback stops before the output is restored, and the safety is
// staleRouting whether or not that restoration succeeds.
ListenRunCommandResult ListenRunCoordinator::switchFailed() {
    if (adapter_.auditionRoutingHandoffActive()) {
        return rejected("Candidate switch failed.");
    }
    adapter_.stopAuditionPlayback();
    if (probe_.restoreOutput()) {
        return recovery("Candidate switch stopped because audition routing became stale.",
                        ListenRunSafety::staleRouting);
    }
    return recovery("Candidate switch exposed stale routing and restoration is incomplete.",
                    ListenRunSafety::staleRouting);
}

ListenRunCommandResult ListenRunCoordinator::setAuditionLevel(bool final, double levelLufs) {
    const Operation operation(adapter_);
    // Both limits are accepted, so -35.0 and -3.0 pass. The finite test is needed for NaN, which
    // compares false against either limit and would slip through the range test alone.
    if (!committed_.run.hasPreparedCandidates() || !std::isfinite(levelLufs) || levelLufs < -35.0 ||
        levelLufs > -3.0 || preview_.liveApply().active()) {
        return rejected("Audition loudness is unavailable.");
    }
    ListenRunCommandResult routing = validateAuditionRoutingInternal(true);
    if (routing.status != ListenRunCommandStatus::applied) {
        return routing;
    }
    const double inForce = auditionLevelInForce();
    // Repeating the level in force is a no-op unless it turns an adjustment into a final level.
    // With -20 set as not final, a call with -20 and final goes on to the adapter; a second such
    // call returns here.
    if (levelLufs == inForce && (!final || auditionLevelFinal_)) {
        return applied("");
    }
    // The adapter goes first and the members are written only on success, so a refusal leaves the
    // recorded level and its final flag unchanged.
    if (!adapter_.setRetainedAuditionLevel(inForce, levelLufs, final)) {
        return rejected("Audition loudness could not be updated.");
    }
    auditionLevel_ = CandidateAppliedGainRequest{CandidateAppliedGainMode::lufsIExact, levelLufs,
                                                 std::nullopt, std::nullopt, std::nullopt};
    auditionLevelFinal_ = final;
    // The gains kept in the records belong to the previous level, so they are read again for each
    // record that has a render.
    for (CandidateRecord& record : committed_.records) {
        if (record.renderHandle) {
            record.appliedGain =
                adapter_.retainedRenderedCandidateAppliedGainHandle(*record.renderHandle);
            // The preview takes a gain only when it was measured under the level in force.
            record.appliedGainMode = record.appliedGain
                                         ? std::optional(CandidateAppliedGainMode::lufsIExact)
                                         : std::nullopt;
        }
    }
    if (probe_.state() == ListenProbeState::auditioning) {
        // A match transition in progress keeps its own scale: at 0.4 the candidate is set to 0.4
        // again, where 1.0 would jump to full level in the middle of the fade.
        const double gain = matchTransitionInProgress() ? currentGainScale_ : 1.0;
        if (!adapter_.setAuditionCandidateGainScale(probe_.side(), gain)) {
            return discardInterruptedComparison(kAuditionOutputFailed, nullptr);
        }
    }
    // The level has been set even when it can't be verified, so the status stays applied and Save
    // Render, which tests only the status, carries on.
    if (!auditionLevelVerified()) {
        return applied("Some audio has no measurable loudness; its level is unverified.");
    }
    return applied(final ? "Audition loudness updated." : "Adjusting audition loudness.");
}

double ListenRunCoordinator::auditionLevelInForce() const {
    return auditionLevel().value_or(kDefaultAuditionLevel);
}

// A single missing or unmeasured gain, on Before or on any record, makes the whole level
// unverified.
bool ListenRunCoordinator::auditionLevelVerified() const {
    const std::optional<CandidateAppliedGain> before =
        adapter_.retainedRenderedBaselineAuditionGain();
    if (!before || !before->measured) {
        return false;
    }
    for (const CandidateRecord& record : committed_.records) {
        if (!record.appliedGain || !record.appliedGain->measured) {
            return false;
        }
    }
    return true;
}

ListenRunCommandResult ListenRunCoordinator::saveCurrentAuditionRender() {
    const Operation operation(adapter_);
    // Save Render checks the routing in full and reads the offered actions off the snapshot.
    ListenRunCommandResult routing = validateAuditionRoutingInternal(false);
    if (routing.status != ListenRunCommandStatus::applied) {
        return routing;
    }
    // The result is built only for its snapshot, which stays in routing so that an interruption at
    // a later step can be reported without asking the host again.
    routing = applied("");
    if (!operation.current()) {
        return saveRenderInterrupted(std::move(routing.snapshot));
    }
    if ((routing.snapshot.availableActions & kListenActionSaveRender) == 0) {
        return rejected("Save Render is unavailable for the current Listen state.");
    }
    // The same level is sent again as final. setAuditionLevel doesn't return early for it, because
    // auditionLevelFinal_ is still false.
    if (!auditionLevelFinal_) {
        ListenRunCommandResult level = setAuditionLevel(true, auditionLevelInForce());
        if (!operation.current()) {
            return saveRenderInterrupted(std::move(routing.snapshot));
        }
        if (level.status != ListenRunCommandStatus::applied) {
            return level;
        }
    }
    const std::optional<std::uint64_t> handle = probe_.currentHandle();
    if (!handle) {
        return rejected("Save Render is unavailable because the current candidate audition is "
                        "missing.");
    }
    const bool auditioning = probe_.state() == ListenProbeState::auditioning;
    std::optional<AuditionTransportSnapshot> transport;
    // The transport is captured while the audition still runs. If it can't be kept exactly, the
    // command refuses here, before the output is touched.
    if (auditioning) {
        transport = adapter_.captureAuditionTransport();
        if (!operation.current()) {
            return saveRenderInterrupted(std::move(routing.snapshot));
        }
        if (!exactAuditionTransport(transport)) {
            return rejected("Save Render refused because the active audition transport could "
                            "not be preserved exactly.");
        }
    }
    // An output can be active without an audition in progress. It is given back in both cases, but
    // only an audition is resumed afterwards.
    if (probe_.outputActive()) {
        const bool stopped = stopAuditionInternal(true);
        if (!operation.current()) {
            return saveRenderInterrupted(std::move(routing.snapshot));
        }
        if (!stopped) {
            return recovery("Save Render blocked because audition output restoration is "
                            "incomplete.",
                            ListenRunSafety::restorationRequired);
        }
    }
    const std::optional<std::string> name = adapter_.saveCandidateAuditionRender(*handle);
    if (!operation.current()) {
        return saveRenderInterrupted(std::move(routing.snapshot));
    }
    // Without the refreshed fingerprint, canExtendUnfinishedIteration would take the saved track
    // for an outside change and refuse.
    if (name) {
        // The new track is part of what renders the project now.
        committed_.trackMixStates = adapter_.renderRelevantProjectStateFingerprint();
        if (committed_.listenWindow) {
            committed_.renderContext =
                adapter_.renderRelevantProjectContext(*committed_.listenWindow, false);
        }
        if (!operation.current()) {
            return saveRenderInterrupted(std::move(routing.snapshot));
        }
    }
    // The audition resumes whether or not the save succeeded, from the transport captured before
    // the stop.
    if (auditioning) {
        probe_.setPendingTransport(transport);
        ListenRunCommandResult resumed = resumeAudition();
        // The status is that of the failed resume even when the track was created, so the text has
        // to report both outcomes.
        if (resumed.status != ListenRunCommandStatus::applied) {
            statusText_ =
                name ? "Saved Render as " + *name +
                           ", but audition resume failed: " + resumed.message
                     : "Save Render failed, and audition resume failed: " + resumed.message;
            statusIsAttention_ = true;
            return commandResult(resumed.status, statusText_);
        }
    }
    if (name) {
        return applied("New track \"" + *name +
                       "\" created (muted, audition level stored as take gain)");
    }
    return rejected(auditioning ? "Save Render failed; the prior audition was resumed."
                                : "Save Render failed.");
}

// No host call: the snapshot is the one the command began with, marked for recovery.
ListenRunCommandResult ListenRunCoordinator::saveRenderInterrupted(ListenRunSnapshot snapshot) {
    // The members carry the recovery into later commands. The snapshot was taken before they were
    // set, so it has to be marked separately before it is returned.
    recoverySafety_ = ListenRunSafety::restorationRequired;
    recoveryKind_ = ListenRunRecoveryKind::restoration;
    recoveryText_ = kSaveRenderInterrupted;
    statusText_ = kSaveRenderInterrupted;
    statusIsAttention_ = true;
    markRecoveryPending(snapshot, kSaveRenderInterrupted, recoveryKind_);
    return {ListenRunCommandStatus::recovery, std::move(snapshot), kSaveRenderInterrupted};
}

ListenRunCommandResult ListenRunCoordinator::stopAudition() {
    const Operation operation(adapter_);
    // A comparison already due to be discarded is not retained, so stopping it becomes a full
    // cancel.
    if (comparisonDiscardPending_) {
        return cancelRun();
    }
    if (auto elsewhere = restorationElsewhere(operation)) {
        return *elsewhere;
    }
    if (preview_.liveApply().active()) {
        if (auto failed = failedStep(restorePreviewInternal(), operation,
                                     "Stop Audition blocked by incomplete Temporary Live Candidate "
                                     "Apply restoration.")) {
            return *failed;
        }
    }
    // The candidate is silenced before the transition is forgotten and the output stopped, so a
    // fade under way is not cut off at an audible level.
    if (matchTransitionInProgress()) {
        adapter_.setAuditionCandidateGainScale(probe_.side(), 0.0);
        if (!operation.current()) {
            return interruptedComparison();
        }
        clearMatchTransition();
    }
    initialFadeArmed_ = false;
    if (auto failed = failedStep(stopAuditionInternal(true), operation,
                                 "Stop Audition was incomplete; output recovery remains active.")) {
        return *failed;
    }
    if (auto left = restorationLeftAfterOutput(operation)) {
        return *left;
    }
    // Reached only when each restoration step has succeeded; an earlier return leaves the recovery
    // state standing.
    recoverySafety_ = ListenRunSafety::none;
    recoveryText_.clear();
    return applied("Audition stopped and output restored; run retained.");
}

} // namespace tonvik
