// The panel over REAPER itself: the shell is the one place that links both the panel and the
// REAPER side, so the constructor from the plug-in record lives here.

#include "panel/ReaperProbePanel.h"
#include "reaper/ReaperHostAdapter.h"

namespace tonvik {

ReaperProbePanel::ReaperProbePanel(reaper_plugin_info_t& pluginInfo, void* moduleInstance)
    : ReaperProbePanel(pluginInfo, moduleInstance, makeReaperHostAdapter(pluginInfo)) {}

} // namespace tonvik
