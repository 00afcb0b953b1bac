/*
 * Drives the preset controller through whole user operations: scanning the library, saving,
 * replacing, renaming and erasing presets, and loading one onto an instance, against a fake host
 * and real preset files. A load takes three steps: saved() supplies a library entry, preflightLoad
 * checks it against a destination, and commitLoad takes that preflight result and changes the
 * project. The scene has a source instance F1 on T1 and a destination F2 on T2 with the same
 * plug-in. A load that cannot be undone leaves a recovery inside the controller, which then blocks
 * further saves and loads until a retry succeeds or the current state is accepted.
 */
#include "presets/FxTargetPresetController.h"
#include "tests/presets/PresetControllerScene.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace tonvik {
namespace {

using fixture::ControllerScene;
using fixture::parameterOf;
using fixture::undoEnds;
using fixture::wetOf;
using Library = FxPresetLibraryStatus;
using Preflight = FxPresetLoadPreflightStatus;
using Commit = FxPresetLoadCommitStatus;

using Faults = fixture::FaultPairs;
using fixture::faultPairs;

TEST(FxTargetPresetController, WithoutAResourcePathThereIsNoLibrary) {
    ControllerScene scene;
    scene.host.resourcePath.reset();
    // The refresh reports failure, yet the instances are still listed: they come from the host and
    // do not depend on the library folder.
    EXPECT_FALSE(scene.controller.refresh());
    EXPECT_EQ(scene.controller.instances().size(), 2u);
    EXPECT_TRUE(scene.controller.lastScan().entries.empty());
    EXPECT_EQ(faultPairs(scene.controller.lastScan().faults),
              (Faults{{"", "REAPER user resource path is unavailable"}}));

    const FxPresetLibraryMutationResult save =
        scene.controller.saveAs(scene.source, scene.targets, "Bright");
    EXPECT_EQ(save.status, Library::fileSystemFailed);
    EXPECT_EQ(save.message, "preset library unavailable");
    // An empty entry is enough, because the missing library is reported before anything about the
    // entry.
    const FxPresetLoadPreflightResult preflight = scene.controller.preflightLoad(
        FxPresetLibraryEntry{}, scene.destination, scene.targets, false, false, {});
    EXPECT_EQ(preflight.status, Preflight::blocked);
    EXPECT_EQ(faultPairs(preflight.faults), (Faults{{"", "preset library unavailable"}}));
    EXPECT_TRUE(
        scene.controller.compatibleMemberRows({}, scene.destination, scene.targets).empty());
    EXPECT_FALSE(scene.controller.materializeFactoryPreset(scene.destination));
}

// Saved from one instance, loaded onto another of the same plug-in: the source's rows stay,
// the destination gets its own, and the project gets one undo step.
TEST(FxTargetPresetController, SavesOnOneInstanceAndLoadsOntoAnother) {
    // An empty subset asks for a full load, while {2, 0} loads Wet and then Gain. The reversed
    // order shows that the caller's order is kept rather than sorted back into preset order.
    for (const std::vector<std::size_t>& subset :
         {std::vector<std::size_t>{}, std::vector<std::size_t>{2, 0}}) {
        SCOPED_TRACE(subset.size());
        ControllerScene scene;
        const FxPresetLibraryEntry entry = scene.saved();
        EXPECT_EQ(entry.preset.members.size(), 3u);
        ASSERT_EQ(scene.controller.instances().size(), 2u);
        const FxInstanceReference destination = scene.controller.instances()[1];
        EXPECT_EQ(destination.fxGuid, "F2");

        const FxPresetLoadPreflightResult preflight =
            scene.controller.preflightLoad(entry, destination, scene.targets, false, false, subset);
        ASSERT_EQ(preflight.status, Preflight::ready) << faultSummary(preflight.faults);
        ASSERT_TRUE(preflight.entry);
        EXPECT_EQ(preflight.entry->fingerprint, entry.fingerprint);
        // Cleared so that the check below counts the undo steps of the commit alone.
        scene.host.undoLog.clear();
        const FxPresetLoadCommitResult result =
            scene.controller.commitLoad(preflight, scene.targets);
        ASSERT_EQ(result.status, Commit::loaded) << result.message;

        const std::string gain = stableTargetId(parameterOf("T2", "F2", 3));
        const std::string mode = stableTargetId(parameterOf("T2", "F2", 5));
        const std::string wet = stableTargetId(wetOf("T2", "F2"));
        // The loaded ids carry the destination's track and FX GUIDs, not those the preset was
        // saved from, and follow the requested order.
        const std::vector<std::string> loaded = subset.empty()
                                                    ? std::vector<std::string>{gain, mode, wet}
                                                    : std::vector<std::string>{wet, gain};
        EXPECT_EQ(result.loadedTargetIds, loaded);
        ASSERT_TRUE(result.projectTargets);
        // Loaded rows are added after the source's three: six rows after the full load, five after
        // the subset.
        EXPECT_EQ(result.projectTargets->targets.size(), 3 + result.loadedTargetIds.size());
        for (std::size_t row = 0; row < 3; ++row) {
            EXPECT_EQ(result.projectTargets->targets[row], scene.targets.targets[row]);
        }
        // Row 3 is the first one added, and its track name has to be the destination's.
        EXPECT_EQ(result.projectTargets->targets[3].trackName, "Guitar");
        // Saved at the source's values; the loaded Gain stands at the saved centre.
        EXPECT_EQ(scene.gain().value, 0.4);
        // A full load also applies the saved processor state; a subset leaves the destination's
        // earlier state in place and sets just its members.
        EXPECT_EQ(scene.destinationFx().state->base64,
                  subset.empty() ? fixture::kPresetPayload : fixture::kPriorPayload);
        EXPECT_EQ(undoEnds(scene.host), (std::vector<std::pair<std::string, bool>>{
                                            {"Tonvik: Load FX Target Preset", true}}));
        EXPECT_FALSE(scene.controller.loadRecovery());
    }
}

// Subset numbers are rows in the preset's member list. With three members the valid rows are 0 to
// 2, so {3} lies one past the end and {1, 1} names a row twice; both are refused.
TEST(FxTargetPresetController, SubsetMembersMustBeDistinctAndWithinThePreset) {
    ControllerScene scene;
    const FxPresetLibraryEntry entry = scene.saved();
    const auto preflight = [&](std::vector<std::size_t> subset) {
        return scene.controller.preflightLoad(entry, scene.destination, scene.targets, false, false,
                                              subset);
    };
    const FxPresetLoadPreflightResult ordered = preflight({2, 0});
    ASSERT_EQ(ordered.status, Preflight::ready);
    EXPECT_EQ(ordered.scope, FxPresetLoadScope::CompatibleSubset);
    ASSERT_EQ(ordered.members.size(), 2u);
    // The members of the preflight stand in the requested order, Wet from row 2 before Gain from
    // row 0, and the commit follows that order.
    EXPECT_EQ(ordered.members[0].kind, FxTargetPresetMemberKind::Wet);
    EXPECT_EQ(ordered.members[1].parameterIdent, "3:Gain");
    for (const std::vector<std::size_t>& invalid :
         {std::vector<std::size_t>{1, 1}, std::vector<std::size_t>{3}}) {
        const FxPresetLoadPreflightResult refused = preflight(invalid);
        EXPECT_EQ(refused.status, Preflight::refused);
        EXPECT_EQ(faultPairs(refused.faults),
                  (Faults{{"", "compatible-subset membership is invalid"}}));
        // The entry itself was read and found good, so it is still returned; a file that changed
        // since the scan gives no entry.
        EXPECT_TRUE(refused.entry);
    }
}

TEST(FxTargetPresetController, APresetFileEditedAfterThePreflightIsRefusedBeforeAnyHostCall) {
    ControllerScene scene;
    const FxPresetLibraryEntry entry = scene.saved();
    const FxPresetLoadPreflightResult preflight =
        scene.controller.preflightLoad(entry, scene.destination, scene.targets, false, false, {});
    ASSERT_EQ(preflight.status, Preflight::ready);
    // A trailing space does not alter what the JSON says, so the refusal has to come from
    // comparing the file itself, not the preset parsed from it.
    fixture::PresetFolderTest::write(entry.path, fixture::PresetFolderTest::read(entry.path) + " ");
    // The preflight made host calls of its own; clearing them here lets the last check speak for
    // the commit alone.
    scene.host.calls.clear();
    const FxPresetLoadCommitResult result = scene.controller.commitLoad(preflight, scene.targets);
    EXPECT_EQ(result.status, Commit::refused);
    EXPECT_EQ(result.message, "preset changed externally");
    EXPECT_TRUE(scene.host.calls.empty());
}

// A file damaged or changed since it was listed: the preflight says why, as the library does.
TEST(FxTargetPresetController, APresetFileChangedSinceTheScanIsNotPreflighted) {
    ControllerScene scene;
    const FxPresetLibraryEntry entry = scene.saved();
    // The text is cut off and could not be parsed either, but the difference from the listed file
    // is what gets reported.
    fixture::PresetFolderTest::write(entry.path, "{\"schema\": 1");
    const FxPresetLoadPreflightResult preflight =
        scene.controller.preflightLoad(entry, scene.destination, scene.targets, false, false, {});
    EXPECT_EQ(preflight.status, Preflight::blocked);
    EXPECT_EQ(faultPairs(preflight.faults), (Faults{{"", "preset changed externally"}}));
    EXPECT_FALSE(preflight.entry);
    EXPECT_TRUE(
        scene.controller.compatibleMemberRows(entry, scene.destination, scene.targets).empty());
}

// Members are judged one by one, so a bad one does not take the others with it. The result holds
// rows in the preset's member list.
TEST(FxTargetPresetController, CompatibleMembersAreThoseThatLoadAlone) {
    ControllerScene scene;
    const FxPresetLibraryEntry entry = scene.saved();
    EXPECT_EQ(scene.controller.compatibleMemberRows(entry, scene.destination, scene.targets),
              (std::vector<std::size_t>{0, 1, 2}));
    // Breaks the identifier of Gain's parameter on the destination: row 0 drops out, while Mode
    // and Wet remain.
    scene.destinationFx().parameterIdents[3] = "ghost";
    EXPECT_EQ(scene.controller.compatibleMemberRows(entry, scene.destination, scene.targets),
              (std::vector<std::size_t>{1, 2}));
    // A different plug-in identity rules out all the rows, Wet included, although Wet needs no
    // parameter identifier.
    scene.destinationFx().plugin->fxIdent = "VST3: Other";
    EXPECT_TRUE(
        scene.controller.compatibleMemberRows(entry, scene.destination, scene.targets).empty());
    // Trying the members must not touch the project, so the host has recorded no write by the end.
    EXPECT_TRUE(scene.host.writes.empty());
}

// A Wet row joins a new preset only with a setup and a value the host reads.
TEST(FxTargetPresetController, DefaultMembersAreTheInstancesOwnRows) {
    ControllerScene scene;
    CapturedTarget other = scene.gain().capture; // the destination's
    CapturedTarget bare = scene.host.control(parameterOf("T1", "F1", 5)).capture;
    // Putting the destination's row first moves the source's Gain, Mode and Wet to rows 1, 2 and
    // 3, and the extra parameter row lands at 4. The expected numbers are therefore positions in
    // the whole target list, with row 0 left out as foreign.
    scene.targets.targets.insert(scene.targets.targets.begin(), other);
    scene.targets.targets.push_back(bare);
    EXPECT_EQ(scene.controller.defaultMemberRows(scene.source, scene.targets),
              (std::vector<std::size_t>{1, 2, 3, 4}));
    // Wet is row 3; with no value to read it drops out, while the parameter rows stay.
    scene.host.control(wetOf("T1", "F1")).value.reset();
    EXPECT_EQ(scene.controller.defaultMemberRows(scene.source, scene.targets),
              (std::vector<std::size_t>{1, 2, 4}));
    // The value is put back first, so that the missing setup is the one reason left for row 3 to
    // drop out.
    scene.host.control(wetOf("T1", "F1")).value = 0.9;
    scene.targets.targets[3].searchSetup.reset();
    EXPECT_EQ(scene.controller.defaultMemberRows(scene.source, scene.targets),
              (std::vector<std::size_t>{1, 2, 4}));
}

TEST(FxTargetPresetController, ASaveNamesItsFirstFaultOrASourceThatChanged) {
    ControllerScene scene;
    // An empty list makes the save preflight fail, and the message of its first fault becomes the
    // message of the result.
    AdjustTargetList none;
    FxPresetLibraryMutationResult result = scene.controller.saveAs(scene.source, none, "Bright");
    EXPECT_EQ(result.status, Library::invalid);
    EXPECT_EQ(result.message, "preset membership is empty");

    // The save preflight reads the identity first; the controller's check comes after it.
    scene.host.calls.clear();
    // The hook fires once the first identity check has returned: the preflight still sees the
    // right plug-in, and the controller's later check meets the changed one. Changing it before
    // saveAs would test the preflight instead.
    scene.host.afterNamedCall("revalidateFxInstance", 1,
                              [&] { scene.host.fxInstance("F1").plugin->fxIdent = "VST3: Other"; });
    result = scene.controller.saveAs(scene.source, scene.targets, "Bright");
    EXPECT_EQ(result.status, Library::refused);
    EXPECT_EQ(result.message, "source instance or exact FX identity changed before save commit");
    // Neither failed save may leave anything on disk, not even the preset folder.
    EXPECT_FALSE(std::filesystem::exists(scene.folder()));
}

// Every operation takes its entry and instance by value: the controller's own lists, which
// its refresh replaces, may be handed in directly.
TEST(FxTargetPresetController, EntriesFromItsOwnListsSurviveItsRefresh) {
    ControllerScene scene;
    scene.saved();
    scene.controller.refresh();
    const FxPresetLibraryMutationResult replaced = scene.controller.replace(
        scene.controller.lastScan().entries[0], scene.controller.instances()[0], scene.targets);
    EXPECT_EQ(replaced.status, Library::done) << replaced.message;
    // Takes the entry from the list again, because the replace has rewritten the file and
    // refreshed the scan.
    const FxPresetLibraryMutationResult renamed =
        scene.controller.rename(scene.controller.lastScan().entries[0], "Brighter");
    EXPECT_EQ(renamed.status, Library::done) << renamed.message;
    // A rename must not leave the old preset beside the new one, so the library still holds a
    // single entry.
    ASSERT_EQ(scene.controller.lastScan().entries.size(), 1u);
    EXPECT_EQ(scene.controller.lastScan().entries[0].preset.name, "Brighter");
    const FxPresetLibraryMutationResult erased =
        scene.controller.erase(scene.controller.lastScan().entries[0], true);
    EXPECT_EQ(erased.status, Library::done) << erased.message;
    EXPECT_TRUE(scene.controller.lastScan().entries.empty());
}

// A full load whose processor state cannot be put back leaves Load Recovery held.
void enterRecovery(ControllerScene& scene, const FxPresetLibraryEntry& entry) {
    // The empty subset matters: a full load applies the processor state, and the hook below waits
    // for that call.
    const FxPresetLoadPreflightResult preflight =
        scene.controller.preflightLoad(entry, scene.destination, scene.targets, false, false, {});
    // The load's own apply goes through first, so the destination has really changed. From then on
    // it refuses any state, and Gain's identifier no longer matches; the load fails and its
    // rollback cannot put the earlier state back.
    scene.host.afterNamedCall("applyFxProcessorState", 1, [&] {
        scene.destinationFx().refusesApply = true;
        scene.destinationFx().parameterIdents[3] = "ghost";
    });
    const FxPresetLoadCommitResult result = scene.controller.commitLoad(preflight, scene.targets);
    ASSERT_EQ(result.status, Commit::recoveryRequired);
    ASSERT_TRUE(scene.controller.loadRecovery());
}

TEST(FxTargetPresetController, LoadRecoveryBlocksEveryWriteAndLoadUntilARetrySucceeds) {
    ControllerScene scene;
    const FxPresetLibraryEntry entry = scene.saved();
    // With no recovery held there is nothing to retry or accept, and both calls answer false, even
    // with confirmation given.
    EXPECT_FALSE(scene.controller.retryRestore());
    EXPECT_FALSE(scene.controller.acceptCurrentState(true));
    enterRecovery(scene, entry);
    // Kept to prove afterwards that the refused replace, rename and erase left the file as it was.
    const std::string before = fixture::PresetFolderTest::read(entry.path);

    // The four calls in the braces all run before the first check, so they meet the same held
    // recovery.
    for (const FxPresetLibraryMutationResult& refused :
         {scene.controller.saveAs(scene.source, scene.targets, "Other"),
          scene.controller.replace(entry, scene.source, scene.targets),
          scene.controller.rename(entry, "Other"), scene.controller.erase(entry, true)}) {
        EXPECT_EQ(refused.status, Library::refused);
        EXPECT_EQ(refused.message, "Load Recovery is active");
    }
    const FxPresetLoadPreflightResult preflight =
        scene.controller.preflightLoad(entry, scene.destination, scene.targets, false, false, {2});
    EXPECT_EQ(preflight.status, Preflight::blocked);
    EXPECT_EQ(faultPairs(preflight.faults),
              (Faults{{"", "FX Target Preset Load Recovery is active"}}));
    EXPECT_TRUE(
        scene.controller.compatibleMemberRows(entry, scene.destination, scene.targets).empty());
    // A real preflight is blocked during recovery, so its status is overwritten by hand. This
    // shows that commitLoad checks for recovery itself and does not rely on the preflight having
    // done so, as when a ready result was obtained earlier.
    FxPresetLoadPreflightResult ready = preflight;
    ready.status = Preflight::ready;
    const FxPresetLoadCommitResult commit = scene.controller.commitLoad(ready, scene.targets);
    EXPECT_EQ(commit.status, Commit::refused);
    EXPECT_EQ(commit.message, "Load Recovery is active");
    EXPECT_EQ(fixture::PresetFolderTest::read(entry.path), before);
    // Listing and row queries stay usable.
    EXPECT_TRUE(scene.controller.refresh());
    EXPECT_EQ(scene.controller.defaultMemberRows(scene.source, scene.targets).size(), 3u);

    // Accepting needs confirmation; without it the recovery stays held.
    EXPECT_FALSE(scene.controller.acceptCurrentState(false));
    EXPECT_FALSE(scene.controller.retryRestore());
    // The plug-in still refuses its state, so the retry fails. One failure stands in the list
    // afterwards, not one for each attempt.
    EXPECT_EQ(scene.controller.loadRecovery()->failures.size(), 1u);
    // The changed parameter identifier is left as it is: the restore succeeds as soon as the
    // plug-in takes its state again.
    scene.destinationFx().refusesApply = false;
    EXPECT_TRUE(scene.controller.retryRestore());
    EXPECT_FALSE(scene.controller.loadRecovery());
    // A save of the untouched source goes through at once, which shows that the block ended with
    // the recovery.
    EXPECT_EQ(scene.controller.saveAs(scene.source, scene.targets, "Other").status, Library::done);
}

TEST(FxTargetPresetController, AcceptingTheCurrentStateEndsLoadRecovery) {
    ControllerScene scene;
    enterRecovery(scene, scene.saved());
    // The plug-in still refuses its state here, so a retry could not end the recovery; accepting
    // keeps what is there.
    EXPECT_TRUE(scene.controller.acceptCurrentState(true));
    EXPECT_FALSE(scene.controller.loadRecovery());
}

} // namespace
} // namespace tonvik
