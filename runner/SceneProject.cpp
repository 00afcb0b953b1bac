/*
 * Builds a scene's project in the simulated host and mixes its Listen window. Tracks are made
 * first, with their sources and FX, and are kept by name together with each FX's index; sends, the
 * Norm Gain stage and the targets come after, because they look those up. The targets gathered in
 * the result are the handles through which targetValue reads a parameter and mixWindow changes it
 * for one mix.
 */
#include "runner/SceneProject.h"

#include "runner/SceneAudio.h"
#include "standin/reaper/StandinPcmSource.h"

#include <cmath>
#include <map>

namespace tonvik::host {

namespace {

// The track must not be null; a bad FX or parameter index throws from at() instead of reading
// outside the list.
standin::Parameter& parameterOf(const TargetPlace& place) {
    return place.track->fx.at(static_cast<std::size_t>(place.fx))
        .parameters.at(static_cast<std::size_t>(place.parameter));
}

// The FX gets a single parameter, which is why the targets built below use parameter index 0. Its
// value is the first of the scene's values, or 0.5 when there are none.
int addSceneFx(standin::ReaperStandin& host, MediaTrack* track, const SceneFx& fx) {
    const bool gain = fx.kind == SceneFxKind::gain;
    standin::Parameter parameter{gain ? "Gain" : "Cutoff", gain ? "gain" : "cutoff", 0.5};
    if (!fx.values.empty()) {
        parameter.value = fx.values.front().value;
    }
    // Four steps give a step of 0.25; zero steps keep the parameter's default step and avoid a
    // division by zero.
    if (fx.steps != 0) {
        parameter.step = 1.0 / fx.steps;
    }
    return host.addFx(track, fx.name, {parameter},
                      gain ? standin::kTestGainFxIdent : standin::kTestLowPassFxIdent);
}

} // namespace

SceneProject buildSceneProject(standin::ReaperStandin& host, const ListenScene& scene,
                               const std::string& projectFolder, const std::string& sourceFolder) {
    SceneProject built;
    built.folder = projectFolder;
    // REAPER's audio device runs at the scene's rate, so renders and the listener's measures of
    // the scene share one rate.
    host.deviceNativeRate = scene.sampleRate;
    host.audioQuit();
    host.audioInit();
    built.project = host.addProject(projectFolder + "/" + scene.name + ".rpp");
    ReaProject* project = built.project;
    project->renderNumbers["RENDER_SRATE"] = scene.sampleRate;
    // The master plays on the audio device's first pair of outputs, as in a new project.
    host.addHardwareOutput(project->master, "Out 1/2");
    std::map<std::string, MediaTrack*> tracks;
    std::map<std::string, std::map<std::string, int>> fxIndexes;
    for (const SceneTrack& track : scene.tracks) {
        MediaTrack* made = host.addTrack(project, track.name);
        made->info["D_VOL"] = track.volume;
        tracks[track.name] = made;
        if (track.hasSource) {
            const std::string file = sourceFolder + "/" + track.name + ".wav";
            standin::writeAudioFile(file,
                                    synthesiseSource(track.source, scene.sampleRate, scene.seconds),
                                    2, scene.sampleRate);
            host.addMediaItem(made, 0.0, scene.seconds, file);
            built.sourceFiles.push_back(file);
        }
        for (const SceneFx& fx : track.fx) {
            fxIndexes[track.name][fx.name] = addSceneFx(host, made, fx);
        }
    }
    // Sends need a pass of their own, as a send may go to a track that is listed after its sender.
    for (const SceneTrack& track : scene.tracks) {
        for (const SceneSend& send : track.sends) {
            const int index = host.addSend(tracks[track.name], tracks[send.to]);
            tracks[track.name]->sends.at(static_cast<std::size_t>(index)).info["D_VOL"] =
                send.volume;
        }
    }
    // The name "master" picks the project's master track; another name is looked up among the
    // scene's tracks.
    if (scene.normGainTrack) {
        MediaTrack* stage =
            *scene.normGainTrack == "master" ? project->master : tracks[*scene.normGainTrack];
        host.appendFx(stage, host.newStaticNormGain());
    }
    for (const SceneTarget& target : scene.targets) {
        built.targets.push_back({tracks[target.track], fxIndexes[target.track][target.fx], 0});
    }
    project->timeSelectionStart = scene.timeSelectionStart;
    project->timeSelectionEnd = scene.timeSelectionEnd;
    project->loopStart = scene.loopStart.value_or(0.0);
    project->loopEnd = scene.loopEnd.value_or(0.0);
    project->repeat = scene.repeat;
    host.cursorPosition = scene.cursor;
    // A project opened in REAPER starts with its first undo state.
    host.makeUndoState(project, "Open project", 0);
    return built;
}

double targetValue(const TargetPlace& place) {
    return parameterOf(place).value;
}

// When given, the values must hold at least one entry for each target, in the order of the
// targets.
std::vector<double> mixWindow(standin::ReaperStandin& host, const ListenScene& scene,
                              const SceneProject& built, const std::vector<double>* values) {
    std::vector<double> kept;
    // With no values this loop does not run and kept stays empty, so the restoring loop below
    // changes nothing either.
    for (std::size_t k = 0; values != nullptr && k < built.targets.size(); ++k) {
        kept.push_back(parameterOf(built.targets[k]).value);
        parameterOf(built.targets[k]).value = (*values)[k];
    }
    const double start = scene.timeSelectionStart;
    // A selection from 10 to 40 s with a cap of 20 s ends at 30 s, which is 960000 frames at 48000
    // Hz. Rounding keeps a product that falls just below a whole number from losing a frame.
    const double end = std::min(scene.timeSelectionEnd, start + scene.renderCapSeconds);
    const auto frames = static_cast<std::size_t>(std::llround((end - start) * scene.sampleRate));
    std::vector<double> mix = host.mixMaster(built.project, start, frames, scene.sampleRate);
    for (std::size_t k = 0; k < kept.size(); ++k) {
        parameterOf(built.targets[k]).value = kept[k];
    }
    return mix;
}

} // namespace tonvik::host
