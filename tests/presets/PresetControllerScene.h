/*
 * Readies F1 as a source that can be saved at once: a processor state, three captures carrying
 * different search setups, and the stored project list. Tests then act through the controller, on
 * a folder that lives as long as the scene.
 */
#pragma once

// The load scene with a preset controller over it and a fresh resource folder of its own,
// and the source instance's three targets in the project list.

#include "presets/FxTargetPresetController.h"
#include "tests/presets/PresetFolder.h"
#include "tests/presets/PresetLoadScene.h"

#include <filesystem>
#include <system_error>

namespace tonvik::fixture {

struct ControllerScene : LoadScene {
    std::filesystem::path root = PresetFolderTest::makeRoot();
    FxTargetPresetController controller{host};

    ControllerScene() {
        host.resourcePath = root.string();
        // Differs from the prior state, so loading it on F2 shows: Gain goes from 0.4 to 0.6, Mode
        // from 0.3 to 0.7.
        host.fxInstance("F1").state =
            FxProcessorState{FxProcessorStateKind::VstChunk, kPresetPayload};
        // A copy: the setup goes into the list, not into the host's control.
        CapturedTarget gain = host.control(parameterOf("T1", "F1", 3)).capture;
        gain.searchSetup =
            TargetSearchSetup{TargetSearchMode::continuous,
                              ContinuousSearchSetup{at(0.25), at(0.75), at(0.4)}, std::nullopt};
        CapturedTarget mode = host.control(parameterOf("T1", "F1", 5)).capture;
        mode.searchSetup = makeFixedTargetSearchSetup(at(0.3), {});
        CapturedTarget wet = host.control(wetOf("T1", "F1")).capture;
        DiscreteSearchSetup pills;
        pills.pills = {{"pill-1", at(0.5), 1.0, false}, {"pill-2", at(0.9), 2.0, false}};
        // Equals both pill-2 and the value the host holds for Wet.
        pills.current = at(0.9);
        wet.searchSetup = TargetSearchSetup{TargetSearchMode::discrete, std::nullopt, pills};
        targets.targets = {gain, mode, wet};
        // Comes last: it saves the filled list, then clears the host's call log, so setup calls do
        // not count.
        store();
    }
    ~ControllerScene() {
        // Keeps a failed removal from throwing out of the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
    // A copy would share the root, and the first one destroyed would delete it for both.
    ControllerScene(const ControllerScene&) = delete;
    ControllerScene& operator=(const ControllerScene&) = delete;

    std::filesystem::path folder() const { return root / "Tonvik" / "FX Target Presets"; }

    // Saves the source's targets as "Bright" and answers its entry.
    FxPresetLibraryEntry saved() {
        const FxPresetLibraryMutationResult result = controller.saveAs(source, targets, "Bright");
        EXPECT_EQ(result.status, FxPresetLibraryStatus::done) << result.message;
        EXPECT_EQ(controller.lastScan().entries.size(), 1u);
        // EXPECT does not stop the test, and front() on an empty list is undefined.
        return controller.lastScan().entries.empty() ? FxPresetLibraryEntry{}
                                                     : controller.lastScan().entries.front();
    }
};

} // namespace tonvik::fixture
