#pragma once

// The panel scene with a fresh resource folder of its own, so that the preset sheet works on
// files only this test sees.

#include "presets/FxTargetPresetJson.h"
#include "tests/panel/PanelScene.h"
#include "tests/presets/PresetFolder.h"

#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

namespace tonvik::fixture {

struct PresetPanelScene : PanelScene {
    std::filesystem::path root = PresetFolderTest::makeRoot();

    PresetPanelScene() { host.resourcePath = root.string(); }
    ~PresetPanelScene() {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
    PresetPanelScene(const PresetPanelScene&) = delete;
    PresetPanelScene& operator=(const PresetPanelScene&) = delete;

    std::filesystem::path folder() const { return root / "Tonvik" / "FX Target Presets"; }
    void writePreset(const std::string& file, const FxTargetPreset& preset) const {
        PresetFolderTest::write(folder() / file, serializeFxTargetPresetJson(preset));
    }

    // The sheet's position of the instance with that FX GUID.
    std::size_t instance(const std::string& fxGuid) const {
        const std::vector<FxInstanceReference>& instances = panel->fxTargetPresetInstances();
        for (std::size_t index = 0; index < instances.size(); ++index) {
            if (instances[index].fxGuid == fxGuid) {
                return index;
            }
        }
        throw std::out_of_range("the sheet lists no such FX instance");
    }
};

} // namespace tonvik::fixture
