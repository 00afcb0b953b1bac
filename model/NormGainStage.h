#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tonvik {

enum class NormGainStagePlacement : std::int32_t {
    master = 0, // on the master FX chain
    track = 1,  // on a track FX chain
};

// Which instance of the Norm Gain effect is the loudness stage.
struct NormGainStageIdentity {
    std::string trackKey;  // track GUID text, or "MASTER"
    std::string trackName; // "Master" for the master
    std::string fxGuid;    // may be empty; then the stage is addressed by slot
    std::optional<std::int32_t> fxSlot;
    std::int32_t bySlot = 0; // 1 when addressed by slot because it has no FX GUID
    NormGainStagePlacement placement = NormGainStagePlacement::master;
    std::int32_t recognizedByName = 0; // 1 when recognised by display name, 0 by its file
};

// The one identity test: same track and placement, then the same FX GUID, or, for stages
// found by slot, the same slot. A stage found by GUID stays the same stage when it moves;
// track names and how the stage was recognised are not compared.
bool sameNormGainStageIdentity(const NormGainStageIdentity& a, const NormGainStageIdentity& b);

enum class NormGainStageDiscoveryStatus : std::int32_t {
    none = 0,
    found = 1,       // exactly one, on the master or a track's FX chain
    duplicates = 2,  // more than one, counting nested instances
    nestedOnly = 3,  // only in input, take or container FX
    unavailable = 4, // unreadable, or the project changed during the search
};

struct NormGainStageDiscovery {
    NormGainStageDiscoveryStatus status = NormGainStageDiscoveryStatus::none;
    std::optional<NormGainStageIdentity> identity; // present only with status found
};

struct NormGainStageState {
    double gainDb = 0.0;
    double minimumGainDb = 0.0;
    double maximumGainDb = 0.0;
    bool enabled = false; // not bypassed
    bool legacy = false;  // the older effect whose gain is its first parameter
};

} // namespace tonvik
