/*
 * Builds the sheet of contextual actions from the run's snapshot and the panel's own state, then
 * carries out the row that was picked. A dispatch refreshes the project, builds the sheet afresh
 * and checks the pick against it, so a choice made on an outdated sheet goes no further. Commands
 * that pass are mapped to the panel's run and preview methods, whose bool is handed back
 * unchanged. Automatic sheets are dismissed by their own key, which also clears a tournament or
 * baseline prompt in the run coordinator.
 */
#include "panel/ReaperProbePanel.h"

namespace tonvik {

ContextualActionsPresentation ReaperProbePanel::contextualActionsPresentation() {
    ContextualActionEnvironment environment;
    environment.blindPreparationReviewVisible = runSettings_.blindReviewVisible;
    environment.fxPresetRecoveryActive = fxTargetPresetRecoveryActive();
    // Only the equality of keys matters, so the identity's bits are kept as they are.
    environment.owningProjectIdentity = static_cast<std::int64_t>(lifecycle_.owningProject);
    environment.owningProjectName = hostAdapter_->projectDisplayName(lifecycle_.owningProject);
    ListenRunSnapshot run = runSnapshot();
    if (lifecycle_.switchBlocked) {
        // Nothing of the run can be done from another tab but going back to it.
        run.recoveryKind = ListenRunRecoveryKind::projectChangePending;
    }
    // The namespace has to be spelled out: inside the class the bare name finds this member, which
    // takes no arguments, and the call would not compile.
    return tonvik::contextualActionsPresentation(run, environment);
}

bool ReaperProbePanel::dispatchContextualAction(ContextualActionCommand command,
                                                const std::string& contextKey,
                                                bool replaceConfirmed) {
    refreshProjectStateIfChanged(true);
    const ContextualActionsPresentation sheet = contextualActionsPresentation();
    const std::optional<ContextualActionRow> chosen = contextualActionRow(sheet, command);
    // The key ties the click to the sheet it was made on. Commands numbered above 20 are refused
    // here even when their row is enabled, so the numeric order of the enumerators matters to this
    // check.
    if (sheet.situation == 0 || sheet.contextKey != contextKey || !chosen || !chosen->enabled ||
        static_cast<std::int32_t>(command) > 20) {
        return false;
    }
    return performContextualAction(command, replaceConfirmed);
}

bool ReaperProbePanel::performContextualAction(ContextualActionCommand command,
                                               bool replaceConfirmed) {
    using Command = ContextualActionCommand;
    // There is no default case: a command without a case of its own leaves the switch and is
    // answered with false.
    switch (command) {
    case Command::back:
    case Command::continueAudition:
        return true;
    case Command::stopAuditionKeepCandidates:
        return stopAudition();
    case Command::discardComparison:
    case Command::endRun:
        return endListenRun();
    case Command::retryRestore:
    case Command::restoreProjectSound:
    case Command::restoreSettingsFromBeforeApply:
    case Command::retryRestoreBaseline:
        return restoreForContextualAction();
    case Command::resumeAudition:
        return resumeAuditionProbe();
    case Command::tryCurrentCandidate:
        return applyProbeCandidate();
    case Command::tryWinner:
        return performPreviewAction(NativePanelPreviewAction::previewCandidate, false);
    case Command::restoreBaseline:
        return restoreProbeCandidate();
    case Command::keepPreviewAndFinish:
        return applyPreviewCandidate(replaceConfirmed);
    case Command::prepareFurtherCandidates:
    case Command::prepareMoreCandidates:
        return beginContextualCandidatePreparation();
    case Command::keepWinnerAndFinish:
        return applyAuditionWinner(replaceConfirmed, false);
    case Command::hearWinnerAgainstBefore:
        return startBaselineMatchAgainstBefore();
    case Command::keepComparing:
        return continueBaselineMatch();
    case Command::keepBeforeAndFinish:
        return keepBaselineAndEndRun();
    case Command::returnToOwningProject:
        return returnToSourceProject();
    }
    return false;
}

// The sheet's restore rows: cancelling the run gives everything back, and a pending
// continuation prompt goes with it.
bool ReaperProbePanel::restoreForContextualAction() {
    // The prompt is cleared only once the run has ended; when ending fails it stays as it was.
    if (!endListenRun()) {
        return false;
    }
    runSettings_.continuationPrompt = 0;
    return true;
}

bool ReaperProbePanel::dismissAutomaticContextualAction(const std::string& automaticKey) {
    const ContextualActionsPresentation sheet = contextualActionsPresentation();
    if (!sheet.automaticKey || *sheet.automaticKey != automaticKey) {
        return false;
    }
    // The snapshot is taken again for the second check, so a baseline conclusion that appears once
    // the tournament prompt is gone is dismissed in the same call. True means that the key
    // matched, whether or not a prompt was dismissed.
    if (runSnapshot().promptKind == ListenRunPromptKind::tournamentCompletion &&
        prepareListenCommand(true)) {
        acceptRunResult(runCoordinator_->dismissTournamentCompletion());
    }
    if (runSnapshot().promptKind == ListenRunPromptKind::baselineConclusion &&
        prepareListenCommand(true)) {
        acceptRunResult(runCoordinator_->dismissBaselineMatchConclusion());
    }
    return true;
}

} // namespace tonvik
