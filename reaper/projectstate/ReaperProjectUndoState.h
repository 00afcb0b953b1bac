#pragma once

// The adjust-target list travels in every REAPER undo state as a chunk of its own, because
// REAPER's undo does not cover extension state. An undo or redo leaves the chunk's text
// pending; a timer writes it back into the project's extension state once REAPER has
// finished rebuilding the project.
//
//     <TONVIK_ADJUST_TARGETS_UNDO
//     ...one line per line of the adjust-target text...
//     >

#include "reaper/ReaperExtensionApi.h"

namespace tonvik {

// Writes the chunk into undo states only; an ordinary project save carries nothing.
void saveAdjustTargetsUndoState(const reaper_plugin_info_t& api, ProjectStateContext* context,
                                bool isUndo);

// True when the line opened our chunk; the chunk is then read up to its end.
bool processAdjustTargetsUndoStateLine(const reaper_plugin_info_t& api, const char* line,
                                       ProjectStateContext* context, bool isUndo);

// The begin of a load. A project being opened (not an undo load) starts with nothing
// pending: REAPER may give it the address of a closed project, whose text must not reach it.
void beginAdjustTargetsProjectLoad(const reaper_plugin_info_t& api, bool isUndo);

bool hasPendingAdjustTargetsUndoState();

// Writes every pending text to its project when that project is still open; the texts of
// closed projects are dropped. True when at least one text was written.
bool applyPendingAdjustTargetsUndoState(const reaper_plugin_info_t& api);

} // namespace tonvik
