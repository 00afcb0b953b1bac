#pragma once

// The crash-safe record of a live preview, kept in the project's extension state ("Tonvik",
// "live_preview_restore_v1"): written and read back before the preview's first write, written
// again whenever what the preview holds changes, and cleared only once the user's values are
// back or were kept, so that a project saved in between and opened after a crash can still give
// them back. Its text is a header and one TAB-separated line per entry: "G", the stage's
// placement, track key, FX GUID, by slot, FX slot (-1 when none), recognised by name and the
// gain to give back (at most one such line, first); then "T", the target's kind, track GUID,
// FX GUID or send destination GUID, FX or send slot, parameter index, chain location and the
// value to give back. The header is the record's key: the values candidates are written over are
// recorded in the same format under a key of their own (ReaperCandidateValuesRecord.h).

#include "model/LivePreviewRestoreRecord.h"
#include "reaper/ReaperRecordRead.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tonvik {

class NativeOperation;

inline constexpr const char* kLivePreviewRecordKey = "live_preview_restore_v1";

// The format's lines, for the records that share them: one stage line ("G") and one target
// line ("T"), each ending in a newline, and what the fields of such a line hold (none when they
// break the format).
void appendLivePreviewStageLine(std::string& out,
                                const LivePreviewRestoreRecord::NormGain& normGain);
void appendLivePreviewTargetLine(std::string& out, const LivePreviewRestoreRecord::Target& entry);
std::optional<LivePreviewRestoreRecord::NormGain>
livePreviewStageOfFields(const std::vector<std::string_view>& fields);
std::optional<LivePreviewRestoreRecord::Target>
livePreviewTargetOfFields(const std::vector<std::string_view>& fields);

bool sameLivePreviewRecord(const LivePreviewRestoreRecord& a, const LivePreviewRestoreRecord& b);

std::string serializeLivePreviewRecord(const LivePreviewRestoreRecord& record,
                                       std::string_view key = kLivePreviewRecordKey);
// None when the text breaks the format.
std::optional<LivePreviewRestoreRecord>
deserializeLivePreviewRecord(std::string_view text, std::string_view key = kLivePreviewRecordKey);

using LivePreviewRecordRead = RecordRead<LivePreviewRestoreRecord>;

// The record of the guard's project, read whole; unavailable when it cannot be read or the
// guard fails.
LivePreviewRecordRead loadLivePreviewRecord(const NativeOperation& operation,
                                            const char* key = kLivePreviewRecordKey);
// Stores the record and reads it back; refuses, storing nothing, a record that would not read
// back as itself.
bool saveLivePreviewRecord(const NativeOperation& operation, const LivePreviewRestoreRecord& record,
                           const char* key = kLivePreviewRecordKey);
bool clearLivePreviewRecord(const NativeOperation& operation,
                            const char* key = kLivePreviewRecordKey);

} // namespace tonvik
