// The crash-safe record of a live preview: written before the preview writes, cleared once the
// user's values are back or kept, and, when a project still holds one this adapter did not
// write, given back by the stale restore.

#include "reaper/NativeOperation.h"
#include "reaper/ReaperHostAdapter.h"
#include "reaper/ReaperUndo.h"
#include "reaper/targets/ReaperLivePreviewRecord.h"

namespace tonvik {

bool ReaperHostAdapter::recordLivePreviewRestore(const LivePreviewRestoreRecord& record) {
    dropWorkOfClosedProjects();
    const NativeOperation operation(api_, this);
    // A record this adapter did not write may hold the only copy of the user's values.
    if (operation.project() != livePreviewRecordProject_ &&
        loadLivePreviewRecord(operation).status != LivePreviewRecordRead::Status::absent) {
        return false;
    }
    if (!saveLivePreviewRecord(operation, record)) {
        return false;
    }
    livePreviewRecordProject_ = operation.project();
    noteHeldProject(operation.project());
    return true;
}

bool ReaperHostAdapter::clearLivePreviewRestore() {
    dropWorkOfClosedProjects();
    const NativeOperation operation(api_, this);
    if (operation.project() != livePreviewRecordProject_ || !clearLivePreviewRecord(operation)) {
        return false;
    }
    livePreviewRecordProject_ = nullptr;
    return true;
}

bool ReaperHostAdapter::staleLivePreviewRecorded(const NativeOperation& operation) {
    if (!operation.current() || operation.project() == livePreviewRecordProject_) {
        return false;
    }
    return loadLivePreviewRecord(operation).recorded();
}

bool ReaperHostAdapter::giveBackLivePreviewValues(const NativeOperation& operation,
                                                  const LivePreviewRestoreRecord& record) {
    bool written = true;
    if (record.normGain) {
        const bool found = resolveNormGainStage(record.normGain->stage).has_value();
        written =
            operation.current() && (!found || restoreNormGainStageGainAfterTemporaryPreview(
                                                  record.normGain->stage, record.normGain->gainDb));
    }
    for (const LivePreviewRestoreRecord::Target& entry : record.targets) {
        // Only a target still found takes its value back.
        const bool found = operation.current() && getTargetValue(entry.target).has_value();
        written =
            written && operation.current() && (!found || setTargetValue(entry.target, entry.value));
    }
    return written && operation.current();
}

std::optional<bool>
ReaperHostAdapter::giveBackStaleLivePreview(const NativeOperation& operation,
                                            const std::string& undoDescription) {
    if (!staleLivePreviewRecorded(operation)) {
        return std::nullopt;
    }
    const LivePreviewRecordRead read = loadLivePreviewRecord(operation);
    if (!operation.current()) {
        return false;
    }
    if (!read.record) {
        // Kept before it goes; the values are left as they are, and the result says so.
        return keepUnreadableRecord(operation, kLivePreviewRecordKey, read.damagedText,
                                    "The Live Preview record") &&
               clearLivePreviewRecord(operation);
    }
    if (!beginUndo(operation)) {
        return false;
    }
    const bool written = giveBackLivePreviewValues(operation, *read.record);
    endUndoInOpenProject(*this, operation.project(), undoDescription);
    // A value that could not be written back keeps the record for the next restore.
    return written && operation.current() && clearLivePreviewRecord(operation);
}

} // namespace tonvik
