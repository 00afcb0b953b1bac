#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tonvik {

// A plug-in's identity as the host reports it. Only fxIdent takes part in comparison.
struct FxPluginIdentity {
    std::string fxIdent;
    std::string displayName;
    std::string vendor;
    std::string productName;
};

// False exactly when a's fxIdent is non-empty and byte-equal to b's; two empty identifiers
// never name the same plug-in. There is deliberately no operator==.
bool operator!=(const FxPluginIdentity& a, const FxPluginIdentity& b);

enum class FxProcessorStateKind : std::int32_t {
    VstChunkProgram = 0,
    VstChunk = 1,
    ClapChunk = 2,
};

// A captured processor state: its kind and the bytes in standard padded Base64.
struct FxProcessorState {
    FxProcessorStateKind kind = FxProcessorStateKind::VstChunkProgram;
    std::string base64;
};

// True when the kinds or the payload texts differ.
bool operator!=(const FxProcessorState& a, const FxProcessorState& b);

enum class FxInstanceLocation : std::int32_t {
    track = 0,
    master = 1,
};

// One FX instance in the project as the host lists it; it carries no plug-in identity.
struct FxInstanceReference {
    std::string trackGuid; // "MASTER" for a master track without a GUID
    std::string fxGuid;
    std::optional<std::int32_t> fxIndex; // 0-based chain position, the slot fallback
    FxInstanceLocation location = FxInstanceLocation::track;
    std::string trackName;        // "Master" for the master track
    std::int32_t trackNumber = 0; // 1-based; 0 for the master track

    bool operator==(const FxInstanceReference&) const = default;
};

} // namespace tonvik
