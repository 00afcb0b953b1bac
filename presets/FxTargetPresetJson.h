#pragma once

#include "presets/FxTargetPreset.h"

#include <optional>
#include <string>
#include <string_view>

namespace tonvik {

inline constexpr std::string_view kFxTargetPresetSchema = "tonvik.fx-target-preset";

// The preset file's text, in a fixed layout: equal presets give equal bytes, numbers are
// written with 17 significant digits whatever the process locale, and text bytes from 32 up
// are copied as they are. It does not validate; callers validate first.
std::string serializeFxTargetPresetJson(const FxTargetPreset& preset);

// The strict reader of preset files, which come from other machines and users. It takes
// versions 6 to 8 and answers only presets that pass validatePortableFxTargetPreset; on any
// fault it answers nothing and error holds the first problem's message. On success,
// migrated tells that the file was of an older form converted on reading (version 7, or a
// legacy Probe block), so that saving it again would rewrite it.
std::optional<FxTargetPreset> deserializeFxTargetPresetJson(std::string_view json,
                                                            std::string& error, bool& migrated);

} // namespace tonvik
