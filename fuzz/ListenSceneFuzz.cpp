// Feeds any bytes to the scene reader of the main job: it answers a scene or an error naming
// the file, and never throws or aborts. A scene it accepts holds only finite numbers in range.
#include "runner/ListenScene.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void check(bool holds) {
    if (!holds) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const tonvik::host::SceneReadResult read =
        tonvik::host::readListenSceneText(text, "scene.json");
    if (!read.scene) {
        check(read.error.rfind("scene.json", 0) == 0);
        return 0;
    }
    const tonvik::host::ListenScene& scene = *read.scene;
    check(scene.sampleRate >= 8000.0 && scene.sampleRate <= 192000.0);
    check(scene.seconds > 0.0 && scene.seconds <= 120.0);
    check(std::isfinite(scene.cursor) && scene.cursor >= 0.0 && scene.cursor <= scene.seconds);
    for (const tonvik::host::SceneTrack& track : scene.tracks) {
        check(track.volume >= 0.0 && track.volume <= 4.0);
        for (const tonvik::host::SceneSend& send : track.sends) {
            check(send.volume >= 0.0 && send.volume <= 4.0);
        }
    }
    return 0;
}
