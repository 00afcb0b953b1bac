/*
 * Loads candidate pairs into the probe, starts auditions and checks that a running comparison
 * still matches the project. Pairs come from the run's indices and side, which have to agree with
 * what the probe plays. Validation goes from the source project and targets to the project
 * fingerprint, then to the muted or auditioning state. A mismatch either interrupts the
 * comparison, when the context itself is gone, or cancels the run with a notice. Since host calls
 * can outlast their context, the operation is checked again after them.
 */
#include "run/ListenRunAuditionMessages.h"
#include "run/ListenRunCoordinator.h"

namespace tonvik {

namespace {

constexpr const char* kOutputChanged = "Audition output changed; comparison discarded.";
constexpr const char* kMuted = "Audition muted; confirm Unmute and retry.";

} // namespace

// --- Pairs ---

AuditionPair ListenRunCoordinator::currentPair() const {
    const PreparedListenRun& run = committed_.run;
    AuditionPair pair;
    // With neither a match nor a tournament active, the pair keeps its defaults.
    if (!run.hasActiveMatch() && !run.tournamentActive()) {
        return pair;
    }
    const bool tournament = run.tournamentActive();
    // An index without a record gives an empty handle, so a missing candidate shows up as a gap in
    // the pair and not as a failure here.
    const auto handle = [this](std::int32_t index) {
        const CandidateRecord* record = recordAt(index);
        return record ? record->renderHandle : std::nullopt;
    };
    pair.handleA =
        handle(tournament ? run.currentTournamentMatchIndexA() : run.currentMatchIndexA());
    pair.handleB =
        handle(tournament ? run.currentTournamentMatchIndexB() : run.currentMatchIndexB());
    // The cast relies on the run's side numbers matching the enum; side 0 is A.
    pair.side = static_cast<ProbeCandidateSide>(run.currentSide());
    return pair;
}

bool ListenRunCoordinator::loadCurrentPair() {
    return probe_.loadPair(currentPair(), false);
}

bool ListenRunCoordinator::loadBaselinePair() {
    // Before sits on side A without a handle, and the candidate's handle goes to B.
    AuditionPair pair{AuditionPairKind::beforeAndCandidate, std::nullopt, std::nullopt,
                      ProbeCandidateSide::A};
    if (const CandidateRecord* record = recordAt(committed_.run.baselineMatchCandidateIndex())) {
        pair.handleB = record->renderHandle;
    }
    if (!probe_.loadPair(pair, false)) {
        return false;
    }
    // The pair starts on Before; the run must hear the same side, or the next vote would record
    // the side the listener did not hear.
    if (committed_.run.currentSide() != 0) {
        committed_.run.toggleCurrentCandidate();
    }
    return true;
}

bool ListenRunCoordinator::loadTournamentWinnerPair() {
    AuditionPair pair{AuditionPairKind::exactHandles, std::nullopt, std::nullopt,
                      ProbeCandidateSide::A};
    if (const CandidateRecord* record = recordAt(committed_.run.tournamentWinnerCandidateIndex())) {
        // Both sides get the winner's handle, so switching sides keeps the same candidate playing.
        pair.handleA = record->renderHandle;
        pair.handleB = record->renderHandle;
    }
    return probe_.loadPair(pair, false);
}

// --- Beginning an audition ---

bool ListenRunCoordinator::armInitialFade() {
    // Returns true when there is no fade to prepare, so false means that the host refused the gain
    // change.
    if (!initialFadeArmed_) {
        return true;
    }
    // With no fade time the fade is disarmed, otherwise it would stay pending with nothing to run
    // it.
    if (matchFadeDuration() <= 0.0) {
        initialFadeArmed_ = false;
        return true;
    }
    // The gain goes to zero so that the fade can start from silence. The stored scale follows only
    // after the host accepts, which keeps the two in step.
    if (!adapter_.setAuditionCandidateGainScale(probe_.side(), 0.0)) {
        return false;
    }
    currentGainScale_ = 0.0;
    return true;
}

bool ListenRunCoordinator::beginAudition() {
    const Operation operation(adapter_);
    if (!committed_.listenWindow || !operation.current()) {
        return false;
    }
    // The callback lets the probe prepare the silent gain as part of its own start; it reports
    // failure if the context changed meanwhile.
    const bool begun = probe_.begin(*committed_.listenWindow, [this, &operation] {
        return armInitialFade() && operation.current();
    });
    if (!begun || !operation.current()) {
        return false;
    }
    // Cleared after a confirmed start, so a failed attempt keeps the earlier recovery kind.
    recoveryKind_ = ListenRunRecoveryKind::none;
    return true;
}

// --- Routing validation ---

ListenRunCommandResult ListenRunCoordinator::validateAuditionRouting() {
    const Operation operation(adapter_);
    ListenRunCommandResult routing = validateTickRouting();
    return routing.status == ListenRunCommandStatus::applied ? applied("") : routing;
}

// The commands read only the status of their routing check, so its pass builds no snapshot: the
// command's own result builds the one the panel draws.
ListenRunCommandResult ListenRunCoordinator::routingPassed() {
    const Operation operation(adapter_);
    const std::optional<std::uint64_t>& source = probe_.sourceProject();
    if (source && operation.projectIdentity() != *source) {
        return interruptedComparison();
    }
    return {ListenRunCommandStatus::applied, {}, ""};
}

// An empty result means carry on; a value is the command's final answer. A different project is
// tested first, because it interrupts the comparison, while changed targets in the same project
// discard it.
std::optional<ListenRunCommandResult>
ListenRunCoordinator::sourceOrTargetsChanged(const Operation& operation) {
    const std::optional<std::uint64_t>& source = probe_.sourceProject();
    if (!operation.current() || (source && *source != operation.projectIdentity())) {
        return interruptedComparison();
    }
    if (preparedSetStale_ ||
        (committed_.run.hasPreparedCandidates() && !preparedWetTargetsResolvable())) {
        return discardInterruptedComparison("Targets changed; comparison discarded.", &operation);
    }
    if (!operation.current()) {
        return interruptedComparison();
    }
    return std::nullopt;
}

ListenRunCommandResult ListenRunCoordinator::validateAuditionRoutingInternal(bool allowMutedRetry) {
    const Operation operation(adapter_);
    if (std::optional<ListenRunCommandResult> changed = sourceOrTargetsChanged(operation)) {
        return std::move(*changed);
    }
    if (committed_.run.hasPreparedCandidates()) {
        const bool fingerprintHolds =
            adapter_.renderRelevantProjectStateFingerprint() == committed_.trackMixStates;
        if (!operation.current()) {
            return interruptedComparison();
        }
        // A live preview that was not restored for the audition replaces the probe's context
        // check. The fingerprint must hold in both cases.
        const bool previewHolds = preview_.liveApply().active() && !preview_.restoredForAudition();
        const bool unchanged =
            fingerprintHolds &&
            (previewHolds ||
             (committed_.listenWindow &&
              probe_.contextMatches(*committed_.listenWindow, committed_.renderContext,
                                    committed_.trackMixStates, false, false)));
        if (!operation.current()) {
            return interruptedComparison();
        }
        if (!unchanged) {
            return discardInterruptedComparison(kAuditionProjectChanged, &operation);
        }
    }
    // The muted state is handled before the probe's state and has its own routing rules. A probe
    // that is not auditioning needs no further routing check.
    if (auditionMutedAwaitingRetry_) {
        return validateMutedRetry(allowMutedRetry);
    }
    if (probe_.state() == ListenProbeState::auditioning) {
        return validateAuditioningRouting(allowMutedRetry);
    }
    return routingPassed();
}

// The host muted the audition earlier and waits for the user's Unmute and retry.
ListenRunCommandResult ListenRunCoordinator::validateMutedRetry(bool allowMutedRetry) {
    const Operation operation(adapter_);
    // Unfinished recovery is reported again before any retry is considered.
    if (recoverySafety_ != ListenRunSafety::none || recoveryKind_ != ListenRunRecoveryKind::none) {
        return recovery(recoveryText_, recoverySafety_);
    }
    const bool disconnected = adapter_.auditionTracksDisconnected();
    if (!operation.current()) {
        return interruptedComparison();
    }
    // The retry expects the audition tracks to be still disconnected; if they are not, the output
    // changed in the meantime and the comparison is dropped.
    if (!disconnected) {
        return discardInterruptedComparison(kOutputChanged, &operation);
    }
    return allowMutedRetry ? routingPassed() : rejected(kMuted);
}

ListenRunCommandResult ListenRunCoordinator::validateAuditioningRouting(bool allowMutedRetry) {
    const Operation operation(adapter_);
    const bool handedOver = adapter_.auditionRoutingHandoffActive();
    if (!operation.current()) {
        return interruptedComparison();
    }
    // The host is asked about a mute only while the handoff is active.
    const bool muted = handedOver && adapter_.auditionMuteAwaitingConfirmation();
    if (!operation.current()) {
        return interruptedComparison();
    }
    if (muted) {
        // Kept before the reset, because the fade-out test below needs the phase that was running.
        const ListenRunTransitionPhase phase = transitionPhase_;
        auditionMutedAwaitingRetry_ = true;
        resetMatchTransition();
        const bool stopped = stopAuditionInternal(true);
        if (!operation.current()) {
            return interruptedComparison();
        }
        if (!stopped) {
            return recovery("Audition muted; output restoration remains incomplete.",
                            ListenRunSafety::restorationRequired);
        }
        // A mute during the fade-out reloads the pair the run now names, so a retry starts from
        // that one.
        if (phase == ListenRunTransitionPhase::fadeOut) {
            const bool loaded = loadCurrentPair();
            if (!operation.current()) {
                return interruptedComparison();
            }
            if (!loaded) {
                return discardInterruptedComparison(kAuditionMediaFailed, &operation);
            }
        }
        return allowMutedRetry ? routingPassed() : rejected(kMuted);
    }
    const bool holds = handedOver && adapter_.auditionRoutingInvariantHolds();
    if (!operation.current()) {
        return interruptedComparison();
    }
    if (holds) {
        return routingPassed();
    }
    return discardInterruptedComparison(kOutputChanged, &operation);
}

// Cancels the run and reports why. Even a successful cancel returns a rejection, so the command
// that asked for the check does not go ahead; a failed cancel returns its own result.
ListenRunCommandResult
ListenRunCoordinator::discardInterruptedComparison(const std::string& message,
                                                   const Operation* operation) {
    // Set before the context check, so the discard stays pending when this returns early.
    comparisonDiscardPending_ = true;
    if (operation && !operation->current()) {
        return interruptedComparison();
    }
    ListenRunCommandResult cancelled = cancelRun();
    if (cancelled.status != ListenRunCommandStatus::applied) {
        return cancelled;
    }
    // Written after the cancel has succeeded, so the notice describes a run that is really gone.
    runNotice_ = message;
    return rejected(message);
}

// --- The preview step and preview results ---

bool ListenRunCoordinator::restorePreviewInternal() {
    // The winner rollback comes first; if it fails, the preview is not restored.
    return restoreWinnerRollbackInternal() && preview_.restore();
}

ListenRunCommandResult ListenRunCoordinator::previewResult(const CandidatePreviewResult& result) {
    switch (result.status) {
    case CandidatePreviewStatus::done:
        return applied(result.message);
    case CandidatePreviewStatus::refused:
        return rejected(result.message);
    case CandidatePreviewStatus::recoveryRequired:
        return recovery(result.message, ListenRunSafety::restorationRequired);
    }
    // Reached only by a status outside the cases. Without a default label, compilers can warn when
    // a new status is not handled.
    return rejected("Candidate Preview transition failed.");
}

} // namespace tonvik
