#pragma once

// Reaches the coordinator's members and private operations, so that tests (and the benchmarks)
// can set up a run's states before the commands that lead there exist.

#include "run/ListenRunCoordinator.h"

#include <string>
#include <vector>

namespace tonvik {

class ListenRunCoordinatorTestAccess {
  public:
    explicit ListenRunCoordinatorTestAccess(ListenRunCoordinator& coordinator) : c_(coordinator) {}

    // --- Members ---
    bool& auditionLevelFinal() { return c_.auditionLevelFinal_; }
    bool& auditionMutedAwaitingRetry() { return c_.auditionMutedAwaitingRetry_; }
    CandidatePreparationCommittedState& committed() { return c_.committed_; }
    PreparedListenRun& run() { return c_.committed_.run; }
    VoteHistogramMap& voteHistogramCache() { return c_.voteHistogramCache_; }
    VoteHistogramMap& voteHistogramBase() { return c_.voteHistogramBase_; }
    bool& voteHistogramSaveFailed() { return c_.voteHistogramSaveFailed_; }
    std::optional<std::uint64_t>& voteHistogramCacheProject() {
        return c_.voteHistogramCacheProject_;
    }
    std::vector<CandidatePreparationTargetBinding>& preparationBindings() {
        return c_.preparationBindings_;
    }
    AdjustTargetList& targets() { return c_.targets_; }
    CandidateAppliedGainRequest& auditionLevel() { return c_.auditionLevel_; }
    ListenProbeSession& probe() { return c_.probe_; }
    CandidatePreviewSession& preview() { return c_.preview_; }
    WinnerApplyTransaction& winnerApply() { return c_.winnerApply_; }
    CandidatePreparationStatus& preparationOutcome() { return c_.preparationOutcome_; }
    std::string& runNotice() { return c_.runNotice_; }
    bool& renderShortfall() { return c_.renderShortfall_; }
    bool& preparedSetStale() { return c_.preparedSetStale_; }
    ListenRunSafety& recoverySafety() { return c_.recoverySafety_; }
    ListenRunRecoveryKind& recoveryKind() { return c_.recoveryKind_; }
    bool& comparisonDiscardPending() { return c_.comparisonDiscardPending_; }
    std::string& statusText() { return c_.statusText_; }
    bool& statusIsAttention() { return c_.statusIsAttention_; }
    std::string& recoveryText() { return c_.recoveryText_; }
    std::int32_t& transitionPhase() { return c_.transitionPhase_; }
    double& transitionElapsedSeconds() { return c_.transitionElapsedSeconds_; }
    double& transitionDurationSeconds() { return c_.transitionDurationSeconds_; }
    double& fadeOutStartGain() { return c_.fadeOutStartGain_; }
    double& currentGainScale() { return c_.currentGainScale_; }
    std::string& transitionText() { return c_.transitionText_; }
    bool& initialFadeArmed() { return c_.initialFadeArmed_; }
    bool& initialFadeRunning() { return c_.initialFadeRunning_; }

    // --- Private operations ---
    ListenRunCommandResult commandResult(ListenRunCommandStatus status,
                                         const std::string& message) {
        return c_.commandResult(status, message);
    }
    ListenRunCommandResult applied(const std::string& message) { return c_.applied(message); }
    ListenRunCommandResult rejected(const std::string& message) { return c_.rejected(message); }
    ListenRunCommandResult recovery(const std::string& message, ListenRunSafety safety) {
        return c_.recovery(message, safety);
    }
    ListenRunCommandResult interruptedComparison() { return c_.interruptedComparison(); }
    void clearMatchTransition() { c_.clearMatchTransition(); }
    bool stopAuditionInternal(bool keepTransport) { return c_.stopAuditionInternal(keepTransport); }
    ListenRunSnapshot interruptedSnapshot() const { return c_.interruptedSnapshot(); }
    std::int32_t selectedCandidateIndex() const { return c_.selectedCandidateIndex(); }
    std::optional<std::vector<LiveCandidateValue>> winnerValues() const {
        return c_.winnerValues();
    }
    std::string displayValueSummary(const std::vector<LiveCandidateValue>& values,
                                    bool automationOnly) const {
        return c_.displayValueSummary(values, automationOnly);
    }
    std::string previewAuditionResumeRefusal() const { return c_.previewAuditionResumeRefusal(); }
    bool canExtendUnfinishedIteration() const { return c_.canExtendUnfinishedIteration(); }
    bool preparedWetTargetsResolvable() const { return c_.preparedWetTargetsResolvable(); }
    bool unfinishedIterationPreviewCurrent(const PreviewResolution& resolution) const {
        return c_.unfinishedIterationPreviewCurrent(resolution);
    }
    VoteHistogramMap runVoteHistograms() const { return c_.runVoteHistograms(); }
    void storeVoteHistograms(const VoteHistogramMap& histograms) {
        c_.storeVoteHistograms(histograms);
    }
    bool processAdaptationCheckpoints() { return c_.processAdaptationCheckpoints(); }
    bool synchronizeAdaptationTargets() { return c_.synchronizeAdaptationTargets(); }
    bool rebaseAdaptationTarget(const std::string& targetId) {
        return c_.rebaseAdaptationTarget(targetId);
    }

    // --- Target changes ---
    std::unordered_set<std::string>& staleHiddenTargetIds() { return c_.staleHiddenTargetIds_; }

    // --- Live Preview entry ---
    ListenRunCommandResult enterCandidatePreview(std::int32_t candidateIndex,
                                                 PreviewSourceMode sourceMode,
                                                 PreviewDecisionState decisionState) {
        return c_.enterCandidatePreview(candidateIndex, sourceMode, decisionState);
    }

  private:
    ListenRunCoordinator& c_;
};

} // namespace tonvik
