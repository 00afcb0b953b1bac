// Row drags as the panel runs them: which row and handle is dragged, capture suppressed while
// a drag writes the live value, and a cancel that restores the start only in its own project.

#include "panel/ReaperProbePanel.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <string>

namespace tonvik {
namespace {

constexpr const char* kGestureRestoreNeedsSourceProject =
    "Return to the source project before restoring the target gesture.";

} // namespace

// Turns a step's result into the status line and passes it through, so callers can wrap a command
// in it. Success wipes an earlier message, so text that must survive has to be saved first or set
// afterwards.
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

// Clears the panel's record of the drag and hands back the row id, which the finish still needs. A
// second call returns an empty id.
std::string ReaperProbePanel::endRowGesture() {
    std::string rowId = std::move(rows_.gestureTargetId);
    // A moved-from string has no guaranteed content, so it is emptied explicitly.
    rows_.gestureTargetId.clear();
    rows_.gestureKind.reset();
    return rowId;
}

// Returns a copy, which stays valid when the target list changes; empty for an unknown id.
std::optional<TargetIdentity> ReaperProbePanel::rowIdentity(const std::string& rowId) const {
    const std::vector<CapturedTarget>& targets = adjustTargets_.targets;
    const auto row = std::find_if(targets.begin(), targets.end(), [&](const auto& target) {
        return targetMatchesStableId(target, rowId);
    });
    return row == targets.end() ? std::nullopt : std::optional<TargetIdentity>(row->identity);
}

// Runs one step of a drag and decides whether the drag survives a failure. The step runs under its
// own guard, and the project is checked again afterwards, because it may have changed while the
// step ran.
bool ReaperProbePanel::runRowGestureStep(bool completing, const std::function<bool()>& step) {
    bool succeeded = false;
    bool groundMoved = false;
    {
        // The inner scope ends this guard before a possible cancel, which takes its own.
        const HostAdapter::ControlOperation guard(*hostAdapter_);
        succeeded = step();
        groundMoved = !guard.current() || lifecycle_.lifecycleChangePending ||
                      hostAdapter_->currentProjectIdentity() != lifecycle_.owningProject;
    }
    // A completion that still holds its drag could not restore the drag's start.
    const bool cut = completing || groundMoved || rowCommands_->gestureLiveValueAdrift();
    // A failed update with the project in place and the live value not adrift leaves the drag
    // running, so the next move can try again. A failed completion is always cut, as is any
    // failure after the ground moved.
    if (succeeded || !adjustTargetRowGestureActive() || !cut) {
        return succeeded;
    }
    // The step's own message stays when the cancel put everything back.
    const std::string stepStatus = editStatus_;
    // The cancel rewrites editStatus_: when it succeeds it clears it, so the step's message is put
    // back; when it fails its own message stays.
    if (cancelAdjustTargetRowGesture()) {
        editStatus_ = stepStatus;
    }
    return false;
}

// Answer for a drag whose gate closed midway: the drag is cancelled instead of being left half
// done, and the step still counts as refused.
bool ReaperProbePanel::refuseRowGestureStep() {
    if (adjustTargetRowGestureActive()) {
        cancelAdjustTargetRowGesture();
    }
    return false;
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
    // Recorded only after the begin succeeded. The kind matters later: update, completion and
    // cancel use it to decide whether capture has to be suppressed.
    rows_.gestureTargetId = rowId;
    rows_.gestureKind = role;
    return true;
}

bool ReaperProbePanel::updateAdjustTargetRowGesture(double coordinate) {
    if (!requireNewWork()) {
        return refuseRowGestureStep();
    }
    if (selectedModeSegment() != 0) {
        return refuseGestureOutsideAdjust();
    }
    return runRowGestureStep(false, [&] {
        // Only a Center drag suppresses capture on each move; moving another handle does not count
        // as a live write here.
        if (rowCommands_->continuousGestureActive() &&
            rows_.gestureKind == ContinuousTargetGesture::Center) {
            captureSession_->ignoreNextProgrammaticTargetChanges();
        }
        return reportGestureStep(rowCommands_->updateContinuousGestureCoordinate(coordinate));
    });
}

bool ReaperProbePanel::completeAdjustTargetRowGesture() {
    if (!requireNewWork()) {
        return refuseRowGestureStep();
    }
    if (!rowCommands_->continuousGestureActive()) {
        return false;
    }
    // Formatting a dragged bound of an FX parameter writes the live value on the way.
    if (rows_.gestureKind && *rows_.gestureKind != ContinuousTargetGesture::Center) {
        const std::optional<TargetIdentity> identity = rowIdentity(rows_.gestureTargetId);
        if (identity && identity->kind == TargetKind::fxParameter) {
            captureSession_->ignoreNextProgrammaticTargetChanges();
        }
    }
    // The result is not reported inside the step, because finishAdjustTargetRowCommand receives it
    // below, false included.
    const bool completed =
        runRowGestureStep(true, [&] { return rowCommands_->completeContinuousGesture(); });
    if (adjustTargetRowGestureActive()) {
        return false; // its restore is held, with its message
    }
    const HostAdapter::ControlOperation guard(*hostAdapter_);
    // The argument is evaluated first, so the drag record is already empty when the finish runs.
    // After a failed completion whose cancel succeeded, the cancel has cleared the record and the
    // finish gets false with an empty id.
    return finishAdjustTargetRowCommand(completed, endRowGesture());
}

bool ReaperProbePanel::beginAdjustTargetRowPillValueGesture(std::string rowId, std::string pillId) {
    if (!requireNewWork()) {
        return false;
    }
    const HostAdapter::ControlOperation guard(*hostAdapter_);
    // Looked up before the begin, since the live edit needs an identity to give the value back to;
    // an unknown row is refused with nothing written.
    const std::optional<TargetIdentity> identity = rowIdentity(rowId);
    if (selectedModeSegment() != 0 || !identity) {
        return false;
    }
    captureSession_->ignoreNextProgrammaticTargetChanges();
    // The begin makes the pill the live value: a begin that fails gives the value back, or
    // holds it for the owning project.
    const bool begun = liveRestore_.runLiveEdit(
        liveRestoreGround(), *identity,
        [&] { return reportGestureStep(rowCommands_->beginDiscreteValueGesture(rowId, pillId)); },
        editStatus_);
    if (!begun) {
        return false;
    }
    rows_.gestureTargetId = rowId;
    // A pill drag has no handle kind. Resetting it keeps a Center left from an earlier drag from
    // being mistaken for this one.
    rows_.gestureKind.reset();
    return true;
}

bool ReaperProbePanel::updateAdjustTargetRowPillValueGesture(double coordinate) {
    if (!requireNewWork()) {
        return refuseRowGestureStep();
    }
    if (selectedModeSegment() != 0 || !rowCommands_->discreteGestureActive()) {
        return false;
    }
    // The live value moves with every step, so capture is suppressed each time, not just at the
    // begin.
    return runRowGestureStep(false, [&] {
        captureSession_->ignoreNextProgrammaticTargetChanges();
        return reportGestureStep(rowCommands_->updateDiscreteValueGestureCoordinate(coordinate));
    });
}

bool ReaperProbePanel::completeAdjustTargetRowPillValueGesture() {
    if (!requireNewWork()) {
        return refuseRowGestureStep();
    }
    if (!rowCommands_->discreteGestureActive()) {
        return false;
    }
    const bool completed = runRowGestureStep(true, [&] {
        captureSession_->ignoreNextProgrammaticTargetChanges();
        // Reported inside the step, so a failure's text is already in editStatus_ when
        // runRowGestureStep saves it around the cancel.
        return reportGestureStep(rowCommands_->completeDiscreteValueGesture());
    });
    if (adjustTargetRowGestureActive()) {
        return false; // its restore is held, with its message
    }
    // Ends the record before the result is tested, so a failed completion leaves no drag behind
    // either.
    const std::string rowId = endRowGesture();
    if (!completed) {
        return false;
    }
    const HostAdapter::ControlOperation guard(*hostAdapter_);
    const bool finished = finishAdjustTargetRowCommand(true, rowId);
    // As with selecting a pill, an active probe candidate must take over the new value.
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
    rows_.gestureTargetId = rowId;
    rows_.gestureKind.reset();
    return true;
}

// Weight drags use neither capture suppression nor runRowGestureStep, as they are not treated as
// writing the live value. A closed gate only refuses the step and does not cancel the drag.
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
    // The step is reported before the finish, so its success cannot wipe a message the finish
    // leaves. On failure the finish is skipped.
    return reportGestureStep(completed) && finishAdjustTargetRowCommand(true, rowId);
}

// Puts the start of a drag back, or keeps the drag for a later try. Outside the owning project
// nothing is written and both the row id and the command's drag stay, so the same call can be
// repeated after returning.
bool ReaperProbePanel::cancelAdjustTargetRowGesture() {
    const HostAdapter::ControlOperation guard(*hostAdapter_);
    // The start of a drag can only be written back in the project it belongs to.
    if (adjustTargetRowGestureActive() &&
        (hostAdapter_->currentProjectIdentity() != lifecycle_.owningProject ||
         lifecycle_.lifecycleChangePending)) {
        rows_.gestureRestorePending = true;
        editStatus_ = kGestureRestoreNeedsSourceProject;
        return false;
    }
    // Only pill value drags and Center drags have a live value to write back; weight drags and the
    // other handles need no suppression.
    if (rowCommands_->discreteValueGestureActive() ||
        (rowCommands_->continuousGestureActive() &&
         rows_.gestureKind == ContinuousTargetGesture::Center)) {
        captureSession_->ignoreNextProgrammaticTargetChanges();
    }
    const bool cancelled = rowCommands_->discreteGestureActive()
                               ? rowCommands_->cancelDiscreteGesture()
                               : rowCommands_->cancelContinuousGesture();
    // A failed restore stays pending with its row id kept, unless the target turns out to be gone.
    rows_.gestureRestorePending = !cancelled;
    if (cancelled) {
        endRowGesture();
    } else if (letGoOfGoneGestureTarget()) {
        return false; // the status names the target that is gone
    }
    return reportGestureStep(cancelled);
}

// Ends a drag that can no longer be restored because its target is gone. A row id missing from the
// list is not enough: the answer is then false and the restore stays pending.
bool ReaperProbePanel::letGoOfGoneGestureTarget() {
    const std::optional<TargetIdentity> identity = rowIdentity(rows_.gestureTargetId);
    std::string status;
    if (!identity || !liveRestore_.targetGone(liveRestoreGround(), *identity,
                                              heldTargetName(*identity), status)) {
        return false;
    }
    // Nothing is left to give the start back to; the drag's undo block closes with it.
    rowCommands_->forgetGesture();
    endRowGesture();
    rows_.gestureRestorePending = false;
    // Taken over only once the drag is let go; on the false path the local text is dropped and the
    // caller reports the command's error.
    editStatus_ = std::move(status);
    return true;
}

} // namespace tonvik
