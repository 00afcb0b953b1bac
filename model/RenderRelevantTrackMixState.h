#pragma once

#include <cstdint>
#include <string>

namespace tonvik {

// One track's solo and mute state as recorded for render validity and restore. A
// fingerprint is a list of them sorted by key with unique keys; lists compare as wholes.
struct RenderRelevantTrackMixState {
    std::string key; // track GUID text, "MASTER", or "TRACK_SLOT:" and the index
    bool mute = false;
    std::int32_t solo = 0; // 0 to 2

    bool operator==(const RenderRelevantTrackMixState&) const = default;
};

} // namespace tonvik
