/*
 * Turns the outcome of a command into the result handed back, and answers which prepared candidate
 * a decision refers to and whether the run can be resumed. A message first gathers the notices
 * about released targets and unreadable records, then sets the status or recovery fields, and then
 * goes out through commandResult with a snapshot. The status fields are written before that
 * snapshot is built. If the active project is not the one the probe plays from, or the control
 * operation stops being current, the interruption path takes over and leaves recovery state behind
 * for later commands.
 */
#include "run/ListenRunCoordinator.h"

#include "model/GoneTargetText.h"
#include "model/TargetIdentity.h"

#include <algorithm>

namespace tonvik {

namespace {

// A record of the project that a restore could not read is told with the result that met it.
std::string withUnreadableRecordNotice(HostAdapter& adapter, const std::string& message) {
    const std::string notice = adapter.takeUnreadableRecordNotice();
    if (notice.empty()) {
        return message;
    }
    return message.empty() ? notice : message + " " + notice;
}

} // namespace

ListenRunCoordinator::ListenRunCoordinator(HostAdapter& adapter)
    : adapter_(adapter), targets_(adapter.loadAdjustTargets()), probe_(adapter), preview_(adapter),
      winnerApply_(adapter) {}

// Preview values are restored before the probe is stopped, and each step runs only if its session
// is still active. The operation is held across both.
ListenRunCoordinator::~ListenRunCoordinator() {
    // Nothing here is checked or reported: the panel is going away.
    const Operation operation(adapter_);
    clearMatchTransition();
    if (preview_.liveApply().active()) {
        preview_.restore();
    }
    if (probe_.outputActive()) {
        probe_.stop(false);
    }
}

// --- Results ---

// A held value let go because its target is gone (by the winner's rollback or by the restore of
// what the candidates moved) is told with every result until the next command begins, the
// target named as its row: a step's own result does not take the text from the command's.
std::string ListenRunCoordinator::withGoneTargetNotice(const std::string& message) {
    const auto tell = [&](const std::vector<TargetIdentity>& gone, const char* unnamed,
                          const char* lost) {
        for (const TargetIdentity& target : gone) {
            // The row may already be missing from the list; the name then stays empty and
            // goneTargetText gets the unnamed wording to work with.
            const auto row = std::ranges::find(targets_.targets, stableTargetId(target),
                                               &CapturedTarget::stableId);
            const std::string name = row == targets_.targets.end()
                                         ? std::string()
                                         : targetRowDisplay(*row, false, std::nullopt).title;
            // Text is appended, not replaced, so a second result within the same command repeats
            // what the first one told. With message "M" and two released targets told as "A" and
            // "B", the result reads "M", "A" and "B" on separate lines.
            if (!goneTargetNotice_.empty()) {
                goneTargetNotice_ += '\n';
            }
            goneTargetNotice_ += goneTargetText(name, unnamed, lost);
        }
    };
    tell(winnerApply_.takeGoneTargets(), "of the winner",
         "the value the winner moved can no longer be restored.");
    tell(adapter_.takeGoneCandidateTargets(), "of the candidate",
         "the value the candidate moved can no longer be restored.");
    tell(preview_.takeGoneTargets(), "of the preview",
         "the value the preview moved can no longer be restored.");
    if (goneTargetNotice_.empty()) {
        return message;
    }
    return message.empty() ? goneTargetNotice_ : message + '\n' + goneTargetNotice_;
}

ListenRunCommandResult ListenRunCoordinator::commandResult(ListenRunCommandStatus status,
                                                           const std::string& message) {
    const Operation operation(adapter_);
    const std::optional<std::uint64_t>& source = probe_.sourceProject();
    // Without a source project there is nothing to compare, so the check is skipped and the normal
    // snapshot is built.
    if (source && operation.projectIdentity() != *source) {
        // Never a success while another project is active, and never that project's state.
        if (status == ListenRunCommandStatus::applied) {
            return interruptedComparison();
        }
        // A rejection or recovery keeps its own status and message here; only the snapshot is
        // swapped for the interrupted one.
        return {status, interruptedSnapshot(), message};
    }
    ListenRunSnapshot built = snapshot(false);
    // Checked after the snapshot, because the context can move while it is being built. From here
    // even a rejection becomes the interruption recovery.
    if (!operation.current()) {
        return interruptedComparison();
    }
    return {status, std::move(built), message};
}

ListenRunCommandResult ListenRunCoordinator::applied(const std::string& message) {
    const std::string told = withUnreadableRecordNotice(adapter_, withGoneTargetNotice(message));
    // An applied command with nothing to say leaves the previous status text and its attention
    // flag standing.
    if (!told.empty()) {
        statusText_ = told;
        statusIsAttention_ = told != message; // what was let go or not read asks for attention
    }
    return commandResult(ListenRunCommandStatus::applied, told);
}

ListenRunCommandResult ListenRunCoordinator::rejected(const std::string& message) {
    const std::string told = withUnreadableRecordNotice(adapter_, withGoneTargetNotice(message));
    statusText_ = told;
    statusIsAttention_ = true;
    return commandResult(ListenRunCommandStatus::rejected, told);
}

ListenRunCommandResult ListenRunCoordinator::recovery(const std::string& message,
                                                      ListenRunSafety safety) {
    const std::string told = withUnreadableRecordNotice(adapter_, withGoneTargetNotice(message));
    recoverySafety_ = safety;
    // The first recovery kind is kept until something else resets it, while safety and text follow
    // the latest call. A restoration followed by a stale routing failure therefore stays a
    // restoration, with staleRouting as its safety.
    if (recoveryKind_ == ListenRunRecoveryKind::none) {
        recoveryKind_ = safety == ListenRunSafety::staleRouting
                            ? ListenRunRecoveryKind::staleRouting
                            : ListenRunRecoveryKind::restoration;
    }
    recoveryText_ = told;
    statusText_ = told;
    statusIsAttention_ = true;
    return commandResult(ListenRunCommandStatus::recovery, told);
}

ListenRunCommandResult ListenRunCoordinator::interruptedComparison() {
    // A pending winner rollback keeps the run: the rollback must stay retryable.
    if (!winnerRollbackPending()) {
        comparisonDiscardPending_ = true;
    }
    clearMatchTransition();
    // Cleared separately because clearMatchTransition leaves the armed flag alone; otherwise
    // matchTransitionInProgress would still answer true after the interruption.
    initialFadeArmed_ = false;
    ListenRunSnapshot interrupted = interruptedSnapshot();
    recoverySafety_ = interrupted.recoverySafety;
    recoveryKind_ = interrupted.recoveryKind;
    recoveryText_ = interrupted.statusText;
    statusText_ = recoveryText_;
    statusIsAttention_ = true;
    // The snapshot is moved out here, so its text was copied into the members first and the
    // message is read from statusText_.
    return {ListenRunCommandStatus::recovery, std::move(interrupted), statusText_};
}

std::optional<ListenRunCommandResult> ListenRunCoordinator::failedStep(bool succeeded,
                                                                       const Operation& operation,
                                                                       const std::string& failure,
                                                                       ListenRunSafety safety) {
    // The context is tested before the step's success, so a step that failed because the project
    // changed is told as an interruption and not as a failure of its own.
    if (!operation.current()) {
        return interruptedComparison();
    }
    if (!succeeded) {
        return recovery(failure, safety);
    }
    return std::nullopt;
}

// Resets fields only and makes no host call; a gain already set on the output is not changed by
// this.
void ListenRunCoordinator::clearMatchTransition() {
    transitionPhase_ = ListenRunTransitionPhase::none;
    transitionElapsedSeconds_ = 0.0;
    transitionDurationSeconds_ = 0.0;
    fadeOutStartGain_ = 1.0;
    currentGainScale_ = 1.0;
    transitionText_.clear();
    initialFadeRunning_ = false;
}

bool ListenRunCoordinator::stopAuditionInternal(bool keepTransport) {
    const PreparedListenRun& run = committed_.run;
    // The transport is kept only while some comparison is still open; once none is, a caller's
    // keepTransport of true is overridden.
    const bool comparisonPending =
        run.hasActiveMatch() || run.baselineMatchActive() || run.tournamentActive();
    return probe_.stop(keepTransport && comparisonPending);
}

// --- Queries ---

bool ListenRunCoordinator::hasResumableRun() const {
    const PreparedListenRun& run = committed_.run;
    if (!run.hasPreparedCandidates() || preparedSetStale_) {
        return false;
    }
    // These refusals come before the checks for an active match, so a live preview, a lone
    // contender without a Baseline Match result or a selection still pending blocks resuming even
    // when a match is open.
    if (preview_.liveApply().active() ||
        (run.completionRoute() == ListenRunCompletionRoute::singleContender &&
         run.baselineMatchResult() == BaselineMatchResult::none) ||
        run.baselineMatchPendingSelection() != BaselineMatchSelection::none) {
        return false;
    }
    if (run.hasActiveMatch() || run.baselineMatchActive() || run.tournamentActive() ||
        run.tournamentAvailable() || run.tournamentWinnerDecisionAvailable()) {
        return true;
    }
    // An available Baseline Match can be resumed unless it ended with Before kept or both sides
    // dropped.
    return run.baselineMatchAvailable() &&
           run.baselineMatchResult() != BaselineMatchResult::beforeKept &&
           run.baselineMatchResult() != BaselineMatchResult::bothDropped;
}

bool ListenRunCoordinator::matchTransitionInProgress() const {
    return transitionPhase_ != ListenRunTransitionPhase::none || initialFadeArmed_ ||
           initialFadeRunning_;
}

std::optional<double> ListenRunCoordinator::auditionLevel() const {
    if (auditionLevel_.mode != CandidateAppliedGainMode::lufsIExact) {
        return std::nullopt;
    }
    return auditionLevel_.lufsIExactTarget;
}

// --- Records of the committed run ---

const CandidateRecord* ListenRunCoordinator::recordAt(std::int32_t candidateIndex) const {
    // With three records, indexes 0 to 2 give a record, while -1 and 3 give null. The pointer
    // refers into the committed vector and must not be held across a change to it.
    if (candidateIndex < 0 ||
        static_cast<std::size_t>(candidateIndex) >= committed_.records.size()) {
        return nullptr;
    }
    return &committed_.records[static_cast<std::size_t>(candidateIndex)];
}

std::int32_t ListenRunCoordinator::selectedCandidateIndex() const {
    const PreparedListenRun& run = committed_.run;
    // Order matters: a Baseline Match that is available but not running, or whose candidate is
    // ready to apply, takes precedence over the tournament winner. While one is running without
    // that readiness, the candidate of the current match is used instead, even if a tournament
    // winner is decided.
    if ((run.baselineMatchAvailable() && !run.baselineMatchActive()) ||
        run.baselineMatchCandidateApplyReady()) {
        return run.baselineMatchCandidateIndex();
    }
    if (!run.tournamentWinnerDecisionAvailable() || run.baselineMatchActive()) {
        return run.currentCandidateIndex();
    }
    return run.tournamentWinnerCandidateIndex();
}

const std::vector<LiveCandidateValue>* ListenRunCoordinator::winnerValues() const {
    const std::int32_t index = selectedCandidateIndex();
    // The live values are a list of their own beside the records, so the index is checked against
    // this list's size.
    if (index < 0 || static_cast<std::size_t>(index) >= committed_.liveValues.size()) {
        return nullptr;
    }
    return &committed_.liveValues[static_cast<std::size_t>(index)];
}

} // namespace tonvik
