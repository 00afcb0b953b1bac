// The crash-safe record of a temporary Norm Gain bypass: written before the bypass, cleared
// after the stage is given back, and, when a project still holds one this adapter did not
// write, given back by the stale restore before the routing.

#include "model/DiagnosticLog.h"
#include "reaper/NativeOperation.h"
#include "reaper/ReaperHostAdapter.h"
#include "reaper/normgain/ReaperNormGainBypassRecord.h"
#include "reaper/normgain/ReaperNormGainStage.h"

namespace tonvik {

bool ReaperHostAdapter::recordNormGainStageBypass(const NormGainStageIdentity& stage,
                                                  bool enabled) {
    dropWorkOfClosedProjects();
    const NativeOperation operation(api_, this);
    // Never written over: an earlier record may hold the only copy of the user's state.
    if (loadNormGainBypassRecord(operation).status != NormGainBypassRecordRead::Status::absent ||
        !saveNormGainBypassRecord(operation, NormGainBypassRecord{stage, enabled})) {
        return false;
    }
    normGainBypassRecordProject_ = operation.project();
    noteHeldProject(operation.project());
    return true;
}

bool ReaperHostAdapter::staleNormGainBypassRecorded(const NativeOperation& operation) {
    if (!operation.current() || operation.project() == normGainBypassRecordProject_) {
        return false;
    }
    return loadNormGainBypassRecord(operation).recorded();
}

std::optional<bool>
ReaperHostAdapter::giveBackStaleNormGainBypass(const NativeOperation& operation) {
    if (!staleNormGainBypassRecorded(operation)) {
        return std::nullopt;
    }
    const NormGainBypassRecordRead read = loadNormGainBypassRecord(operation);
    if (!operation.current()) {
        return false;
    }
    if (!read.record) {
        // Kept before it goes; the stage is left as it is, and the result says so.
        return keepUnreadableRecord(operation, kNormGainBypassRecordKey, read.damagedText,
                                    "The Norm Gain bypass record") &&
               clearNormGainBypassRecord(operation);
    }
    // Only exactly the stage named: a stage gone, or one among several, is left alone.
    const bool found = revalidatedNormGainStage(operation, *this, read.record->stage).has_value();
    if (!operation.current()) {
        return false;
    }
    if (!found) {
        logToReaper(&api_, "Tonvik: the bypassed Norm Gain stage is not found once; left as it "
                           "is\n");
        return clearNormGainBypassRecord(operation);
    }
    // The restore clears the record once the stage is given back.
    return restoreNormGainStageEnabledAfterTemporaryBypass(read.record->stage,
                                                           read.record->enabled) &&
           operation.current();
}

} // namespace tonvik
