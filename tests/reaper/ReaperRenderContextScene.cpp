#include "ReaperRenderContextScene.h"

namespace tonvik::test {

std::string* ReaperRenderContextScene::projectFolderOfScene = nullptr;

namespace {

void getProjectPathEx(ReaProject* project, char* path, int pathSize) {
    standin::StandinCall call("GetProjectPathEx");
    ReaProject* resolved = call.failed() ? nullptr : call.host().resolveProject(project);
    standin::copyToBuffer(resolved == nullptr
                              ? std::string()
                              : *ReaperRenderContextScene::projectFolderOfScene,
                          path, pathSize);
}

} // namespace

ReaperRenderContextScene::ReaperRenderContextScene() {
    projectFolderOfScene = &projectFolder;
    host.restoreFunction(reaperapi::GetProjectPathEx::name,
                         reinterpret_cast<void*>(&getProjectPathEx));
    projectFolder = host.resourcePath() + "/project";
    std::filesystem::create_directories(projectFolder);
    vocal = host.addTrack(project, "Vocal");
    drums = host.addTrack(project, "Drums");
    host.addFx(vocal, "VST: EQ", {{"Gain", "gain", 0.5}});
    normStage = host.appendFx(vocal, host.newStaticNormGain());
    drumItem = host.addMediaItem(drums, 8.0, 4.0, "drums.wav");
    writeMedia("drums.wav", "RIFF drums");
    host.addHardwareOutput(project->master, "Out 1/2");
}

ReaperRenderContextScene::~ReaperRenderContextScene() {
    projectFolderOfScene = nullptr;
}

std::string ReaperRenderContextScene::writeMedia(const std::string& name,
                                                 const std::string& bytes) {
    const std::string path = projectFolder + "/" + name;
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    return path;
}

} // namespace tonvik::test
