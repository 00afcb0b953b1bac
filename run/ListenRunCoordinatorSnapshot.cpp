/*
 * Builds the picture of the run that the panel shows, without changing the run. snapshot() returns
 * the full picture, or a reduced recovery picture when the run belongs to another project or the
 * operation lapses while building. unfilteredSnapshot works in a fixed order: routing and stale
 * flags come first, then texts, preview and decision, and last the phase and the actions, which
 * are derived from the partly filled snapshot. Target feedback comes from histograms cached in
 * feedbackHistograms_, which these const methods update in place and share between snapshots.
 */
#include "run/ListenRunCoordinator.h"

#include "candidates/LiveCandidateValues.h"

#include <algorithm>
#include <memory>
#include <span>

namespace tonvik {

namespace {

constexpr const char* kComparisonInterrupted =
    "Comparison interrupted; restore it in its source project.";
constexpr const char* kStatisticsNotSaved = " Could not save target statistics to this project.";
constexpr const char* kPreviewAutomationPrompt =
    "Replace all existing automation for these targets with the preview values?";
constexpr const char* kWinnerAutomationPrompt =
    "Replace all existing automation for these targets with the winner's values?";

} // namespace

ListenRunSnapshot ListenRunCoordinator::snapshot(bool diagnostics) const {
    const Operation operation(adapter_);
    const std::optional<std::uint64_t>& source = probe_.sourceProject();
    // A run with no source project is tied to none, so the full snapshot is built wherever the
    // call was made.
    if (source && operation.projectIdentity() != *source) {
        return interruptedSnapshot();
    }
    ListenRunSnapshot built = unfilteredSnapshot(diagnostics, operation);
    // A lapse inside unfilteredSnapshot yields an empty snapshot; this test replaces it with one
    // that still shows the run and its way to recovery.
    if (!operation.current()) {
        return interruptedSnapshot();
    }
    return built;
}

// Fills only the run's counters, the preview and the recovery fields. Decision, prompt kind and
// target feedback keep their defaults, as they are not worked out for an interrupted run.
ListenRunSnapshot ListenRunCoordinator::interruptedSnapshot() const {
    ListenRunSnapshot interrupted;
    copyRunState(interrupted);
    interrupted.preview = previewSnapshot();
    markRecoveryPending(interrupted, kComparisonInterrupted,
                        winnerRollbackPending() ? ListenRunRecoveryKind::winnerRollbackPending
                                                : ListenRunRecoveryKind::restoration);
    // Must follow markRecoveryPending, which assigns the action set outright and would wipe a
    // retry added earlier.
    if (winnerRollbackPending()) {
        interrupted.availableActions |= kListenActionRetryWinnerRollback;
    }
    return interrupted;
}

// A recovery the panel can only leave by restoring or cancelling the run.
void ListenRunCoordinator::markRecoveryPending(ListenRunSnapshot& snapshot, const std::string& text,
                                               ListenRunRecoveryKind kind) const {
    snapshot.phase = ListenRunPhase::recoveryPending;
    snapshot.recoverySafety = ListenRunSafety::restorationRequired;
    snapshot.recoveryKind = kind;
    snapshot.statusText = text;
    snapshot.recoveryText = text;
    snapshot.presentation.runStatus = text;
    snapshot.statusIsAttention = true;
    // Taken from the probe's own state, where the full snapshot asks the adapter for the routing,
    // so nothing is read from a project that may not be the run's.
    snapshot.outputActive =
        probe_.state() == ListenProbeState::auditioning || probe_.holdsNormGainBypass();
    snapshot.availableActions = kListenActionCancelRun | kListenActionRecoverOutput;
}

// The counters, the last preparation's outcome, the Listen window and the stale flag: what
// both the full and the interrupted snapshot show of the run.
void ListenRunCoordinator::copyRunState(ListenRunSnapshot& snapshot) const {
    const PreparedListenRun& run = committed_.run;
    snapshot.preparedCandidateCount = run.preparedCandidateCount();
    snapshot.completedIterationCount = run.completedIterationCount();
    snapshot.currentMatchNumber = run.currentMatchNumber();
    snapshot.totalMatchCount = run.totalMatchCount();
    snapshot.tournamentCandidateCount = run.tournamentCandidateCount();
    snapshot.tournamentRoundNumber = run.tournamentRoundNumber();
    snapshot.tournamentMatchNumber = run.tournamentMatchNumber();
    snapshot.preparationStatus = static_cast<std::int32_t>(preparationOutcome_);
    snapshot.renderShortfall = renderShortfall_;
    snapshot.listenWindow = committed_.listenWindow;
    snapshot.preparedSetStale = preparedSetStale_;
}

ListenRunSnapshot ListenRunCoordinator::unfilteredSnapshot(bool diagnostics,
                                                           const Operation& operation) const {
    // Each adapter answer below is followed by a test of the operation, so values read from two
    // different projects are not mixed in one snapshot. A lapse gives up the whole snapshot
    // instead of returning it half filled.
    ListenRunSnapshot snapshot;
    copyRunState(snapshot);
    snapshot.recoverySafety = recoverySafety_;
    snapshot.recoveryKind = recoveryKind_;
    snapshot.statusText = statusText_;
    snapshot.statusIsAttention = statusIsAttention_;
    snapshot.auditionMutedAwaitingRetry = auditionMutedAwaitingRetry_;
    snapshot.recoveryText = recoveryText_;
    snapshot.transitionPhase = transitionPhase_;
    snapshot.transitionActive = matchTransitionInProgress();
    snapshot.heardSide = static_cast<std::int32_t>(probe_.side());

    const bool routingActive = adapter_.auditionRoutingHandoffActive();
    if (!operation.current()) {
        return {};
    }
    // A Norm Gain bypass still held counts as active output even after the routing has been handed
    // back, because it too has to be undone.
    snapshot.outputActive = routingActive || probe_.holdsNormGainBypass();
    snapshot.staleAuditionRecovery = adapter_.staleAuditionRecoveryRequired();
    if (!operation.current()) {
        return {};
    }
    snapshot.targetBrowserRevision = adapter_.projectTargetBrowserRevision();
    if (!operation.current()) {
        return {};
    }

    snapshot.targetFeedback = targetFeedback();
    // Relies on staleAuditionRecovery and the status fields set above, since the safety, action
    // and run texts are made from them.
    if (!fillPresentation(snapshot, routingActive, diagnostics, operation)) {
        return {};
    }
    snapshot.preview = previewSnapshot();
    fillDecision(snapshot);
    // The order matters: phaseOf reads outputActive from this snapshot, and availableActions
    // receives it with the decision, phase and prompt already filled in.
    snapshot.phase = phaseOf(snapshot);
    snapshot.promptKind = promptKind();
    snapshot.availableActions = availableActions(snapshot, routingActive);
    // A stale set does not count as a base to add to, so the next preparation is then reported as
    // a first one.
    snapshot.nextPreparationIsFurther =
        committed_.run.hasPreparedCandidates() && !preparedSetStale_;
    return snapshot;
}

// The status texts; false when the operation stopped being current.
bool ListenRunCoordinator::fillPresentation(ListenRunSnapshot& snapshot, bool routingActive,
                                            bool diagnostics, const Operation& operation) const {
    ListenRunPresentation& presentation = snapshot.presentation;
    presentation.safetyStatus = makeSafetyStatus(routingActive, snapshot.staleAuditionRecovery);
    presentation.decisionActionSummary = makeDecisionActionSummary(snapshot.staleAuditionRecovery);
    presentation.runStatus = makeRunStatus(snapshot);
    // Appended after makeRunStatus has set the text, and only if the cached histograms belong to
    // the project this snapshot is for; a failure in one project is not reported in another.
    if ((voteHistogramSaveFailed_ || voteHistogramTextUnreadable_) && voteHistogramCacheProject_ &&
        *voteHistogramCacheProject_ == operation.projectIdentity()) {
        presentation.runStatus += kStatisticsNotSaved;
    }
    if (diagnostics) {
        presentation.candidateValueStatus = makeCandidateValueStatus(routingActive);
    }
    presentation.activePreviewStatus = makeActivePreviewStatus();
    presentation.dropConfirmationDetail = tournamentDropConfirmationDetail();
    // The operation is tested first, so the automation of the targets is not queried after a
    // lapse.
    return operation.current() && fillAutomationPrompts(presentation, diagnostics, operation);
}

bool ListenRunCoordinator::fillAutomationPrompts(ListenRunPresentation& presentation,
                                                 bool diagnostics,
                                                 const Operation& operation) const {
    // The prompt and, in a diagnostics snapshot, the values it is about.
    const auto prompt = [&](const std::vector<LiveCandidateValue>& values, const char* question,
                            bool& replaces, std::string& text) {
        // The flag is written even when no question follows: false with an empty text means that
        // no automation would be replaced.
        replaces = winnerValuesRequireReplaceAutomationConfirmation(adapter_, values);
        if (!operation.current()) {
            return false;
        }
        if (replaces) {
            text = question;
            const std::string summary =
                diagnostics ? displayValueSummary(values, true) : std::string();
            // An empty summary, which is also what a snapshot without diagnostics has, leaves the
            // question without trailing blank lines.
            if (!summary.empty()) {
                text += "\n\n" + summary;
            }
        }
        return operation.current();
    };
    // A recovery while values are live leaves them unread: they may belong to another context.
    // Only the diagnostics summary shows the values; the prompt needs the targets alone.
    std::optional<std::vector<LiveCandidateValue>> previewValues;
    if (!preview_.liveApply().active() || recoverySafety_ == ListenRunSafety::none) {
        previewValues = diagnostics ? preview_.currentValues() : automationReplacingPreview();
        if (!operation.current()) {
            return false;
        }
    }
    // Missing and empty values both skip the preview prompt without failing, so the winner's
    // prompt below is still built.
    if (previewValues && !previewValues->empty() &&
        !prompt(*previewValues, kPreviewAutomationPrompt, presentation.previewReplacesAutomation,
                presentation.previewAutomationPrompt)) {
        return false;
    }
    const std::vector<LiveCandidateValue>* winner = winnerValues();
    // No winner values means nothing to ask, which counts as success. The result is false only
    // when the operation lapsed.
    return !winner || winner->empty() ||
           prompt(*winner, kWinnerAutomationPrompt, presentation.winnerReplacesAutomation,
                  presentation.winnerAutomationPrompt);
}

// The previewed targets whose automation keeping the preview replaces, with no value read.
std::optional<std::vector<LiveCandidateValue>>
ListenRunCoordinator::automationReplacingPreview() const {
    std::optional<std::vector<TargetIdentity>> targets = preview_.automationReplacingTargets();
    // A preview that gives no target list is passed on as no value, distinct from an empty list;
    // the caller shows no prompt for either.
    if (!targets) {
        return std::nullopt;
    }
    std::vector<LiveCandidateValue> values;
    for (TargetIdentity& target : *targets) {
        // The 0.0 never reaches the panel: fillAutomationPrompts summarises values only for a
        // diagnostics snapshot, and that one takes them from currentValues().
        values.push_back({std::move(target), 0.0, AutomationTargetPolicy::replaceAutomation});
    }
    return values;
}

void ListenRunCoordinator::fillDecision(ListenRunSnapshot& snapshot) const {
    using Kind = ListenRunDecisionKind;
    const PreparedListenRun& run = committed_.run;
    Kind kind = Kind::none;
    std::int32_t candidate = -1;
    // The first matching test wins, so the order is a ranking. An active Baseline Match comes
    // before the winner decision because the winner's own Baseline Match leaves that decision
    // available, and the panel would otherwise show the winner prompt during the match.
    if (run.poolChallengeActive()) {
        kind = Kind::poolChallenge;
    } else if (run.tournamentActive()) {
        kind = Kind::tournamentMatch;
    } else if (run.baselineMatchActive()) {
        // The kinds for a running Baseline Match are laid out from baselineMatch upward in the
        // order of the pending selection: a selection with value 0 gives baselineMatch itself, and
        // value 1 gives the next enumerator. Reordering either enum breaks this sum.
        kind = static_cast<Kind>(static_cast<std::int32_t>(Kind::baselineMatch) +
                                 static_cast<std::int32_t>(run.baselineMatchPendingSelection()));
        candidate = run.baselineMatchCandidateIndex();
    } else if (run.baselineMatchResult() == BaselineMatchResult::candidateChosen) {
        kind = Kind::baselineCandidateChosen;
    } else if (run.baselineMatchResult() == BaselineMatchResult::beforeKept) {
        kind = Kind::baselineBeforeKept;
    } else if (run.tournamentWinnerDecisionAvailable()) {
        kind = Kind::tournamentWinner;
        candidate = run.tournamentWinnerCandidateIndex();
    } else if (run.tournamentResult() == TournamentResult::noResult) {
        kind = Kind::tournamentNoResult;
    } else if (run.completionRoute() == ListenRunCompletionRoute::singleContender) {
        // Reached only when no Baseline Match is running and none has ended with a chosen
        // candidate or Before kept, so a sole contender shows up here just while its selection is
        // still open.
        kind = Kind::soleSelection;
        candidate = run.baselineMatchCandidateIndex();
    } else if (run.hasActiveMatch()) {
        kind = Kind::firstPassMatch;
    } else if (run.completionRoute() == ListenRunCompletionRoute::noContender) {
        kind = Kind::noContender;
    }
    snapshot.decisionKind = kind;
    // The index stays at -1 for kinds that name no candidate. Where no record is found, number and
    // id keep their defaults.
    if (const CandidateRecord* record = recordAt(candidate)) {
        snapshot.decisionCandidateNumber = record->candidateNumber;
        snapshot.decisionCandidateId = record->candidateId;
    }
}

ListenRunPhase ListenRunCoordinator::phaseOf(const ListenRunSnapshot& partial) const {
    const PreparedListenRun& run = committed_.run;
    // The tests run from the most to the least urgent state, and the first that holds decides.
    // Either recovery field is enough, so a recovery hides a fade, a preview or a decision that is
    // also pending.
    if (recoverySafety_ != ListenRunSafety::none || recoveryKind_ != ListenRunRecoveryKind::none) {
        return ListenRunPhase::recoveryPending;
    }
    if (transitionPhase_ != ListenRunTransitionPhase::none) {
        return ListenRunPhase::matchTransition;
    }
    if (preview_.activeResolution()) {
        return ListenRunPhase::previewEngaged;
    }
    // A winner decision that is available while output is still active is reported as
    // auditionOutputActive; decisionPending appears once the output is gone.
    if (probe_.state() == ListenProbeState::auditioning || partial.outputActive) {
        return ListenRunPhase::auditionOutputActive;
    }
    if (run.tournamentWinnerDecisionAvailable() || run.baselineMatchConclusionPromptVisible()) {
        return ListenRunPhase::decisionPending;
    }
    return run.hasPreparedCandidates() ? ListenRunPhase::prepared : ListenRunPhase::idle;
}

ListenRunPromptKind ListenRunCoordinator::promptKind() const {
    const PreparedListenRun& run = committed_.run;
    // A drop that awaits confirmation comes before the completion prompt, and both come before the
    // Baseline conclusion, so the panel gets one question at a time.
    if (run.pendingTournamentDropConfirmation() != 0) {
        return ListenRunPromptKind::tournamentDropConfirmation;
    }
    if (run.tournamentCompletionPromptVisible()) {
        return ListenRunPromptKind::tournamentCompletion;
    }
    return run.baselineMatchConclusionPromptVisible() ? ListenRunPromptKind::baselineConclusion
                                                      : ListenRunPromptKind::none;
}

const SharedVector<ListenRunTargetFeedback>& ListenRunCoordinator::targetFeedback() const {
    // This call must come first: it fills feedbackHistograms_, which is dereferenced below, and
    // clears feedbackAdaptationRevision whenever targets or history changed. The single comparison
    // with the adaptation revision therefore covers all three sources.
    const FeedbackHistograms& histograms = feedbackHistograms();
    const std::uint64_t adaptationRevision = committed_.adaptation.revision();
    if (histograms.feedbackAdaptationRevision == adaptationRevision) {
        return histograms.feedback;
    }
    std::vector<ListenRunTargetFeedback> feedback;
    for (std::size_t k = 0; k < histograms.tally.targetIds().size(); ++k) {
        const std::string& id = histograms.tally.targetIds()[k];
        const TargetAdaptationState* state = committed_.adaptation.target(id);
        // A target with neither a reason nor any votes is left out. One with votes but no
        // adaptation state is listed with an empty reason.
        if ((state && !state->evaluationReason.empty()) || !histograms.histograms[k].empty()) {
            feedback.push_back(
                {id, state ? state->evaluationReason : std::string(), histograms.histograms[k]});
        }
    }
    feedbackHistograms_->feedbackAdaptationRevision = adaptationRevision;
    feedbackHistograms_->feedback = SharedVector<ListenRunTargetFeedback>(
        std::make_shared<const std::vector<ListenRunTargetFeedback>>(std::move(feedback)));
    return feedbackHistograms_->feedback;
}

namespace {

bool sameTargetIds(const std::vector<std::string>& ids,
                   const std::vector<CapturedTarget>& targets) {
    // The sizes are compared first because std::equal takes its length from ids alone and would
    // read past a shorter target list. Order counts as well: histograms are stored by position, so
    // the same ids in another order must not match.
    return ids.size() == targets.size() &&
           std::equal(ids.begin(), ids.end(), targets.begin(),
                      [](const std::string& id, const CapturedTarget& target) {
                          return id == target.stableId;
                      });
}

} // namespace

// Kept while the history and the targets stay: the history is known by its revision, so a
// snapshot never compares it whole, and the bins are shared with every snapshot built from it.
// A history that only grew since adds its new matches; any other is counted again from the
// start, in one pass.
const ListenRunCoordinator::FeedbackHistograms& ListenRunCoordinator::feedbackHistograms() const {
    const PreparedListenRun& run = committed_.run;
    const std::vector<ListenMatchHistoryEntry>& history = run.history();
    const bool sameTargets =
        feedbackHistograms_ &&
        sameTargetIds(feedbackHistograms_->tally.targetIds(), targets_.targets);
    if (sameTargets && feedbackHistograms_->historyRevision == run.historyRevision()) {
        return *feedbackHistograms_;
    }
    // Testing sameTargets first also protects the dereferences, as it is false while the cache is
    // still empty.
    if (!sameTargets || !run.historyContinues(feedbackHistograms_->historyLength,
                                              feedbackHistograms_->historyRevision)) {
        std::vector<std::string> ids;
        for (const CapturedTarget& target : targets_.targets) {
            ids.push_back(target.stableId);
        }
        // The fresh tally starts with a history length of 0, so the loop below counts the whole
        // history again.
        feedbackHistograms_.emplace(
            FeedbackHistograms{VoteHistogramTally(std::move(ids)), 0, 0, {}, {}, std::nullopt, {}});
    }
    FeedbackHistograms& kept = *feedbackHistograms_;
    // With 12 entries counted and a history of 15, only entries 12, 13 and 14 are added.
    for (std::size_t k = kept.historyLength; k < history.size(); ++k) {
        kept.tally.add(history[k]);
    }
    kept.historyLength = history.size();
    kept.historyRevision = run.historyRevision();
    // Only the bins the new matches changed are copied.
    const std::size_t targets = kept.tally.targetIds().size();
    // Both vectors run parallel to the tally's targets. After a rebuild they are empty and grow
    // here with nothing seen; otherwise the resize changes nothing.
    kept.histograms.resize(targets);
    kept.changesSeen.resize(targets);
    for (std::size_t k = 0; k < targets; ++k) {
        const std::vector<VoteHistogramBinChange>& changes = kept.tally.changes(k);
        // The change list of a target only has its new tail applied: with 4 changes seen and 6
        // recorded, subspan(4) passes the last two. Equal counts leave the histogram shared with
        // earlier snapshots.
        if (kept.changesSeen[k] != changes.size()) {
            kept.histograms[k] = kept.histograms[k].changedBy(
                std::span(changes).subspan(kept.changesSeen[k]), kept.tally.histogram(k));
            kept.changesSeen[k] = changes.size();
        }
    }
    // Marks the feedback list as out of date, so targetFeedback() rebuilds it even when the
    // adaptation revision has not moved.
    kept.feedbackAdaptationRevision.reset();
    return kept;
}

// Without an active resolution only liveApplyActive is meaningful and the other fields keep their
// defaults, so live values can be reported as active with no origin to describe.
ListenRunPreviewSnapshot ListenRunCoordinator::previewSnapshot() const {
    ListenRunPreviewSnapshot preview;
    preview.liveApplyActive = preview_.liveApply().active();
    const std::optional<PreviewResolution>& resolution = preview_.activeResolution();
    if (!resolution) {
        return preview;
    }
    const PreviewOrigin& origin = resolution->origin;
    preview.sourceMode = origin.sourceMode;
    preview.decisionState = origin.decisionState;
    preview.kind = origin.kind;
    preview.transportStopped = origin.transportStopped ? 1 : 0;
    preview.activeSide = preview_.liveApply().activeSideName();
    // A Before preview has no candidate to name, so number and id are left unset for it.
    if (origin.kind == PreviewKind::candidate) {
        preview.candidateNumber = origin.candidate.candidateNumber;
        preview.candidateId = origin.candidate.candidateId;
    }
    // Only the target and where its value came from are passed on; the value itself is not part of
    // the snapshot.
    for (const ResolvedPreviewValue& value : resolution->values) {
        preview.targets.push_back({value.targetId, value.valueSource});
    }
    return preview;
}

} // namespace tonvik
