// The values candidates are written over, and the envelopes they are written through, under a
// record in the project from before the first write until they are back; a record a crashed
// session left behind is given back by the stale restore and by the pending edits' restore.

#include "reaper/NativeOperation.h"
#include "reaper/ReaperHostAdapter.h"
#include "reaper/ReaperUndo.h"
#include "reaper/targets/ReaperCandidateValuesRecord.h"
#include "reaper/targets/ReaperLivePreviewRecord.h"

namespace tonvik {

namespace {

constexpr const char* kGiveBackUndo = "Tonvik probe: restore values left by candidates";
constexpr const char* kRecordKeys[] = {kFirstCandidateValuesRecordKey, kCandidateValuesRecordKey};

// The record under the key, the first version's read as the plain values it holds.
WinnerApplyRecordRead loadCandidateValuesRecord(const NativeOperation& operation, const char* key) {
    if (std::string_view(key) != kFirstCandidateValuesRecordKey) {
        return loadWinnerApplyRecord(operation, key);
    }
    const LivePreviewRecordRead first = loadLivePreviewRecord(operation, key);
    WinnerApplyRecordRead read{first.status, std::nullopt, first.damagedText};
    if (first.record) {
        read.record.emplace();
        read.record->stageGain = first.record->normGain;
        for (const LivePreviewRestoreRecord::Target& target : first.record->targets) {
            read.record->targets.push_back({target, std::nullopt});
        }
    }
    return read;
}

} // namespace

bool ReaperHostAdapter::recordCandidateValues() {
    const NativeOperation operation(api_, this);
    if (!operation.current()) {
        return false;
    }
    WinnerApplyRestoreRecord record;
    for (const CandidateTargetRestore& entry : pendingCandidateRestores_) {
        if (entry.project == operation.project()) {
            record.targets.push_back({{entry.target, entry.value}, entry.envelope});
        }
    }
    if (record.targets.empty() && operation.project() != candidateValuesRecordProject_) {
        return true;
    }
    // A record this adapter did not write may hold the only copy of the user's values.
    if (operation.project() != candidateValuesRecordProject_) {
        for (const char* key : kRecordKeys) {
            if (loadCandidateValuesRecord(operation, key).status !=
                WinnerApplyRecordRead::Status::absent) {
                return false;
            }
        }
    }
    // Held from the first write on: a record stored but not read back is still this one's.
    candidateValuesRecordProject_ = operation.project();
    noteHeldProject(operation.project());
    if (!saveWinnerApplyRecord(operation, record, kCandidateValuesRecordKey)) {
        return false;
    }
    if (record.targets.empty()) {
        candidateValuesRecordProject_ = nullptr;
    }
    return true;
}

bool ReaperHostAdapter::staleCandidateValuesRecorded(const NativeOperation& operation) {
    if (!operation.current() || operation.project() == candidateValuesRecordProject_) {
        return false;
    }
    for (const char* key : kRecordKeys) {
        if (loadCandidateValuesRecord(operation, key).recorded()) {
            return true;
        }
    }
    return false;
}

std::optional<bool>
ReaperHostAdapter::giveBackStaleCandidateValues(const NativeOperation& operation) {
    if (!staleCandidateValuesRecorded(operation)) {
        return std::nullopt;
    }
    // A first version's record can only be newer than one of this version: it goes first, so
    // that the older record's values are the last written, and only once it is gone.
    for (const char* key : kRecordKeys) {
        if (!giveBackStaleCandidateValuesRecord(operation, key)) {
            return false;
        }
    }
    return true;
}

bool ReaperHostAdapter::giveBackStaleCandidateValuesRecord(const NativeOperation& operation,
                                                           const char* key) {
    const WinnerApplyRecordRead read = loadCandidateValuesRecord(operation, key);
    if (!operation.current() || read.status == WinnerApplyRecordRead::Status::unavailable) {
        return false;
    }
    if (read.status == WinnerApplyRecordRead::Status::absent) {
        return true;
    }
    if (!read.record) {
        // Kept before it goes; the values are left as they are, and the result says so.
        return keepUnreadableRecord(operation, key, read.damagedText,
                                    "The candidate values record") &&
               saveWinnerApplyRecord(operation, {}, key);
    }
    if (!beginUndo(operation)) {
        return false;
    }
    const bool written = giveBackWinnerApplyRecord(operation, *read.record);
    endUndoInOpenProject(*this, operation.project(), kGiveBackUndo);
    // What could not be given back keeps the record for the next restore.
    return written && operation.current() && saveWinnerApplyRecord(operation, {}, key);
}

} // namespace tonvik
