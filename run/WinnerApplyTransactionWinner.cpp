/*
 * Runs one complete apply of a winner: checks that change no target value or stage, then an undo
 * block, the Norm Gain stage when a level is given, and last the target values. An Attempt holds
 * the context taken at the start, and its steps return a result to end with or an empty optional
 * to go on. Changes are noted in the transaction's pendingRollback_, so a refusal can undo them
 * and an interruption leaves them for a later retry. The stage comes before the values, and a
 * failure of the values therefore takes the gain back as well.
 */
#include "run/WinnerApplyTransaction.h"

#include "model/HostAdapter.h"

#include <cmath>
#include <string>

namespace tonvik {

namespace {

using Status = WinnerApplyStatus;

// Sent with a refusal or a call for recovery; interrupted and applied results carry no text.
constexpr const char* kRollbackPending =
    "Restore the interrupted winner transaction before applying again.";
constexpr const char* kExactGainUnavailable =
    "Apply Winner refused: exact retained Candidate Applied Gain is unavailable.";
constexpr const char* kRestoreLiveOutput = "Restore live output before applying the winner.";
constexpr const char* kPreparedStageChanged = "The prepared Norm Gain stage has changed.";
constexpr const char* kUndoUnavailable = "Winner apply could not start an undo transaction.";
constexpr const char* kStageNotAdded = "Norm Gain could not be added to the master chain.";
constexpr const char* kSelectedStageChanged = "The selected Norm Gain stage has changed.";
constexpr const char* kGainOutsideRange =
    "Apply Winner refused: Norm Gain Stage state or winner gain is outside its valid range.";
constexpr const char* kGainWriteFailed = "Apply Winner refused: Norm Gain write failed.";
constexpr const char* kGainWriteUnrestored =
    "Apply Winner refused and prior Norm Gain restoration is incomplete.";
constexpr const char* kNormGainUnrestored =
    "Winner apply failed; Norm Gain restoration is incomplete.";
constexpr const char* kRollbackIncomplete =
    "Apply Winner failed and project rollback is incomplete.";
constexpr const char* kValuesRestored = "Apply Winner failed; target values and prior Norm Gain "
                                        "were restored and run state was retained.";

WinnerApplyResult result(Status status, std::string message = {}) {
    return {status, std::move(message)};
}

// Both ends are allowed. With a range of -24 to 24 and a stage at 3, a winner gain of 24 passes
// and 24.5 does not. The stage's present gain must lie in the range too, as it is what a rollback
// writes back. A winner gain of NaN fails the comparisons without a test of its own.
bool gainWithinStageRange(const NormGainStageState& state, double winnerGain) {
    const double low = state.minimumGainDb;
    const double high = state.maximumGainDb;
    return std::isfinite(state.gainDb) && std::isfinite(low) && std::isfinite(high) &&
           low <= high && low <= state.gainDb && state.gainDb <= high && low <= winnerGain &&
           winnerGain <= high;
}

// Closes the winner's undo block on every way out; only a complete apply closes it as applied.
class WinnerUndoBlock {
  public:
    // Does not open the block: beginWinnerApplyUndo must have succeeded before this object is
    // made, since the destructor ends the block unconditionally.
    WinnerUndoBlock(HostAdapter& adapter, std::uint64_t project)
        : adapter_(adapter), project_(project) {}
    ~WinnerUndoBlock() { adapter_.endWinnerApplyUndo(project_, applied_); }
    WinnerUndoBlock(const WinnerUndoBlock&) = delete;
    WinnerUndoBlock& operator=(const WinnerUndoBlock&) = delete;

    void markApplied() { applied_ = true; }

  private:
    HostAdapter& adapter_;
    std::uint64_t project_;
    bool applied_ = false;
};

} // namespace

// One applyWinner, from the first context check to the closed undo block.
class WinnerApplyTransaction::Attempt {
  public:
    // Members are set in the order they are declared, so the generation is read before the project
    // identity. If the identity call moves the generation, the first holds() fails and the attempt
    // ends as interrupted.
    Attempt(WinnerApplyTransaction& transaction, const ResolvedListenWindow& window,
            const std::optional<WinnerAuditionLevel>& level)
        : transaction_(transaction), adapter_(transaction.adapter_), depth_(adapter_),
          generation_(adapter_.generation), project_(adapter_.currentProjectIdentity()),
          window_(window), level_(level) {}

    WinnerApplyResult run(const std::vector<LiveCandidateValue>& values,
                          const std::function<bool()>& restoreOutput);

  private:
    // Asked after calls that reach the host or the caller, and before their results are judged, so
    // a project change ends as interrupted and not as a refusal.
    bool holds() const { return transaction_.contextHolds(generation_, project_); }
    std::optional<WinnerApplyResult> checkBeforeWriting(const std::function<bool()>& restoreOutput);
    std::optional<WinnerApplyResult> checkAuditionLevel();
    std::optional<WinnerApplyResult> addStage();
    std::optional<WinnerApplyResult> setStageGain();
    WinnerApplyResult refuseWithRollback(std::string message);
    WinnerApplyResult applyValues(const std::vector<LiveCandidateValue>& values,
                                  WinnerUndoBlock& undo);

    WinnerApplyTransaction& transaction_;
    HostAdapter& adapter_;
    const HostAdapter::OperationDepthScope depth_;
    const std::uint64_t generation_;
    const std::uint64_t project_;
    // This and the level are references to applyWinner's arguments, so an Attempt must not outlive
    // that call.
    const ResolvedListenWindow& window_;
    const std::optional<WinnerAuditionLevel>& level_;
    // Stays at 0 dB unless the level requires the exact gain; setStageGain then sets the stage to
    // 0.
    double winnerGain_ = 0.0;
    // Empty after the checks means the project has no stage and addStage must supply one;
    // setStageGain needs it filled.
    std::optional<NormGainStageIdentity> stageToSet_;
};

WinnerApplyResult WinnerApplyTransaction::applyWinner(
    const std::vector<LiveCandidateValue>& values, const ResolvedListenWindow& window,
    const std::optional<WinnerAuditionLevel>& level, const std::function<bool()>& restoreOutput) {
    return Attempt(*this, window, level).run(values, restoreOutput);
}

WinnerApplyResult
WinnerApplyTransaction::Attempt::run(const std::vector<LiveCandidateValue>& values,
                                     const std::function<bool()>& restoreOutput) {
    if (!holds()) {
        return result(Status::interrupted);
    }
    // Comes before the output is given back or an undo block opened: a new apply would mix its
    // entries with those still to be undone.
    if (transaction_.pendingRollback_) {
        return result(Status::recoveryRequired, kRollbackPending);
    }
    if (std::optional<WinnerApplyResult> ended = checkBeforeWriting(restoreOutput)) {
        return *ended;
    }
    // Opened after the checks, so a refusal from them leaves no undo block behind.
    if (!adapter_.beginWinnerApplyUndo(project_)) {
        return result(Status::refused, kUndoUnavailable);
    }
    // Closes the block on each return below. It is local to run, so it ends before the attempt's
    // own depth scope does.
    WinnerUndoBlock undo(adapter_, project_);
    if (!holds()) {
        return result(Status::interrupted); // a pending rollback stays for the source project
    }
    if (level_) {
        // addStage goes on to setStageGain itself, so both ways end with the gain written.
        if (std::optional<WinnerApplyResult> ended = stageToSet_ ? setStageGain() : addStage()) {
            return *ended;
        }
    }
    return applyValues(values, undo);
}

// The exact winner gain, the live output given back and the stage checked: nothing written yet.
std::optional<WinnerApplyResult>
WinnerApplyTransaction::Attempt::checkBeforeWriting(const std::function<bool()>& restoreOutput) {
    if (level_ && level_->requireExactGain) {
        const std::optional<double> gain = transaction_.exactRetainedGain(level_->renderHandle);
        if (!holds()) {
            return result(Status::interrupted);
        }
        if (!gain) {
            return result(Status::refused, kExactGainUnavailable);
        }
        winnerGain_ = *gain;
    }
    // An empty function means there is no output to give back. A failure asks for recovery
    // although no rollback is pending, because the live output may not be as it was.
    if (restoreOutput && !restoreOutput()) {
        return result(Status::recoveryRequired, kRestoreLiveOutput);
    }
    // The callback is the caller's code and may have changed the project.
    if (!holds()) {
        return result(Status::interrupted);
    }
    // Without a level the Norm Gain stage is neither checked nor touched.
    return level_ ? checkAuditionLevel() : std::nullopt;
}

std::optional<WinnerApplyResult> WinnerApplyTransaction::Attempt::checkAuditionLevel() {
    // The same question is asked again in setStageGain; asking here lets the usual refusals happen
    // before the undo block opens.
    const WinnerAuditionLevelAvailability availability =
        transaction_.auditionLevelAvailability(level_->renderHandle, level_->requireExactGain);
    if (!holds()) {
        return result(Status::interrupted);
    }
    if (!availability.reason.empty()) {
        return result(Status::refused, availability.reason);
    }
    stageToSet_ = availability.stage;
    // Compared only when there is both a stage now and one noted at preparation.
    if (stageToSet_ && level_->preparedStage &&
        !sameNormGainStageIdentity(*stageToSet_, *level_->preparedStage)) {
        return result(Status::refused, kPreparedStageChanged);
    }
    return std::nullopt;
}

// A project without a stage gets one at the end of the master chain; a rollback removes it.
std::optional<WinnerApplyResult> WinnerApplyTransaction::Attempt::addStage() {
    // Seeded before the stage is added, so that there is a record to note it in.
    transaction_.seedRollback(project_, window_);
    const std::optional<NormGainStageIdentity> added = adapter_.appendNormGainStageToMaster();
    if (added) {
        stageToSet_ = added;
        if (transaction_.pendingRollback_) {
            // Noted before the context check: if the project changed during the call, a later
            // retry can still remove the stage. The 0.0 is a filler, as undoing an insertion
            // removes the stage and reads no gain.
            transaction_.pendingRollback_->normGain = NormGainRollback{*added, 0.0, true};
        }
    }
    if (!holds()) {
        return result(Status::interrupted);
    }
    if (!added) {
        // With no stage noted the record is empty, so the retry drops it and this ends as a
        // refusal.
        return refuseWithRollback(kStageNotAdded);
    }
    return setStageGain();
}

std::optional<WinnerApplyResult> WinnerApplyTransaction::Attempt::setStageGain() {
    // Asked anew because opening the undo block or adding a stage came in between; it also gives
    // the range and present gain of a stage just added.
    const WinnerAuditionLevelAvailability availability =
        transaction_.auditionLevelAvailability(level_->renderHandle, level_->requireExactGain);
    if (!holds()) {
        return result(Status::interrupted);
    }
    if (!availability.reason.empty()) {
        return refuseWithRollback(availability.reason);
    }
    // The stage found now must be the one chosen or added, or the gain would go to another stage.
    if (!availability.stage || !availability.stageState ||
        !sameNormGainStageIdentity(*availability.stage, *stageToSet_)) {
        return refuseWithRollback(kSelectedStageChanged);
    }
    const NormGainStageState& state = *availability.stageState;
    if (!gainWithinStageRange(state, winnerGain_)) {
        return refuseWithRollback(kGainOutsideRange);
    }
    // Creates the record for a stage that was already there; after addStage it changes nothing.
    transaction_.seedRollback(project_, window_);
    std::optional<NormGainRollback>& record = transaction_.pendingRollback_->normGain;
    // An insertion note must not be replaced: a rollback would then reset the gain and leave the
    // added stage in the project.
    if (!record) {
        record = NormGainRollback{*stageToSet_, state.gainDb, false};
    }
    // The old gain is on record before this call, so a write that fails or is interrupted can be
    // undone.
    const bool written = adapter_.setNormGainStageGainDb(*stageToSet_, winnerGain_);
    if (!holds()) {
        return result(Status::interrupted);
    }
    if (!written) {
        // Undoes whichever change is on record: the added stage is removed, or the earlier gain
        // put back.
        return transaction_.retryRollback()
                   ? result(Status::refused, kGainWriteFailed)
                   : result(Status::recoveryRequired, kGainWriteUnrestored);
    }
    return std::nullopt;
}

// Also right when nothing was changed yet: retryRollback returns true without a record, and the
// given reason is reported.
WinnerApplyResult WinnerApplyTransaction::Attempt::refuseWithRollback(std::string message) {
    return transaction_.retryRollback() ? result(Status::refused, std::move(message))
                                        : result(Status::recoveryRequired, kNormGainUnrestored);
}

WinnerApplyResult
WinnerApplyTransaction::Attempt::applyValues(const std::vector<LiveCandidateValue>& values,
                                             WinnerUndoBlock& undo) {
    // Creates the record when there was no level. Otherwise it holds just the Norm Gain note and
    // no value entries, as the transaction's applyValues expects.
    transaction_.seedRollback(project_, window_);
    const WinnerValueApplyResult applied = transaction_.applyValues(values);
    if (applied.applied) {
        // Every value was written and confirmed in the source project and its record dropped:
        // the apply is complete, even when the project changed while the records were dropped.
        // Keeping the Norm Gain record would let a later retry undo the gain under the values.
        transaction_.pendingRollback_.reset();
        // Without this the undo block closes as not applied, although the values are in place.
        undo.markApplied();
        return result(Status::winnerApplied);
    }
    if (!holds()) {
        return result(Status::interrupted);
    }
    // The values have been rolled back by now, as far as possible, inside applyValues. The gain
    // follows even if some of them remain, and the record below shows what is left.
    transaction_.restoreNormGain(generation_);
    if (!holds()) {
        return result(Status::interrupted);
    }
    const std::optional<Rollback>& pending = transaction_.pendingRollback_;
    if (pending && (!pending->values.empty() || pending->normGain)) {
        return result(Status::recoveryRequired, kRollbackIncomplete);
    }
    // An emptied record would still count as pending and block the next apply.
    transaction_.pendingRollback_.reset();
    return result(Status::refused, kValuesRestored);
}

} // namespace tonvik
