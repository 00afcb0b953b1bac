// Feeds arbitrary bytes to the preset file reader. Whatever it accepts must be valid, must
// survive a write and a second read unchanged, and must then write the same bytes again, so
// a writer/reader mismatch aborts here.
#include "presets/FxTargetPresetJson.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

bool samePreset(const tonvik::FxTargetPreset& a, const tonvik::FxTargetPreset& b) {
    const bool sameState = a.processorState.has_value() == b.processorState.has_value() &&
                           (!a.processorState || !(*a.processorState != *b.processorState));
    return a.schemaVersion == b.schemaVersion && a.name == b.name &&
           a.plugin.fxIdent == b.plugin.fxIdent && a.plugin.displayName == b.plugin.displayName &&
           a.plugin.vendor == b.plugin.vendor && a.plugin.productName == b.plugin.productName &&
           sameState && a.reaEqBandTypes == b.reaEqBandTypes && a.members == b.members;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string error;
    bool migrated = false;
    const std::optional<tonvik::FxTargetPreset> preset =
        tonvik::deserializeFxTargetPresetJson(text, error, migrated);
    if (!preset) {
        if (error.empty() || migrated) {
            std::abort();
        }
        return 0;
    }
    if (!error.empty() || !tonvik::validatePortableFxTargetPreset(*preset).empty()) {
        std::abort();
    }
    const std::string written = tonvik::serializeFxTargetPresetJson(*preset);
    const std::optional<tonvik::FxTargetPreset> again =
        tonvik::deserializeFxTargetPresetJson(written, error, migrated);
    if (!again || migrated || !samePreset(*again, *preset) ||
        tonvik::serializeFxTargetPresetJson(*again) != written) {
        std::abort();
    }
    return 0;
}
