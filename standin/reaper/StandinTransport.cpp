// The timeline of the simulated host: the edit cursor, repeat, the time selection and the
// loop range of the active project, and the project's folder.

#include "standin/reaper/ReaperStandin.h"

#include <filesystem>

namespace tonvik::standin {

namespace {

// Seeking moves the play position of a running transport along with the cursor.
void setEditCurPos(double time, bool /*moveView*/, bool seekPlay) {
    StandinCall call("SetEditCurPos");
    if (call.failed()) {
        return;
    }
    ReaperStandin& host = call.host();
    host.cursorPosition = time;
    if (seekPlay && (host.playState & 1) != 0) {
        host.playPosition = time;
    }
}

// -1 asks, 0 clears, 1 sets, anything above toggles; answers the state after.
int getSetRepeat(int value) {
    StandinCall call("GetSetRepeat");
    ReaProject* project = call.failed() ? nullptr : call.host().activeProject();
    if (project == nullptr) {
        return -1;
    }
    if (value == 0 || value == 1) {
        project->repeat = value == 1;
    } else if (value > 1) {
        project->repeat = !project->repeat;
    }
    return project->repeat ? 1 : 0;
}

void getSetLoopTimeRange(bool isSet, bool isLoop, double* start, double* end,
                         bool /*allowAutoSeek*/) {
    StandinCall call("GetSet_LoopTimeRange");
    ReaProject* project = call.failed() ? nullptr : call.host().activeProject();
    if (project == nullptr || start == nullptr || end == nullptr) {
        return;
    }
    double& first = isLoop ? project->loopStart : project->timeSelectionStart;
    double& last = isLoop ? project->loopEnd : project->timeSelectionEnd;
    if (isSet) {
        first = *start;
        last = *end;
    } else {
        *start = first;
        *end = last;
    }
}

void updateTimeline() {
    const StandinCall call("UpdateTimeline");
}

// The project file's folder, or with projectPathIsRecordingFolder its recording subfolder,
// and for an unsaved project the default media folder.
std::string projectPathAnswer(const ReaperStandin& host, const ReaProject& project) {
    if (project.projectFolder) {
        return *project.projectFolder;
    }
    const std::filesystem::path folder = std::filesystem::path(project.path).parent_path();
    if (!host.readings.projectPathIsRecordingFolder) {
        return folder.string();
    }
    return project.path.empty()
               ? (std::filesystem::path(host.resourcePath()) / kStandinDefaultMediaFolder).string()
               : (folder / kStandinRecordingFolder).string();
}

void getProjectPathEx(ReaProject* project, char* path, int pathSize) {
    StandinCall call("GetProjectPathEx");
    ReaProject* resolved = call.failed() ? nullptr : call.host().resolveProject(project);
    if (resolved == nullptr) {
        copyToBuffer({}, path, pathSize);
        return;
    }
    copyToBuffer(projectPathAnswer(call.host(), *resolved), path, pathSize);
}

} // namespace

void ReaperStandin::serveTransport() {
    serve<reaperapi::SetEditCurPos>(&setEditCurPos);
    serve<reaperapi::GetSetRepeat>(&getSetRepeat);
    serve<reaperapi::GetSet_LoopTimeRange>(&getSetLoopTimeRange);
    serve<reaperapi::UpdateTimeline>(&updateTimeline);
    serve<reaperapi::GetProjectPathEx>(&getProjectPathEx);
}

} // namespace tonvik::standin
