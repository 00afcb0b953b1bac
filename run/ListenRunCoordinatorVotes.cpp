#include "run/ListenRunCoordinator.h"

namespace tonvik {

// Before a decision changes the run: the host must play the run's match, the routing must still
// hold and, when a text is given, a live Candidate Preview is put back first. None when the
// decision may go ahead. While the last match fades out, or the next one loads, the host still
// plays the last match; an interrupted decision may have moved the run on with the host still
// playing the pair it interrupted, and that comparison is only discarded.
std::optional<ListenRunCommandResult>
ListenRunCoordinator::decisionBlocked(const char* previewBlocked) {
    if (comparisonDiscardPending_) {
        return interruptedComparison();
    }
    if (transitionPhase_ == ListenRunTransitionPhase::fadeOut ||
        transitionPhase_ == ListenRunTransitionPhase::loadingNextMatch) {
        return commandResult(ListenRunCommandStatus::rejected, "Next match...");
    }
    ListenRunCommandResult routing = validateAuditionRoutingInternal(false);
    if (routing.status != ListenRunCommandStatus::applied) {
        return routing;
    }
    return previewBlocked ? previewRestoredForDecision(previewBlocked) : std::nullopt;
}

// The preview step: a live Candidate Preview is put back before the run changes.
std::optional<ListenRunCommandResult>
ListenRunCoordinator::previewRestoredForDecision(const std::string& blocked) {
    if (preview_.liveApply().active() && !restorePreviewInternal()) {
        return recovery(blocked, ListenRunSafety::restorationRequired);
    }
    return std::nullopt;
}

ListenRunCommandResult ListenRunCoordinator::voteCurrentCandidate(bool* poolGrew) {
    const Operation operation(adapter_);
    if (poolGrew) {
        *poolGrew = false;
    }
    if (auto blocked = decisionBlocked(
            "Vote blocked by incomplete Temporary Live Candidate Apply restoration.")) {
        return *blocked;
    }
    PreparedListenRun::DecisionUndo previous = committed_.run.decisionUndo();
    if (!committed_.run.voteCurrentCandidate()) {
        return rejected("No current candidate can be voted.");
    }
    const std::int32_t contendersBefore = previous.progress.tournamentCandidateCount();
    ListenRunCommandResult result = finishProgression(std::move(previous), "Vote recorded.");
    if (poolGrew && result.status == ListenRunCommandStatus::applied) {
        *poolGrew = contendersBefore < committed_.run.tournamentCandidateCount();
    }
    return result;
}

ListenRunCommandResult ListenRunCoordinator::dropBoth() {
    const Operation operation(adapter_);
    if (auto blocked = decisionBlocked(
            "Drop Both blocked by incomplete Temporary Live Candidate Apply restoration.")) {
        return *blocked;
    }
    PreparedListenRun::DecisionUndo previous = committed_.run.decisionUndo();
    if (!committed_.run.dropBoth()) {
        return rejected("Drop Both is unavailable.");
    }
    if (committed_.run.pendingTournamentDropConfirmation() != 0) {
        // Nothing is dropped yet: the match keeps playing while the listener confirms.
        return applied("Drop Both confirmation is required.");
    }
    return finishProgression(std::move(previous), "Both candidates dropped.");
}

ListenRunCommandResult ListenRunCoordinator::confirmTournamentDropBoth() {
    const Operation operation(adapter_);
    if (auto blocked = decisionBlocked(nullptr)) {
        return *blocked;
    }
    PreparedListenRun::DecisionUndo previous = committed_.run.decisionUndo();
    if (!committed_.run.confirmTournamentDropBoth()) {
        return rejected("Tournament Drop Both confirmation is unavailable.");
    }
    return finishProgression(std::move(previous), "Tournament drop confirmed.");
}

ListenRunCommandResult ListenRunCoordinator::cancelTournamentDropBoth() {
    const Operation operation(adapter_);
    if (!committed_.run.cancelTournamentDropBoth()) {
        return rejected("No Tournament Drop Both confirmation is pending.");
    }
    return applied("Tournament drop cancelled.");
}

ListenRunCommandResult ListenRunCoordinator::dismissTournamentCompletion() {
    const Operation operation(adapter_);
    if (!committed_.run.dismissTournamentCompletionPrompt()) {
        return rejected("No Tournament completion is pending.");
    }
    return applied("Tournament completion dismissed.");
}

} // namespace tonvik
