#include "panel/ReaperProbePanel.h"

namespace tonvik {

bool ReaperProbePanel::endListenRun() {
    if (!prepareListenCommand(false) || switchBlocked_) {
        return false;
    }
    if (runCoordinator_->cancelRun().status != ListenRunCommandStatus::applied) {
        return false;
    }
    selectedMode_ = 0;
    blindReviewVisible_ = false;
    contextualPreparationFlags_ = {};
    return true;
}

bool ReaperProbePanel::resumeAuditionProbe() {
    if (!prepareListenCommand(true) || switchBlocked_) {
        return false;
    }
    if (runCoordinator_->resumeAudition().status != ListenRunCommandStatus::applied) {
        return false;
    }
    selectedMode_ = 1;
    return true;
}

bool ReaperProbePanel::auditionRoutingHandoffActive() const {
    return runSnapshot().outputActive;
}

bool ReaperProbePanel::furtherRefinementActionAvailable() const {
    const ListenRunSnapshot run = runSnapshot();
    if (switchBlocked_ || run.phase != ListenRunPhase::prepared || run.outputActive ||
        run.preview.liveApplyActive || run.preparedSetStale) {
        return false;
    }
    switch (run.decisionKind) {
    case ListenRunDecisionKind::none:
    case ListenRunDecisionKind::soleSelection:
    case ListenRunDecisionKind::noContender:
        return (run.availableActions & kListenActionFurtherRefinement) != 0;
    case ListenRunDecisionKind::tournamentWinner:
        return (run.availableActions & kListenActionTournament) != 0;
    default:
        return false;
    }
}

std::string ReaperProbePanel::comparisonActionTitle(const ListenRunSnapshot& snapshot) const {
    if ((snapshot.availableActions & kListenActionContinueBaselineMatch) != 0) {
        return "Continue Match";
    }
    return snapshot.tournamentCandidateCount <= 0 ? "Candidate vs. Before Match"
                                                  : "Winner vs. Before Match";
}

std::string ReaperProbePanel::comparisonActionTitle() const {
    return comparisonActionTitle(runSnapshot());
}

} // namespace tonvik
