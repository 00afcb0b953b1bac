#pragma once

// The panel's tests reach the sessions the panel owns and read its state through this friend;
// states are reached through commands wherever a command of the panel already exists.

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

    ListenRunCoordinator& run() { return *panel_.runCoordinator_; }
    FxTargetPresetController& presets() { return *panel_.presetController_; }
    AdjustTargetRowCommands& rowCommands() { return *panel_.rowCommands_; }
    AdjustTargetRowPresentation& rowPresentation() { return panel_.rowPresentation_; }
    TargetCaptureSession& capture() { return *panel_.captureSession_; }

    // A continuous drag begun as the rows view begins one.
    bool beginContinuousGesture(const std::string& rowId, ContinuousTargetGesture role) {
        if (!panel_.rowCommands_->beginContinuousGesture(rowId, role)) {
            return false;
        }
        panel_.rowGestureTargetId_ = rowId;
        panel_.rowGestureKind_ = role;
        return true;
    }

    std::unordered_map<std::string, ReaperProbePanel::SuggestedEdit>& suggestedEdits() {
        return panel_.suggestedEdits_;
    }
    std::unordered_map<std::string, double>& automatedTargetAppliedValues() {
        return panel_.automatedTargetAppliedValues_;
    }

    std::uint64_t owningProject() const { return panel_.owningProject_; }
    std::uint64_t blockedProject() const { return panel_.blockedProject_; }
    bool lifecycleChangePending() const { return panel_.projectLifecycleChangePending_; }
    bool undoPending() const { return panel_.projectUndoPending_; }
    bool gestureRestorePending() const { return panel_.rowGestureRestorePending_; }
    // A target-row gesture whose restoration failed: the panel refuses new work until it is done.
    void setGestureRestorePending(bool pending) { panel_.rowGestureRestorePending_ = pending; }
    bool skipNextCaptureTick() const { return panel_.skipNextCaptureTick_; }
    const std::string& editStatus() const { return panel_.editStatus_; }
    const std::string& presetStatus() const { return panel_.presetStatus_; }
    const std::vector<std::string>& rowRevealIds() const { return panel_.rowRevealIds_; }
    bool blindReviewVisible() const { return panel_.blindReviewVisible_; }
    // The window the panel was handed, and whether it is open.
    const ReaperProbePanelWindow& window() const { return *panel_.window_; }
    bool windowOpen() const { return panel_.windowOpen_; }
    // Where fresh preparation seeds take their random draws from.
    void setRandomDraws(RandomDrawSource draws) { panel_.randomDraws_ = std::move(draws); }

  private:
    ReaperProbePanel& panel_;
};

} // namespace tonvik
