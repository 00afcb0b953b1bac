#pragma once

// The project's extension state (section "Tonvik"): the growing reader shared by every
// project-state read.

#include "reaper/ReaperExtensionApi.h"

#include <cstddef>
#include <optional>
#include <string>

namespace tonvik {

inline constexpr const char* kExtensionSection = "Tonvik";
inline constexpr const char* kAdjustTargetsKey = "adjust_targets";
inline constexpr const char* kVoteHistogramsKey = "vote_histograms_v1";
inline constexpr const char* kLevelTargetKey = "optimizer_level_target_v1";

struct ProjectExtStateRead {
    enum class Status { absent, present, unreadable };
    Status status = Status::absent;
    std::string text;
};

inline constexpr std::size_t kProjectExtStateFirstBuffer = std::size_t{1} << 20;

// Reads the key of the project: first into a small buffer, then, for a text that does not fit
// there, into one that starts at the given size (1 MiB unless asked) and doubles until the
// text fits; a text that does not fit into 1 GiB, or a missing GetProjExtState, is unreadable.
ProjectExtStateRead readProjectExtState(const reaper_plugin_info_t& api, ReaProject* project,
                                        const char* key,
                                        std::size_t firstBuffer = kProjectExtStateFirstBuffer);

// The key's text in the active project; none when it is absent or unreadable.
std::optional<std::string> loadProjectExtState(const reaper_plugin_info_t& api, const char* key);

} // namespace tonvik
