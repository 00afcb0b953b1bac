/*
 * Enters, applies and restores previews of a listening run through the run coordinator, and offers
 * the actions that suit the run's state. previewActionsPresentation chooses up to two actions from
 * the snapshot, and performPreviewAction carries out the chosen one. Every way into a preview ends
 * in enterPreviewFor. Entering, applying and restoring each pass a gate first, and afterwards tell
 * the capture session to ignore the next target changes, which come from the program and not from
 * the user.
 */
#include "panel/ReaperProbePanel.h"

#include "model/DiagnosticLog.h"
#include "panel/ReaperProbePanelTexts.h"

namespace tonvik {

bool ReaperProbePanel::enterPreviewFor(ListenRunPreviewChoice choice) {
    if (!prepareListenCommand(true)) {
        return false;
    }
    const ListenRunCommandResult result = runCoordinator_->enterPreview(choice);
    // A refused preview leaves the mode, the open section and the capture session untouched; the
    // reason goes to the log if there is one.
    if (result.status != ListenRunCommandStatus::applied) {
        if (!result.message.empty()) {
            logToReaper(&pluginInfo_, result.message + "\n");
        }
        return false;
    }
    // The preview writes the project: the rows show it in Adjust, and capture must not take
    // the written values for the user's touches.
    core_.selectedMode = 0;
    core_.openSection.reset();
    captureSession_->ignoreNextProgrammaticTargetChanges();
    return true;
}

bool ReaperProbePanel::enterCurrentCandidatePreview() {
    return enterPreviewFor(ListenRunPreviewChoice::heardSide);
}

bool ReaperProbePanel::enterBeforePreview() {
    return enterPreviewFor(ListenRunPreviewChoice::before);
}

bool ReaperProbePanel::renderedForPreview() {
    if (!prepareListenCommand(true) || lifecycle_.switchBlocked) {
        return false;
    }
    // Rendering happens only when the phase is idle. A run already under way counts as rendered
    // and is not rendered again.
    return runSnapshot().phase != ListenRunPhase::idle || renderProbeCandidate();
}

bool ReaperProbePanel::applyProbeCandidate() {
    return renderedForPreview() && enterCurrentCandidatePreview();
}

// The order matters: output must be active and the heard side must not be 0 before the preview,
// because enterCurrentCandidatePreview takes whichever side is heard. Heard side 0 is switched
// once; any other side is kept.
bool ReaperProbePanel::applyProbeCandidateB() {
    if (!renderedForPreview()) {
        return false;
    }
    // The snapshot is taken anew for each check, since the command before it may have changed the
    // run.
    if (!runSnapshot().outputActive &&
        runCoordinator_->resumeAudition().status != ListenRunCommandStatus::applied) {
        return false;
    }
    if (runSnapshot().heardSide == 0 &&
        runCoordinator_->switchCandidate().status != ListenRunCommandStatus::applied) {
        return false;
    }
    return enterCurrentCandidatePreview();
}

bool ReaperProbePanel::restoreProbeCandidate() {
    // The gate comes first in the condition, so a refusal never reaches restorePreview.
    if (!gateRunCommand(false, true) || !acceptRunResult(runCoordinator_->restorePreview())) {
        return false;
    }
    captureSession_->ignoreNextProgrammaticTargetChanges();
    return true;
}

bool ReaperProbePanel::applyPreviewCandidate(bool confirmed) {
    if (!gateRunCommand(true, true)) {
        return false;
    }
    const ListenRunCommandResult result = runCoordinator_->applyPreviewCandidate(confirmed);
    if (result.status != ListenRunCommandStatus::applied) {
        logToReaper(&pluginInfo_,
                    "Tonvik Apply Preview Candidate failed: " + result.message + "\n");
        return false;
    }
    // Reached only after the coordinator has applied the candidate; a failed apply leaves the
    // panel's state alone.
    updateAutomatedTargetAppliedValues();
    captureSession_->ignoreNextProgrammaticTargetChanges();
    core_.selectedMode = 0;
    return true;
}

// Only applyPreviewCandidate uses the confirmation. The candidate and winner actions differ in
// their label but preview the same choice, the selected candidate.
bool ReaperProbePanel::performPreviewAction(NativePanelPreviewAction action, bool confirmed) {
    switch (action) {
    case NativePanelPreviewAction::previewBefore:
        return enterBeforePreview();
    case NativePanelPreviewAction::previewCandidate:
    case NativePanelPreviewAction::previewWinner:
        return enterPreviewFor(ListenRunPreviewChoice::selectedCandidate);
    case NativePanelPreviewAction::applyPreviewCandidate:
        return applyPreviewCandidate(confirmed);
    case NativePanelPreviewAction::restoreBaseline:
        return restoreProbeCandidate();
    default:
        return false;
    }
}

bool ReaperProbePanel::probeCandidateActive() const {
    return runCoordinator_->liveCandidateApplyActive();
}

bool ReaperProbePanel::promoteExternallyEditedPreviewTargets() {
    // Without a live candidate there are no preview targets to promote, so the coordinator is not
    // called.
    if (!probeCandidateActive()) {
        return false;
    }
    return runCoordinator_->promoteExternallyEditedPreviewTargets().status ==
           ListenRunCommandStatus::applied;
}

bool ReaperProbePanel::previewCandidateRequiresReplaceAutomationConfirmation() const {
    return runSnapshot().presentation.previewReplacesAutomation;
}

std::string ReaperProbePanel::previewCandidateReplaceAutomationDetail() const {
    return runCoordinator_->snapshot(true).presentation.previewAutomationPrompt;
}

bool ReaperProbePanel::activeStateFocusWarningRequired() const {
    const ListenRunSnapshot run = runSnapshot();
    return run.outputActive || run.preview.liveApplyActive;
}

PreviewActionsPresentation ReaperProbePanel::previewActionsPresentation() const {
    using Action = NativePanelPreviewAction;
    // Actions are offered in mode 0 only, the mode that entering a preview selects.
    if (core_.selectedMode != 0) {
        return {};
    }
    const ListenRunSnapshot run = runSnapshot();
    // Checked before the decision, so a live preview offers apply and restore whatever the run has
    // decided.
    if (run.preview.liveApplyActive) {
        return {"Apply Preview Candidate", Action::applyPreviewCandidate, "Restore Baseline",
                Action::restoreBaseline};
    }
    switch (run.decisionKind) {
    case ListenRunDecisionKind::soleSelection:
        return {"Preview Candidate", Action::previewCandidate, "", Action::none};
    case ListenRunDecisionKind::tournamentWinner:
        return {"Preview Winner", Action::previewWinner, "", Action::none};
    case ListenRunDecisionKind::baselineMatch:
    case ListenRunDecisionKind::baselineCandidateSelected:
    case ListenRunDecisionKind::baselineBeforeSelected:
        return {"Preview Candidate", Action::previewCandidate, "Preview Before",
                Action::previewBefore};
    default:
        return {};
    }
}

// Gives one text at a time, by priority: a blocked project switch hides a pending gesture
// restoration, and both hide the run's own safety status.
std::string ReaperProbePanel::activeSafetyStatus() const {
    if (lifecycle_.switchBlocked) {
        return paneltext::kProjectSwitchBlocked;
    }
    if (rows_.gestureRestorePending) {
        return "Target gesture restoration is incomplete. Press Escape in the target row or retry "
               "a restore action before continuing.";
    }
    return runSnapshot().presentation.safetyStatus;
}

} // namespace tonvik
