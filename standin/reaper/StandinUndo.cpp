// Undo of the simulated host. The end of an outermost undo block makes an undo state from
// what the project-config save callbacks write; undo and redo load a state back through the
// begin-load and line callbacks, as REAPER does with extension chunks; the project's tracks
// come back with it.

#include "standin/reaper/ReaperStandin.h"

namespace tonvik::standin {

namespace {

void undoBeginBlock2(ReaProject* project) {
    StandinCall call("Undo_BeginBlock2");
    ReaProject* resolved = call.failed() ? nullptr : call.host().resolveProject(project);
    if (resolved != nullptr) {
        ++resolved->undoBlockDepth;
    }
}

void undoEndBlock2(ReaProject* project, const char* description, int flags) {
    StandinCall call("Undo_EndBlock2");
    ReaProject* resolved = call.failed() ? nullptr : call.host().resolveProject(project);
    if (resolved == nullptr) {
        return;
    }
    if (resolved->undoBlockDepth > 0 && --resolved->undoBlockDepth > 0) {
        return;
    }
    call.host().makeUndoState(resolved, description == nullptr ? "" : description, flags);
}

int undoDoUndo2(ReaProject* project) {
    StandinCall call("Undo_DoUndo2");
    ReaProject* resolved = call.failed() ? nullptr : call.host().resolveProject(project);
    return resolved != nullptr && call.host().undo(resolved) ? 1 : 0;
}

int undoDoRedo2(ReaProject* project) {
    StandinCall call("Undo_DoRedo2");
    ReaProject* resolved = call.failed() ? nullptr : call.host().resolveProject(project);
    return resolved != nullptr && call.host().redo(resolved) ? 1 : 0;
}

} // namespace

void ReaperStandin::serveUndo() {
    serve<reaperapi::Undo_BeginBlock2>(&undoBeginBlock2);
    serve<reaperapi::Undo_EndBlock2>(&undoEndBlock2);
    serve<reaperapi::Undo_DoUndo2>(&undoDoUndo2);
    serve<reaperapi::Undo_DoRedo2>(&undoDoRedo2);
}

void ReaperStandin::makeUndoState(ReaProject* project, std::string description, int flags) {
    UndoState state{std::move(description),
                    flags,
                    collectExtensionLines(project, true),
                    {},
                    projectContent(*project)};
    if ((flags & undoExtStateFlags) != 0) {
        state.extState = project->extState;
    }
    // A new state drops the states that could have been redone.
    project->undoStates.resize(static_cast<std::size_t>(project->undoPosition + 1));
    project->undoStates.push_back(std::move(state));
    project->undoPosition = static_cast<int>(project->undoStates.size()) - 1;
    touch(project);
}

bool ReaperStandin::undo(ReaProject* project) {
    if (project->undoPosition <= 0) {
        return false;
    }
    --project->undoPosition;
    loadUndoState(project, project->undoStates[static_cast<std::size_t>(project->undoPosition)]);
    return true;
}

bool ReaperStandin::redo(ReaProject* project) {
    if (project->undoPosition + 1 >= static_cast<int>(project->undoStates.size())) {
        return false;
    }
    ++project->undoPosition;
    loadUndoState(project, project->undoStates[static_cast<std::size_t>(project->undoPosition)]);
    return true;
}

void ReaperStandin::loadUndoState(ReaProject* project, const UndoState& state) {
    if (state.content) {
        restoreProjectContent(project, *state.content);
    }
    beginLoad(project, true);
    if (state.extState) {
        project->extState = *state.extState;
    }
    feedExtensionLines(project, state.lines, true);
    touch(project);
}

} // namespace tonvik::standin
