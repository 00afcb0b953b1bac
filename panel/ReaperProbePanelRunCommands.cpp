/*
 * Passes run commands from the panel to the run coordinator and moves the panel's own state only
 * after the coordinator reports them applied. The run commands share one order: gateRunCommand,
 * then a coordinator call whose result goes through acceptRunResult, then changes to mode, targets
 * or settings. Short-circuit evaluation carries that order, so a refused gate means that the
 * coordinator call is not made. Where a command may have changed the targets, the list is loaded
 * again from the host adapter. Two display preferences skip the gate and are simply saved before
 * the panel's copy changes.
 */
#include "panel/ReaperProbePanel.h"

#include "model/DiagnosticLog.h"

#include <string_view>

namespace tonvik {

// Entry check for the run commands. With refuseWhenBlocked false a command passes even while
// lifecycle_.switchBlocked is set; recovering the output and answering the tournament drop
// question use that. beginCommand is reached only when the gate lets the command through.
bool ReaperProbePanel::gateRunCommand(bool newWork, bool refuseWhenBlocked) {
    if (!prepareListenCommand(newWork) || (refuseWhenBlocked && lifecycle_.switchBlocked)) {
        return refuseRunCommand();
    }
    // The last refusal no longer holds once a command gets through.
    if (!runSettings_.shownRefusal.empty() && editStatus_ == runSettings_.shownRefusal) {
        // Compared by text, so a newer message from elsewhere differs from the stored refusal and
        // stays visible.
        editStatus_.clear();
    }
    runSettings_.shownRefusal.clear();
    runCoordinator_->beginCommand();
    return true;
}

bool ReaperProbePanel::acceptRunResult(const ListenRunCommandResult& result) const {
    // The user reads the run engine's texts from the snapshot; a message naming the product is
    // for the log only.
    if (std::string_view(result.message).starts_with("Tonvik")) {
        logToReaper(&pluginInfo_, result.message + "\n");
    }
    // Only applied counts as success; whether the message was logged does not affect the answer.
    return result.status == ListenRunCommandStatus::applied;
}

void ReaperProbePanel::reloadTargetsAfterRunCommand() {
    // Replaces the whole list, so anything held only in the panel's copy is lost.
    adjustTargets_ = hostAdapter_->loadAdjustTargets();
}

bool ReaperProbePanel::stopAudition() {
    return gateRunCommand(false, true) && acceptRunResult(runCoordinator_->stopAudition());
}

bool ReaperProbePanel::endListenRun() {
    if (!gateRunCommand(false, true) || !acceptRunResult(runCoordinator_->cancelRun())) {
        return false;
    }
    // Reset only after the run was cancelled; a refusal leaves the mode and the review as they
    // were.
    core_.selectedMode = 0;
    runSettings_.blindReviewVisible = false;
    runSettings_.contextualPreparationFlags = {};
    return true;
}

bool ReaperProbePanel::resumeAuditionProbe() {
    if (!gateRunCommand(true, true) || !acceptRunResult(runCoordinator_->resumeAudition())) {
        return false;
    }
    core_.selectedMode = 1;
    return true;
}

bool ReaperProbePanel::applyAuditionWinner(bool replaceAutomationConfirmed,
                                           bool withAuditionLevel) {
    if (!gateRunCommand(true, true) || !acceptRunResult(runCoordinator_->applyWinner(
                                           replaceAutomationConfirmed, withAuditionLevel))) {
        return false;
    }
    // The reload must come first, because the next call walks adjustTargets_ to record the applied
    // values.
    reloadTargetsAfterRunCommand();
    updateAutomatedTargetAppliedValues();
    captureSession_->ignoreNextProgrammaticTargetChanges();
    core_.selectedMode = 0;
    return true;
}

bool ReaperProbePanel::startBaselineMatchAgainstBefore() {
    if (!gateRunCommand(true, true) || !acceptRunResult(runCoordinator_->startBaselineMatch())) {
        return false;
    }
    core_.selectedMode = 1;
    return true;
}

bool ReaperProbePanel::continueBaselineMatch() {
    if (!gateRunCommand(true, true) || !acceptRunResult(runCoordinator_->continueBaselineMatch())) {
        return false;
    }
    core_.selectedMode = 1;
    return true;
}

bool ReaperProbePanel::keepBaselineAndEndRun() {
    if (!gateRunCommand(true, true) || !acceptRunResult(runCoordinator_->keepBeforeAndEndRun())) {
        return false;
    }
    reloadTargetsAfterRunCommand();
    core_.selectedMode = 0;
    return true;
}

bool ReaperProbePanel::prepareAuditionTransportStart() {
    return gateRunCommand(true, true) &&
           acceptRunResult(runCoordinator_->prepareAuditionTransportStart());
}

bool ReaperProbePanel::restoreAuditionRoutingHandoff() {
    // Neither new work nor stopped by a blocked switch, so the routing can be recovered in states
    // that refuse the other commands.
    return gateRunCommand(false, false) && acceptRunResult(runCoordinator_->recoverOutput());
}

bool ReaperProbePanel::switchAuditionCandidate() {
    return gateRunCommand(true, true) && acceptRunResult(runCoordinator_->switchCandidate());
}

bool ReaperProbePanel::saveCurrentAuditionRender() {
    return gateRunCommand(true, true) &&
           acceptRunResult(runCoordinator_->saveCurrentAuditionRender());
}

bool ReaperProbePanel::retryMutedAudition() {
    return gateRunCommand(true, true) && acceptRunResult(runCoordinator_->retryMutedAudition());
}

bool ReaperProbePanel::setAuditionLevel(double levelLufsI, bool final) {
    // The mode and blind review checks come after the gate, so a call they refuse has still
    // cleared the last refusal and begun a command. Note that the coordinator takes final before
    // the level.
    if (!gateRunCommand(true, true) || core_.selectedMode == 0 || runSettings_.blindReviewVisible ||
        !acceptRunResult(runCoordinator_->setAuditionLevel(final, levelLufsI))) {
        return false;
    }
    // The heard level becomes the Level Target of the next preparation; the project keeps its
    // stored one until the user saves a change.
    runSettings_.levelTarget = CandidateAppliedGainRequest{
        CandidateAppliedGainMode::lufsIExact, levelLufsI, std::nullopt, std::nullopt, std::nullopt};
    return true;
}

bool ReaperProbePanel::voteCurrentCandidateWithPoolChange(bool& poolChanged) {
    // Set before the gate, so the caller reads false and not an old value when the vote is
    // refused.
    poolChanged = false;
    if (!gateRunCommand(true, true) ||
        !acceptRunResult(runCoordinator_->voteCurrentCandidate(&poolChanged))) {
        return false;
    }
    reloadTargetsAfterRunCommand();
    return true;
}

bool ReaperProbePanel::voteCurrentCandidate() {
    bool poolChanged = false;
    return voteCurrentCandidateWithPoolChange(poolChanged);
}

bool ReaperProbePanel::dropBoth() {
    if (!gateRunCommand(true, true) || !acceptRunResult(runCoordinator_->dropBoth())) {
        return false;
    }
    reloadTargetsAfterRunCommand();
    return true;
}

bool ReaperProbePanel::confirmTournamentDropBoth() {
    // Confirming and cancelling both pass while switching is blocked, unlike dropBoth itself. Only
    // the confirm reloads the targets.
    if (!gateRunCommand(true, false) ||
        !acceptRunResult(runCoordinator_->confirmTournamentDropBoth())) {
        return false;
    }
    reloadTargetsAfterRunCommand();
    return true;
}

bool ReaperProbePanel::cancelTournamentDropBoth() {
    return gateRunCommand(true, false) &&
           acceptRunResult(runCoordinator_->cancelTournamentDropBoth());
}

bool ReaperProbePanel::setVisualModeEnabled(bool enabled) {
    // Saved first, so a failed save leaves the panel showing the stored setting.
    if (!hostAdapter_->saveVisualModeEnabled(enabled)) {
        return false;
    }
    core_.visualMode = enabled;
    return true;
}

bool ReaperProbePanel::setDecisionConfirmationStyle(DecisionConfirmationStyle style) {
    if (!hostAdapter_->saveDecisionConfirmationStyle(style)) {
        return false;
    }
    core_.decisionConfirmationStyle = style;
    return true;
}

// Keeps, by stable id, the value each automated target had after an apply. Targets that exclude
// automation or have none lose their entry: one recorded at 0.4 is erased on the next pass if its
// automation is gone.
void ReaperProbePanel::updateAutomatedTargetAppliedValues() {
    for (const CapturedTarget& target : adjustTargets_.targets) {
        if (target.automationPolicy == AutomationTargetPolicy::excludeAutomated ||
            !hostAdapter_->targetHasAutomation(target.identity)) {
            runSettings_.automatedTargetAppliedValues.erase(target.stableId);
            continue;
        }
        // When the value cannot be read, an earlier entry stays as it is.
        if (const std::optional<double> value = hostAdapter_->getTargetValue(target.identity)) {
            runSettings_.automatedTargetAppliedValues[target.stableId] = *value;
        }
    }
}

} // namespace tonvik
