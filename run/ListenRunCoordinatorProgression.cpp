/*
 * Carries the run on once a listener's decision is already recorded in committed_.run.
 * finishProgression first settles a decision point by stopping the audition and refreshing the
 * project context, then updates pool metadata, vote histograms and adaptation, in that order. It
 * ends there at a decision point and otherwise passes its Operation to continueAfterDecision,
 * which fades out, loads the next pair or stops. The undo token is consumed on one path only, when
 * the audition output cannot be given back.
 */
#include "run/ListenRunAuditionMessages.h"
#include "run/ListenRunCoordinator.h"

namespace tonvik {

namespace {

// A tournament winner or a Baseline Match selection waits for the listener's decision.
bool atDecisionPoint(const PreparedListenRun& run) {
    return run.tournamentWinnerDecisionAvailable() || run.baselineMatchConclusionPromptVisible();
}

// A concluded Baseline Match or a tournament that ended without a winner leaves nothing to hear.
bool concludedWithoutDecision(const PreparedListenRun& run) {
    const BaselineMatchResult baseline = run.baselineMatchResult();
    return baseline == BaselineMatchResult::beforeKept ||
           baseline == BaselineMatchResult::bothDropped ||
           run.tournamentResult() == TournamentResult::noResult;
}

} // namespace

ListenRunCommandResult ListenRunCoordinator::finishProgression(PreparedListenRun::DecisionUndo undo,
                                                               const std::string& message) {
    const Operation operation(adapter_);
    // Kept in a local so that the branch at the end takes the same route as this one, whatever the
    // steps between do to the run.
    const bool decisionPoint = atDecisionPoint(committed_.run);
    if (decisionPoint) {
        const bool stopped = probe_.stop(false);
        if (!operation.current()) {
            return interruptedComparison();
        }
        // The decision is taken back before pool metadata, histograms or adaptation have seen it,
        // so the run is the only thing to roll back.
        if (!stopped) {
            committed_.run.undoDecision(std::move(undo));
            return recovery("Listen decision blocked: audition output restoration is incomplete.",
                            ListenRunSafety::restorationRequired);
        }
        if (committed_.listenWindow) {
            std::optional<std::string> context =
                adapter_.renderRelevantProjectContext(*committed_.listenWindow, true);
            if (!operation.current()) {
                return interruptedComparison();
            }
            // Losing a context that was known before ends the comparison, since later checks would
            // have nothing to compare with. If none was held, a missing one is tolerated.
            if (committed_.renderContext && !context) {
                return discardInterruptedComparison(
                    "Project state unavailable; comparison discarded.", &operation);
            }
            if (context) {
                // Later context checks compare against the project as the decision left it.
                committed_.renderContext = std::move(context);
            }
        }
    }
    syncPoolMetadata();
    // The undo token still holds the sequence from before the decision: going from 7 to 8 means a
    // match was added and the votes are stored, while 7 and 7 skips the write.
    if (committed_.run.lastMatchSequence() != undo.progress.lastMatchSequence()) {
        storeVoteHistograms(runVoteHistograms());
    }
    if (!operation.current()) {
        return interruptedComparison();
    }
    processAdaptationCheckpoints();
    if (!operation.current()) {
        return interruptedComparison();
    }
    if (decisionPoint) {
        resetMatchTransition();
        return applied(message);
    }
    return continueAfterDecision(message, operation);
}

// Without a decision point: the audition stops, fades over to the next match, or loads it.
ListenRunCommandResult ListenRunCoordinator::continueAfterDecision(const std::string& message,
                                                                   const Operation& operation) {
    const PreparedListenRun& run = committed_.run;
    const bool outputActive = probe_.outputActive();
    if (!operation.current()) {
        return interruptedComparison();
    }
    if (concludedWithoutDecision(run)) {
        return outputActive ? stopAudition() : applied(message);
    }
    // Stays empty when no output is active, which rules out the fade below and leads straight to
    // loading the pair.
    std::optional<AuditionTransportSnapshot> transport;
    if (outputActive) {
        transport = adapter_.captureAuditionTransport();
        if (!operation.current()) {
            return interruptedComparison();
        }
    }
    const bool matchActive = run.hasActiveMatch() || run.tournamentActive();
    if (matchActive && transport && transport->playing) {
        const double duration = matchFadeDuration();
        if (!operation.current()) {
            return interruptedComparison();
        }
        if (armFadeOut(duration)) {
            transitionText_ = message;
            initialFadeArmed_ = false;
            initialFadeRunning_ = false;
            statusText_ = kNextMatch;
            statusIsAttention_ = false;
            // A zero duration has no later tick to wait for, so the transition is advanced at
            // once; otherwise the next pair follows when the fade is over.
            return duration <= 0.0 ? advanceMatchTransition(0.0) : applied(kNextMatch);
        }
    }
    if (matchActive) {
        if (!loadCurrentPair()) {
            return discardInterruptedComparison(kAuditionMediaFailed, &operation);
        }
        return applied(message);
    }
    return outputActive ? stopAudition() : applied(message);
}

// A fade-in under way fades out from where it got to; false when there is nothing to fade.
bool ListenRunCoordinator::armFadeOut(double durationSeconds) {
    // With a fade-in at 0.4, the fade-out starts from 0.4 instead of jumping to 1.0. An armed or
    // running fade returns true even for a zero duration; false needs no fade at all and a
    // duration that is not positive.
    double startGain = 1.0;
    if (transitionPhase_ == ListenRunTransitionPhase::fadeIn || initialFadeArmed_) {
        startGain = currentGainScale_;
    } else if (initialFadeRunning_ || durationSeconds > 0.0) {
        startGain = initialFadeRunning_ ? currentGainScale_ : 1.0;
        currentGainScale_ = startGain;
    } else {
        return false;
    }
    transitionPhase_ = ListenRunTransitionPhase::fadeOut;
    transitionElapsedSeconds_ = 0.0;
    transitionDurationSeconds_ = durationSeconds;
    fadeOutStartGain_ = startGain;
    return true;
}

} // namespace tonvik
