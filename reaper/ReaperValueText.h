#pragma once

// Value texts and the per-kind tables of REAPER's info keys.

#include "model/TargetKind.h"
#include "reaper/ReaperExtensionApi.h"

#include <optional>
#include <string>
#include <string_view>

namespace tonvik {

// The value with 6 significant digits.
std::string compactValueLabel(double value);
// REAPER's own text of a linear gain, else "-inf dB" or the decibels with 2 decimals.
std::string reaperVolumeLabel(const reaper_plugin_info_t& api, double gain);
// REAPER's own text of a pan, else "center" or the percentage with "L" or "R".
std::string reaperPanLabel(const reaper_plugin_info_t& api, double pan);
// The number when the whole text, white space around it allowed, is one number.
std::optional<double> parseSpacedDouble(std::string_view text);

// White space as the classic C locale has it, whatever the process locale is.
bool isSpace(char c);
// A label that is only a number says nothing the value does not.
bool isBareNumericValueLabel(std::string_view text);
std::string automationWriteUnsupportedReasonForKind(TargetKind kind);

// "D_VOL", "D_PAN", "B_PHASE" for the track kinds; null for the others.
const char* trackValueKey(TargetKind kind);
// The same keys for the send kinds.
const char* sendValueKey(TargetKind kind);

} // namespace tonvik
