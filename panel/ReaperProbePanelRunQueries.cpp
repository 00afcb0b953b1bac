#include "panel/ReaperProbePanel.h"

#include "model/NumberText.h"

namespace tonvik {

namespace {

constexpr double kDefaultAuditionLevel = -18.0;

bool hasAction(const ListenRunSnapshot& snapshot, std::uint64_t action) {
    return (snapshot.availableActions & action) != 0;
}

bool tournamentDecision(ListenRunDecisionKind kind) {
    return kind == ListenRunDecisionKind::tournamentMatch ||
           kind == ListenRunDecisionKind::tournamentWinner;
}

} // namespace

ReaperProbePanel::RefreshPass::RefreshPass(const ReaperProbePanel& panel) : panel_(panel) {
    ++panel_.refreshPasses_;
}

ReaperProbePanel::RefreshPass::~RefreshPass() {
    if (--panel_.refreshPasses_ == 0) {
        panel_.passSnapshot_.reset();
        panel_.passReadsProject_.reset();
    }
}

// Nothing the snapshot is built from changes while the views only read, but a switch of tabs
// seen by any REAPER call of theirs.
ListenRunSnapshot ReaperProbePanel::runSnapshot() const {
    if (refreshPasses_ == 0) {
        return runCoordinator_->snapshot(false);
    }
    const std::uint64_t project = hostAdapter_->currentProjectIdentity();
    if (!passSnapshot_ || passSnapshot_->project != project) {
        passSnapshot_ = PassSnapshot{project, runCoordinator_->snapshot(false)};
    }
    return passSnapshot_->run;
}

bool ReaperProbePanel::applyWinnerActionAvailable() const {
    return hasAction(runSnapshot(), kListenActionApplyWinner);
}

bool ReaperProbePanel::tournamentIndicatorActive() const {
    return tournamentDecision(runSnapshot().decisionKind);
}

bool ReaperProbePanel::auditionRoutingHandoffActive() const {
    return runSnapshot().outputActive;
}

bool ReaperProbePanel::staleAuditionRecoveryRequired() const {
    return runSnapshot().staleAuditionRecovery;
}

bool ReaperProbePanel::hasResumableListenRun() const {
    return hasAction(runSnapshot(), kListenActionResumeAudition);
}

bool ReaperProbePanel::auditionMutePending() const {
    return runSnapshot().auditionMutedAwaitingRetry;
}

bool ReaperProbePanel::tournamentDropConfirmationPending() const {
    return runSnapshot().promptKind == ListenRunPromptKind::tournamentDropConfirmation;
}

std::string ReaperProbePanel::tournamentDropConfirmationDetail() const {
    return runSnapshot().presentation.dropConfirmationDetail;
}

bool ReaperProbePanel::keepBaselineAndEndRunActionAvailable() const {
    return hasAction(runSnapshot(), kListenActionKeepBefore);
}

bool ReaperProbePanel::auditionWinnerRequiresReplaceAutomationConfirmation() const {
    return runSnapshot().presentation.winnerReplacesAutomation;
}

std::string ReaperProbePanel::auditionWinnerReplaceAutomationDetail() const {
    return runCoordinator_->snapshot(true).presentation.winnerAutomationPrompt;
}

std::string ReaperProbePanel::candidateValueStatus() const {
    return runCoordinator_->snapshot(true).presentation.candidateValueStatus;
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
        return hasAction(run, kListenActionFurtherRefinement);
    case ListenRunDecisionKind::tournamentWinner:
        return hasAction(run, kListenActionTournament);
    default:
        return false;
    }
}

double ReaperProbePanel::auditionLevel() const {
    return runCoordinator_->auditionLevel().value_or(kDefaultAuditionLevel);
}

std::string ReaperProbePanel::blindModeLabel() const {
    return tournamentIndicatorActive() ? "Blind — Tournament active" : "Blind";
}

std::string ReaperProbePanel::auditionLevelText() const {
    std::string text = "Audition clip target: ";
    text += formatFixed(auditionLevel(), 1);
    text += " LUFS-I";
    if (!runCoordinator_->auditionLevelFinal()) {
        text += " (adjusting)";
    }
    return text;
}

std::string ReaperProbePanel::visualCandidateTargetValues(std::int32_t side) const {
    if (!visualMode_ || side < 0 || side > 1 || switchBlocked_) {
        return {};
    }
    VisualAuditionPresentation visual = runCoordinator_->visualAuditionPresentation(true);
    return side == 0 ? std::move(visual.renderedValuesA) : std::move(visual.renderedValuesB);
}

bool ReaperProbePanel::outputNormal(const ListenRunSnapshot& snapshot) const {
    return !switchBlocked_ && !snapshot.staleAuditionRecovery &&
           snapshot.recoverySafety == ListenRunSafety::none &&
           snapshot.recoveryKind != ListenRunRecoveryKind::restoration &&
           snapshot.recoveryKind != ListenRunRecoveryKind::projectChangePending;
}

std::string ReaperProbePanel::productOutputStatus() const {
    const ListenRunSnapshot run = runSnapshot();
    if (!outputNormal(run)) {
        return "Output restoration needed";
    }
    return run.outputActive ? "Audition output" : "Live output";
}

std::string ReaperProbePanel::comparisonActionTitle(const ListenRunSnapshot& snapshot) const {
    if (hasAction(snapshot, kListenActionContinueBaselineMatch)) {
        return "Continue Match";
    }
    return snapshot.tournamentCandidateCount <= 0 ? "Candidate vs. Before Match"
                                                  : "Winner vs. Before Match";
}

std::string ReaperProbePanel::comparisonActionTitle() const {
    return comparisonActionTitle(runSnapshot());
}

bool ReaperProbePanel::comparisonActionContinues() const {
    return hasAction(runSnapshot(), kListenActionContinueBaselineMatch);
}

std::string ReaperProbePanel::cancelRunButtonTitle() const {
    return hasAction(runSnapshot(), kListenActionContinueBaselineMatch)
               ? "Discard Run & Restore Live Output"
               : "Cancel Run";
}

} // namespace tonvik
