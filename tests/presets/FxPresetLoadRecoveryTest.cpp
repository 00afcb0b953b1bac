#include "presets/FxPresetLoadCommit.h"
#include "tests/presets/PresetLoadScene.h"
#include "tests/support/ContextSweep.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace tonvik {
namespace {

using fixture::LoadScene;
using Commit = FxPresetLoadCommitStatus;
using Scope = FxPresetLoadScope;
using Failures = fixture::FaultPairs;

Failures failuresOf(const FxPresetLoadRecovery& recovery) {
    Failures failures;
    for (const FxPresetRestoreFailure& failure : recovery.failures) {
        failures.emplace_back(failure.stage, failure.message);
    }
    return failures;
}

std::size_t writesTo(const fake::FakeHostAdapter& host, const std::string& stableId) {
    std::size_t count = 0;
    for (const fake::FakeWrite& write : host.writes) {
        count += write.stableId == stableId ? 1 : 0;
    }
    return count;
}

// An automated control reads back its automation's value whatever is written to it: were
// its coordinates resolved by writing, the whole range would collapse onto that one value.
TEST(FxPresetLoadRecovery, AnAutomatedMemberKeepsItsRangeAndIsNotProbed) {
    LoadScene scene;
    scene.gain().automated = true;
    scene.gain().envelopeValue = 0.9;
    CapturedTarget gain = scene.gain().capture;
    gain.automationPolicy = AutomationTargetPolicy::writeListenWindow;
    gain.searchSetup = makeFixedTargetSearchSetup(fixture::at(0.9), {});
    scene.targets.targets = {gain};
    scene.store();

    const FxPresetLoadCommitResult result = scene.commit(scene.preflight(Scope::CompatibleSubset));
    ASSERT_EQ(result.status, Commit::loaded) << result.message;
    const ContinuousSearchSetup& range = *result.projectTargets->targets[0].searchSetup->continuous;
    EXPECT_EQ(range.minimum.normalizedCoordinate, 0.25);
    EXPECT_EQ(range.maximum.normalizedCoordinate, 0.75);
    // The centre shows the value in force; the one write is the load's own.
    EXPECT_EQ(range.center.normalizedCoordinate, 0.9);
    EXPECT_EQ(writesTo(scene.host, gain.stableId), 1u);
    EXPECT_EQ(scene.gain().value, 0.5);
}

// The REAPER load re-resolves the stored list and writes it back when anything changed (here
// the labels): a verification through it would call a correct restore failed and write the
// project while checking it.
TEST(FxPresetLoadRecovery, TheRollbackChecksTheStoredTextWithoutLoadingIt) {
    LoadScene scene;
    CapturedTarget gain = scene.gain().capture;
    gain.searchSetup = makeFixedTargetSearchSetup(fixture::at(0.4), {});
    scene.targets.targets = {gain};
    scene.store();
    scene.host.loadResolvesStoredTargets = true;
    const std::optional<std::string> stored = scene.host.project(1).storedTargetsText;
    const std::int32_t saves = scene.host.project(1).targetSaves;
    scene.host.failing.insert("saveAdjustTargets");

    const FxPresetLoadCommitResult result = scene.commit(scene.preflight(Scope::CompatibleSubset));
    EXPECT_EQ(result.status, Commit::rolledBack);
    EXPECT_EQ(result.message, "project target merge persistence failed");
    EXPECT_EQ(scene.host.callCount("loadAdjustTargets"), 0u);
    EXPECT_EQ(scene.host.project(1).storedTargetsText, stored);
    EXPECT_EQ(scene.host.project(1).targetSaves, saves);
}

TEST(FxPresetLoadRecovery, NoStoredTextAfterTheRestoringSaveIsAFailure) {
    LoadScene scene; // nothing stored: the restore must store the list
    scene.host.afterNamedCall("applyFxProcessorState", 1,
                              [&] { scene.destinationFx().parameterIdents[3] = "ghost"; });
    scene.host.afterNamedCall("saveAdjustTargets", 1,
                              [&] { scene.host.failing.insert("storedAdjustTargetsText"); });
    const FxPresetLoadCommitResult result = scene.commit(scene.preflight(Scope::Full));
    ASSERT_EQ(result.status, Commit::recoveryRequired);
    EXPECT_EQ(failuresOf(*result.recovery),
              (Failures{{"project-target-list", "target-list rollback verification failed"}}));
}

// A full load whose processor state cannot be put back: Load Recovery.
FxPresetLoadRecovery stuckLoad(LoadScene& scene) {
    scene.store();
    scene.host.addProject(2, "Other");
    scene.host.afterNamedCall("applyFxProcessorState", 1, [&] {
        scene.destinationFx().refusesApply = true;
        scene.destinationFx().parameterIdents[3] = "ghost";
    });
    FxPresetLoadCommitResult result = scene.commit(scene.preflight(Scope::Full));
    EXPECT_EQ(result.status, Commit::recoveryRequired);
    return result.recovery.value_or(FxPresetLoadRecovery{});
}

// With the destination gone no retry can restore it; accepting the current state must stay
// possible, or the lock would never end. Only in the load's own project, with confirmation.
TEST(FxPresetLoadRecovery, AGoneDestinationCanBeAcceptedInItsOwnProject) {
    LoadScene scene;
    FxPresetLoadRecovery recovery = stuckLoad(scene);
    scene.host.removeTrack("T2");
    EXPECT_FALSE(retryFxTargetPresetRestore(scene.host, recovery));
    EXPECT_EQ(failuresOf(recovery),
              (Failures{{"destination", "destination instance is stale or changed"}}));

    const std::size_t writes = scene.host.writes.size();
    EXPECT_FALSE(acceptFxTargetPresetCurrentState(scene.host, recovery, false));
    scene.host.switchToProject(2);
    EXPECT_FALSE(acceptFxTargetPresetCurrentState(scene.host, recovery, true));
    scene.host.switchToProject(1);
    EXPECT_TRUE(acceptFxTargetPresetCurrentState(scene.host, recovery, true));
    EXPECT_EQ(scene.host.writes.size(), writes);
    EXPECT_EQ(scene.host.callCount("saveAdjustTargets"), 0u);
}

TEST(FxPresetLoadRecovery, AReplacedDestinationCanBeAcceptedToo) {
    LoadScene scene;
    const FxPresetLoadRecovery recovery = stuckLoad(scene);
    scene.destinationFx().plugin->fxIdent = "VST3: Other";
    EXPECT_TRUE(acceptFxTargetPresetCurrentState(scene.host, recovery, true));
}

// The same plug-in still there: its state and values must be readable to be kept.
TEST(FxPresetLoadRecovery, TheSamePluginIsAcceptedOnlyWhileItsStateReads) {
    LoadScene scene;
    const FxPresetLoadRecovery recovery = stuckLoad(scene);
    EXPECT_TRUE(acceptFxTargetPresetCurrentState(scene.host, recovery, true));
    scene.wet().value.reset();
    EXPECT_FALSE(acceptFxTargetPresetCurrentState(scene.host, recovery, true));
    scene.wet().value = 0.9;
    scene.destinationFx().state.reset();
    EXPECT_FALSE(acceptFxTargetPresetCurrentState(scene.host, recovery, true));
}

TEST(FxPresetLoadRecovery, ARetryOnAWorkingHostRestoresEverything) {
    LoadScene scene;
    scene.store();
    const std::string before = scene.picture();
    FxPresetLoadRecovery recovery = stuckLoad(scene);
    ASSERT_NE(scene.picture(), before);
    scene.destinationFx().refusesApply = false;
    EXPECT_TRUE(retryFxTargetPresetRestore(scene.host, recovery));
    EXPECT_TRUE(recovery.failures.empty());
    EXPECT_EQ(scene.picture(), before);
}

// The calls of a calm commit, counted from the commit's first one.
std::vector<std::string> calmCommitCalls(Scope scope) {
    LoadScene calm;
    calm.store();
    const FxPresetLoadPreflightResult preflight = calm.preflight(scope);
    calm.host.calls.clear();
    EXPECT_EQ(calm.commit(preflight).status, Commit::loaded);
    return calm.host.calls;
}

// Whatever the commit answered, the project is as it was or, after a rollback that could not
// finish, a retry on steady ground makes it so.
void expectLoadedOrRestorable(LoadScene& scene, FxPresetLoadCommitResult& result,
                              const std::string& before) {
    EXPECT_EQ(scene.host.openUndoBlocks(), 0);
    if (result.status == Commit::loaded) {
        return;
    }
    if (result.status == Commit::recoveryRequired) {
        ASSERT_TRUE(result.recovery);
        EXPECT_TRUE(retryFxTargetPresetRestore(scene.host, *result.recovery));
    }
    EXPECT_EQ(scene.picture(), before);
}

// A tab switch or a new generation after any host call of the commit: nothing is ever written
// into the other project, and project 1 ends loaded, restored, or restorable.
TEST(FxPresetLoadSweep, TheGroundMovingAfterAnyCallNeverWritesElsewhere) {
    for (const Scope scope : {Scope::Full, Scope::CompatibleSubset}) {
        for (const fake::GroundMove& move : fake::groundMoves(calmCommitCalls(scope))) {
            SCOPED_TRACE(move.label);
            LoadScene scene;
            scene.store();
            scene.host.addProject(2, "Other");
            const FxPresetLoadPreflightResult preflight = scene.preflight(scope);
            const std::string before = scene.picture();
            scene.host.calls.clear();
            bool armed = true;
            fake::installGroundMove(scene.host, move, 2, armed);
            FxPresetLoadCommitResult result = scene.commit(preflight);
            armed = false;

            for (const fake::FakeWrite& write : scene.host.writes) {
                EXPECT_EQ(write.project, 1u) << write.stableId;
            }
            EXPECT_FALSE(scene.host.project(2).storedTargetsText);
            scene.host.switchToProject(1);
            expectLoadedOrRestorable(scene, result, before);
        }
    }
}

// The host failing every call from some point on, as a plug-in or host that gives up.
TEST(FxPresetLoadSweep, AHostThatStopsAnsweringLeavesARestorableProject) {
    for (const Scope scope : {Scope::Full, Scope::CompatibleSubset}) {
        const std::vector<std::string> calm = calmCommitCalls(scope);
        const std::set<std::string> names(calm.begin(), calm.end());
        for (std::size_t call = 1; call <= calm.size(); ++call) {
            SCOPED_TRACE("failing after " + calm[call - 1] + " (call " + std::to_string(call) +
                         ")");
            LoadScene scene;
            scene.store();
            const FxPresetLoadPreflightResult preflight = scene.preflight(scope);
            const std::string before = scene.picture();
            scene.host.calls.clear();
            scene.host.afterCall(call, [&] {
                for (const std::string& name : names) {
                    scene.host.failing.insert(name);
                }
            });
            FxPresetLoadCommitResult result = scene.commit(preflight);
            EXPECT_NE(result.status, Commit::rolledBack);
            scene.host.failing.clear();
            expectLoadedOrRestorable(scene, result, before);
        }
    }
}

} // namespace
} // namespace tonvik
