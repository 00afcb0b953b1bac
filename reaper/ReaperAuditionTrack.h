#pragma once

#include "reaper/ReaperExtensionApi.h"

namespace tonvik {

// The track extension data that marks the two audition tracks ("A" or "B").
inline constexpr const char* kAuditionRoleKey = "P_EXT:tonvik_audition_role_v1";

// Walks over the project's targets leave the audition tracks out.
bool isAuditionTrack(const reaper_plugin_info_t& api, MediaTrack* track);

} // namespace tonvik
