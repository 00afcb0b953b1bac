#pragma once

// The panel's tests read the panel's state and the sessions it owns through this friend, and
// reach states through the panel's commands. The few writers below reach a state that no
// command reaches in a test's time; each says why.

#include "panel/ReaperProbePanel.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tonvik {

class ReaperProbePanelTestAccess {
  public:
    explicit ReaperProbePanelTestAccess(ReaperProbePanel& panel) : panel_(panel) {}

    // --- Readers ---
    const ListenRunCoordinator& run() const { return *panel_.runCoordinator_; }
    const FxTargetPresetController& presets() const { return *panel_.presetController_; }
    const AdjustTargetRowCommands& rowCommands() const { return *panel_.rowCommands_; }
    const TargetCaptureSession& capture() const { return *panel_.captureSession_; }
    const std::string& editStatus() const { return panel_.editStatus_; }
    // Each area's own state.
    const PanelCoreState& core() const { return panel_.core_; }
    const PanelCaptureState& captureState() const { return panel_.capture_; }
    const PanelRowState& rows() const { return panel_.rows_; }
    const PanelPresetState& presetState() const { return panel_.presets_; }
    const PanelLifecycleState& lifecycle() const { return panel_.lifecycle_; }
    const PanelRunSettingsState& runSettings() const { return panel_.runSettings_; }
    // The window the panel was handed.
    const ReaperProbePanelWindow& window() const { return *panel_.window_; }

    // --- Writers ---
    // A run the run engine prepared with the panel left in its mode: the panel's own
    // preparation also enters Blind mode and hears the preflight's window, and the tests of a
    // prepared run under Adjust mode need a fixed window without the switch.
    ListenRunCommandResult prepareRunBehindThePanel(const ListenRunPreparationCommand& command) {
        return panel_.runCoordinator_->prepareCandidates(command);
    }
    // A Live Preview parked as a preparation parks it before rendering: the panel's own
    // preparation renders at once and takes the parked preview on or back within the command.
    ListenRunCommandResult parkPreviewForPreparation() {
        return panel_.runCoordinator_->suspendPreviewForPreparation();
    }
    // The run engine's fade advanced by exact steps: the reference the panel's clock-driven
    // ticks are held to.
    ListenRunCommandResult advanceRunFade(double elapsedSeconds) {
        return panel_.runCoordinator_->advanceMatchTransition(elapsedSeconds);
    }
    // A row drag held while a match fades: the panel begins drags only in Adjust mode, and the
    // tick's refusal guards a drag the views still hold as the mode changes.
    bool holdRowDragOutsideAdjust(const std::string& rowId, ContinuousTargetGesture role) {
        if (!panel_.rowCommands_->beginContinuousGesture(rowId, role)) {
            return false;
        }
        panel_.rows_.gestureTargetId = rowId;
        panel_.rows_.gestureKind = role;
        return true;
    }
    // A preset load whose rollback failed, from a preflight the test made: the panel's load
    // command reaches Load Recovery only through a library file on disk.
    FxPresetLoadCommitResult commitPresetLoad(const FxPresetLoadPreflightResult& preflight) {
        return panel_.presetController_->commitLoad(preflight, panel_.adjustTargets_);
    }
    // A target-row gesture whose restoration failed: the panel refuses new work until it is
    // done. Reaching it takes a host that refuses the restore at the gesture's end.
    void setGestureRestorePending(bool pending) { panel_.rows_.gestureRestorePending = pending; }
    // Where fresh preparation seeds take their random draws from: the system's draws cannot be
    // made to fail.
    void setRandomDraws(RandomDrawSource draws) {
        panel_.runSettings_.randomDraws = std::move(draws);
    }
    // A pill suggestion of the test's own making: the suggestion proposer offers one layout
    // per row, and the tests of the row display need every kind of proposal.
    void putSuggestedEdit(const std::string& rowId, ReaperProbePanel::SuggestedEdit edit) {
        panel_.rows_.suggestedEdits[rowId] = std::move(edit);
    }
    // The value an automated target holds after an applied winner, as a winner apply records
    // it: applying one takes a whole run to its Baseline Match.
    void setAutomatedTargetAppliedValue(const std::string& rowId, double value) {
        panel_.runSettings_.automatedTargetAppliedValues[rowId] = value;
    }

    // The panel forgets what it read of the targets and the rows it built from them: its next
    // rows are what a first refresh shows, the reference a kept answer is held to.
    void forgetTargetReads() { panel_.refresh_.forgetTargetReads(); }

  private:
    ReaperProbePanel& panel_;
};

} // namespace tonvik
