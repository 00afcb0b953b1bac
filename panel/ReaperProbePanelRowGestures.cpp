// Row drags as the panel runs them: which row and handle is dragged, capture suppressed while
// a drag writes the live value, and a cancel that restores the start only in its own project.

#include "panel/ReaperProbePanel.h"

#include <algorithm>
#include <string>

namespace tonvik {
namespace {

constexpr const char* kGestureRestoreNeedsSourceProject =
    "Return to the source project before restoring the target gesture.";

} // namespace

bool ReaperProbePanel::reportGestureStep(bool succeeded) {
    if (succeeded) {
        editStatus_.clear();
    } else {
        editStatus_ = rowCommands_->lastError();
    }
    return succeeded;
}

bool ReaperProbePanel::refuseGestureOutsideAdjust() {
    editStatus_ = rowCommands_->lastError();
    return false;
}

std::string ReaperProbePanel::endRowGesture() {
    std::string rowId = std::move(rowGestureTargetId_);
    rowGestureTargetId_.clear();
    rowGestureKind_.reset();
    return rowId;
}

bool ReaperProbePanel::beginAdjustTargetRowGesture(std::string rowId,
                                                   ContinuousTargetGesture role) {
    if (!requireNewWork()) {
        return false;
    }
    const HostAdapter::ControlOperation guard(*hostAdapter_);
    if (selectedModeSegment() != 0) {
        return refuseGestureOutsideAdjust();
    }
    if (!reportGestureStep(rowCommands_->beginContinuousGesture(rowId, role))) {
        return false;
    }
    rowGestureTargetId_ = rowId;
    rowGestureKind_ = role;
    return true;
}

bool ReaperProbePanel::updateAdjustTargetRowGesture(double coordinate) {
    if (!requireNewWork()) {
        return false;
    }
    const HostAdapter::ControlOperation guard(*hostAdapter_);
    if (selectedModeSegment() != 0) {
        return refuseGestureOutsideAdjust();
    }
    if (rowCommands_->continuousGestureActive() &&
        rowGestureKind_ == ContinuousTargetGesture::Center) {
        captureSession_->ignoreNextProgrammaticTargetChanges();
    }
    return reportGestureStep(rowCommands_->updateContinuousGestureCoordinate(coordinate));
}

bool ReaperProbePanel::completeAdjustTargetRowGesture() {
    if (!requireNewWork()) {
        return false;
    }
    const HostAdapter::ControlOperation guard(*hostAdapter_);
    if (!rowCommands_->continuousGestureActive()) {
        return false;
    }
    // Formatting a dragged bound of an FX parameter writes the live value on the way.
    if (rowGestureKind_ && *rowGestureKind_ != ContinuousTargetGesture::Center) {
        const std::vector<CapturedTarget>& targets = adjustTargets_.targets;
        const auto row = std::find_if(targets.begin(), targets.end(), [&](const auto& target) {
            return targetMatchesStableId(target, rowGestureTargetId_);
        });
        if (row != targets.end() && row->identity.kind == TargetKind::fxParameter) {
            captureSession_->ignoreNextProgrammaticTargetChanges();
        }
    }
    const bool completed = rowCommands_->completeContinuousGesture();
    return finishAdjustTargetRowCommand(completed, endRowGesture());
}

bool ReaperProbePanel::beginAdjustTargetRowPillValueGesture(std::string rowId, std::string pillId) {
    if (!requireNewWork()) {
        return false;
    }
    const HostAdapter::ControlOperation guard(*hostAdapter_);
    if (selectedModeSegment() != 0) {
        return false;
    }
    captureSession_->ignoreNextProgrammaticTargetChanges();
    if (!reportGestureStep(rowCommands_->beginDiscreteValueGesture(rowId, pillId))) {
        return false;
    }
    rowGestureTargetId_ = rowId;
    rowGestureKind_.reset();
    return true;
}

bool ReaperProbePanel::updateAdjustTargetRowPillValueGesture(double coordinate) {
    if (!requireNewWork()) {
        return false;
    }
    const HostAdapter::ControlOperation guard(*hostAdapter_);
    if (selectedModeSegment() != 0 || !rowCommands_->discreteGestureActive()) {
        return false;
    }
    captureSession_->ignoreNextProgrammaticTargetChanges();
    return reportGestureStep(rowCommands_->updateDiscreteValueGestureCoordinate(coordinate));
}

bool ReaperProbePanel::completeAdjustTargetRowPillValueGesture() {
    if (!requireNewWork()) {
        return false;
    }
    const HostAdapter::ControlOperation guard(*hostAdapter_);
    if (!rowCommands_->discreteGestureActive()) {
        return false;
    }
    const bool completed = rowCommands_->completeDiscreteValueGesture();
    const std::string rowId = endRowGesture();
    if (!reportGestureStep(completed)) {
        return false;
    }
    const bool finished = finishAdjustTargetRowCommand(true, rowId);
    if (finished && probeCandidateActive()) {
        return promoteExternallyEditedPreviewTargets();
    }
    return finished;
}

bool ReaperProbePanel::beginAdjustTargetRowPillWeightGesture(std::string rowId,
                                                             std::string pillId) {
    if (!requireNewWork()) {
        return false;
    }
    const HostAdapter::ControlOperation guard(*hostAdapter_);
    if (selectedModeSegment() != 0) {
        return refuseGestureOutsideAdjust();
    }
    if (!reportGestureStep(rowCommands_->beginDiscreteWeightGesture(rowId, pillId))) {
        return false;
    }
    rowGestureTargetId_ = rowId;
    rowGestureKind_.reset();
    return true;
}

bool ReaperProbePanel::updateAdjustTargetRowPillWeightGesture(double share) {
    if (!requireNewWork()) {
        return false;
    }
    const HostAdapter::ControlOperation guard(*hostAdapter_);
    if (selectedModeSegment() != 0) {
        return refuseGestureOutsideAdjust();
    }
    return reportGestureStep(rowCommands_->updateDiscreteWeightGesture(share));
}

bool ReaperProbePanel::completeAdjustTargetRowPillWeightGesture() {
    if (!requireNewWork()) {
        return false;
    }
    const HostAdapter::ControlOperation guard(*hostAdapter_);
    if (!rowCommands_->discreteGestureActive()) {
        return false;
    }
    const bool completed = rowCommands_->completeDiscreteWeightGesture();
    const std::string rowId = endRowGesture();
    return reportGestureStep(completed) && finishAdjustTargetRowCommand(true, rowId);
}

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
        endRowGesture();
    }
    return reportGestureStep(cancelled);
}

} // namespace tonvik
