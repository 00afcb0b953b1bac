#pragma once

#include <string_view>

struct reaper_plugin_info_t;

namespace tonvik {

// The extension's diagnostic log. Lines begin with "Tonvik" and end with a newline; they are
// discarded, so nothing a user must see may travel only through here.
void logToReaper(const reaper_plugin_info_t* api, std::string_view line);

} // namespace tonvik
