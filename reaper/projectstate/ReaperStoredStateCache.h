#pragma once

// What the project's extension state last answered, kept while nothing could have changed it:
// the texts stand under the tab and its master track, REAPER's change count (which every write of a
// project's extension state moves, whoever makes it: another instance, an undo, a reload), the
// adapter's generation and the count of this process's own writes. The key is read once for the
// reads of one operation that make no other REAPER call meanwhile.

#include "reaper/ReaperExtensionApi.h"
#include "reaper/projectstate/ReaperProjectState.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace tonvik {

class NativeOperation;

struct ReaperStoredStateKey {
    ReaProject* project = nullptr;
    MediaTrack* master = nullptr; // a project reopened at the same address has another
    int changeCount = 0;
    std::uint64_t generation = 0;
    std::uint64_t ownWrites = 0;

    bool operator==(const ReaperStoredStateKey&) const = default;
};

struct ReaperStoredStateCache {
    std::optional<ReaperStoredStateKey> projectKey;
    std::map<std::string, ProjectExtStateRead, std::less<>> projectTexts;
    // The key as read within the current operation, and the REAPER calls made by then.
    std::optional<std::pair<ReaperStoredStateKey, std::uint64_t>> checked;
};

// The writes of every adapter of this process to a project's extension state.
std::uint64_t& storedProjectStateWrites();

// The key's text in the operation's project, as readProjectExtState reads it; through the
// adapter's cache when the operation is REAPER's own adapter's.
ProjectExtStateRead readKeptProjectExtState(const NativeOperation& operation, const char* key,
                                            std::size_t firstBuffer);

} // namespace tonvik
