#pragma once

// A scene for the render context: the simulated host with a vocal track holding an EQ and
// a Norm Gain stage, a drum track with an item in the Listen window, and a project folder of
// its own.

#include "ReaperScene.h"

#include <filesystem>
#include <fstream>
#include <string>

namespace tonvik::test {

class ReaperRenderContextScene : public ReaperScene {
  protected:
    ReaperRenderContextScene();

    std::optional<std::string> context(bool refresh = false) {
        return adapter->renderRelevantProjectContext(window, refresh);
    }
    // Writes the file below the project folder and answers its full path.
    std::string writeMedia(const std::string& name, const std::string& bytes);
    // Points the item's source at another file.
    static void setSourceFile(MediaItem* item, const std::string& file) {
        item->takes.front()->source->SetFileName(file.c_str());
    }

  protected:
    std::string projectFolder;
    ResolvedListenWindow window{.start = 10.0, .end = 20.0};
    MediaTrack* vocal = nullptr;
    MediaTrack* drums = nullptr;
    MediaItem* drumItem = nullptr;
    int normStage = -1;
};

} // namespace tonvik::test
