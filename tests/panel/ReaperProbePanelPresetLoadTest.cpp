// Loading an FX Target Preset from the sheet: the refusals and their texts, the fall-back to
// the compatible subset after a failed full load, an interrupted rollback, a load that lands
// in the rows, and the factory preset.

#include "panel/ReaperProbePanelTexts.h"
#include "tests/panel/PresetPanelScene.h"
#include "tests/presets/FactoryPresetTemplate.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace tonvik {
namespace {

using fixture::eqPreset;
using fixture::PanelScene;
using fixture::parameterOf;
using fixture::PresetPanelScene;
using fixture::wetOf;

// The scene with the EQ preset in the library and the library open.
struct LoadPanelScene : PresetPanelScene {
    // The file is written before opening, so the opening scan lists it as entry 0, the index that
    // loadFull passes.
    LoadPanelScene() {
        writePreset("a.json", eqPreset());
        open();
        // EXPECT and not ASSERT, since gtest's fatal assertions cannot be used in a constructor; a
        // failed open is reported but does not stop the test.
        EXPECT_TRUE(panel->openFxTargetPresetLibrary());
    }

    std::size_t guitar() const { return instance("F2"); }
    // The empty last argument means the whole preset; a filled one holds the indices of the
    // members to load.
    bool loadFull() { return panel->loadFxTargetPreset(0, guitar(), false, {}); }

    // Keeps the rows in panel order, because the tests check where loaded rows land and not just
    // that they are there.
    std::vector<std::string> rowIds() const {
        std::vector<std::string> ids;
        for (const CapturedTarget& target : panel->adjustTargets().targets) {
            ids.push_back(target.stableId);
        }
        return ids;
    }
};

TEST(ReaperProbePanelPresetLoad, ALoadNeedsAnEntryAndOneExplicitDestination) {
    LoadPanelScene scene;
    ReaperProbePanel& panel = *scene.panel;
    const std::string opening = panel.fxTargetPresetStatus();
    // A bad entry or instance index is refused silently. Giving no destination at all is
    // different: it is a choice the user still has to make, so it gets a text.
    EXPECT_FALSE(panel.loadFxTargetPreset(1, scene.guitar(), false, {}));
    EXPECT_FALSE(panel.loadFxTargetPreset(0, 99, false, {}));
    EXPECT_EQ(panel.fxTargetPresetStatus(), opening);
    EXPECT_FALSE(panel.loadFxTargetPreset(0, std::nullopt, false, {}));
    EXPECT_EQ(panel.fxTargetPresetStatus(), "Choose one explicit destination FX instance");
    EXPECT_EQ(scene.host.callCount("applyFxProcessorState"), 0u);
}

TEST(ReaperProbePanelPresetLoad, ARefusedPreflightShowsOneLinePerFault) {
    LoadPanelScene scene;
    ReaperProbePanel& panel = *scene.panel;
    scene.prepareRun();
    EXPECT_FALSE(scene.loadFull());
    EXPECT_EQ(panel.fxTargetPresetStatus(), "a Blind Run or Candidate Preview is active");
    // An active run would block a smaller load just as well, so no subset is offered.
    EXPECT_FALSE(panel.fxTargetPresetCompatibleSubsetAvailable());
    EXPECT_EQ(scene.host.callCount("applyFxProcessorState"), 0u);

    // Without the run, a subset whose members do not resolve names each on its own line.
    ASSERT_TRUE(scene.panel->endListenRun());
    // These are parameter indices 3 and 5, the preset's Gain and Mode; their identifiers no longer
    // match what the preset recorded.
    scene.host.fxInstance("F2").parameterIdents[3] = "ghost";
    scene.host.fxInstance("F2").parameterIdents[5] = "ghost";
    // Here 0 and 1 are member indices, not parameter indices: member 0 is parameter 3 and member 1
    // is parameter 5. Member 2, the wet control, is left out.
    EXPECT_FALSE(panel.loadFxTargetPreset(0, scene.guitar(), false, {0, 1}));
    EXPECT_EQ(panel.fxTargetPresetStatus(), "3:Gain: parameter identity did not resolve exactly\n"
                                            "5:Mode: parameter identity did not resolve exactly");
    // Unlike the active run, faults in single members leave the way open for loading others.
    EXPECT_TRUE(panel.fxTargetPresetCompatibleSubsetAvailable());
}

TEST(ReaperProbePanelPresetLoad, ARolledBackFullLoadOffersTheSubsetAndIsRememberedOnReopening) {
    LoadPanelScene scene;
    ReaperProbePanel& panel = *scene.panel;
    const std::vector<std::string> rowsBefore = scene.rowIds();
    scene.host.fxInstance("F2").refusesApply = true;
    // The refusal lasts for the first apply only. The load fails on it, while the rollback that
    // follows can apply the old state again, so no recovery is left open.
    scene.host.afterNamedCall("applyFxProcessorState", 1,
                              [&scene] { scene.host.fxInstance("F2").refusesApply = false; });
    EXPECT_FALSE(scene.loadFull());
    EXPECT_EQ(panel.fxTargetPresetStatus(), "processor-state application failed");
    EXPECT_TRUE(panel.fxTargetPresetCompatibleSubsetAvailable());
    EXPECT_FALSE(panel.fxTargetPresetRecoveryActive());
    EXPECT_EQ(scene.rowIds(), rowsBefore);

    // Opened again without closing, so the failed load is still remembered and its faults are
    // added below the count.
    EXPECT_TRUE(panel.openFxTargetPresetLibrary());
    EXPECT_EQ(panel.fxTargetPresetStatus(), "1 FX Target Preset; 0 file faults\n\n"
                                            "Previous full-load incompatibilities:\n"
                                            "processor-state application failed");
    // Closing drops the preflight: the next opening has nothing to repeat.
    panel.closeFxTargetPresetLibrary();
    EXPECT_FALSE(panel.fxTargetPresetCompatibleSubsetAvailable());
    EXPECT_TRUE(panel.openFxTargetPresetLibrary());
    EXPECT_EQ(panel.fxTargetPresetStatus(), "1 FX Target Preset; 0 file faults");
}

TEST(ReaperProbePanelPresetLoad, AnIncompleteRollbackListsEachFailedStage) {
    LoadPanelScene scene;
    ReaperProbePanel& panel = *scene.panel;
    // The reverse of the case above: the first apply goes through, and only then do the identity
    // and all further applies fail. The host has already been changed when the load stops, and the
    // rollback cannot put it back.
    scene.host.afterNamedCall("applyFxProcessorState", 1, [&scene] {
        scene.host.fxInstance("F2").refusesApply = true;
        scene.host.fxInstance("F2").parameterIdents[3] = "ghost";
    });
    EXPECT_FALSE(scene.loadFull());
    ASSERT_TRUE(panel.fxTargetPresetRecoveryActive());
    const FxPresetLoadRecovery& recovery = *scene.access().presets().loadRecovery();
    // Without this check an empty list would skip the loop below, and the comparison would pass on
    // the first line alone.
    ASSERT_FALSE(recovery.failures.empty());
    // The fault that stopped the load comes first, followed by one "stage: message" line for each
    // restore step that failed.
    std::string expected = "3:Gain: parameter identity did not resolve exactly";
    for (const FxPresetRestoreFailure& failure : recovery.failures) {
        expected += "\n" + failure.stage + ": " + failure.message;
    }
    EXPECT_EQ(panel.fxTargetPresetStatus(), expected);
    // While a recovery is open no further load is offered, not even the subset that a finished
    // rollback allows.
    EXPECT_FALSE(panel.fxTargetPresetCompatibleSubsetAvailable());
}

TEST(ReaperProbePanelPresetLoad, ALoadedPresetLeadsTheRowsInMemberOrder) {
    LoadPanelScene scene;
    ReaperProbePanel& panel = *scene.panel;
    // The ids in the preset's member order: Gain, Mode, then the wet control, all on F2.
    const std::vector<std::string> loaded = {stableTargetId(parameterOf("T2", "F2", 3)),
                                             stableTargetId(parameterOf("T2", "F2", 5)),
                                             stableTargetId(wetOf("T2", "F2"))};
    EXPECT_TRUE(scene.loadFull());
    EXPECT_EQ(panel.fxTargetPresetStatus(), "FX Target Preset loaded");
    // The three loaded rows come first, and F1's own Gain and Mode follow in their old order.
    EXPECT_EQ(scene.rowIds(),
              (std::vector<std::string>{loaded[0], loaded[1], loaded[2], PanelScene::gainId(),
                                        PanelScene::modeId()}));
    EXPECT_EQ(scene.access().rows().revealIds, loaded);
    EXPECT_FALSE(panel.fxTargetPresetCompatibleSubsetAvailable());
    EXPECT_TRUE(panel.fxTargetPresetAutomationReview().empty());
    // The rows are those the project now stores, the loaded ones moved to the front.
    AdjustTargetList stored =
        deserializeAdjustTargets(scene.host.storedAdjustTargetsText().value());
    promoteTargetRows(stored, loaded);
    // Comparing the serialized text covers every stored field as well as the order of the rows.
    EXPECT_EQ(serializeAdjustTargets(panel.adjustTargets()), serializeAdjustTargets(stored));
}

// The load is stored either way; the sheet then says the search adaptation did not follow.
TEST(ReaperProbePanelPresetLoad, AnAdaptationThatCannotFollowTheLoadSaysSo) {
    // Ends in a space because the reason is appended directly to it.
    const std::string notUpdated =
        "Target settings were saved, but Search Adaptation could not be updated. ";
    struct Case {
        const char* label;
        // Host value reads after the load was stored before the loaded Mode loses its mapping:
        // bringing the five rows in line reads each once, re-basing a loaded row reads it.
        std::size_t reads;
        std::string status;
    };
    // With 0 the mapping goes as soon as the save is done, so lining up the rows already fails.
    // With 6 the five row reads and one re-basing read still succeed, and the failure comes in the
    // later step with its own text.
    const std::vector<Case> cases = {
        {"in line with the rows", 0,
         notUpdated + "Target setting change refused: host mapping is unavailable."},
        {"re-basing a loaded row", 6,
         notUpdated + "Target setting change could not resolve the edited search setup."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        LoadPanelScene scene;
        ReaperProbePanel& panel = *scene.panel;
        fake::FakeHostAdapter& host = scene.host;
        // Takes the value from F2's Mode, a row this load has just added, and not from one that
        // was there before.
        const auto loseMapping = [&host] {
            host.control(stableTargetId(parameterOf("T2", "F2", 5))).value = std::nullopt;
        };
        // The hook counts calls from the start of the scene, so the present count plus one means
        // the next save.
        host.afterNamedCall("saveAdjustTargets", host.callCount("saveAdjustTargets") + 1, [&] {
            if (c.reads == 0) {
                loseMapping();
            } else {
                // Set from inside the save hook, so that reads made before the save do not count
                // towards the six.
                host.afterNamedCall("getTargetValue", host.callCount("getTargetValue") + c.reads,
                                    loseMapping);
            }
        });
        EXPECT_FALSE(scene.loadFull());
        EXPECT_EQ(panel.fxTargetPresetStatus(), c.status);
        // The load answers false, yet two old and three loaded rows are there: a failed adaptation
        // does not undo the stored load.
        EXPECT_EQ(panel.adjustTargets().targets.size(), 5u);
    }
}

TEST(ReaperProbePanelPresetLoad, ACompatibleSubsetLoadsOnlyTheChosenMembers) {
    LoadPanelScene scene;
    ReaperProbePanel& panel = *scene.panel;
    const std::vector<std::size_t> members =
        panel.compatibleFxTargetPresetMemberRows(0, scene.guitar());
    ASSERT_EQ(members, (std::vector<std::size_t>{0, 1, 2}));
    // Member 1 alone, though all three are compatible, so exactly one row, F2's Mode, may be
    // added.
    EXPECT_TRUE(panel.loadFxTargetPreset(0, scene.guitar(), false, {1}));
    EXPECT_EQ(panel.fxTargetPresetStatus(), "FX Target Preset loaded");
    EXPECT_EQ(scene.rowIds(),
              (std::vector<std::string>{stableTargetId(parameterOf("T2", "F2", 5)),
                                        PanelScene::gainId(), PanelScene::modeId()}));
    // A subset only adds rows; the plug-in's processor state is applied by a full load alone, as
    // the zero count shows.
    EXPECT_EQ(scene.host.callCount("applyFxProcessorState"), 0u);
}

TEST(ReaperProbePanelPresetLoad, TheLoadSelectionSaysWhyItCannotStart) {
    {
        LoadPanelScene scene;
        EXPECT_TRUE(scene.panel->beginFxTargetPresetLoadSelection());
        scene.prepareRun();
        EXPECT_FALSE(scene.panel->beginFxTargetPresetLoadSelection());
        EXPECT_EQ(scene.panel->fxTargetPresetStatus(),
                  "FX Target Preset load unavailable: a Blind Run or Candidate Preview is active");
        // The factory preset is held back for the same reason, but here the text is the return
        // value.
        EXPECT_EQ(scene.panel->materializeFactoryPresetForInstance(scene.guitar()),
                  "FX Target Preset load unavailable: a Blind Run or Candidate Preview is active");
    }
    LoadPanelScene scene;
    scene.blockInOther();
    EXPECT_FALSE(scene.panel->beginFxTargetPresetLoadSelection());
    EXPECT_EQ(scene.panel->fxTargetPresetStatus(), scene.panel->activeSafetyStatus());
    // A prefix test: the text must open with the project-switch message, and what follows it is
    // left open.
    EXPECT_EQ(scene.panel->fxTargetPresetStatus().rfind(paneltext::kProjectSwitchBlocked, 0), 0u);
}

TEST(ReaperProbePanelPresetLoad, TheFactoryPresetIsOfferedForReaEqWhileTheLibraryIsOpen) {
    PresetPanelScene scene;
    // The scene's other instances hold a different plug-in, so this ReaEq is the one the factory
    // preset can fit.
    scene.host.addFxInstance("T3", "F3", fixture::kReaEq);
    ReaperProbePanel& panel = scene.open();
    // The template lies under the resource root in a folder of its own, not among the user's
    // presets, so opening the library does not list it.
    fixture::PresetFolderTest::write(scene.root / "Tonvik" / "Factory Preset Templates" /
                                         "Tone Finder with LP and HP.json",
                                     serializeFxTargetPresetJson(fixture::factoryTemplate()));
    EXPECT_EQ(panel.materializeFactoryPresetForInstance(0), ""); // the library is closed
    ASSERT_TRUE(panel.openFxTargetPresetLibrary());
    const std::string opening = panel.fxTargetPresetStatus();
    // F2 is a valid instance of another plug-in and 99 is no instance; both get an empty text,
    // which means there is nothing to offer.
    EXPECT_EQ(panel.materializeFactoryPresetForInstance(scene.instance("F2")), "");
    EXPECT_EQ(panel.materializeFactoryPresetForInstance(99), "");
    EXPECT_EQ(panel.materializeFactoryPresetForInstance(scene.instance("F3")),
              "Factory preset added to library; choose it and press Load to use it");
    // The message goes to the caller only, and the status keeps its opening text.
    EXPECT_EQ(panel.fxTargetPresetStatus(), opening);
    // The added preset is in the scan without reopening, and the next check finds it at index 0
    // for the ReaEq instance.
    ASSERT_EQ(panel.fxTargetPresetScan().entries.size(), 1u);
    EXPECT_EQ(panel.fxTargetPresetEntriesForInstance(scene.instance("F3")),
              (std::vector<std::size_t>{0}));
}

} // namespace
} // namespace tonvik
