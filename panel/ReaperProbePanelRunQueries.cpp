/*
 * Answers the panel's questions about the current listening run, mostly by taking a snapshot
 * through refresh_ and testing an action bit, a state field or a ready-made text. A RefreshPass
 * brackets a group of such questions, opening the pass on construction and closing it on
 * destruction. Where a blocked project switch must withhold an answer, lifecycle_.switchBlocked is
 * tested beside the snapshot, because the snapshot alone does not settle it. The overloads that
 * take a snapshot let a caller draw several answers from one state.
 */
#include "panel/ReaperProbePanel.h"

#include "model/NumberText.h"

namespace tonvik {

namespace {

// Stands in while the coordinator has no audition level, so auditionLevelText still has a number
// to show.
constexpr double kDefaultAuditionLevel = -18.0;

// True when at least one bit of the mask is set. A mask joined from several actions therefore asks
// for any of them, not for all together.
bool hasAction(const ListenRunSnapshot& snapshot, std::uint64_t action) {
    return (snapshot.availableActions & action) != 0;
}

// A decided winner counts as well as a match in progress, so the tournament label stays after the
// last match.
bool tournamentDecision(ListenRunDecisionKind kind) {
    return kind == ListenRunDecisionKind::tournamentMatch ||
           kind == ListenRunDecisionKind::tournamentWinner;
}

} // namespace

// The panel must outlive the pass, since the destructor still reaches refresh_ through it.
ReaperProbePanel::RefreshPass::RefreshPass(const ReaperProbePanel& panel) : panel_(panel) {
    panel_.refresh_.openPass();
}

// Closing in the destructor pairs each opened pass with one close, on early returns too.
ReaperProbePanel::RefreshPass::~RefreshPass() {
    panel_.refresh_.closePass();
}

// Dereferences both the coordinator and the host adapter, so both must exist before the queries
// built on this are called.
ListenRunSnapshot ReaperProbePanel::runSnapshot() const {
    return refresh_.runSnapshot(*runCoordinator_, *hostAdapter_);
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

// Asks the coordinator directly instead of going through refresh_, so an open RefreshPass plays no
// part in this text. candidateValueStatus does the same.
std::string ReaperProbePanel::auditionWinnerReplaceAutomationDetail() const {
    return runCoordinator_->snapshot(true).presentation.winnerAutomationPrompt;
}

std::string ReaperProbePanel::candidateValueStatus() const {
    return runCoordinator_->snapshot(true).presentation.candidateValueStatus;
}

bool ReaperProbePanel::furtherRefinementActionAvailable() const {
    // One snapshot serves all the tests below, so they judge the same state.
    const ListenRunSnapshot run = runSnapshot();
    if (lifecycle_.switchBlocked || run.phase != ListenRunPhase::prepared || run.outputActive ||
        run.preview.liveApplyActive || run.preparedSetStale) {
        return false;
    }
    // The decision kind picks which action bit counts. After a tournament winner the tournament
    // bit is needed: with just the further-refinement bit set the answer is false. Kinds that
    // stand for an unfinished match fall to the default.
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
    // Until the coordinator calls the level final, the suffix warns that the number may still
    // move.
    if (!runCoordinator_->auditionLevelFinal()) {
        text += " (adjusting)";
    }
    return text;
}

std::string ReaperProbePanel::visualCandidateTargetValues(std::int32_t side) const {
    // Sides are 0 for A and 1 for B; side 2 or -1 gives an empty text before the coordinator is
    // asked.
    if (!core_.visualMode || side < 0 || side > 1 || lifecycle_.switchBlocked) {
        return {};
    }
    VisualAuditionPresentation visual = runCoordinator_->visualAuditionPresentation(true);
    // The presentation is a local copy, so its text can be moved out.
    return side == 0 ? std::move(visual.renderedValuesA) : std::move(visual.renderedValuesB);
}

bool ReaperProbePanel::outputNormal(const ListenRunSnapshot& snapshot) const {
    return !lifecycle_.switchBlocked && !snapshot.staleAuditionRecovery &&
           snapshot.recoverySafety == ListenRunSafety::none &&
           snapshot.recoveryKind != ListenRunRecoveryKind::restoration &&
           snapshot.recoveryKind != ListenRunRecoveryKind::projectChangePending;
}

std::string ReaperProbePanel::productOutputStatus() const {
    const ListenRunSnapshot run = runSnapshot();
    // Needed restoration outranks an active audition: with outputActive and staleAuditionRecovery
    // both set, the text asks for restoration.
    if (!outputNormal(run)) {
        return "Output restoration needed";
    }
    return run.outputActive ? "Audition output" : "Live output";
}

std::string ReaperProbePanel::comparisonActionTitle(const ListenRunSnapshot& snapshot) const {
    // Tested before the count, so a match that can be continued keeps this title whether or not a
    // tournament has candidates.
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
