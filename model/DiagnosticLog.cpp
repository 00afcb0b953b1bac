/*
 * Discards diagnostic lines: the function returns without reading either argument.
 */
#include "model/DiagnosticLog.h"

namespace tonvik {

void logToReaper(const reaper_plugin_info_t*, std::string_view) {}

} // namespace tonvik
