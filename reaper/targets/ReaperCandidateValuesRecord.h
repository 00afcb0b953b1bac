#pragma once

// The crash-safe record of the values candidates are written over, kept in the project's
// extension state ("Tonvik", "candidate_values_restore_v2") in the winner apply record's format
// (targets only): written before a candidate's first write, rewritten as rollbacks are taken
// and given back, and cleared once every target is back, so that a project saved while a
// candidate is realised or rendered, and opened after a crash, still gets the user's values,
// and, for a candidate written through an envelope, the envelope's points as they were.

#include "reaper/targets/ReaperWinnerApplyRecord.h"

namespace tonvik {

inline constexpr const char* kCandidateValuesRecordKey = "candidate_values_restore_v2";
// The first version's key, in the live preview record's format (plain values only): no longer
// written, still read and given back.
inline constexpr const char* kFirstCandidateValuesRecordKey = "candidate_values_restore_v1";

} // namespace tonvik
