#pragma once

// A whole blind Listen Run played as a user plays it: the extension library loaded as REAPER
// loads it (dlopen, ReaperPluginEntry with the simulated host's record, unloaded by the entry
// with a null record), its panel opened from the Extensions menu, the targets touched in the
// simulated REAPER with capture on, the preparation rendered from the review, the batches the
// scene asks for, each match heard on REAPER's hardware outputs and the votes given with the
// panel's keys, the Baseline Match started and the winner applied from their buttons,
// then REAPER's Undo and Redo, and a second run ended with Keep Before. Every wait is bounded
// and watches what the panel and the host show. A screenshot of the panel is kept at each
// stage. Needs a display; makes the application object itself.

#include "runner/ListenRunDriver.h"

#include <string>

namespace tonvik::host {

RunLog runListenSceneThroughPanel(const ListenScene& scene, const std::string& outputFolder,
                                  const std::string& extensionLibrary);

} // namespace tonvik::host
