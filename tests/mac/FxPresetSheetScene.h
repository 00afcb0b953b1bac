#pragma once

// The presets sheet's model over the panel scene with a preset folder of its own: F1 on
// "Vocals" holds the stored Gain and Mode targets, F2 on "Guitar" none; "Bright" (the EQ
// preset) is in the library.

#include "mac/logic/FxPresetSheetModel.h"
#include "tests/panel/PresetPanelScene.h"
#include "tests/presets/PresetFolder.h"

#include <filesystem>
#include <optional>
#include <string>

namespace tonvik::mac::test {

struct FxPresetSheetScene : fixture::PresetPanelScene {
    std::optional<FxPresetSheetModel> sheet;

    FxPresetSheetScene() {
        writePreset("bright.json", fixture::eqPreset());
        open();
        sheet.emplace(*panel);
        sheet->show();
    }

    // The pop-up item whose title starts with that text; fails the test when there is none.
    static std::optional<std::size_t> itemStarting(const std::vector<FxPresetSheetItem>& items,
                                                   const std::string& prefix) {
        for (const FxPresetSheetItem& item : items) {
            if (item.title.rfind(prefix, 0) == 0) {
                return item.tag;
            }
        }
        ADD_FAILURE() << "no item starts with " << prefix;
        return std::nullopt;
    }
    void chooseInstance(const std::string& trackName) {
        sheet->selectInstance(itemStarting(sheet->instanceItems(), trackName));
    }
    void choosePreset(const std::string& name) {
        sheet->selectPreset(itemStarting(sheet->presetItems(), name));
    }
    // The title of the selected preset, or "" when none is selected.
    std::string selectedPresetTitle() const {
        for (const FxPresetSheetItem& item : sheet->presetItems()) {
            if (sheet->selectedPreset() == item.tag) {
                return item.title;
            }
        }
        return {};
    }
    std::string selectedInstanceTitle() const {
        for (const FxPresetSheetItem& item : sheet->instanceItems()) {
            if (sheet->selectedInstance() == item.tag) {
                return item.title;
            }
        }
        return {};
    }
    FxTargetPreset presetNamed(const std::string& name) const {
        FxTargetPreset preset = fixture::eqPreset();
        preset.name = name;
        return preset;
    }
    std::string bytesOf(const std::string& file) const {
        return fixture::PresetFolderTest::read(folder() / file);
    }
};

} // namespace tonvik::mac::test
