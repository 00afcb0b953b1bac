#include "panel/ReaperProbePanel.h"

#include "panel/ReaperProbePanelTexts.h"

namespace tonvik {

bool ReaperProbePanel::fxTargetPresetRecoveryActive() const {
    return presetController_->loadRecovery().has_value();
}

bool ReaperProbePanel::presetRecoveryInOwningProject() const {
    const std::optional<FxPresetLoadRecovery>& recovery = presetController_->loadRecovery();
    if (!recovery) {
        return true; // nothing to act on: the controller answers for itself
    }
    const std::uint64_t project = hostAdapter_->currentProjectIdentity();
    return project == owningProject_ && project == recovery->projectIdentity;
}

// In another tab (a copy of the project shows the same FX) a retry would rewrite the record's
// failures and an accept would drop the record for a project it is not about.
bool ReaperProbePanel::refusePresetRecovery() {
    presetStatus_ = paneltext::kProjectSwitchBlocked;
    return false;
}

bool ReaperProbePanel::retryFxTargetPresetRestore() {
    if (!presetRecoveryInOwningProject()) {
        return refusePresetRecovery();
    }
    const bool restored = presetController_->retryRestore();
    presetStatus_ = restored ? "FX Target Preset Load Recovery restored prior state"
                             : "FX Target Preset Load Recovery restore is still incomplete";
    if (restored) {
        reloadAdjustTargetsFromProject();
    }
    return restored;
}

bool ReaperProbePanel::acceptFxTargetPresetCurrentState(bool confirmed) {
    if (!presetRecoveryInOwningProject()) {
        return refusePresetRecovery();
    }
    const bool accepted = presetController_->acceptCurrentState(confirmed);
    presetStatus_ = accepted ? "Current FX and project target state accepted"
                             : "Accept Current State requires revalidation and confirmation";
    if (accepted) {
        reloadAdjustTargetsFromProject();
    }
    return accepted;
}

} // namespace tonvik
