// Keeping the run engine's search adaptation in line with the rows, and dropping a prepared batch.

#include "panel/ReaperProbePanel.h"

namespace tonvik {
namespace {

constexpr const char* kAdaptationNotUpdated =
    "Target settings were saved, but Search Adaptation could not be updated. ";

// Sends the rows as they stand, with the edited target's id when it is to be re-based.
bool sendTargetSettings(ListenRunCoordinator& coordinator, const AdjustTargetList& targets,
                        const std::string* rebaseId, std::string& editStatus) {
    ListenRunTargetSettingsCommand command;
    command.targets = targets;
    if (rebaseId != nullptr) {
        command.change = ListenRunTargetSettingsChange::rebaseTarget;
        command.targetId = *rebaseId;
    }
    const ListenRunCommandResult result = coordinator.targetSettingsChanged(command);
    if (result.status != ListenRunCommandStatus::applied) {
        editStatus = kAdaptationNotUpdated;
        editStatus += result.message;
        return false;
    }
    return true;
}

} // namespace

bool ReaperProbePanel::synchronizeAdaptationTargets() {
    return sendTargetSettings(*runCoordinator_, adjustTargets_, nullptr, editStatus_);
}

bool ReaperProbePanel::rebaseAdaptationTarget(std::size_t row) {
    if (row >= adjustTargets_.targets.size()) {
        return false;
    }
    return sendTargetSettings(*runCoordinator_, adjustTargets_,
                              &adjustTargets_.targets[row].stableId, editStatus_);
}

bool ReaperProbePanel::clearPreparedCandidateValues() {
    (void)runCoordinator_->cancelRun();
    runSettings_.blindReviewVisible = false;
    runSettings_.continuationPrompt = 0;
    runSettings_.contextualPreparationFlags = {};
    rows_.pendingTargetHide.reset();
    rows_.preparedTargetHideDetail.clear();
    return true;
}

} // namespace tonvik
