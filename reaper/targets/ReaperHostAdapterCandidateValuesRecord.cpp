// The values candidates are written over, under a record in the project from before the first
// write until they are back; a record a crashed session left behind is given back by the stale
// restore and by the pending edits' restore.

#include "reaper/NativeOperation.h"
#include "reaper/ReaperHostAdapter.h"
#include "reaper/ReaperUndo.h"
#include "reaper/targets/ReaperCandidateValuesRecord.h"

namespace tonvik {

namespace {

constexpr const char* kGiveBackUndo = "Tonvik probe: restore values left by candidates";

} // namespace

bool ReaperHostAdapter::recordCandidateValues() {
    const NativeOperation operation(api_, this);
    if (!operation.current()) {
        return false;
    }
    LivePreviewRestoreRecord record;
    for (const CandidateTargetRestore& entry : pendingCandidateRestores_) {
        if (entry.project == operation.project()) {
            record.targets.push_back({entry.target, entry.value});
        }
    }
    if (record.targets.empty()) {
        if (operation.project() != candidateValuesRecordProject_) {
            return true;
        }
        if (!clearLivePreviewRecord(operation, kCandidateValuesRecordKey)) {
            return false;
        }
        candidateValuesRecordProject_ = nullptr;
        return true;
    }
    // A record this adapter did not write may hold the only copy of the user's values.
    if (operation.project() != candidateValuesRecordProject_ &&
        loadLivePreviewRecord(operation, kCandidateValuesRecordKey).status !=
            LivePreviewRecordRead::Status::absent) {
        return false;
    }
    // Held from the first write on: a record stored but not read back is still this one's.
    candidateValuesRecordProject_ = operation.project();
    noteHeldProject(operation.project());
    return saveLivePreviewRecord(operation, record, kCandidateValuesRecordKey);
}

bool ReaperHostAdapter::staleCandidateValuesRecorded(const NativeOperation& operation) {
    if (!operation.current() || operation.project() == candidateValuesRecordProject_) {
        return false;
    }
    const LivePreviewRecordRead read = loadLivePreviewRecord(operation, kCandidateValuesRecordKey);
    return read.status == LivePreviewRecordRead::Status::present ||
           read.status == LivePreviewRecordRead::Status::damaged;
}

std::optional<bool>
ReaperHostAdapter::giveBackStaleCandidateValues(const NativeOperation& operation) {
    if (!staleCandidateValuesRecorded(operation)) {
        return std::nullopt;
    }
    const LivePreviewRecordRead read = loadLivePreviewRecord(operation, kCandidateValuesRecordKey);
    if (!operation.current()) {
        return false;
    }
    if (!read.record) {
        // Kept before it goes; the values are left as they are, and the result says so.
        return keepUnreadableRecord(operation, kCandidateValuesRecordKey, read.damagedText,
                                    "The candidate values record") &&
               clearLivePreviewRecord(operation, kCandidateValuesRecordKey);
    }
    if (!beginUndo(operation)) {
        return false;
    }
    const bool written = giveBackLivePreviewValues(operation, *read.record);
    endUndoInOpenProject(api_, operation.project(), kGiveBackUndo);
    // A value that could not be written back keeps the record for the next restore.
    return written && operation.current() &&
           clearLivePreviewRecord(operation, kCandidateValuesRecordKey);
}

} // namespace tonvik
