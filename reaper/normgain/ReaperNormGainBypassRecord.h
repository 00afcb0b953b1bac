#pragma once

// The crash-safe record of a temporary Norm Gain bypass, kept in the project's extension state
// ("Tonvik", "norm_gain_bypass_restore_v1"): written before the stage is bypassed for an
// audition or a render, cleared only once the stage has its enabled state back, so that a
// project saved in between and opened after a crash can still give the stage back. Its text is
// a header and one TAB-separated line: placement, track key, FX GUID, by slot, FX slot (-1
// when none), recognised by name, the enabled state to give back.

#include "model/NormGainStage.h"
#include "reaper/ReaperRecordRead.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tonvik {

class NativeOperation;

inline constexpr const char* kNormGainBypassRecordKey = "norm_gain_bypass_restore_v1";

struct NormGainBypassRecord {
    NormGainStageIdentity stage{}; // the track name is not kept
    bool enabled = true;
};

// A stage's saved identity as the records keep it (the track name is not kept): six
// TAB-separated fields, placement, track key, FX GUID, by slot, FX slot (-1 when none),
// recognised by name.
void appendNormGainStageFields(std::string& out, const NormGainStageIdentity& stage);
// None unless exactly those six fields, each valid.
std::optional<NormGainStageIdentity>
normGainStageOfFields(std::span<const std::string_view> fields);
// Whether every kept field is the same.
bool sameSavedNormGainStage(const NormGainStageIdentity& a, const NormGainStageIdentity& b);

bool sameNormGainBypassRecord(const NormGainBypassRecord& a, const NormGainBypassRecord& b);

std::string serializeNormGainBypassRecord(const NormGainBypassRecord& record);
// None when the text breaks the format.
std::optional<NormGainBypassRecord> deserializeNormGainBypassRecord(std::string_view text);

using NormGainBypassRecordRead = RecordRead<NormGainBypassRecord>;

// The record of the guard's project, read whole; unavailable when it cannot be read or the
// guard fails.
NormGainBypassRecordRead loadNormGainBypassRecord(const NativeOperation& operation);
// Refuses, storing nothing, a record that would not read back as itself.
bool saveNormGainBypassRecord(const NativeOperation& operation, const NormGainBypassRecord& record);
bool clearNormGainBypassRecord(const NativeOperation& operation);

} // namespace tonvik
