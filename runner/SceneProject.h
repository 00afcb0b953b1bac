#pragma once

// The scene built in the simulated REAPER: one project in its own folder, its tracks playing the
// synthesised sources (written as WAV files), their FX, sends, the Norm Gain stage and the
// timeline. Also the master mix of the Listen window, which the host's own measures use.

#include "runner/ListenScene.h"
#include "standin/reaper/ReaperStandin.h"

#include <string>
#include <vector>

namespace tonvik::host {

struct TargetPlace {
    MediaTrack* track = nullptr;
    int fx = 0;
    int parameter = 0;
};

struct SceneProject {
    ReaProject* project = nullptr;
    std::string folder;
    std::vector<std::string> sourceFiles;
    std::vector<TargetPlace> targets; // in the scene's target order
};

SceneProject buildSceneProject(standin::ReaperStandin& host, const ListenScene& scene,
                               const std::string& projectFolder, const std::string& sourceFolder);

// The normalised value of a target as the project holds it now.
double targetValue(const TargetPlace& place);

// The master mix of the time selection, with the targets at the values (none: as they are);
// the project is left as it was.
std::vector<double> mixWindow(standin::ReaperStandin& host, const ListenScene& scene,
                              const SceneProject& built, const std::vector<double>* values);

} // namespace tonvik::host
