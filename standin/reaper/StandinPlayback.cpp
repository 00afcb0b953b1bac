// Time passing for the simulated host's transport.

#include "standin/reaper/ReaperStandin.h"

#include <cmath>

namespace tonvik::standin {

void ReaperStandin::advancePlayback(double seconds) {
    if ((playState & 1) == 0) {
        return;
    }
    playPosition += seconds;
    const ReaProject* project = activeProject();
    if (project == nullptr || !project->repeat || !(project->loopStart < project->loopEnd)) {
        return;
    }
    if (playPosition >= project->loopEnd) {
        const double length = project->loopEnd - project->loopStart;
        playPosition = project->loopStart + std::fmod(playPosition - project->loopStart, length);
    }
}

} // namespace tonvik::standin
