/*
 * Turns the answers given on closing or on a change of focus into coordinator commands. The work
 * and its checks stay in those commands, and their results are passed back unchanged. An outer
 * Operation is held throughout, around the one that a called command opens itself.
 */
#include "run/ListenRunCoordinator.h"

namespace tonvik {

ListenRunCommandResult ListenRunCoordinator::handleCloseDecision(ListenRunCloseDecision decision,
                                                                 bool confirmReplaceAutomation) {
    const Operation operation(adapter_);
    if (!operation.current()) {
        return interruptedComparison();
    }
    switch (decision) {
    // Neither of the first two answers touches the comparison. Both come back as rejected, so the
    // caller doesn't take them for a finished run.
    case ListenRunCloseDecision::cancelClose:
        return rejected("Close cancelled.");
    case ListenRunCloseDecision::closeWithoutRestoring:
        return rejected("Closing ends the comparison; restore output before closing.");
    case ListenRunCloseDecision::endRun:
    case ListenRunCloseDecision::endRunOnClose:
        return cancelRun();
    case ListenRunCloseDecision::keepPreview:
        return applyPreviewCandidate(confirmReplaceAutomation);
    }
    return rejected("Unknown close decision.");
}

// stopAudition keeps the run for later, while cancelRun discards it. The automation flag matters
// only when the preview is applied.
ListenRunCommandResult ListenRunCoordinator::handleFocusDecision(ListenRunFocusDecision decision,
                                                                 bool confirmReplaceAutomation) {
    // Held so the panel's tick stays out; each answer checks the context in its own command.
    const Operation operation(adapter_);
    switch (decision) {
    case ListenRunFocusDecision::keepState:
        return applied("Active Listen state retained.");
    case ListenRunFocusDecision::restorePreview:
        return restorePreview();
    case ListenRunFocusDecision::stopAudition:
        return stopAudition();
    case ListenRunFocusDecision::applyPreview:
        return applyPreviewCandidate(confirmReplaceAutomation);
    case ListenRunFocusDecision::cancelRun:
        return cancelRun();
    }
    return rejected("Unknown focus decision.");
}

} // namespace tonvik
