/*
 * Hashes bytes in order, wrapping modulo 2^64, and pairs the hash with the byte count.
 */
#include "presets/FxPresetFingerprint.h"

namespace tonvik {

namespace {

constexpr std::uint64_t kFingerprintStart = 0x14650fb0739d0383u;
constexpr std::uint64_t kFnvPrime = 0x100000001b3u;

} // namespace

FxPresetFingerprint fingerprintPresetBytes(std::string_view bytes) {
    std::uint64_t hash = kFingerprintStart;
    for (const char c : bytes) {
        // Without the cast, bytes from 0x80 up could sign-extend into the high bits.
        hash = (hash ^ static_cast<unsigned char>(c)) * kFnvPrime;
    }
    return {bytes.size(), hash};
}

} // namespace tonvik
