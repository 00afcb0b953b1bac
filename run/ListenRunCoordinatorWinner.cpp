/*
 * Ends a Listen run on its decision, either by writing the winner's values to the project or by
 * keeping Before and cancelling the run. Applying runs in stages: applyWinner checks what must
 * hold first, applyDecidedWinner confirms, adapts and writes, and endRunAfterWinner cleans up.
 * Each command opens an Operation and asks it again after steps during which the project context
 * may change, so that later steps do not act on another project. Confirmation and adaptation
 * change committed_, so a copy taken beforehand is put back when a later step refuses or fails.
 */
#include "candidates/LiveCandidateValues.h"
#include "run/ListenRunCoordinator.h"

namespace tonvik {

namespace {

constexpr const char* kCleanupInterrupted =
    "Winner applied; source-project cleanup was interrupted.";
constexpr const char* kSelectedCandidateUnavailable =
    "Apply Winner refused: selected candidate is unavailable.";

} // namespace

// --- Queries ---

WinnerAuditionLevelAvailability ListenRunCoordinator::winnerAuditionLevelAvailability() const {
    // The refined level counts as final only while a gain mode is on; with the mode off, a
    // leftover auditionLevelFinal_ has no effect here.
    return winnerApply_.auditionLevelAvailability(selectedRenderHandle(),
                                                  levelTargetActive() && auditionLevelFinal_);
}

std::optional<std::uint64_t> ListenRunCoordinator::selectedRenderHandle() const {
    const CandidateRecord* record = recordAt(selectedCandidateIndex());
    // Empty in two cases: no record at the selected index, or a record that has no render handle.
    return record ? record->renderHandle : std::nullopt;
}

bool ListenRunCoordinator::levelTargetActive() const {
    return auditionLevel_.mode != CandidateAppliedGainMode::off;
}

// The run has a winner to apply, or its Baseline Match selection names the candidate.
bool ListenRunCoordinator::winnerApplyOffered() const {
    const PreparedListenRun& run = committed_.run;
    // A selection that is only pending is enough to offer the command; applyDecidedWinner confirms
    // it and then insists on winnerDecided().
    return run.baselineMatchPendingSelection() == BaselineMatchSelection::candidate ||
           winnerDecided();
}

bool ListenRunCoordinator::winnerDecided() const {
    const PreparedListenRun& run = committed_.run;
    // Once a Baseline Match has a result, a sole contender or a tournament winner no longer
    // decides by itself. With a tournament winner available and any result other than none, only
    // baselineMatchCandidateApplyReady() can still make this true.
    const bool noBaselineResult = run.baselineMatchResult() == BaselineMatchResult::none;
    return run.baselineMatchCandidateApplyReady() ||
           (run.completionRoute() == ListenRunCompletionRoute::singleContender &&
            noBaselineResult) ||
           (run.tournamentWinnerDecisionAvailable() && noBaselineResult);
}

// --- Apply Winner ---

ListenRunCommandResult ListenRunCoordinator::applyWinner(bool replaceAutomationConfirmed,
                                                         bool withAuditionLevel) {
    const Operation operation(adapter_);
    if (!operation.current()) {
        return interruptedComparison();
    }
    // A rollback still pending from an earlier write must be finished first; a second write would
    // start from a half-restored project.
    if (winnerRollbackPending()) {
        return recovery("Restore the interrupted winner transaction before applying again.",
                        ListenRunSafety::restorationRequired);
    }
    ListenRunCommandResult routing = validateAuditionRoutingInternal(false);
    // Asked before the routing status is read, so a project change is reported as a recovery and
    // not as whatever the routing check answered.
    if (!operation.current()) {
        return recovery("Apply Winner validation interrupted by a project context change.",
                        ListenRunSafety::restorationRequired);
    }
    if (routing.status != ListenRunCommandStatus::applied) {
        return routing;
    }
    if (!winnerApplyOffered()) {
        return rejected("Apply Winner is unavailable.");
    }
    // Previewed values have to leave the project before the winner is written. With no live apply
    // active, nothing is restored and the command goes on.
    if (preview_.liveApply().active() && !restorePreviewInternal()) {
        return recovery("Apply Winner blocked by incomplete Candidate Preview restoration.",
                        ListenRunSafety::restorationRequired);
    }
    if (!operation.current()) {
        return recovery("Apply Winner restoration interrupted by a project context change.",
                        ListenRunSafety::restorationRequired);
    }
    // applyDecidedWinner dereferences listenWindow without a check of its own, so this refusal is
    // its precondition.
    if (!committed_.listenWindow || preparedSetStale_) {
        return rejected("Apply Winner refused: prepared audition state is stale.");
    }
    // A level that is already final is not measured again. If the refinement does not succeed, its
    // own result is returned and no winner value has been written.
    if (withAuditionLevel && !auditionLevelFinal_) {
        ListenRunCommandResult level = setAuditionLevel(true, auditionLevelInForce());
        if (!operation.current()) {
            return recovery("Audition level refinement was interrupted.",
                            ListenRunSafety::restorationRequired);
        }
        if (level.status != ListenRunCommandStatus::applied) {
            return level;
        }
    }
    return applyDecidedWinner(replaceAutomationConfirmed, withAuditionLevel, operation);
}

// From the Baseline Match confirmation to the written winner. Whatever refuses or fails on the
// way gives the run back as it was before the command, before the result is built.
ListenRunCommandResult ListenRunCoordinator::applyDecidedWinner(bool replaceAutomationConfirmed,
                                                                bool withAuditionLevel,
                                                                const Operation& operation) {
    CandidatePreparationCommittedState before = committed_;
    // Works once, since it moves the copy out; every use is therefore a return. The result comes
    // as a callable so that it runs after the restoration.
    const auto unchanged = [&](auto result) {
        committed_ = std::move(before);
        return result();
    };
    PreparedListenRun& run = committed_.run;
    // Without a pending candidate selection the confirmation is not called, and the decision must
    // come from winnerDecided() below.
    if (run.baselineMatchPendingSelection() == BaselineMatchSelection::candidate &&
        !run.confirmBaselineMatchSelection()) {
        return unchanged(
            [&] { return rejected("Apply Winner refused: Baseline Match selection is invalid."); });
    }
    // A copy: the adaptation below changes the committed state the selection is read from.
    const std::vector<LiveCandidateValue>* selected = winnerValues();
    const std::optional<std::vector<LiveCandidateValue>> values =
        selected ? std::optional(*selected) : std::nullopt;
    // Checked again after the confirmation, because the offer may have rested on the pending
    // selection alone. An empty value list is refused too, as there would be nothing to write.
    if (!winnerDecided() || !recordAt(selectedCandidateIndex()) || !values || values->empty()) {
        return unchanged([&] { return rejected(kSelectedCandidateUnavailable); });
    }
    const bool confirmationRequired =
        winnerValuesRequireReplaceAutomationConfirmation(adapter_, *values);
    if (!operation.current()) {
        return unchanged([&] { return interruptedComparison(); });
    }
    if (confirmationRequired && !replaceAutomationConfirmed) {
        return unchanged(
            [&] { return rejected("Replace Target Automation requires confirmation."); });
    }
    // Comes after the refusals for a missing candidate or confirmation, so those never run the
    // adaptation. From here on, a failure also has to undo what it changed in committed_.
    processAdaptationCheckpoints();
    if (!operation.current()) {
        return unchanged([&] { return interruptedComparison(); });
    }
    std::optional<WinnerAuditionLevel> level;
    if (withAuditionLevel) {
        // Built after the adaptation, so the gain stage is read from committed_ as it stands at
        // the write. Without withAuditionLevel the level stays empty.
        level = WinnerAuditionLevel{selectedRenderHandle(), committed_.normGainStage,
                                    levelTargetActive()};
    }
    const WinnerApplyResult written = winnerApply_.applyWinner(
        *values, *committed_.listenWindow, level, [this] { return probe_.stop(false); });
    switch (written.status) {
    case WinnerApplyStatus::winnerApplied:
        // The one outcome that does not put the copy back: the confirmed run goes on to the
        // cleanup.
        return endRunAfterWinner(operation);
    case WinnerApplyStatus::refused:
        return unchanged([&] { return rejected(written.message); });
    case WinnerApplyStatus::recoveryRequired:
        if (winnerRollbackPending()) {
            // recoveryKind_ lies outside committed_, so putting the copy back does not erase it.
            recoveryKind_ = ListenRunRecoveryKind::winnerRollbackPending;
        }
        return unchanged(
            [&] { return recovery(written.message, ListenRunSafety::restorationRequired); });
    case WinnerApplyStatus::interrupted:
        break;
    }
    return unchanged([&] { return interruptedComparison(); });
}

// The winner stands in the project with its undo point: whatever of the cleanup is left, the
// answer is that it was applied, and its text says what is left to do.
ListenRunCommandResult ListenRunCoordinator::endRunAfterWinner(const Operation& operation) {
    ListenRunCommandResult ended = cleanUpAfterWinner(operation);
    // Replaces only the status. If clearing the media fails, for example, the recovery's text is
    // still returned, but as applied, so the caller does not take the winner for unwritten.
    ended.status = ListenRunCommandStatus::applied;
    return ended;
}

// Hands the output back, clears the media, keeps the votes and forgets the run. What fails
// now keeps the applied values and asks for the rest.
ListenRunCommandResult ListenRunCoordinator::cleanUpAfterWinner(const Operation& operation) {
    if (!operation.current()) {
        return recovery("Winner applied; return to its source project to finish cleanup.",
                        ListenRunSafety::restorationRequired);
    }
    // The audition gives up the output before its media is cleared. A failure returns here with
    // the media and the run still in place for another attempt.
    if (!stopAuditionInternal(false)) {
        return recovery("Winner values were applied, but audition output restoration remains "
                        "active.",
                        ListenRunSafety::restorationRequired);
    }
    if (!adapter_.clearAuditionRenderMedia()) {
        return recovery("Winner values were applied, but render-media cleanup remains active.",
                        ListenRunSafety::restorationRequired);
    }
    if (!operation.current()) {
        return recovery(kCleanupInterrupted, ListenRunSafety::restorationRequired);
    }
    // The votes are read from the run, so they must be stored before endKeptRun drops it.
    storeVoteHistograms(runVoteHistograms());
    return endKeptRun(operation, "Winner applied and Listen run ended.", kCleanupInterrupted);
}

// --- Keep Before ---

ListenRunCommandResult ListenRunCoordinator::keepBeforeAndEndRun() {
    const Operation operation(adapter_);
    // Copied before the confirmation below changes the run, for the paths that give it back.
    PreparedListenRun before = committed_.run;
    if (committed_.run.baselineMatchPendingSelection() != BaselineMatchSelection::before ||
        !committed_.run.confirmBaselineMatchSelection()) {
        return rejected("Keep Before is unavailable.");
    }
    processAdaptationCheckpoints();
    if (!operation.current()) {
        committed_.run = std::move(before);
        return interruptedComparison();
    }
    // Taken before cancelRun, after which the run's votes can no longer be relied on to be there.
    const VoteHistogramMap histograms = runVoteHistograms();
    ListenRunCommandResult cancelled = cancelRun();
    if (cancelled.status != ListenRunCommandStatus::applied) {
        committed_.run = std::move(before);
        return cancelled;
    }
    // After a project change the votes are not stored, as they would land in another project; the
    // cancellation is still reported as it ended.
    if (operation.current()) {
        storeVoteHistograms(histograms);
    }
    return cancelled;
}

} // namespace tonvik
