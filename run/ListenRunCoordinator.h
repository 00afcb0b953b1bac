#pragma once

#include "candidates/CandidatePreparationTargetBinding.h"
#include "candidates/CandidatePreviewSession.h"
#include "candidates/CandidateRecord.h"
#include "candidates/PreviewResolution.h"
#include "model/AdjustTargetList.h"
#include "model/CandidateAppliedGain.h"
#include "model/HostAdapter.h"
#include "model/LiveCandidateValue.h"
#include "model/VoteHistogramMap.h"
#include "preparation/CandidatePreparationTransaction.h"
#include "run/ListenProbeSession.h"
#include "run/ListenRunCommandResult.h"
#include "run/ListenRunSafety.h"
#include "run/ListenRunSnapshot.h"
#include "run/WinnerApplyTransaction.h"

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

namespace tonvik {

class ListenRunCoordinatorTestAccess;

// The Listen run engine: holds every piece of state of a blind A/B Listen Run and answers the
// panel's commands and queries. Every command runs under one control operation, never acts on
// a run from another project tab, and ends in one of the result builders below; the panel draws
// everything it shows of the run from the snapshot.
class ListenRunCoordinator {
  public:
    // Loads the project's adjust targets; nothing else touches the host.
    explicit ListenRunCoordinator(HostAdapter& adapter);
    // Best effort: puts a Live Preview's values back and hands the audition output back.
    ~ListenRunCoordinator();
    ListenRunCoordinator(const ListenRunCoordinator&) = delete;
    ListenRunCoordinator& operator=(const ListenRunCoordinator&) = delete;

    // The run as the panel shows it; with diagnostics, the candidate value status and the value
    // summaries of the automation prompts too. The interrupted snapshot while another project
    // than the run's is active or the host context moves during the build.
    ListenRunSnapshot snapshot(bool diagnostics) const;
    // The visual mode's view of the current comparison; includeValues fills the value blocks.
    VisualAuditionPresentation visualAuditionPresentation(bool includeValues) const;
    // Whether the audition commands can resume the prepared run.
    bool hasResumableRun() const;
    // A match transition runs, or the first fade-in is armed or running.
    bool matchTransitionInProgress() const;
    // The retained audition level in LUFS; none without an exact level.
    std::optional<double> auditionLevel() const;
    // The retained level was last set as a final value, not mid-gesture.
    bool auditionLevelFinal() const { return auditionLevelFinal_; }

  private:
    friend class ListenRunCoordinatorTestAccess;
    using Operation = HostAdapter::ControlOperation;

    // --- Results: the single exit of every command ---
    ListenRunCommandResult commandResult(ListenRunCommandStatus status, const std::string& message);
    ListenRunCommandResult applied(const std::string& message);
    ListenRunCommandResult rejected(const std::string& message);
    ListenRunCommandResult recovery(const std::string& message, ListenRunSafety safety);
    // The host context changed under a command; makes no host call.
    ListenRunCommandResult interruptedComparison();
    // Ends a transition that was not interrupted; the armed first fade-in stays armed.
    void clearMatchTransition();
    bool stopAuditionInternal(bool keepTransport);

    // --- Records of the committed run ---
    // The committed record at a candidate index; null outside the list.
    const CandidateRecord* recordAt(std::int32_t candidateIndex) const;
    // The candidate a decision refers to.
    std::int32_t selectedCandidateIndex() const;
    std::optional<std::vector<LiveCandidateValue>> winnerValues() const;
    bool winnerRollbackPending() const { return winnerApply_.pendingRollback().has_value(); }

    // --- The snapshot ---
    ListenRunSnapshot interruptedSnapshot() const;
    // A default snapshot when the operation stops being current part-way.
    ListenRunSnapshot unfilteredSnapshot(bool diagnostics, const Operation& operation) const;
    void copyRunState(ListenRunSnapshot& snapshot) const;
    // Both false when the operation stopped being current.
    bool fillPresentation(ListenRunSnapshot& snapshot, bool routingActive, bool diagnostics,
                          const Operation& operation) const;
    bool fillAutomationPrompts(ListenRunPresentation& presentation, bool diagnostics,
                               const Operation& operation) const;
    void fillDecision(ListenRunSnapshot& snapshot) const;
    ListenRunPhase phaseOf(const ListenRunSnapshot& partial) const;
    ListenRunPromptKind promptKind() const;
    std::uint64_t availableActions(const ListenRunSnapshot& partial, bool routingActive) const;
    std::uint64_t idleRunActions(const ListenRunSnapshot& partial, bool routingActive) const;
    std::uint64_t decisionActions() const;
    bool saveRenderAvailable(const ListenRunSnapshot& partial, bool routingActive) const;
    std::vector<ListenRunTargetFeedback> targetFeedback() const;
    const std::vector<std::vector<VoteHistogramBin>>&
    voteHistogramsOf(const std::vector<std::string>& targetIds) const;
    ListenRunPreviewSnapshot previewSnapshot() const;

    // --- Status texts ---
    std::string makeSafetyStatus(bool routingActive, bool staleRecovery) const;
    std::string makeDecisionActionSummary(bool staleRecovery) const;
    std::string makeRunStatus(const ListenRunSnapshot& partial) const;
    std::string completedFirstPassStatus(const ListenRunSnapshot& partial, std::string text) const;
    std::string withStopNote(const ListenRunSnapshot& partial, std::string line) const;
    std::string runningBaselineMatchStatus(const ListenRunSnapshot& partial, std::int64_t n) const;
    std::string iterationCompleteStatus(const ListenRunSnapshot& partial, std::string text) const;
    std::string makeCandidateValueStatus(bool routingActive) const;
    std::string makeActivePreviewStatus() const;
    std::string tournamentDropConfirmationDetail() const;
    // Empty when the host context moves while it is built.
    std::string displayValueSummary(const std::vector<LiveCandidateValue>& values,
                                    bool automationOnly) const;

    // --- What the run can go on with ---
    // Empty when a Live Preview can hand back to the blind audition.
    std::string previewAuditionResumeRefusal() const;
    std::string previewRecordRefusal(const PreviewOrigin& origin) const;
    bool canExtendUnfinishedIteration() const;
    bool preparedWetTargetsResolvable() const;
    // Whether a Live Preview made in the open first pass still shows the candidate now heard.
    bool unfinishedIterationPreviewCurrent(const PreviewResolution& resolution) const;

    // --- The visual mode ---
    std::string renderedValuesBlock(const CandidateRecord& record) const;
    std::string lastDecisionText() const;
    // The adjust target with that stable id; null when there is none.
    const CapturedTarget* capturedTarget(const std::string& stableId) const;

    bool auditionLevelFinal_ = true;
    bool auditionMutedAwaitingRetry_ = false;
    HostAdapter& adapter_;
    CandidatePreparationTransaction preparation_;
    CandidatePreparationCommittedState committed_;
    VoteHistogramMap voteHistogramCache_;
    bool voteHistogramSaveFailed_ = false;
    std::optional<std::uint64_t> voteHistogramCacheProject_;
    std::vector<CandidatePreparationTargetBinding> preparationBindings_;
    AdjustTargetList targets_;
    CandidateAppliedGainRequest auditionLevel_;
    ListenProbeSession probe_;
    CandidatePreviewSession preview_;
    WinnerApplyTransaction winnerApply_;
    CandidatePreparationStatus preparationOutcome_ = CandidatePreparationStatus::prepared;
    std::string runNotice_;
    bool renderShortfall_ = false;
    bool preparedSetStale_ = false;
    std::unordered_set<std::string> staleHiddenTargetIds_;
    ListenRunSafety recoverySafety_ = ListenRunSafety::none;
    ListenRunRecoveryKind recoveryKind_ = ListenRunRecoveryKind::none;
    bool comparisonDiscardPending_ = false;
    std::string statusText_;
    bool statusIsAttention_ = false;
    std::string recoveryText_;
    // The match transition: 0 none, 1 fade-out, 2 next match being prepared, 3 fade-in.
    std::int32_t transitionPhase_ = 0;
    double transitionElapsedSeconds_ = 0.0;
    double transitionDurationSeconds_ = 0.0;
    double fadeOutStartGain_ = 1.0;
    double currentGainScale_ = 1.0;
    std::string transitionText_;
    bool initialFadeArmed_ = false;
    bool initialFadeRunning_ = false;

    // The adjust targets' vote histograms, kept while the match history and the targets are
    // the ones they were built from: the panel asks for many snapshots between two votes.
    struct FeedbackHistograms {
        std::vector<std::string> targetIds;
        std::vector<ListenMatchHistoryEntry> history;
        std::vector<std::vector<VoteHistogramBin>> histograms;
    };
    mutable std::optional<FeedbackHistograms> feedbackHistograms_;
};

} // namespace tonvik
