#include "panel/ReaperProbePanel.h"

namespace tonvik {

namespace {

constexpr const char* kGestureRestoreNeedsSourceProject =
    "Return to the source project before restoring the target gesture.";

} // namespace

bool ReaperProbePanel::cancelAdjustTargetRowGesture() {
    const HostAdapter::ControlOperation guard(*hostAdapter_);
    // The start of a drag can only be written back in the project it belongs to.
    if (adjustTargetRowGestureActive() &&
        (hostAdapter_->currentProjectIdentity() != owningProject_ ||
         projectLifecycleChangePending_)) {
        rowGestureRestorePending_ = true;
        editStatus_ = kGestureRestoreNeedsSourceProject;
        return false;
    }
    if (rowCommands_->discreteValueGestureActive() ||
        (rowCommands_->continuousGestureActive() &&
         rowGestureKind_ == ContinuousTargetGesture::Center)) {
        captureSession_->ignoreNextProgrammaticTargetChanges();
    }
    const bool cancelled = rowCommands_->discreteGestureActive()
                               ? rowCommands_->cancelDiscreteGesture()
                               : rowCommands_->cancelContinuousGesture();
    rowGestureRestorePending_ = !cancelled;
    if (cancelled) {
        rowGestureTargetId_.clear();
        rowGestureKind_.reset();
        editStatus_.clear();
    } else {
        editStatus_ = rowCommands_->lastError();
    }
    return cancelled;
}

std::vector<std::string>
ReaperProbePanel::preparedVariationTargetIds(const std::vector<std::string>& ids) const {
    return runCoordinator_->preparedVariationTargetIds(ids);
}

} // namespace tonvik
