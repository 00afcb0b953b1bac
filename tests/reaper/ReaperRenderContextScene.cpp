/*
 * Builds the whole project in the constructor, so a test derived from the scene starts with its
 * tracks, FX, media and master output in place. The folder is created first because writing a
 * media file does not create it.
 */
#include "ReaperRenderContextScene.h"

namespace tonvik::test {

ReaperRenderContextScene::ReaperRenderContextScene() {
    projectFolder = host.resourcePath() + "/project";
    project->path = projectFolder + "/Ballad.rpp";
    std::filesystem::create_directories(projectFolder);
    vocal = host.addTrack(project, "Vocal");
    drums = host.addTrack(project, "Drums");
    host.addFx(vocal, "VST: EQ", {{"Gain", "gain", 0.5}});
    normStage = host.appendFx(vocal, host.newStaticNormGain());
    // The item runs from 8 to 12 seconds and so overlaps the window, which starts at 10, by two
    // seconds.
    drumItem = host.addMediaItem(drums, 8.0, 4.0, "drums.wav");
    writeMedia("drums.wav", "RIFF drums");
    host.addHardwareOutput(project->master, "Out 1/2");
}

std::string ReaperRenderContextScene::writeMedia(const std::string& name,
                                                 const std::string& bytes) {
    const std::string path = projectFolder + "/" + name;
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    return path;
}

} // namespace tonvik::test
