/*
 * Turns the answers to the close, audition and preview prompts into commands for the run
 * coordinator, and advances a running match transition from clock readings. An answer sent to the
 * coordinator first has to pass gateRunCommand; the && means a refusal there sends nothing, and
 * otherwise the coordinator's result goes through acceptRunResult, whose answer is returned.
 * Discard answers go through endListenRun instead. The transition keeps its time base in
 * runSettings_ between ticks.
 */
#include "panel/ReaperProbePanel.h"

namespace tonvik {

// The confirmed flag reaches the coordinator only with applyAndClose; the restore and fallback
// answers send false whatever was passed. Plain cancel returns false before any run call is made.
bool ReaperProbePanel::handleCandidatePreviewCloseDecision(CandidatePreviewCloseDecision decision,
                                                           bool confirmed) {
    switch (decision) {
    case CandidatePreviewCloseDecision::cancel:
        return false;
    case CandidatePreviewCloseDecision::discardRunAndClose:
        return endListenRun();
    case CandidatePreviewCloseDecision::restoreAndClose:
        return gateRunCommand(false, false) && acceptRunResult(runCoordinator_->handleCloseDecision(
                                                   ListenRunCloseDecision::endRun, false));
    case CandidatePreviewCloseDecision::applyAndClose:
        return gateRunCommand(true, false) && acceptRunResult(runCoordinator_->handleCloseDecision(
                                                  ListenRunCloseDecision::keepPreview, confirmed));
    }
    // Any other answer keeps the window open.
    return gateRunCommand(false, false) && acceptRunResult(runCoordinator_->handleCloseDecision(
                                               ListenRunCloseDecision::cancelClose, false));
}

// The views pass the prompt's answer as an int: a value that names no answer does nothing,
// since every fallback the run engine understands would stop, cancel or apply something.
bool ReaperProbePanel::handleAuditionFocusDecision(AuditionFocusDecision decision) {
    switch (decision) {
    case AuditionFocusDecision::discardRun:
        return endListenRun();
    case AuditionFocusDecision::keepAudition:
        return gateRunCommand(true, false) && acceptRunResult(runCoordinator_->handleFocusDecision(
                                                  ListenRunFocusDecision::keepState, false));
    case AuditionFocusDecision::stopAudition:
        return gateRunCommand(false, false) && acceptRunResult(runCoordinator_->handleFocusDecision(
                                                   ListenRunFocusDecision::stopAudition, false));
    }
    return false;
}

// Here confirmed matters for applyPreviewCandidate alone. A value outside the enumerators leaves
// the switch and returns false with no command sent.
bool ReaperProbePanel::handlePreviewFocusDecision(PreviewFocusDecision decision, bool confirmed) {
    switch (decision) {
    case PreviewFocusDecision::keepPreview:
        return gateRunCommand(true, false) && acceptRunResult(runCoordinator_->handleFocusDecision(
                                                  ListenRunFocusDecision::keepState, false));
    case PreviewFocusDecision::restoreBaseline:
        return gateRunCommand(false, false) && acceptRunResult(runCoordinator_->handleFocusDecision(
                                                   ListenRunFocusDecision::restorePreview, false));
    case PreviewFocusDecision::applyPreviewCandidate:
        return gateRunCommand(true, false) && acceptRunResult(runCoordinator_->handleFocusDecision(
                                                  ListenRunFocusDecision::applyPreview, confirmed));
    }
    return false;
}

bool ReaperProbePanel::tickMatchTransitionForNativePanel(
    std::chrono::steady_clock::time_point now) {
    // These returns leave the stored tick as it is, so the next tick that gets through measures
    // from the last one counted.
    if (hostAdapter_->operationDepth != 0 || adjustTargetRowGestureActive() ||
        fxTargetPresetRecoveryActive() || lifecycle_.switchBlocked) {
        return false;
    }
    if (!runCoordinator_->matchTransitionInProgress()) {
        runSettings_.lastMatchTransitionTick.reset();
        return false;
    }
    double elapsedSeconds = 0.0;
    // The first tick of a transition sets the time base and advances by 0.0 seconds. With ticks at
    // 10.00 s and 10.05 s the second advances by 0.05; a reading no later than the stored one
    // advances by zero and leaves the base alone.
    if (!runSettings_.lastMatchTransitionTick) {
        runSettings_.lastMatchTransitionTick = now;
    } else if (now > *runSettings_.lastMatchTransitionTick) {
        elapsedSeconds = static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                                 now - *runSettings_.lastMatchTransitionTick)
                                                 .count()) /
                         1e9;
        runSettings_.lastMatchTransitionTick = now;
    }
    const ListenRunCommandResult result = runCoordinator_->advanceMatchTransition(elapsedSeconds);
    // Cleared at the end, so that the next transition starts from zero instead of counting the
    // idle time between the two.
    if (!result.snapshot.transitionActive) {
        runSettings_.lastMatchTransitionTick.reset();
    }
    return acceptRunResult(result);
}

} // namespace tonvik
