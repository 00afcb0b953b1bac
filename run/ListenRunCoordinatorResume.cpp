/*
 * Brings the blind audition of a prepared run back to sound. resumeAudition makes the shared
 * checks on preview restoration, project context, routing and pending recovery, then goes to
 * resumeFromPreviewOrigin, which rebuilds the pair, side and transport from the preview's origin,
 * or to resumeFromRun, which picks the pair from the stage the run has reached. Both load the
 * pair, set pairLoaded and only then call beginAudition, and a failed load or start discards the
 * comparison. The other two commands prepare a transport start while the routing is handed over
 * and retry an audition that was muted.
 */
#include "run/ListenRunAuditionMessages.h"
#include "run/ListenRunCoordinator.h"

#include <cmath>

namespace tonvik {

// Without a Listen window there is nothing to compare, so the context counts as changed.
bool ListenRunCoordinator::preparedContextHolds() const {
    return committed_.listenWindow &&
           probe_.contextMatches(*committed_.listenWindow, committed_.renderContext,
                                 committed_.trackMixStates, true, true);
}

ListenRunCommandResult ListenRunCoordinator::resumeAudition() {
    const Operation operation(adapter_);
    // Read at entry, before the restoration below, so that the recovery exception and the final
    // choice of path rest on the same answer.
    const bool fromPreview = preview_.activeResolution().has_value();
    if (fromPreview) {
        const std::string refusal = previewAuditionResumeRefusal();
        if (!refusal.empty()) {
            return rejected(refusal);
        }
    }
    // An interrupted commit of the preview is taken back first: rolled back after the preview,
    // it would write the previewed values over the project the preview gave back.
    if (preview_.liveApply().active() && !preview_.restoredForAudition() &&
        !(restoreWinnerRollbackInternal() && preview_.restoreForAudition())) {
        return recovery("Continue blocked: preview restoration is incomplete.",
                        ListenRunSafety::restorationRequired);
    }
    // The context is compared only while no output is active. A mismatch ends the comparison,
    // since the prepared renders no longer fit the project.
    if (committed_.run.hasPreparedCandidates() && !probe_.outputActive() &&
        !preparedContextHolds()) {
        return discardInterruptedComparison(kAuditionProjectChanged, nullptr);
    }
    ListenRunCommandResult routing = validateAuditionRoutingInternal(false);
    if (routing.status != ListenRunCommandStatus::applied) {
        return routing;
    }
    const bool stale = adapter_.staleAuditionRecoveryRequired();
    // The pair is loaded and the output handed over only where the command began: the
    // session's own guards would take a tab switched to meanwhile for the run's project.
    if (!operation.current()) {
        return interruptedComparison();
    }
    // Stale routing blocks both paths. Another pending safety state blocks only a plain resume,
    // because the return from a preview restores the project itself and clears recoverySafety_
    // when it succeeds.
    if (stale || (recoverySafety_ != ListenRunSafety::none && !fromPreview)) {
        return recovery("Audition resume blocked until output recovery succeeds.",
                        stale ? ListenRunSafety::staleRouting : recoverySafety_);
    }
    return fromPreview ? resumeFromPreviewOrigin() : resumeFromRun();
}

// Back to the blind audition exactly where the Live Preview was entered.
ListenRunCommandResult ListenRunCoordinator::resumeFromPreviewOrigin() {
    const Operation operation(adapter_);
    // Asked a second time because rollback, context and routing steps have run since
    // resumeAudition asked.
    const std::string refusal = previewAuditionResumeRefusal();
    if (!refusal.empty()) {
        return rejected(refusal);
    }
    // Held by value, so the origin outlives whatever the restoration does to the active
    // resolution.
    const PreviewOrigin origin = preview_.activeResolution()->origin;
    if (!preview_.restoredForAudition() && !preview_.restoreForAudition()) {
        return recovery("Audition resume failed: Preview Restore Snapshot recovery remains active.",
                        ListenRunSafety::restorationRequired);
    }
    // The first field is whether playback runs, hence the negated stop flag. The loop range starts
    // empty and is filled only when both ends are known; a single end gives no loop.
    AuditionTransportSnapshot transport{!origin.transportStopped, origin.playPosition, std::nullopt,
                                        origin.repeat};
    if (origin.loopStart && origin.loopEnd) {
        transport.loopRange = ListenTimeRange{*origin.loopStart, *origin.loopEnd};
    }
    probe_.setPendingTransport(transport);
    bool loaded = false;
    // The origin's decision state selects the pair, not the run's present stage. States other than
    // these two play the run's current match.
    switch (origin.decisionState) {
    case PreviewDecisionState::baselineMatch:
        loaded = loadBaselinePair();
        break;
    case PreviewDecisionState::tournamentWinnerDecision:
        loaded = loadTournamentWinnerPair();
        break;
    default:
        loaded = loadCurrentPair();
        break;
    }
    if (!loaded) {
        return discardInterruptedComparison(kAuditionMediaFailed, &operation);
    }
    if (!operation.current()) {
        return interruptedComparison();
    }
    probe_.setState(ListenProbeState::pairLoaded);
    // The Baseline pair load put the run on Before; the run records the side the origin heard.
    if (committed_.run.currentSide() != static_cast<std::int32_t>(origin.side)) {
        // There are two sides, so one toggle is enough: with the origin on 1 and the run on 0, the
        // run ends on 1.
        committed_.run.toggleCurrentCandidate();
    }
    // The probe takes its side from the corrected run, so the two agree before output starts.
    probe_.setSide(static_cast<ProbeCandidateSide>(committed_.run.currentSide()));
    if (!beginAudition()) {
        return discardInterruptedComparison(kAuditionOutputFailed, &operation);
    }
    // The restored mark and the recovery state are lifted only after the audition has begun, not
    // when the pair is merely loaded.
    preview_.clearRestored();
    recoverySafety_ = ListenRunSafety::none;
    recoveryText_.clear();
    return applied("Audition resumed from exact Candidate Preview origin.");
}

ListenRunCommandResult ListenRunCoordinator::resumeFromRun() {
    const Operation operation(adapter_);
    // Already handed over, the audition plays the run's pair (or fades to it) and goes on as it
    // is: handing the output over a second time would fail and throw the comparison away.
    if (probe_.state() == ListenProbeState::auditioning) {
        return applied("Audition resumed.");
    }
    PreparedListenRun& run = committed_.run;
    bool loaded = false;
    // A running Baseline Match first: the tournament winner's own Baseline Match leaves the
    // winner decision available, and the winner pair would put the winner on both sides.
    if (run.baselineMatchActive()) {
        loaded = loadBaselinePair();
    } else if (run.tournamentActive()) {
        loaded = loadCurrentPair();
    } else if (run.tournamentWinnerDecisionAvailable()) {
        loaded = loadTournamentWinnerPair();
    } else {
        const BaselineMatchResult result = run.baselineMatchResult();
        // False only for a sole contender whose Baseline Match has no result yet. That match is
        // not started by a resume: the run falls through to an active match if it has one, or is
        // rejected as needing an explicit decision.
        const bool open = run.completionRoute() != ListenRunCompletionRoute::singleContender ||
                          result != BaselineMatchResult::none;
        if (open && run.baselineMatchAvailable() &&
            result != BaselineMatchResult::candidateChosen &&
            result != BaselineMatchResult::beforeKept &&
            result != BaselineMatchResult::bothDropped) {
            // The match has to be started before its pair is loaded. The three results excluded
            // above are final, so a concluded Baseline Match is not started again.
            if (!run.startBaselineMatch()) {
                return rejected("Baseline Match could not start.");
            }
            loaded = loadBaselinePair();
        } else if (run.hasActiveMatch()) {
            loaded = loadCurrentPair();
        } else if (open && result != BaselineMatchResult::candidateChosen) {
            // The run should have something to play but offers neither a Baseline Match nor an
            // active match, so it is given up as a media failure.
            return discardInterruptedComparison(kAuditionMediaFailed, &operation);
        } else {
            // A Baseline Match that chose its candidate has nothing blind left to hear either:
            // the run waits for the winner to be applied.
            return rejected(kExplicitDecisionRequired);
        }
    }
    if (!loaded) {
        return discardInterruptedComparison(kAuditionMediaFailed, &operation);
    }
    if (!operation.current()) {
        return interruptedComparison();
    }
    probe_.setState(ListenProbeState::pairLoaded);
    if (!beginAudition()) {
        return discardInterruptedComparison(kAuditionOutputFailed, &operation);
    }
    return applied("Audition resumed.");
}

ListenRunCommandResult ListenRunCoordinator::prepareAuditionTransportStart() {
    const Operation operation(adapter_);
    ListenRunCommandResult routing = validateAuditionRoutingInternal(false);
    if (routing.status != ListenRunCommandStatus::applied) {
        return routing;
    }
    constexpr const char* kUnavailable =
        "Audition transport start unavailable; Resume Audition first.";
    // The window test also guards the dereference in the call below. The handoff must already be
    // active, since this command prepares a start but does not hand output over.
    if (!committed_.listenWindow || !hasResumableRun() ||
        probe_.state() == ListenProbeState::idle || !adapter_.auditionRoutingHandoffActive()) {
        return rejected(kUnavailable);
    }
    if (adapter_.prepareAuditionTransportStart(probe_.side(), *committed_.listenWindow)) {
        // The fade is armed only after the adapter is prepared, and a start without it is refused.
        if (!armInitialFade()) {
            return rejected(
                "Audition transport start blocked because the initial Match Fade could not be "
                "armed.");
        }
        return applied("Audition transport prepared.");
    }
    // Restoration is tried only if the failed preparation lost the handoff. With the handoff
    // intact or the output restored, a plain rejection is enough; otherwise the routing is stale
    // and needs recovery.
    if (adapter_.auditionRoutingHandoffActive() || probe_.restoreOutput()) {
        return rejected("Audition transport start blocked by routing or playback preparation.");
    }
    return recovery("Audition transport start failed after routing became stale.",
                    ListenRunSafety::staleRouting);
}

ListenRunCommandResult ListenRunCoordinator::retryMutedAudition() {
    const Operation operation(adapter_);
    // The retry is for a muted audition alone; any pending recovery has to be settled first.
    if (!auditionMutedAwaitingRetry_ || recoverySafety_ != ListenRunSafety::none ||
        recoveryKind_ != ListenRunRecoveryKind::none) {
        return rejected("Muted audition retry is unavailable.");
    }
    ListenRunCommandResult routing = validateAuditionRoutingInternal(true);
    if (routing.status != ListenRunCommandStatus::applied) {
        return routing;
    }
    // The answer is kept until the operation has been tested. Judged the other way round, a switch
    // to another project could look like a changed context and discard a comparison that was only
    // interrupted. The steps below follow the same order.
    const bool contextHolds = preparedContextHolds();
    if (!operation.current()) {
        return interruptedComparison();
    }
    if (!contextHolds) {
        return discardInterruptedComparison(kAuditionProjectChanged, &operation);
    }
    const bool available = probe_.loadedPairAvailable();
    if (!operation.current()) {
        return interruptedComparison();
    }
    if (!available) {
        return discardInterruptedComparison(kAuditionMediaFailed, &operation);
    }
    const bool stopped = adapter_.stopAuditionPlayback();
    if (!operation.current()) {
        return interruptedComparison();
    }
    if (!stopped) {
        return rejected("Audition retry could not stop playback.");
    }
    // Playback has already been stopped here, so a missing position leaves the audition silent
    // with the retry flag still set.
    if (!probe_.armRetryPlayback()) {
        return rejected("Audition retry has no retained playback position.");
    }
    // Marked before output begins, so a decision made this early lets armFadeOut start from
    // currentGainScale_ instead of full gain.
    initialFadeArmed_ = true;
    probe_.setState(ListenProbeState::pairLoaded);
    const bool begun = beginAudition();
    if (!operation.current()) {
        return interruptedComparison();
    }
    if (!begun) {
        return discardInterruptedComparison(kAuditionOutputFailed, &operation);
    }
    // Lowered last: the plain rejections above leave it set, and the retry can be asked for again.
    auditionMutedAwaitingRetry_ = false;
    return applied("Audition resumed.");
}

} // namespace tonvik
