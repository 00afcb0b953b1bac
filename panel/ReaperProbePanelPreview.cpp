#include "panel/ReaperProbePanel.h"

#include "panel/ReaperProbePanelTexts.h"

namespace tonvik {

bool ReaperProbePanel::probeCandidateActive() const {
    return runCoordinator_->liveCandidateApplyActive();
}

bool ReaperProbePanel::promoteExternallyEditedPreviewTargets() {
    if (!probeCandidateActive()) {
        return false;
    }
    return runCoordinator_->promoteExternallyEditedPreviewTargets().status ==
           ListenRunCommandStatus::applied;
}

std::string ReaperProbePanel::activeSafetyStatus() const {
    if (switchBlocked_) {
        return paneltext::kProjectSwitchBlocked;
    }
    if (rowGestureRestorePending_) {
        return "Target gesture restoration is incomplete. Press Escape in the target row or retry "
               "a restore action before continuing.";
    }
    return runSnapshot().presentation.safetyStatus;
}

} // namespace tonvik
