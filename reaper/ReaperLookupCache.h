#pragma once

// What the lookups by GUID learned of one project's tracks and FX chains. It stands only under
// the key it was learned under: the project, its master track (which lives as long as the
// project, so a project opened later at a closed one's address has another), REAPER's change
// count (which every track or FX added, deleted or moved moves), the adapter's generation, the
// function set and the count of unsure lookups. Under another key it is forgotten before use,
// so a deleted track or one of another project is never handed out.

#include "reaper/ReaperExtensionApi.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tonvik {

struct ReaperLookupKey {
    ReaProject* project = nullptr;
    MediaTrack* master = nullptr;
    int changeCount = 0;
    std::uint64_t generation = 0;
    std::uint64_t functionSet = 0;
    std::uint64_t unsureLookups = 0;

    bool operator==(const ReaperLookupKey&) const = default;
};

struct ReaperLookupCache {
    // None: nothing learned is kept past the lookup that learned it.
    std::optional<ReaperLookupKey> key;
    std::optional<std::string> masterGuid;
    std::optional<int> trackCount;
    // The tracks walked so far, in order from the first, by GUID text (the first of equal
    // texts wins, as in a walk); a track or GUID that could not be read is a doubt.
    std::unordered_map<std::string, MediaTrack*> tracksByGuid;
    int tracksWalked = 0;
    bool trackWalkDoubted = false;
    // Each chain read whole: its FX GUID texts by slot, empty where one could not be read.
    std::unordered_map<MediaTrack*, std::vector<std::string>> fxChainGuids;
    // Whether the FX in the slot is a Norm Gain stage, for each FX a lookup looked at.
    std::map<std::pair<MediaTrack*, int>, bool> normGainStages;

    // Keeps what was learned under this key; forgets it under any other, or under none.
    void holdFor(const std::optional<ReaperLookupKey>& now) {
        if (!now || key != now) {
            *this = {};
            key = now;
        }
    }
    void forget() { *this = {}; }
};

} // namespace tonvik
