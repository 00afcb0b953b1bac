#pragma once

#include "reaper/ReaperExtensionApi.h"

#include <string>

namespace tonvik {

class NativeOperation;

// REAPER's undo flag for "project state"; -1 covers every kind.
inline constexpr int kUndoProjectState = 8;
inline constexpr int kUndoAll = -1;

// Opens an undo block in the operation's project, only while that project is still active.
bool beginUndo(const NativeOperation& operation);
// Closes a block opened in the project, when it is still open, even in a background tab: a
// block is never closed in a project it was not opened in.
void endUndoInOpenProject(const reaper_plugin_info_t& api, ReaProject* project,
                          const std::string& description, int flags = kUndoAll);

} // namespace tonvik
