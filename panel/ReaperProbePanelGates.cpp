#include "panel/ReaperProbePanel.h"

namespace tonvik {

bool ReaperProbePanel::prepareListenCommand(bool newWork) {
    if (newWork) {
        if (!requireNewWork() || fxTargetPresetRecoveryActive()) {
            return false;
        }
        if (!adjustTargetRowGestureActive()) {
            return true;
        }
    }
    if (hostAdapter_->operationDepth != 0) {
        return false;
    }
    refreshProjectStateIfChanged(false);
    if (switchBlocked_ || projectLifecycleChangePending_ ||
        hostAdapter_->currentProjectIdentity() != owningProject_) {
        return false;
    }
    if (adjustTargetRowGestureActive() && !cancelAdjustTargetRowGesture()) {
        return false;
    }
    return !fxTargetPresetRecoveryActive();
}

bool ReaperProbePanel::requireNewWork() {
    if (hostAdapter_->operationDepth == 0) {
        refreshProjectStateIfChanged(false);
    }
    return !rowGestureRestorePending_ && !switchBlocked_ && !projectLifecycleChangePending_ &&
           hostAdapter_->currentProjectIdentity() == owningProject_;
}

bool ReaperProbePanel::newWorkAvailable() const {
    return !switchBlocked_ && !rowGestureRestorePending_;
}

} // namespace tonvik
