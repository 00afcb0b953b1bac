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
#include "run/ListenRunDecisions.h"
#include "run/ListenRunSafety.h"
#include "run/ListenRunSnapshot.h"
#include "run/ListenRunTargetCommands.h"
#include "run/TickRoutingCheck.h"
#include "run/WinnerApplyTransaction.h"
#include "runstate/SearchAdaptationProposalCache.h"
#include "runstate/VoteHistogramTally.h"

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
    // A command of the user's begins: the targets let go before it have been told.
    void beginCommand() { goneTargetNotice_.clear(); }
    // The visual mode's view of the current comparison; includeValues fills the value blocks.
    VisualAuditionPresentation visualAuditionPresentation(bool includeValues) const;
    // Whether the audition commands can resume the prepared run.
    bool hasResumableRun() const;
    // Candidate values are applied live for a preview: the snapshot's preview.liveApplyActive,
    // without building a snapshot.
    bool liveCandidateApplyActive() const { return preview_.liveApply().active(); }
    // A match transition runs, or the first fade-in is armed or running.
    bool matchTransitionInProgress() const;
    // The retained audition level in LUFS; none without an exact level.
    std::optional<double> auditionLevel() const;
    // The retained level was last set as a final value, not mid-gesture.
    bool auditionLevelFinal() const { return auditionLevelFinal_; }
    // Before and every committed candidate have a measured retained gain.
    bool auditionLevelVerified() const;
    // The stored vote histograms of the active project (loaded once per project); empty while
    // another project than the run's is active.
    const VoteHistogramMap& adjustVoteHistograms();

    // --- Preparation ---
    // The first iteration of a run, or with refine the next one.
    ListenRunCommandResult prepareCandidates(const ListenRunPreparationCommand& command);
    // More contenders for the open first pass.
    ListenRunCommandResult extendUnfinishedIteration(const ListenRunPreparationCommand& command);
    // Parks a Live Preview before a preparation, and brings it back.
    ListenRunCommandResult suspendPreviewForPreparation();
    ListenRunCommandResult restoreSuspendedPreview();

    // --- Audition ---
    ListenRunCommandResult resumeAudition();
    // The panel's tick: in full only when the host or the run moved since the last check passed.
    ListenRunCommandResult validateAuditionRouting();
    ListenRunCommandResult prepareAuditionTransportStart();
    ListenRunCommandResult retryMutedAudition();
    ListenRunCommandResult switchCandidate();
    // final is false while the user drags the level, true for the value let go.
    ListenRunCommandResult setAuditionLevel(bool final, double levelLufs);
    // A bool and a double convert into each other silently: only (bool, double) may reach it.
    template <typename Final, typename Level>
    ListenRunCommandResult setAuditionLevel(Final, Level) = delete;
    ListenRunCommandResult saveCurrentAuditionRender();
    ListenRunCommandResult stopAudition();

    // --- Cancel and recovery ---
    // Gives everything back in the restoration order and forgets the run.
    ListenRunCommandResult cancelRun();
    // Gives the live output back after an interruption; the run stays prepared.
    ListenRunCommandResult recoverOutput();

    // --- Ending a run with its decision ---
    // Writes the decided winner into the project as one undo step, with withAuditionLevel at the
    // gain it was heard at, and ends the run; replaceAutomationConfirmed is the user's consent
    // to replace target automation.
    ListenRunCommandResult applyWinner(bool replaceAutomationConfirmed, bool withAuditionLevel);
    // With Before selected in the Baseline Match: ends the run keeping the project as it was.
    ListenRunCommandResult keepBeforeAndEndRun();
    // Whether the winner can be applied at its audition level now, and which stage it sets.
    WinnerAuditionLevelAvailability winnerAuditionLevelAvailability() const;

    // --- Target settings, visibility and project changes ---
    // Installs a changed adjust-target list in the run: plans, bindings, committed records and
    // the search adaptation follow it; hidden heard targets make the prepared set stale.
    ListenRunCommandResult targetSettingsChanged(const ListenRunTargetSettingsCommand& command);
    // Hides or unhides rows as one undoable saved change, made safe first; nothing of it stays
    // installed unless the list was saved.
    ListenRunTargetVisibilityResult
    changeTargetVisibility(const ListenRunTargetVisibilityCommand& command);
    // Those of the ids varied in a rendered candidate of the run, in the given order.
    std::vector<std::string> preparedVariationTargetIds(const std::vector<std::string>& ids) const;
    ListenRunCommandResult toggleNormGainEnabled();
    // The run's project was closed: forgets the prepared run and its pair. No host call.
    void forgetRunOfClosedProject();
    // Restores and discards the run before the project changes.
    ListenRunCommandResult prepareForProjectChange();
    // awaitRestoration: a restoration of the panel's own still has to finish in the source
    // project.
    ListenRunCommandResult projectLifecycleChange(bool awaitRestoration);
    // Reloads the targets after a project Undo unless a restoration is active.
    ListenRunCommandResult projectUndoNotification(bool restorationActive);

    // --- Live Preview ---
    // Writes the chosen candidate's values, or Before's, into the live project.
    ListenRunCommandResult enterPreview(ListenRunPreviewChoice choice);
    // Puts the previewed targets back as they were before the preview.
    ListenRunCommandResult restorePreview();
    // The panel's tick while a preview is live: takes the user's edits of held targets in.
    ListenRunCommandResult promoteExternallyEditedPreviewTargets();
    ListenRunCommandResult restorePreviewTargets(const std::vector<std::string>& targetIds);
    ListenRunCommandResult releasePreviewTarget(const std::string& targetId);
    // Keeps the previewed values as the run's result and ends the run; the flag is the user's
    // confirmation that target automation may be replaced.
    ListenRunCommandResult applyPreviewCandidate(bool confirmReplaceAutomation);

    // --- The panel's close and focus prompts ---
    ListenRunCommandResult handleCloseDecision(ListenRunCloseDecision decision,
                                               bool confirmReplaceAutomation);
    ListenRunCommandResult handleFocusDecision(ListenRunFocusDecision decision,
                                               bool confirmReplaceAutomation);

    // --- Votes, tournament and Baseline Match ---
    // A vote for the heard side; poolGrew (may be null) tells whether a first-pass winner joined
    // the contenders.
    ListenRunCommandResult voteCurrentCandidate(bool* poolGrew = nullptr);
    ListenRunCommandResult dropBoth();
    ListenRunCommandResult confirmTournamentDropBoth();
    ListenRunCommandResult cancelTournamentDropBoth();
    ListenRunCommandResult dismissTournamentCompletion();
    // The Baseline Match against Before: start it, keep listening after a selection, or dismiss
    // its conclusion prompt.
    ListenRunCommandResult startBaselineMatch();
    ListenRunCommandResult continueBaselineMatch();
    ListenRunCommandResult dismissBaselineMatchConclusion();

    // --- Match transitions ---
    // The panel's tick, with the seconds since the previous one: moves a match fade on.
    ListenRunCommandResult advanceMatchTransition(double elapsedSeconds);

  private:
    friend class ListenRunCoordinatorTestAccess;
    using Operation = HostAdapter::ControlOperation;

    // --- Results: the single exit of every command ---
    ListenRunCommandResult commandResult(ListenRunCommandStatus status, const std::string& message);
    std::string withGoneTargetNotice(const std::string& message);
    ListenRunCommandResult applied(const std::string& message);
    ListenRunCommandResult rejected(const std::string& message);
    ListenRunCommandResult recovery(const std::string& message, ListenRunSafety safety);
    // The host context changed under a command; makes no host call.
    ListenRunCommandResult interruptedComparison();
    // After one host step of a command: none when it succeeded and the context holds, else
    // what the command answers (the interruption, or the recovery with the failure).
    std::optional<ListenRunCommandResult>
    failedStep(bool succeeded, const Operation& operation, const std::string& failure,
               ListenRunSafety safety = ListenRunSafety::restorationRequired);
    // Ends a transition that was not interrupted; the armed first fade-in stays armed.
    void clearMatchTransition();
    bool stopAuditionInternal(bool keepTransport);

    // --- Preparation ---
    // The transaction's input: the command's choices and what the run derives of its state.
    CandidatePreparationTransactionInput
    preparationInput(const ListenRunPreparationCommand& command, bool extend, bool refine) const;
    void syncPoolMetadata();
    // A preparation, or with extend one that adds contenders to the open first pass.
    ListenRunCommandResult prepare(const ListenRunPreparationCommand& command, bool extend);
    ListenRunCommandResult preparationBlocked(std::optional<AuditionTransportSnapshot>& transport,
                                              const Operation& operation);
    ListenRunCommandResult
    executePreparation(const ListenRunPreparationCommand& command, bool extend,
                       const std::optional<AuditionTransportSnapshot>& transport,
                       const Operation& operation);
    ListenRunCommandResult refinementRefused();
    bool refreshRefinementPlans(CandidatePreparationTransactionInput& input,
                                const Operation& operation);
    void notePreparationResult(const CandidatePreparationTransactionResult& result);
    void takeCommittedPreparation(CandidatePreparationTransactionResult& result,
                                  const CandidatePreparationTransactionInput& input);
    ListenRunCommandResult
    preparationCommitted(const CandidatePreparationTransactionInput& input,
                         const std::optional<AuditionTransportSnapshot>& transport,
                         const std::string& message, const Operation& operation);
    ListenRunCommandResult extendDuringPreview(const ListenRunPreparationCommand& command);
    ListenRunCommandResult extensionPreviewFailed(const std::string& message,
                                                  ListenRunCommandStatus status);
    ListenRunCommandResult extendWithoutPreview(const ListenRunPreparationCommand& command);
    // Parks the Live Preview, retrying a pending winner rollback first.
    CandidatePreviewResult suspendPreview();

    // --- Adaptation ---
    bool processAdaptationCheckpoints();
    bool synchronizeAdaptationTargets();
    bool rebaseAdaptationTarget(const std::string& targetId);
    struct SuccessfulAdaptation;
    enum class AdaptationStep : std::int32_t { adapted, skipped, contextLost };
    AdaptationStep adaptTarget(const TargetAdaptationState& state, CapturedTarget& target,
                               std::vector<SuccessfulAdaptation>& successes,
                               const Operation& operation);
    AdaptationStep adaptContinuous(const TargetAdaptationState& state,
                                   const CandidateTargetPlan& plan, CapturedTarget& adjusted,
                                   std::string& reason, const Operation& operation);
    AdaptationStep validateAdaptation(const std::string& targetId, CapturedTarget& target,
                                      const CapturedTarget& adjusted, std::string reason,
                                      std::vector<SuccessfulAdaptation>& successes,
                                      const Operation& operation);

    // --- Vote histograms ---
    // This run's votes per target site, with its winner marked.
    VoteHistogramMap runVoteHistograms() const;
    // Stores the run's votes added to the project's histograms as they were when the run's
    // history began; only in the run's source project, and only when they changed.
    void storeVoteHistograms(const VoteHistogramMap& runHistograms);
    // A committed preparation that starts a fresh history takes the stored histograms as the
    // base its votes are added to.
    void takeVoteHistogramBase();

    // --- Audition ---
    AuditionPair currentPair() const;
    bool loadCurrentPair();
    bool loadBaselinePair();
    bool loadTournamentWinnerPair();
    bool beginAudition();
    // Before the first fade-in: no fade when the fade is off, else the heard side starts silent.
    bool armInitialFade();
    ListenRunCommandResult validateAuditionRoutingInternal(bool allowMutedRetry);
    // The check's first steps: the project the probe plays from and the prepared targets.
    std::optional<ListenRunCommandResult> sourceOrTargetsChanged(const Operation& operation);
    // A fade tick's check: in full only when the host or the run moved since the last one.
    ListenRunCommandResult validateTickRouting();
    bool tickRoutingRunSideUnchanged(const TickRoutingCheck& last) const;
    std::optional<TickRoutingCheck> passedTickRoutingCheck();
    ListenRunCommandResult routingPassed();
    ListenRunCommandResult validateMutedRetry(bool allowMutedRetry);
    ListenRunCommandResult validateAuditioningRouting(bool allowMutedRetry);
    ListenRunCommandResult discardInterruptedComparison(const std::string& message,
                                                        const Operation* operation);
    bool restorePreviewInternal();
    ListenRunCommandResult previewResult(const CandidatePreviewResult& result);
    ListenRunCommandResult resumeFromPreviewOrigin();
    ListenRunCommandResult resumeFromRun();
    ListenRunCommandResult saveRenderInterrupted(ListenRunSnapshot snapshot);
    ListenRunCommandResult switchFailed();
    // Whether the prepared context still renders as committed (with the media).
    bool preparedContextHolds() const;

    // --- Votes and the Baseline Match ---
    // The routing validation and, with a text, the preview step; none when the decision may go on.
    std::optional<ListenRunCommandResult> decisionBlocked(const char* previewBlocked);
    // None when no Live Preview is live or it was put back; else the recovery with that text.
    std::optional<ListenRunCommandResult> previewRestoredForDecision(const std::string& blocked);
    std::optional<ListenRunCommandResult>
    outputGivenBackForBaselinePair(const Operation& operation);
    ListenRunCommandResult beginBaselineAudition(const std::string& message,
                                                 const Operation& operation);

    // --- Progression and match transitions ---
    // The common tail of every recorded decision; undo takes it back when the audition output
    // cannot be stopped at a decision point.
    ListenRunCommandResult finishProgression(PreparedListenRun::DecisionUndo undo,
                                             const std::string& message);
    ListenRunCommandResult continueAfterDecision(const std::string& message,
                                                 const Operation& operation);
    // Arms the fade-out of the concluded match; false when there is nothing to fade.
    bool armFadeOut(double durationSeconds);
    // Moves the first fade-in (no transition phase), the fade-out or the fade-in on; playing as
    // the tick found it.
    ListenRunCommandResult fadeStep(double elapsedSeconds,
                                    const std::optional<AuditionTransportSnapshot>& transport,
                                    const Operation& operation);
    ListenRunCommandResult fadeWhileStopped(const Operation& operation);
    ListenRunCommandResult
    startInitialFade(double elapsedSeconds,
                     const std::optional<AuditionTransportSnapshot>& transport,
                     const Operation& operation);
    // Loads the next pair silenced between the fade-out and the fade-in.
    bool prepareNextTransitionMatch(std::optional<AuditionTransportSnapshot> transport);
    // The fade length setting as used: 0.25 s when not finite, else within 0 to 2 s.
    double matchFadeDuration();

    // --- Live Preview around the run ---
    CandidatePreviewEnvironment previewEnvironment(const PreviewResolution& resolution) const;
    CandidatePreviewResult validatePreviewCandidate(const PreviewResolution& resolution);
    CandidatePreviewResult restorePreviewOutput();
    bool restoreWinnerRollbackInternal();
    // Forgets the run without a host call.
    void discardCommittedRun();
    // Forgets a run whose result is kept in the project, its output and media given back, and
    // says so: with `endedText`, or with `interruptedText` when the tab has moved meanwhile.
    ListenRunCommandResult endKeptRun(const Operation& operation, const char* endedText,
                                      const char* interruptedText);
    void resetMatchTransition();
    std::optional<ListenRunCommandResult> restorationElsewhere(const Operation& operation);
    std::optional<ListenRunCommandResult> restorationLeftAfterOutput(const Operation& operation);

    // --- Target settings ---
    // Refused while the context holds, else the interruption recovery.
    ListenRunCommandResult targetChangeRefused(const std::string& message,
                                               const Operation& operation);
    ListenRunCommandResult rebaseTargetSetting(const ListenRunTargetSettingsCommand& command,
                                               const Operation& operation);
    ListenRunCommandResult synchronizeTargetSettings(const ListenRunTargetSettingsCommand& command,
                                                     const Operation& operation);
    void fillCompatibleRecords(CandidatePreparationCommittedState& working,
                               const std::vector<CandidateTargetPlan>& plans,
                               const std::vector<std::string>& fillTargetIds) const;
    ListenRunCommandResult markHeardTargetsStale(const std::vector<std::string>& staleTargetIds);
    struct TargetVisibilityRollback;
    TargetVisibilityRollback targetVisibilityRollback() const;
    void rollBack(TargetVisibilityRollback& rollback);
    ListenRunTargetVisibilityResult
    saveTargetVisibility(const ListenRunTargetVisibilityCommand& command,
                         TargetVisibilityRollback& rollback, const Operation& operation);
    // A project change or Undo reload that waits for a restoration.
    ListenRunCommandResult awaitProjectRestoration(const std::string& message,
                                                   ListenRunRecoveryKind kind);

    // --- Live Preview entry ---
    ListenRunCommandResult enterBeforePreview();
    ListenRunCommandResult enterCandidatePreview(std::int32_t candidateIndex,
                                                 PreviewSourceMode sourceMode,
                                                 PreviewDecisionState decisionState);
    ListenRunCommandResult beginCandidatePreview(const PreviewResolution& resolution);
    // A hidden-target stale set with nothing to restore is previewed without the routing
    // validation, which would discard the run the preview is taken from.
    bool staleSetPreviewable();
    std::optional<ListenRunCommandResult>
    mediaOrTransportRefusal(PreviewKind kind, bool mediaAvailable,
                            std::optional<AuditionTransportSnapshot>& transport,
                            const Operation& operation);
    // The pending transport of the run, else the host's.
    std::optional<AuditionTransportSnapshot> capturePreviewTransport();
    // The origin fields every preview takes from the run and the transport.
    PreviewOrigin previewOrigin(const AuditionTransportSnapshot& transport) const;
    ListenRunCommandResult enterResolvedPreview(const CandidateRecord& record, PreviewOrigin origin,
                                                const AuditionTransportSnapshot& transport,
                                                const Operation& operation);
    ListenRunCommandResult previewEntryInterrupted(PreviewKind kind, const Operation& operation);

    // --- Records of the committed run ---
    // The committed record at a candidate index; null outside the list.
    const CandidateRecord* recordAt(std::int32_t candidateIndex) const;
    // The candidate a decision refers to.
    std::int32_t selectedCandidateIndex() const;
    // The live values of the candidate a decision refers to; null without one. Valid until the
    // committed state changes.
    const std::vector<LiveCandidateValue>* winnerValues() const;
    bool winnerRollbackPending() const { return winnerApply_.pendingRollback().has_value(); }

    // --- Apply Winner ---
    // The selected record's render; none without a selected record.
    std::optional<std::uint64_t> selectedRenderHandle() const;
    // A Level Target is on: the winner's retained gain must be exact.
    bool levelTargetActive() const;
    // The retained audition level, or the default level without an exact one.
    double auditionLevelInForce() const;
    bool winnerApplyOffered() const;
    bool winnerDecided() const;
    ListenRunCommandResult applyDecidedWinner(bool replaceAutomationConfirmed,
                                              bool withAuditionLevel, const Operation& operation);
    ListenRunCommandResult endRunAfterWinner(const Operation& operation);
    ListenRunCommandResult cleanUpAfterWinner(const Operation& operation);

    // --- The snapshot ---
    ListenRunSnapshot interruptedSnapshot() const;
    void markRecoveryPending(ListenRunSnapshot& snapshot, const std::string& text,
                             ListenRunRecoveryKind kind) const;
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
    // The targets with an adaptation message or votes, in row order.
    const SharedVector<ListenRunTargetFeedback>& targetFeedback() const;
    // The run's histogram of each adjust target, in row order, with the targets' ids.
    struct FeedbackHistograms;
    const FeedbackHistograms& feedbackHistograms() const;
    ListenRunPreviewSnapshot previewSnapshot() const;
    std::optional<std::vector<LiveCandidateValue>> automationReplacingPreview() const;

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
    std::optional<TickRoutingCheck> lastTickRoutingCheck_;
    HostAdapter& adapter_;
    CandidatePreparationTransaction preparation_;
    CandidatePreparationCommittedState committed_;
    SearchAdaptationProposalCache adaptationProposals_;
    VoteHistogramMap voteHistogramCache_;
    // The stored histograms when the run's history began, and their project.
    VoteHistogramMap voteHistogramBase_;
    std::optional<std::uint64_t> voteHistogramBaseProject_;
    bool voteHistogramSaveFailed_ = false;
    // The cache project's stored text is there but cannot be read: nothing is stored over it.
    bool voteHistogramTextUnreadable_ = false;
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
    // The targets let go during the command, as told with its results.
    std::string goneTargetNotice_;
    bool statusIsAttention_ = false;
    std::string recoveryText_;
    ListenRunTransitionPhase transitionPhase_ = ListenRunTransitionPhase::none;
    double transitionElapsedSeconds_ = 0.0;
    double transitionDurationSeconds_ = 0.0;
    double fadeOutStartGain_ = 1.0;
    double currentGainScale_ = 1.0;
    std::string transitionText_;
    bool initialFadeArmed_ = false;
    bool initialFadeRunning_ = false;

    // The adjust targets' vote histograms, kept while the match history and the targets are
    // the ones they were built from: the panel asks for many snapshots between two votes. A
    // history that only grew adds its new matches to the tally. The snapshot's feedback made of
    // them is kept while the adaptation stands too.
    struct FeedbackHistograms {
        VoteHistogramTally tally; // with the targets' ids
        std::size_t historyLength = 0;
        std::uint64_t historyRevision = 0;
        std::vector<SharedVoteHistogram> histograms;
        std::vector<std::size_t> changesSeen; // per target, how many of the tally's changes
        std::optional<std::uint64_t> feedbackAdaptationRevision;
        SharedVector<ListenRunTargetFeedback> feedback;
    };
    mutable std::optional<FeedbackHistograms> feedbackHistograms_;
};

} // namespace tonvik
