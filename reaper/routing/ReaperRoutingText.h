#pragma once

// The text form "routing_project_state_v1" of a routing record: a header line, then per track
// a line "track", key, master, audition, soloed, output count, followed by one "send" line per
// hardware output. Fields are TAB-separated, lines end with a line feed, nothing is escaped.

#include "reaper/routing/ReaperRouting.h"

#include <optional>
#include <string>
#include <string_view>

namespace tonvik {

inline constexpr std::string_view kRoutingProjectStateHeader = "routing_project_state_v1";

std::string serializeRoutingProjectState(const RoutingProjectState& routing);
// None when the text breaks any rule of the format: nothing partial.
std::optional<RoutingProjectState> deserializeRoutingProjectState(std::string_view text);

} // namespace tonvik
