#pragma once

// The presets the crash writer changes and the sweep checks: one replaced between two
// versions, one renamed back and forth, one saved and deleted.

#include "presets/FxTargetPreset.h"
#include "presets/FxTargetPresetJson.h"
#include "tests/presets/PresetFixtures.h"

#include <string>

namespace tonvik::crash {

inline constexpr const char* kReplaced = "Replaced";
inline constexpr const char* kBefore = "Before";
inline constexpr const char* kAfter = "After";
inline constexpr const char* kSaved = "Saved";

inline FxTargetPreset renamed(const std::string& name) {
    FxTargetPreset preset = fixture::samplePreset();
    preset.name = name;
    return preset;
}

// The replaced preset's two versions differ in their range.
inline FxTargetPreset replacedVersion(int version) {
    FxTargetPreset preset = renamed(kReplaced);
    preset.members[0].search.continuous->maximum = version == 0 ? 0.75 : 0.8;
    return preset;
}

inline std::string replacedText(int version) {
    return serializeFxTargetPresetJson(replacedVersion(version));
}

} // namespace tonvik::crash
