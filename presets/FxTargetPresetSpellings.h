#pragma once

#include "model/FxInstance.h"
#include "model/TargetSearchSetup.h"
#include "presets/FxTargetPreset.h"

#include <optional>
#include <string_view>

namespace tonvik {

// The preset file's spellings of its enumerations. The writer and the reader share these
// tables so that the two can never disagree. A value without a spelling is written as
// "invalid", which no reader accepts; validated presets hold none.
std::string_view processorStateKindSpelling(FxProcessorStateKind kind);
std::string_view reaEqBandTypeSpelling(ReaEqBandType type);
std::string_view memberKindSpelling(FxTargetPresetMemberKind kind);
std::string_view searchModeSpelling(TargetSearchMode mode);

// Exact, case-sensitive matches of the spellings above.
std::optional<FxProcessorStateKind> parseProcessorStateKind(std::string_view text);
std::optional<ReaEqBandType> parseReaEqBandType(std::string_view text);
std::optional<FxTargetPresetMemberKind> parseMemberKind(std::string_view text);
std::optional<TargetSearchMode> parseSearchMode(std::string_view text);

} // namespace tonvik
