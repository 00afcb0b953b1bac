#pragma once

#include <cstdint>
#include <string_view>

namespace tonvik {

// The exact bytes of a file, as far as telling a changed file from an unchanged one goes.
struct FxPresetFingerprint {
    std::uint64_t byteCount = 0;
    std::uint64_t hash = 0;

    bool operator==(const FxPresetFingerprint&) const = default;
};

// FNV-1a over the bytes, from a start value of our own. Preset file names are made from it,
// so it must never change.
FxPresetFingerprint fingerprintPresetBytes(std::string_view bytes);

} // namespace tonvik
