#include "panel/ReaperProbePanel.h"

namespace tonvik {
namespace {

constexpr const char* kFinishTargetDragFirst = "Finish or cancel the target drag first.";

} // namespace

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
    const bool owning = !switchBlocked_ && !projectLifecycleChangePending_ &&
                        hostAdapter_->currentProjectIdentity() == owningProject_;
    // A held live restore is tried again first; new work waits until it is done.
    if (owning && heldLiveRestore_ && hostAdapter_->operationDepth == 0) {
        restoreHeldLiveValue();
    }
    return owning && !rowGestureRestorePending_ && !heldLiveRestore_;
}

bool ReaperProbePanel::requireNewEdit() {
    if (!requireNewWork()) {
        return false;
    }
    if (adjustTargetRowGestureActive()) {
        editStatus_ = kFinishTargetDragFirst;
        return false;
    }
    return true;
}

bool ReaperProbePanel::newWorkAvailable() const {
    return !switchBlocked_ && !rowGestureRestorePending_ && !heldLiveRestore_;
}

} // namespace tonvik
