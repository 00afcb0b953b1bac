/*
 * Decides whether the panel may act on the project right now, and leaves a status text for the
 * user when it may not. The gates build on each other: an edit needs what new work needs plus no
 * target drag, and new work needs the owning project in front and no restore still outstanding.
 * They are more than queries, since passing through one can refresh the project state, retry a
 * held restore or cancel a drag.
 */
#include "panel/ReaperProbePanel.h"

#include "panel/ReaperProbePanelTexts.h"

#include <algorithm>
#include <utility>

namespace tonvik {
namespace {

constexpr const char* kFinishTargetDragFirst = "Finish or cancel the target drag first.";

} // namespace

bool ReaperProbePanel::prepareListenCommand(bool newWork) {
    if (newWork) {
        if (!requireNewWork() || fxTargetPresetRecoveryActive()) {
            return false;
        }
        // New work without a drag is done here, as requireNewWork has already checked the project.
        // With a drag it goes on to the cancel below, which needs operationDepth to be zero.
        if (!adjustTargetRowGestureActive()) {
            return true;
        }
    }
    if (hostAdapter_->operationDepth != 0) {
        return false;
    }
    refreshProjectStateIfChanged(false);
    if (lifecycle_.switchBlocked || lifecycle_.lifecycleChangePending ||
        hostAdapter_->currentProjectIdentity() != lifecycle_.owningProject) {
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
    const bool owning = !lifecycle_.switchBlocked && !lifecycle_.lifecycleChangePending &&
                        hostAdapter_->currentProjectIdentity() == lifecycle_.owningProject;
    // A held live restore is tried again first; new work waits until it is done.
    if (owning && liveRestore_.held() && hostAdapter_->operationDepth == 0) {
        liveRestore_.restore(liveRestoreGround(), editStatus_);
    }
    // The hold is read again here because the retry above may just have released it; if it did,
    // this same call lets the new work through.
    return owning && !rows_.gestureRestorePending && !liveRestore_.held();
}

bool ReaperProbePanel::requireNewEdit() {
    if (!requireNewWork()) {
        return refuseUnchangedEdit();
    }
    if (adjustTargetRowGestureActive()) {
        editStatus_ = kFinishTargetDragFirst;
        return false;
    }
    return true;
}

bool ReaperProbePanel::refuseUnchangedEdit() {
    // A text that is already there is kept, since the step that set it knew the more exact reason.
    if (editStatus_.empty()) {
        editStatus_ = hostAdapter_->currentProjectIdentity() == lifecycle_.owningProject
                          ? paneltext::kEditNotMade
                          : paneltext::kEditNeedsSourceProject;
    }
    return false;
}

bool ReaperProbePanel::refuseRunCommand() {
    if (!activeSafetyStatus().empty() || liveRestore_.held() || fxTargetPresetRecoveryActive()) {
        return false;
    }
    return refuseRunCommand(hostAdapter_->currentProjectIdentity() == lifecycle_.owningProject
                                ? paneltext::kRunCommandNotMade
                                : paneltext::kRunCommandNeedsSourceProject);
}

bool ReaperProbePanel::refuseRunCommand(std::string text) {
    editStatus_ = std::move(text);
    // Copied from editStatus_ and not from text, which has been moved from by now.
    runSettings_.shownRefusal = editStatus_;
    return false;
}

// The const counterpart of requireNewWork: it neither refreshes nor retries a restore, and it does
// not compare the current project with the owning one, so a true here does not replace the gate.
bool ReaperProbePanel::newWorkAvailable() const {
    return !lifecycle_.switchBlocked && !rows_.gestureRestorePending && !liveRestore_.held();
}

std::string ReaperProbePanel::heldTargetName(const TargetIdentity& identity) {
    const std::string id = stableTargetId(identity);
    const std::vector<CapturedTarget>& targets = adjustTargets_.targets;
    // A target that still has a row goes by its row title; otherwise the host is asked for the
    // track name.
    const auto row = std::find_if(targets.begin(), targets.end(),
                                  [&](const CapturedTarget& t) { return t.stableId == id; });
    if (row != targets.end()) {
        return ::tonvik::targetRowDisplay(*row, false, std::nullopt).title;
    }
    return hostAdapter_->currentTrackName(identity);
}

} // namespace tonvik
