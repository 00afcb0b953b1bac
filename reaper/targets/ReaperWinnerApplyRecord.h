#pragma once

// The crash-safe record of a winner apply's rollback, kept in the project's extension state
// ("Tonvik", "winner_apply_restore_v1"): written before the apply's first write, rewritten as
// the apply records what it writes over and as its rollback gives values back, and cleared once
// the apply's undo point is made or everything is back, so that a project saved in the middle
// of an apply, and opened after a crash, gets the user's values back and never half a winner.
// Its text is the header and these lines: "I" (the apply put a Norm Gain stage on the master of
// a project that had none) or the live preview record's stage line "G" (the stage's gain to
// give back), first and at most one; then per target the live preview record's target line "T",
// followed, for a target written through its envelope, by "E", the envelope's GUID and its
// point count, and one "P" line per point (time, value, shape, tension, selected). The header
// is the record's key: the values candidates are written over are recorded in the same format
// under a key of their own (ReaperCandidateValuesRecord.h).

#include "model/LivePreviewRestoreRecord.h"
#include "reaper/ReaperRecordRead.h"
#include "reaper/automation/ReaperEnvelopePoints.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tonvik {

class NativeOperation;

inline constexpr const char* kWinnerApplyRecordKey = "winner_apply_restore_v1";

struct WinnerApplyRestoreRecord {
    struct Envelope {
        std::string guid;
        std::vector<EnvelopePointSnapshot> points; // in REAPER's order
    };
    struct Target {
        LivePreviewRestoreRecord::Target value; // the plain value to give back
        std::optional<Envelope> envelope;       // the envelope as it was, when written through it
    };
    std::vector<Target> targets;
    bool stageInserted = false; // the stage on the master is the apply's: it goes
    std::optional<LivePreviewRestoreRecord::NormGain> stageGain; // else its gain to give back

    bool empty() const { return targets.empty() && !stageInserted && !stageGain; }
};

bool sameWinnerApplyRecord(const WinnerApplyRestoreRecord& a, const WinnerApplyRestoreRecord& b);

std::string serializeWinnerApplyRecord(const WinnerApplyRestoreRecord& record,
                                       std::string_view key = kWinnerApplyRecordKey);
// None when the text breaks the format or records nothing.
std::optional<WinnerApplyRestoreRecord>
deserializeWinnerApplyRecord(std::string_view text, std::string_view key = kWinnerApplyRecordKey);

using WinnerApplyRecordRead = RecordRead<WinnerApplyRestoreRecord>;

WinnerApplyRecordRead loadWinnerApplyRecord(const NativeOperation& operation,
                                            const char* key = kWinnerApplyRecordKey);
// Stores the record and reads it back; refuses, storing nothing, a record that would not read
// back as itself. An empty record clears the key.
bool saveWinnerApplyRecord(const NativeOperation& operation, const WinnerApplyRestoreRecord& record,
                           const char* key = kWinnerApplyRecordKey);

} // namespace tonvik
