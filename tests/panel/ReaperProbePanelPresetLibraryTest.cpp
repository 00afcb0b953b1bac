// The preset sheet's library as the panel shows it: the opening status, the labels and lists of
// instances and presets, the name prompt and the four library changes.

#include "tests/panel/PresetPanelScene.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tonvik {
namespace {

using fixture::eqPreset;
using fixture::kEqPlugin;
using fixture::presetOf;
using fixture::PresetPanelScene;

// Runs the panel's preset sheet against a fake host and a folder of preset files, and checks the
// answers, labels and status texts it gives. Each test builds its own PresetPanelScene, sets up
// tracks, FX and files, and only then opens the library, because opening reads the folder. After
// that the panel is addressed by index: instances by their place in the instance list, presets by
// their place in the scan. The status text is shared by the calls, so it is read right after the
// call it belongs to.
FxTargetPreset soloPreset() {
    FxTargetPreset preset = presetOf(eqPreset(), "VST3: Solo (Maker)", "Solo");
    // Without a display name the entry label has to fall back to the FX identifier, which gives
    // "Solo — VST3: Solo (Maker) (1 target)".
    preset.plugin.displayName.clear();
    // One member instead of the EQ preset's three, so that the label must use the singular "1
    // target".
    preset.members.resize(1);
    return preset;
}

TEST(ReaperProbePanelPresetLibrary, TheSheetIsOfferedOnTheProductSurfaceInAdjustOnly) {
    PresetPanelScene scene;
    ReaperProbePanel& panel = scene.open();
    EXPECT_TRUE(panel.fxTargetPresetEntryPointVisible());
    panel.showOrRaise(TonvikPanelSurface::diagnostics);
    EXPECT_FALSE(panel.fxTargetPresetEntryPointVisible());
    // Back to the product surface first, so that the last check can fail only because of the mode
    // segment and not because diagnostics is still showing.
    panel.showOrRaise(TonvikPanelSurface::product);
    ASSERT_TRUE(panel.setSelectedModeSegment(1));
    EXPECT_FALSE(panel.fxTargetPresetEntryPointVisible());
}

TEST(ReaperProbePanelPresetLibrary, OpeningCountsPresetsAndFileFaults) {
    struct Case {
        const char* label;
        std::vector<std::pair<std::string, std::string>> files; // name, bytes
        bool resourcePath;
        // What the open call returns, not whether the sheet is showing: the sheet counts as open
        // in every row.
        bool opened;
        std::string status;
    };
    const std::string eq = serializeFxTargetPresetJson(eqPreset());
    const std::string solo = serializeFxTargetPresetJson(soloPreset());
    // The counts take the singular only for exactly one, so zero reads "0 FX Target Presets". The
    // lone "{" is cut-off JSON: it is counted as a file fault and does not stop the good file
    // beside it from being listed.
    const std::vector<Case> cases = {
        {"two presets",
         {{"a.json", eq}, {"b.json", solo}},
         true,
         true,
         "2 FX Target Presets; 0 file faults"},
        {"one of each",
         {{"a.json", eq}, {"b.json", "{"}},
         true,
         true,
         "1 FX Target Preset; 1 file fault"},
        {"empty folder", {}, true, true, "0 FX Target Presets; 0 file faults"},
        {"no resource path", {}, false, false, "REAPER user resource path is unavailable"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        PresetPanelScene scene;
        for (const auto& [name, bytes] : c.files) {
            fixture::PresetFolderTest::write(scene.folder() / name, bytes);
        }
        if (!c.resourcePath) {
            // The path goes before the panel is opened, so the library has no folder to scan and
            // the status must give the reason instead of a count.
            scene.host.resourcePath.reset();
        }
        ReaperProbePanel& panel = scene.open();
        EXPECT_EQ(panel.openFxTargetPresetLibrary(), c.opened);
        // Holds after a failed open too, so the sheet stays up to show why it failed.
        EXPECT_TRUE(panel.fxTargetPresetLibraryOpen());
        EXPECT_EQ(panel.fxTargetPresetStatus(), c.status);
        panel.closeFxTargetPresetLibrary();
        EXPECT_FALSE(panel.fxTargetPresetLibraryOpen());
    }
}

TEST(ReaperProbePanelPresetLibrary, LabelsNameTrackFxAndPresetAsTheSheetShowsThem) {
    PresetPanelScene scene;
    scene.host.addMasterFxInstance("M1", kEqPlugin);
    // An empty track name makes the label fall back to the track's id, here "T4".
    scene.host.addTrack("T4", "");
    FxPluginIdentity unnamed = kEqPlugin;
    // Same fall-back as for presets: with no display name the FX identifier stands in.
    unnamed.displayName.clear();
    scene.host.addFxInstance("T4", "F4", unnamed);
    scene.writePreset("a.json", eqPreset());
    scene.writePreset("b.json", soloPreset());
    ReaperProbePanel& panel = scene.open();
    ASSERT_TRUE(panel.openFxTargetPresetLibrary());
    // This comes after opening, so M1 is still in the instance list while its plug-in can no
    // longer be read; the label then keeps the track part and ends in "stale FX".
    scene.host.fxInstance("M1").plugin.reset(); // the master's FX no longer revalidates

    EXPECT_EQ(panel.fxTargetPresetInstanceLabel(scene.instance("F1")), "1 -- Vocals -- Channel EQ");
    EXPECT_EQ(panel.fxTargetPresetInstanceLabel(scene.instance("F2")), "2 -- Guitar -- Channel EQ");
    EXPECT_EQ(panel.fxTargetPresetInstanceLabel(scene.instance("M1")),
              "0 -- Master Track -- stale FX");
    EXPECT_EQ(panel.fxTargetPresetInstanceLabel(scene.instance("F4")),
              "3 -- T4 -- VST3: Channel EQ (Maker)");
    // The list's size is the first index past its end, the closest miss a caller can make.
    EXPECT_EQ(panel.fxTargetPresetInstanceLabel(panel.fxTargetPresetInstances().size()),
              "Missing FX instance");

    EXPECT_EQ(panel.fxTargetPresetEntryLabel(0), "Bright — Channel EQ (3 targets)");
    EXPECT_EQ(panel.fxTargetPresetEntryLabel(1), "Solo — VST3: Solo (Maker) (1 target)");
    EXPECT_EQ(panel.fxTargetPresetEntryLabel(2), "Missing preset");

    const std::string gain = panel.fxTargetPresetTargetRowLabel(0);
    // The sheet must name a target just as its row does, so the label is compared with the row's
    // own title.
    EXPECT_EQ(gain, panel.targetRowDisplay(panel.adjustTargets().targets[0]).title);
    // Searching backwards from position 0 can only match at the start, so this is a prefix test
    // that leaves the rest of the title open.
    EXPECT_EQ(gain.rfind("Vocals - Gain", 0), 0u) << gain;
    // The scene starts with two rows, Gain and Mode, so 2 is the first index without a target.
    EXPECT_EQ(panel.fxTargetPresetTargetRowLabel(2), "Missing target");
}

TEST(ReaperProbePanelPresetLibrary, AnInstanceListsOnlyPresetsOfItsOwnPlugin) {
    PresetPanelScene scene;
    scene.host.addMasterFxInstance("M1", kEqPlugin);
    scene.writePreset("a.json", eqPreset());
    scene.writePreset("b.json", soloPreset());
    scene.writePreset("c.json", presetOf(eqPreset(), "VST3: Channel EQ (Maker)", "Dark"));
    // A preset with an empty FX identifier could match no plug-in; it counts as a file fault, so
    // four files give three presets and one fault.
    scene.writePreset("d.json", presetOf(eqPreset(), "", "Nameless plug-in"));
    ReaperProbePanel& panel = scene.open();
    ASSERT_TRUE(panel.openFxTargetPresetLibrary());
    EXPECT_EQ(panel.fxTargetPresetStatus(), "3 FX Target Presets; 1 file fault");

    // Indices do not follow the file names: a, b and c hold Bright, Solo and Dark, yet the two EQ
    // presets sit at 0 and 1, with Solo after them.
    EXPECT_EQ(panel.fxTargetPresetEntriesForInstance(scene.instance("F2")),
              (std::vector<std::size_t>{0, 1}));
    // M1 carries the same EQ, so only the lost identity can empty its list.
    scene.host.fxInstance("M1").plugin.reset();
    EXPECT_TRUE(panel.fxTargetPresetEntriesForInstance(scene.instance("M1")).empty());
    EXPECT_TRUE(panel.fxTargetPresetEntriesForInstance(99).empty());
    // Only the FX identifier counts: another display name is the same plug-in.
    scene.host.fxInstance("F2").plugin->displayName = "Renamed";
    EXPECT_EQ(panel.fxTargetPresetEntriesForInstance(scene.instance("F2")).size(), 2u);

    // Both starting rows belong to F1, so both are offered by default; F2 has no rows yet and
    // offers none.
    EXPECT_EQ(panel.defaultFxTargetPresetMemberRows(scene.instance("F1")),
              (std::vector<std::size_t>{0, 1}));
    EXPECT_TRUE(panel.defaultFxTargetPresetMemberRows(scene.instance("F2")).empty());
    EXPECT_TRUE(panel.defaultFxTargetPresetMemberRows(99).empty());
    // One bad index at a time, first the preset and then the instance, so each bound is tested
    // alone.
    EXPECT_TRUE(panel.compatibleFxTargetPresetMemberRows(99, scene.instance("F2")).empty());
    EXPECT_TRUE(panel.compatibleFxTargetPresetMemberRows(0, 99).empty());
}

TEST(ReaperProbePanelPresetLibrary, TheNamePromptOffersTheDefaultAndReadsToTheFirstZero) {
    PresetPanelScene scene;
    ReaperProbePanel& panel = scene.open();
    // Longer than the usual 4096-byte buffer, to force a larger one.
    const std::string longName(5000, 'n');
    // The answers are used up in order. The explicit length 8 keeps the zero and the text behind
    // it (3 + 1 + 4 bytes), which a plain literal would cut off.
    scene.reaper.userInputsAnswers = {std::string("Warm"), std::string("Air\0junk", 8),
                                      std::nullopt};
    EXPECT_EQ(panel.promptFxTargetPresetName("Save FX Target Preset", "Bright"), "Warm");
    EXPECT_EQ(panel.promptFxTargetPresetName("Rename", longName), "Air");
    EXPECT_EQ(panel.promptFxTargetPresetName("Rename", "x"), std::nullopt); // cancelled
    ASSERT_EQ(scene.reaper.userInputsPrompts.size(), 3u);
    const auto& first = scene.reaper.userInputsPrompts[0];
    EXPECT_EQ(first.title, "Save FX Target Preset");
    EXPECT_EQ(first.fieldCount, 1);
    EXPECT_EQ(first.captions, "Preset name");
    EXPECT_EQ(first.defaultText, "Bright");
    EXPECT_EQ(first.bufferSize, 4096);
    EXPECT_EQ(scene.reaper.userInputsPrompts[1].defaultText, longName);
    // 5000 characters plus the closing zero; with 4096 the default name would not fit.
    EXPECT_EQ(scene.reaper.userInputsPrompts[1].bufferSize, 5001);

    // A host without this function must look like a cancelled prompt, even though an answer is
    // waiting.
    scene.reaper.removeFunction("GetUserInputs");
    scene.reaper.userInputsAnswers = {std::string("Warm")};
    EXPECT_EQ(panel.promptFxTargetPresetName("Save", "Bright"), std::nullopt);
}

TEST(ReaperProbePanelPresetLibrary, EachLibraryChangeSaysWhatItDid) {
    PresetPanelScene scene;
    ReaperProbePanel& panel = scene.open();
    ASSERT_TRUE(panel.openFxTargetPresetLibrary());
    const std::size_t vocals = scene.instance("F1");

    EXPECT_TRUE(panel.saveFxTargetPresetAs(vocals, "Bright"));
    EXPECT_EQ(panel.fxTargetPresetStatus(), "FX Target Preset saved");
    // The preset is built from the rows F1 has now, Gain and Mode, hence two targets. It is listed
    // at once, without reopening the library.
    EXPECT_EQ(panel.fxTargetPresetEntryLabel(0), "Bright — Channel EQ (2 targets)");
    EXPECT_TRUE(panel.renameFxTargetPreset(0, "Dark"));
    EXPECT_EQ(panel.fxTargetPresetStatus(), "FX Target Preset renamed");
    EXPECT_EQ(panel.fxTargetPresetScan().entries.at(0).preset.name, "Dark");
    EXPECT_TRUE(panel.replaceFxTargetPreset(0, vocals));
    EXPECT_EQ(panel.fxTargetPresetStatus(), "FX Target Preset replaced");
    // The second argument is the confirmation; without it the preset must survive, as the scan
    // size below shows.
    EXPECT_FALSE(panel.deleteFxTargetPreset(0, false));
    const std::string unconfirmed = panel.fxTargetPresetStatus();
    EXPECT_FALSE(unconfirmed.empty());
    EXPECT_NE(unconfirmed, "FX Target Preset deleted");
    EXPECT_EQ(panel.fxTargetPresetScan().entries.size(), 1u);
    EXPECT_TRUE(panel.deleteFxTargetPreset(0, true));
    EXPECT_EQ(panel.fxTargetPresetStatus(), "FX Target Preset deleted");
    EXPECT_TRUE(panel.fxTargetPresetScan().entries.empty());

    // A refused change shows the library's own reason.
    EXPECT_FALSE(panel.saveFxTargetPresetAs(vocals, ""));
    EXPECT_FALSE(panel.fxTargetPresetStatus().empty());
    EXPECT_NE(panel.fxTargetPresetStatus(), "FX Target Preset saved");
}

TEST(ReaperProbePanelPresetLibrary, ABadIndexOrAClosedGateChangesNothingAndSaysNothing) {
    PresetPanelScene scene;
    scene.writePreset("a.json", eqPreset());
    ReaperProbePanel& panel = scene.open();
    ASSERT_TRUE(panel.openFxTargetPresetLibrary());
    const std::size_t vocals = scene.instance("F1");
    // Takes in the whole root rather than just the preset folder, so a stray file elsewhere under
    // it would show up as well.
    const auto files = [&scene] { return fixture::PresetFolderTest::snapshotOf(scene.root); };
    const auto before = files();
    const std::string status = panel.fxTargetPresetStatus();
    // Each call has one bad index and is otherwise valid. The delete is confirmed, so the missing
    // entry alone can refuse it.
    const std::vector<std::pair<const char*, std::function<bool()>>> refusals = {
        {"save from no instance", [&] { return panel.saveFxTargetPresetAs(99, "New"); }},
        {"replace no entry", [&] { return panel.replaceFxTargetPreset(99, vocals); }},
        {"replace from no instance", [&] { return panel.replaceFxTargetPreset(0, 99); }},
        {"rename no entry", [&] { return panel.renameFxTargetPreset(99, "New"); }},
        {"delete no entry", [&] { return panel.deleteFxTargetPreset(99, true); }},
    };
    for (const auto& [label, refusal] : refusals) {
        SCOPED_TRACE(label);
        EXPECT_FALSE(refusal());
        EXPECT_EQ(panel.fxTargetPresetStatus(), status);
    }
    // From here the indices are good ones, so only the closed gate is left to refuse the save and
    // the delete.
    scene.blockInOther();
    EXPECT_FALSE(panel.saveFxTargetPresetAs(vocals, "New"));
    EXPECT_FALSE(panel.deleteFxTargetPreset(0, true));
    EXPECT_EQ(panel.fxTargetPresetStatus(), status);
    // Compared once at the end, which covers the bad indices and the closed gate together.
    EXPECT_EQ(files(), before);
}

} // namespace
} // namespace tonvik
