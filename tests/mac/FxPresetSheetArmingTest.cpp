// A second press of an armed Delete or Save As replace runs on exactly the preset and the FX
// instance the first press was made on, although another installation changed the shared
// preset folder or an FX was inserted in between.

#include "tests/mac/FxPresetSheetScene.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace tonvik::mac::test {
namespace {

constexpr int kSaveAs = 3;
constexpr int kDelete = 5;

// Vocals and its "Bright" chosen; "Airy" (sorting before "Bright") written by someone else
// after the sheet last looked.
struct ChangedFolderScene : FxPresetSheetScene {
    ChangedFolderScene() {
        chooseInstance("1 -- Vocals");
        choosePreset("Bright");
        writePreset("airy.json", presetNamed("Airy"));
        airy = bytesOf("airy.json");
    }
    std::string airy;
};

TEST(FxPresetSheetArming, ADeleteConfirmedAfterTheFolderChangedRemovesTheArmedPresetOnly) {
    ChangedFolderScene scene;
    scene.sheet->performOperation(kDelete);
    ASSERT_EQ(scene.sheet->pendingAction(), kDelete);
    EXPECT_EQ(scene.sheet->presetItems().size(), 2u);
    EXPECT_EQ(scene.selectedPresetTitle().rfind("Bright", 0), 0u) << scene.selectedPresetTitle();
    EXPECT_EQ(scene.sheet->button(kDelete).title, "Confirm Delete");

    scene.sheet->performOperation(kDelete);
    EXPECT_FALSE(std::filesystem::exists(scene.folder() / "bright.json"));
    ASSERT_TRUE(std::filesystem::exists(scene.folder() / "airy.json"));
    EXPECT_EQ(scene.bytesOf("airy.json"), scene.airy);
    EXPECT_EQ(scene.sheet->pendingAction(), 0);
    EXPECT_EQ(scene.sheet->button(kDelete).title, "Delete");
}

TEST(FxPresetSheetArming, AReplaceConfirmedAfterTheFolderChangedWritesTheArmedPresetOnly) {
    ChangedFolderScene scene;
    const std::string bright = scene.bytesOf("bright.json");
    scene.sheet->nameTextChanged("Bright");
    scene.sheet->performOperation(kSaveAs);
    ASSERT_EQ(scene.sheet->pendingAction(), kSaveAs);
    EXPECT_EQ(scene.selectedPresetTitle().rfind("Bright", 0), 0u) << scene.selectedPresetTitle();

    scene.sheet->performOperation(kSaveAs);
    EXPECT_EQ(scene.sheet->statusText(), "FX Target Preset replaced");
    EXPECT_EQ(scene.bytesOf("airy.json"), scene.airy);
    EXPECT_NE(scene.bytesOf("bright.json"), bright);
    EXPECT_EQ(scene.sheet->pendingAction(), 0);
    EXPECT_EQ(scene.selectedPresetTitle().rfind("Bright", 0), 0u) << scene.selectedPresetTitle();
}

TEST(FxPresetSheetArming, AReplaceConfirmedAfterAnFxWasInsertedSavesTheArmedInstance) {
    FxPresetSheetScene scene;
    scene.chooseInstance("1 -- Vocals");
    scene.sheet->nameTextChanged("Bright");
    scene.sheet->performOperation(kSaveAs);
    ASSERT_EQ(scene.sheet->pendingAction(), kSaveAs);
    // The same plug-in on the master now lists first and takes Vocals' old place.
    scene.host.addMasterFxInstance("F0", fixture::kEqPlugin);

    scene.sheet->performOperation(kSaveAs);
    EXPECT_EQ(scene.sheet->pendingAction(), 0);
    EXPECT_EQ(scene.selectedInstanceTitle().rfind("1 -- Vocals", 0), 0u)
        << scene.selectedInstanceTitle();
    const FxPresetLibraryEntry& saved = scene.panel->fxTargetPresetScan().entries.at(0);
    EXPECT_EQ(saved.preset.name, "Bright");
    // F1's two stored targets, not the master FX's none.
    ASSERT_EQ(saved.preset.members.size(), 2u);
    EXPECT_EQ(saved.preset.members[0].parameterName, "Gain");
}

TEST(FxPresetSheetArming, AnArmedPresetThatVanishedInTheRescanDisarms) {
    FxPresetSheetScene scene;
    scene.chooseInstance("1 -- Vocals");
    scene.choosePreset("Bright");
    std::filesystem::remove(scene.folder() / "bright.json");
    scene.sheet->performOperation(kDelete);
    EXPECT_EQ(scene.sheet->pendingAction(), 0);
    EXPECT_EQ(scene.sheet->button(kDelete).title, "Delete");
    EXPECT_NE(scene.sheet->statusTone(), FxPresetStatusTone::armed);
}

} // namespace
} // namespace tonvik::mac::test
