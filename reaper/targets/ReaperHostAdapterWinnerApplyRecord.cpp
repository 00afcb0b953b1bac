// The record of a winner apply's rollback, held in the project from before the apply's first
// write: what each target held (its envelope too, when the winner goes through it) and the Norm
// Gain stage's gain or the fact that the apply added the stage. The record follows the rollback
// as it gives things back, goes once the apply's undo point is made, and, found in a project
// this adapter did not write it in, is given back by the stale restore and by the pending edits'
// restore, so that a crash in the middle of an apply never leaves half a winner.

#include "reaper/NativeOperation.h"
#include "reaper/ReaperHostAdapter.h"
#include "reaper/ReaperLookup.h"
#include "reaper/ReaperUndo.h"
#include "reaper/normgain/ReaperNormGainStage.h"

#include <algorithm>

namespace tonvik {

namespace {

constexpr const char* kGiveBackUndo = "Tonvik probe: restore values left by a winner apply";

} // namespace

bool ReaperHostAdapter::winnerApplyRecording(const NativeOperation& operation) const {
    return winnerApplyUndoProject_ != nullptr && winnerApplyUndoProject_ == operation.project() &&
           operation.current();
}

bool ReaperHostAdapter::storeWinnerApplyRecord(const NativeOperation& operation,
                                               const WinnerApplyRestoreRecord& record) {
    if (!operation.current()) {
        return false;
    }
    const bool held = winnerApplyRecord_ && winnerApplyRecord_->project == operation.project();
    // A record this adapter did not write may hold the only copy of the user's values.
    if (!held && loadWinnerApplyRecord(operation).status != WinnerApplyRecordRead::Status::absent) {
        return false;
    }
    if (!held) {
        // Held from the first write on: a record stored but not read back is still this one's.
        winnerApplyRecord_ = HeldWinnerApplyRecord{operation.project(), {}, {}, false};
        noteHeldProject(operation.project());
    }
    if (!saveWinnerApplyRecord(operation, record)) {
        return false;
    }
    winnerApplyRecord_->record = record;
    winnerApplyRecord_->committed = winnerApplyRecord_->committed && record.empty();
    if (record.empty()) {
        winnerApplyRecord_.reset();
    }
    return true;
}

bool ReaperHostAdapter::recordWinnerPriorValue(
    const NativeOperation& operation, const TargetIdentity& target,
    std::optional<WinnerApplyRestoreRecord::Envelope> envelope) {
    if (!winnerApplyRecording(operation)) {
        return true; // kept previewed values: the live preview's record covers them
    }
    const std::optional<double> prior = getTargetValue(target);
    if (!prior || !operation.current()) {
        return false;
    }
    WinnerApplyRestoreRecord record = heldWinnerApplyRecord(operation);
    const std::string id = stableTargetId(target);
    std::erase_if(record.targets, [&](const WinnerApplyRestoreRecord::Target& entry) {
        return stableTargetId(entry.value.target) == id;
    });
    record.targets.push_back({{target, *prior}, std::move(envelope)});
    if (!storeWinnerApplyRecord(operation, record)) {
        return false;
    }
    winnerApplyRecord_->sent.erase(id);
    return true;
}

WinnerApplyRestoreRecord
ReaperHostAdapter::heldWinnerApplyRecord(const NativeOperation& operation) const {
    // A committed record only waits to be cleared: a new apply starts afresh.
    return winnerApplyRecord_ && winnerApplyRecord_->project == operation.project() &&
                   !winnerApplyRecord_->committed
               ? winnerApplyRecord_->record
               : WinnerApplyRestoreRecord{};
}

void ReaperHostAdapter::noteWinnerValueSent(const NativeOperation& operation,
                                            const TargetIdentity& target, bool sent) {
    if (winnerApplyRecord_ && winnerApplyRecord_->project == operation.project()) {
        if (sent) {
            winnerApplyRecord_->sent.insert(stableTargetId(target));
        } else {
            winnerApplyRecord_->sent.erase(stableTargetId(target));
        }
    }
}

// A target given back, or never written, leaves the record; one whose winner value stands
// stays until the apply's undo point is made, so that the record never holds half the values.
void ReaperHostAdapter::dropWinnerRecordTarget(const NativeOperation& operation,
                                               const TargetIdentity& target) {
    if (!winnerApplyRecord_ || winnerApplyRecord_->project != operation.project() ||
        winnerApplyRecord_->committed ||
        winnerApplyRecord_->sent.contains(stableTargetId(target))) {
        return;
    }
    WinnerApplyRestoreRecord record = winnerApplyRecord_->record;
    const std::string id = stableTargetId(target);
    std::erase_if(record.targets, [&](const WinnerApplyRestoreRecord::Target& entry) {
        return stableTargetId(entry.value.target) == id;
    });
    // A record that could not be rewritten still names a value that is back: harmless.
    storeWinnerApplyRecord(operation, record);
}

bool ReaperHostAdapter::recordWinnerStage(const NativeOperation& operation, bool inserted,
                                          const NormGainStageIdentity& stage, double gainDb) {
    if (!winnerApplyRecording(operation)) {
        return true;
    }
    WinnerApplyRestoreRecord record = heldWinnerApplyRecord(operation);
    if (record.stageInserted || record.stageGain) {
        return true; // the first state recorded is the user's
    }
    record.stageInserted = inserted;
    if (!inserted) {
        record.stageGain = LivePreviewRestoreRecord::NormGain{stage, gainDb};
    }
    return storeWinnerApplyRecord(operation, record);
}

void ReaperHostAdapter::dropWinnerRecordStage(const NativeOperation& operation, bool inserted) {
    if (!winnerApplyRecord_ || winnerApplyRecord_->project != operation.project() ||
        winnerApplyRecord_->committed ||
        (inserted ? !winnerApplyRecord_->record.stageInserted
                  : !winnerApplyRecord_->record.stageGain)) {
        return;
    }
    WinnerApplyRestoreRecord record = winnerApplyRecord_->record;
    record.stageInserted = false;
    record.stageGain.reset();
    storeWinnerApplyRecord(operation, record);
}

// The apply's undo point is made: the record goes, and, when it cannot go now, goes with the
// next pending edits' restore in its project.
void ReaperHostAdapter::commitWinnerApplyRecord(const NativeOperation& operation) {
    if (!winnerApplyRecord_) {
        return;
    }
    winnerApplyRecord_->committed = true;
    if (winnerApplyRecord_->project == operation.project()) {
        storeWinnerApplyRecord(operation, {});
    }
}

bool ReaperHostAdapter::finishCommittedWinnerApplyRecord(const NativeOperation& operation) {
    if (!winnerApplyRecord_ || !winnerApplyRecord_->committed ||
        winnerApplyRecord_->project != operation.project()) {
        return true;
    }
    return storeWinnerApplyRecord(operation, {});
}

bool ReaperHostAdapter::staleWinnerApplyRecorded(const NativeOperation& operation) {
    if (!operation.current() ||
        (winnerApplyRecord_ && winnerApplyRecord_->project == operation.project())) {
        return false;
    }
    return loadWinnerApplyRecord(operation).recorded();
}

// The project had no stage before the apply added one: the one stage on its master goes.
bool ReaperHostAdapter::removeStaleInsertedNormGainStage(const NativeOperation& operation) {
    const NormGainStageDiscovery discovery = discoverNormGainStage();
    if (!operation.current()) {
        return false;
    }
    if (discovery.status == NormGainStageDiscoveryStatus::none) {
        return true;
    }
    if (discovery.status != NormGainStageDiscoveryStatus::found || !discovery.identity ||
        discovery.identity->placement != NormGainStagePlacement::master) {
        return false;
    }
    const auto remove = reaperapi::fetch<reaperapi::TrackFX_Delete>(api_);
    const std::optional<ResolvedNormGainStage> stage =
        resolvedNormGainStageBySavedIdentity(operation, *discovery.identity);
    if (remove == nullptr || !stage || !operation.current() || !remove(stage->track, stage->fx) ||
        !operation.current()) {
        return false;
    }
    return discoverNormGainStage().status == NormGainStageDiscoveryStatus::none &&
           operation.current();
}

bool ReaperHostAdapter::giveBackWinnerApplyRecord(const NativeOperation& operation,
                                                  const WinnerApplyRestoreRecord& record) {
    LivePreviewRestoreRecord plain;
    plain.normGain = record.stageGain;
    bool written = true;
    for (const WinnerApplyRestoreRecord::Target& entry : record.targets) {
        if (!entry.envelope) {
            plain.targets.push_back(entry.value);
            continue;
        }
        // Only a target still found takes its envelope back.
        const bool found = operation.current() && getTargetValue(entry.value.target).has_value();
        CandidateAutomationSnapshot snapshot{projectIdentityOf(operation.project()),
                                             entry.envelope->guid, entry.envelope->points, false};
        written = written && operation.current() &&
                  (!found || restoreAutomationSnapshot(entry.value.target, snapshot));
    }
    written = written && giveBackLivePreviewValues(operation, plain);
    return written && (!record.stageInserted || removeStaleInsertedNormGainStage(operation)) &&
           operation.current();
}

std::optional<bool> ReaperHostAdapter::giveBackStaleWinnerApply(const NativeOperation& operation) {
    if (!staleWinnerApplyRecorded(operation)) {
        return std::nullopt;
    }
    const WinnerApplyRecordRead read = loadWinnerApplyRecord(operation);
    if (!operation.current()) {
        return false;
    }
    if (!read.record) {
        // Kept before it goes; the values are left as they are, and the result says so.
        return keepUnreadableRecord(operation, kWinnerApplyRecordKey, read.damagedText,
                                    "The winner apply record") &&
               saveWinnerApplyRecord(operation, {});
    }
    if (!beginUndo(operation)) {
        return false;
    }
    const bool written = giveBackWinnerApplyRecord(operation, *read.record);
    endUndoInOpenProject(*this, operation.project(), kGiveBackUndo);
    // What could not be given back keeps the record for the next restore.
    return written && operation.current() && saveWinnerApplyRecord(operation, {});
}

} // namespace tonvik
