/*
 * Prepares candidates for a Listen run: it clears what stands in the way, builds the transaction's
 * input, runs the transaction and settles the outcome. New, refined and extended preparations meet
 * in prepare, and one Operation travels through its steps to tell whether the context still holds
 * after work on the adapter. The transaction starts from a copy of the committed state, and its
 * result replaces the members when it commits. Then the next pair is loaded for listening. When it
 * does not commit, a refinement gets its saved state back, and a parked preview is reinstated
 * where that is possible.
 */
#include "run/ListenRunAuditionMessages.h"
#include "run/ListenRunCoordinator.h"

namespace tonvik {

namespace {

constexpr const char* kPreviewNotRestored =
    "Candidate preparation failed and the prior Live Preview could not be restored: ";

} // namespace

ListenRunCommandResult
ListenRunCoordinator::prepareCandidates(const ListenRunPreparationCommand& command) {
    return prepare(command, false);
}

// The transport that preparationBlocked captures passes through executePreparation to the probe,
// which receives it once the new candidates are committed.
ListenRunCommandResult ListenRunCoordinator::prepare(const ListenRunPreparationCommand& command,
                                                     bool extend) {
    const Operation operation(adapter_);
    if (!operation.current()) {
        return interruptedComparison();
    }
    std::optional<AuditionTransportSnapshot> transport;
    ListenRunCommandResult blocked = preparationBlocked(transport, operation);
    if (blocked.status != ListenRunCommandStatus::applied) {
        return blocked;
    }
    return executePreparation(command, extend, transport, operation);
}

// What must be given back before new candidates are made; applied with an empty message when
// nothing stands in the way. The transport at the start is kept for the next audition.
ListenRunCommandResult
ListenRunCoordinator::preparationBlocked(std::optional<AuditionTransportSnapshot>& transport,
                                         const Operation& operation) {
    const std::optional<std::uint64_t>& source = probe_.sourceProject();
    // An unset source passes; one that is set must match the operation's project, or the
    // comparison could not be restored where it belongs.
    if (source && *source != operation.projectIdentity()) {
        return recovery("Return to the source project to restore the comparison.",
                        ListenRunSafety::restorationRequired);
    }
    if (auto failed = failedStep(adapter_.restorePendingProjectEdits(), operation,
                                 "Restore pending project edits before making new candidates.")) {
        return *failed;
    }
    // Routing is validated here for a prepared set without a live preview; with a live preview,
    // the branch below suspends it instead.
    if (committed_.run.hasPreparedCandidates() && !preview_.liveApply().active()) {
        ListenRunCommandResult routing = validateAuditionRoutingInternal(false);
        if (routing.status != ListenRunCommandStatus::applied) {
            return routing;
        }
    }
    // Captured before the preview is suspended and the probe stopped, so the snapshot shows the
    // playback as it was when the command arrived.
    transport = adapter_.captureAuditionTransport();
    if (!operation.current()) {
        return interruptedComparison();
    }
    if (preview_.liveApply().active()) {
        ListenRunCommandResult suspended = suspendPreviewForPreparation();
        if (suspended.status != ListenRunCommandStatus::applied) {
            return suspended;
        }
    }
    if (auto failed = failedStep(
            probe_.stop(false), operation,
            "Candidate preparation blocked: audition output restoration is incomplete.")) {
        return *failed;
    }
    // Negated because failedStep takes the step's success as its first argument, and here success
    // means that no stale recovery is required.
    if (auto failed = failedStep(!adapter_.staleAuditionRecoveryRequired(), operation,
                                 "Candidate preparation blocked by stale routing recovery.",
                                 ListenRunSafety::staleRouting)) {
        return *failed;
    }
    return {ListenRunCommandStatus::applied, {}, {}};
}

ListenRunCommandResult
ListenRunCoordinator::executePreparation(const ListenRunPreparationCommand& command, bool extend,
                                         const std::optional<AuditionTransportSnapshot>& transport,
                                         const Operation& operation) {
    // These copies undo a refinement, which changes the committed run in place before the
    // transaction starts; without them a failed refinement would leave the tournament broken off.
    const CandidatePreparationCommittedState committedCopy = committed_;
    const std::vector<CandidatePreparationTargetBinding> bindingsCopy = preparationBindings_;
    const AdjustTargetList targetsCopy = targets_;
    // An empty list in the command keeps the current targets.
    if (!command.adjustTargets.targets.empty()) {
        targets_ = command.adjustTargets;
    }
    if (command.refine) {
        // The targets may just have been replaced, so a refused break puts the old ones back
        // before it returns.
        if (!committed_.run.breakTournamentForRefinement()) {
            targets_ = targetsCopy;
            return refinementRefused();
        }
        processAdaptationCheckpoints();
        if (!operation.current()) {
            return interruptedComparison();
        }
    }
    // The input copies committed_, so it is built after the tournament break and the adaptation
    // checkpoints; built earlier, the transaction would start from the unbroken tournament.
    CandidatePreparationTransactionInput input = preparationInput(command, extend, command.refine);
    if (command.refine && !refreshRefinementPlans(input, operation)) {
        return interruptedComparison();
    }
    // The source project is set for the transaction and stays set after a commit or a recovery, so
    // that a later preparation from another project is sent back by preparationBlocked. Only the
    // plain failure at the end returns to the remembered value.
    const std::optional<std::uint64_t> rememberedSource = probe_.sourceProject();
    probe_.setSourceProject(operation.projectIdentity());
    CandidatePreparationTransactionResult result = preparation_.execute(adapter_, input);
    notePreparationResult(result);
    if (result.status == CandidatePreparationTransactionStatus::recoveryRequired) {
        if (command.refine) {
            committed_ = committedCopy;
            preparationBindings_ = bindingsCopy;
        }
        // Here the parked preview is left as it is. In the other case it is reinstated, and if
        // that fails, the restore's message takes the place of the transaction's.
        if (result.recoveryInSourceProject) {
            return recovery(result.message, ListenRunSafety::restorationRequired);
        }
        ListenRunCommandResult restored = restoreSuspendedPreview();
        return recovery(restored.status == ListenRunCommandStatus::applied
                            ? result.message
                            : kPreviewNotRestored + restored.message,
                        ListenRunSafety::restorationRequired);
    }
    if (result.committedState) {
        takeCommittedPreparation(result, input);
        // Once true it stays true here: a commit without kept history gives false || true, and a
        // later one that keeps its history gives true || false.
        auditionLevelFinal_ = auditionLevelFinal_ || !input.preserveHistory;
        return preparationCommitted(input, transport, result.message, operation);
    }
    probe_.setSourceProject(rememberedSource);
    if (command.refine) {
        committed_ = committedCopy;
        preparationBindings_ = bindingsCopy;
    }
    // Succeeds at once when no preview was suspended. A restore that fails turns the plain
    // rejection into a recovery.
    ListenRunCommandResult restored = restoreSuspendedPreview();
    if (restored.status != ListenRunCommandStatus::applied) {
        return recovery(kPreviewNotRestored + restored.message,
                        ListenRunSafety::restorationRequired);
    }
    return rejected(result.message);
}

// By the time a refinement is refused, preparationBlocked may already have suspended a live
// preview, so it has to be reinstated before the rejection is returned.
ListenRunCommandResult ListenRunCoordinator::refinementRefused() {
    ListenRunCommandResult restored = restoreSuspendedPreview();
    if (restored.status != ListenRunCommandStatus::applied) {
        return recovery("Tournament refinement break was refused and the prior Live Preview could "
                        "not be restored: " +
                            restored.message,
                        ListenRunSafety::restorationRequired);
    }
    return rejected("Tournament refinement break is unavailable.");
}

// A refinement searches the adjust targets as they are now; a plan that no longer resolves
// keeps the old one. False when the context moved.
bool ListenRunCoordinator::refreshRefinementPlans(CandidatePreparationTransactionInput& input,
                                                  const Operation& operation) {
    // Rewrites only the input's bindings. preparationBindings_ takes them over on a commit, so a
    // refinement that fails keeps the old plans. A binding whose target is not found keeps its
    // plan as well.
    for (CandidatePreparationTargetBinding& binding : input.bindings) {
        const CapturedTarget* target = capturedTarget(binding.plan.targetId);
        if (!target) {
            continue;
        }
        std::optional<CandidateTargetPlan> plan = resolveCandidateTargetPlan(*target, adapter_);
        // Asked after each resolve, which works through the adapter, so that a plan read in a
        // changed context does not get into the input.
        if (!operation.current()) {
            return false;
        }
        if (plan) {
            binding.plan = std::move(*plan);
        }
    }
    return true;
}

// Both callers run this before they look at the status, so a refused preparation leaves its
// message too. Only a result with a committed state is shown without attention.
void ListenRunCoordinator::notePreparationResult(
    const CandidatePreparationTransactionResult& result) {
    preparationOutcome_ = result.preparationStatus;
    runNotice_ = result.message;
    renderShortfall_ = result.renderShortfall;
    statusText_ = result.message;
    statusIsAttention_ = !result.committedState.has_value();
}

// The committed members a preparation or an extension replaces, and the recovery it clears:
// a comparison interrupted before is gone with the state it stood for.
void ListenRunCoordinator::takeCommittedPreparation(
    CandidatePreparationTransactionResult& result,
    const CandidatePreparationTransactionInput& input) {
    // The state is moved out of the result, so afterwards callers should use nothing of it but the
    // message.
    committed_ = std::move(*result.committedState);
    preparationBindings_ = input.bindings;
    auditionLevel_ = input.levelTarget;
    recoverySafety_ = ListenRunSafety::none;
    recoveryKind_ = ListenRunRecoveryKind::none;
    preparedSetStale_ = false;
    staleHiddenTargetIds_.clear();
    recoveryText_.clear();
    comparisonDiscardPending_ = false;
}

ListenRunCommandResult ListenRunCoordinator::preparationCommitted(
    const CandidatePreparationTransactionInput& input,
    const std::optional<AuditionTransportSnapshot>& transport, const std::string& message,
    const Operation& operation) {
    probe_.preparedCandidates(transport, input.extendUnfinishedIteration);
    initialFadeArmed_ = true;
    initialFadeRunning_ = false;
    preview_.preparationSucceeded(false);
    syncPoolMetadata();
    // A run that starts afresh takes a new base for its vote histograms; one that keeps its
    // history keeps the base it had.
    if (!input.preserveHistory) {
        takeVoteHistogramBase();
    }
    const bool loaded =
        committed_.run.baselineMatchActive() ? loadBaselinePair() : loadCurrentPair();
    // The candidates are committed by now, yet without its media the pair cannot be heard, so the
    // comparison is discarded. The state becomes pairLoaded only after a successful load.
    if (!loaded) {
        return discardInterruptedComparison(kAuditionMediaFailed, &operation);
    }
    probe_.setState(ListenProbeState::pairLoaded);
    if (!operation.current()) {
        return interruptedComparison();
    }
    storeVoteHistograms(runVoteHistograms());
    // A second check, since the context may have changed while the histograms were gathered and
    // stored.
    if (!operation.current()) {
        return interruptedComparison();
    }
    return applied(message);
}

// A run with prepared candidates carries on: its seed, window, ids and records, its history
// and its retained Before. A first run (or one whose recovery kept nothing) starts afresh and
// renders Before anew, as does one whose prepared set went stale; a refinement or an extension
// keeps the history.
CandidatePreparationTransactionInput
ListenRunCoordinator::preparationInput(const ListenRunPreparationCommand& command, bool extend,
                                       bool refine) const {
    CandidatePreparationTransactionInput input;
    input.seed = command.seed;
    input.requestedCount = command.requestedCount;
    input.listenWindow = command.listenWindow;
    input.levelTarget = command.levelTarget;
    input.bindings = command.bindings;
    input.committedState = committed_;
    input.extendUnfinishedIteration = extend;
    // Ids and numbers count from 1 (0 stands for none).
    input.iteration = 1;
    input.firstCandidateId = 1;
    input.firstCandidateNumber = 1;
    const bool prepared = committed_.run.hasPreparedCandidates();
    if (prepared && preparedSetStale_) {
        // Hidden targets made the old set unusable: a fresh run that keeps only the id counter.
        input.firstCandidateId = committed_.nextCandidateId;
        // With nextCandidateId at 9, the new ids start at 9 while the candidate number and
        // iteration start again at 1. History and Before mode stay at the input's defaults,
        // because the return comes ahead of their assignment.
        return input;
    }
    // Without prepared candidates, a refinement and an extension both keep the history, but only
    // the extension reuses the retained Before; the refinement renders it fresh.
    input.preserveHistory = prepared || refine || extend;
    input.renderBaselineMode =
        prepared || extend ? RenderBaselineMode::reuseRetained : RenderBaselineMode::renderFresh;
    if (!prepared) {
        return input;
    }
    // From here the committed run overrides the command's seed, and its window if one was
    // committed; requested count, level target and bindings stay the command's. With two completed
    // iterations the input gets iteration 3, whether that one is new or is the unfinished one
    // being extended.
    input.seed = committed_.seed;
    input.preparationIndex = committed_.nextPreparationIndex;
    input.iteration = committed_.run.completedIterationCount() + 1;
    input.firstCandidateId = committed_.nextCandidateId;
    input.firstCandidateNumber = committed_.nextCandidateNumber;
    input.existingRecords = committed_.renderedRecords;
    input.pendingUnrenderedCandidate = committed_.pendingUnrenderedCandidate;
    if (committed_.listenWindow) {
        input.listenWindow = *committed_.listenWindow;
    }
    return input;
}

void ListenRunCoordinator::syncPoolMetadata() {
    // All flags are cleared first, so a contender that dropped out loses its mark. Its
    // contenderPosition is not reset and therefore means something only where isContender is true.
    // Indices {4, 1} give record 4 position 0 and record 1 position 1.
    for (CandidateRecord& record : committed_.records) {
        record.isContender = false;
    }
    const std::vector<std::int32_t>& contenders = committed_.run.tournamentCandidateIndices();
    for (std::size_t position = 0; position < contenders.size(); ++position) {
        const std::int32_t index = contenders[position];
        // An index outside the records is skipped; the test for a negative one comes before the
        // cast to an unsigned type.
        if (index >= 0 && static_cast<std::size_t>(index) < committed_.records.size()) {
            CandidateRecord& record = committed_.records[static_cast<std::size_t>(index)];
            record.contenderPosition = static_cast<std::int32_t>(position);
            record.isContender = true;
        }
    }
}

} // namespace tonvik
