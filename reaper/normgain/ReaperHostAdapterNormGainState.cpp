// The Norm Gain stage's gain and enabled state, each write verified by reading the stage
// back, and the undo block of a winner apply.
//
// Writes asked for by the user revalidate the stage first (a fresh discovery must find just
// this one); the restores after a temporary preview or bypass find it by its saved identity
// alone, so that they still work when a second stage has appeared meanwhile.

#include "model/DiagnosticLog.h"
#include "reaper/NativeOperation.h"
#include "reaper/ReaperHostAdapter.h"
#include "reaper/ReaperUndo.h"
#include "reaper/normgain/ReaperNormGainBypassRecord.h"
#include "reaper/normgain/ReaperNormGainStage.h"

#include <cmath>

namespace tonvik {

namespace {

constexpr double kGridTolerance = 0.000001;
constexpr double kRequestTolerance = 0.050001;
constexpr double kRestoreTolerance = 0.000001;

// On the 0.1 dB grid of the static stage's stored tenths.
bool onTenthGrid(double gainDb) {
    return std::fabs(gainDb - std::round(gainDb * 10.0) / 10.0) <= kGridTolerance;
}

// Sets the enabled state and reads it back with the gain unchanged.
bool setVerifiedEnabled(const NativeOperation& operation, const ResolvedNormGainStage& stage,
                        const NormGainStageState& before, bool enabled) {
    const auto setEnabled = reaperapi::fetch<reaperapi::TrackFX_SetEnabled>(operation.api());
    if (setEnabled == nullptr || !operation.current()) {
        return false;
    }
    setEnabled(stage.track, stage.fx, enabled);
    if (!operation.current()) {
        return false;
    }
    const std::optional<NormGainStageState> after =
        readResolvedNormGainStageState(operation, stage);
    return after && after->enabled == enabled && after->gainDb == before.gainDb &&
           operation.current();
}

// Puts the gain read before a failed write back, when the stage can still be found.
void rollBackGain(const NativeOperation& operation, const NormGainStageIdentity& identity,
                  const NormGainStageState& before) {
    const std::optional<ResolvedNormGainStage> stage =
        resolvedNormGainStageBySavedIdentity(operation, identity);
    const bool written = stage && writeResolvedNormGain(operation, *stage, before.gainDb);
    const std::optional<NormGainStageState> after =
        stage && operation.current() ? readResolvedNormGainStageState(operation, *stage)
                                     : std::nullopt;
    const bool clean = written && after &&
                       std::fabs(after->gainDb - before.gainDb) <= kRestoreTolerance &&
                       after->enabled == before.enabled;
    logToReaper(&operation.api(), clean ? "Tonvik: Norm Gain write not verified; gain rolled back"
                                        : "Tonvik: Norm Gain write not verified; rollback failed");
}

// A stage found, with its state read.
struct ReadStage {
    ResolvedNormGainStage stage;
    NormGainStageState state;
};

std::optional<ReadStage> withState(const NativeOperation& operation,
                                   const std::optional<ResolvedNormGainStage>& stage) {
    const std::optional<NormGainStageState> state =
        stage ? readResolvedNormGainStageState(operation, *stage) : std::nullopt;
    return state ? std::optional(ReadStage{*stage, *state}) : std::nullopt;
}

} // namespace

std::optional<NormGainStageState>
ReaperHostAdapter::readNormGainStageState(const NormGainStageIdentity& stage) {
    const NativeOperation operation(api_, this);
    const std::optional<ResolvedNormGainStage> resolved =
        revalidatedNormGainStage(operation, *this, stage);
    return resolved ? readResolvedNormGainStageState(operation, *resolved) : std::nullopt;
}

// The static stage keeps whole tenths of a decibel, so a gain within 0.05 dB of the request
// counts as written.
bool ReaperHostAdapter::setNormGainStageGainDb(const NormGainStageIdentity& stage, double gainDb) {
    const NativeOperation operation(api_, this);
    const std::optional<ReadStage> found =
        std::isfinite(gainDb)
            ? withState(operation, revalidatedNormGainStage(operation, *this, stage))
            : std::nullopt;
    if (!found || gainDb < found->state.minimumGainDb || gainDb > found->state.maximumGainDb) {
        return false;
    }
    const NormGainStageState& before = found->state;
    // Inside a winner apply the project records the gain it had first.
    if (!recordWinnerStage(operation, false, stage, before.gainDb)) {
        return false;
    }
    const bool written = writeResolvedNormGain(operation, found->stage, gainDb);
    if (!operation.current()) {
        return false;
    }
    const std::optional<NormGainStageState> after =
        readResolvedNormGainStageState(operation, found->stage);
    if (!operation.current()) {
        return false;
    }
    if (!after) {
        rollBackGain(operation, stage, before);
        return false;
    }
    const NormGainStageState& now = after.value();
    if (written && onTenthGrid(now.gainDb) && std::fabs(now.gainDb - gainDb) <= kRequestTolerance &&
        now.enabled == before.enabled) {
        return true;
    }
    if (now.gainDb != before.gainDb) {
        rollBackGain(operation, stage, before);
    }
    return false;
}

bool ReaperHostAdapter::restoreNormGainStageGainAfterTemporaryPreview(
    const NormGainStageIdentity& stage, double gainDb) {
    const NativeOperation operation(api_, this);
    const std::optional<ReadStage> found =
        withState(operation, resolvedNormGainStageBySavedIdentity(operation, stage));
    if (!found || !std::isfinite(gainDb) || gainDb < found->state.minimumGainDb ||
        gainDb > found->state.maximumGainDb ||
        !writeResolvedNormGain(operation, found->stage, gainDb)) {
        return false;
    }
    const std::optional<NormGainStageState> after =
        readResolvedNormGainStageState(operation, found->stage);
    const bool restored = after && std::fabs(after->gainDb - gainDb) <= kRestoreTolerance &&
                          after->enabled == found->state.enabled && operation.current();
    const std::optional<LivePreviewRestoreRecord::NormGain> recorded =
        heldWinnerApplyRecord(operation).stageGain;
    if (restored && recorded && sameNormGainStageIdentity(recorded->stage, stage)) {
        dropWinnerRecordStage(operation, false);
    }
    return restored;
}

bool ReaperHostAdapter::setNormGainStageEnabled(const NormGainStageIdentity& stage, bool enabled) {
    const NativeOperation operation(api_, this);
    const std::optional<ReadStage> found =
        withState(operation, revalidatedNormGainStage(operation, *this, stage));
    return found && setVerifiedEnabled(operation, found->stage, found->state, enabled);
}

bool ReaperHostAdapter::restoreNormGainStageEnabledAfterTemporaryBypass(
    const NormGainStageIdentity& stage, bool enabled) {
    const NativeOperation operation(api_, this);
    const std::optional<ReadStage> found =
        withState(operation, resolvedNormGainStageBySavedIdentity(operation, stage));
    if (!found || (found->state.enabled != enabled &&
                   !setVerifiedEnabled(operation, found->stage, found->state, enabled))) {
        return false;
    }
    // The record goes only once the stage is back; a record of another stage stays.
    const NormGainBypassRecordRead read = loadNormGainBypassRecord(operation);
    if (read.status == NormGainBypassRecordRead::Status::unavailable) {
        return false;
    }
    if (read.record && sameNormGainStageIdentity(read.record->stage, stage)) {
        if (!clearNormGainBypassRecord(operation)) {
            return false;
        }
        normGainBypassRecordProject_ = nullptr;
    }
    return operation.current();
}

// One block at a time, so that every block opened is closed.
bool ReaperHostAdapter::beginWinnerApplyUndo(std::uint64_t projectIdentity) {
    const NativeOperation operation(api_, this);
    if (winnerApplyUndoProject_ != nullptr ||
        reaperapi::fetch<reaperapi::Undo_EndBlock2>(api_) == nullptr ||
        projectIdentityOf(operation.project()) != projectIdentity || !beginUndo(operation)) {
        return false;
    }
    winnerApplyUndoProject_ = operation.project();
    return true;
}

void ReaperHostAdapter::endWinnerApplyUndo(std::uint64_t projectIdentity, bool applied) {
    ReaProject* project = winnerApplyUndoProject_;
    if (project == nullptr || projectIdentityOf(project) != projectIdentity) {
        return;
    }
    winnerApplyUndoProject_ = nullptr;
    endUndoInOpenProject(*this, project,
                         applied ? "Tonvik: Apply winner" : "Tonvik: Interrupted winner apply");
    // The undo point is made: the record of the apply's rollback has done its work. A failed
    // apply's record goes only once it holds nothing left to give back.
    const NativeOperation operation(api_, this);
    if (applied) {
        commitWinnerApplyRecord(operation);
    } else if (winnerApplyRecord_ && winnerApplyRecord_->project == operation.project() &&
               winnerApplyRecord_->record.empty()) {
        storeWinnerApplyRecord(operation, {});
    }
}

} // namespace tonvik
