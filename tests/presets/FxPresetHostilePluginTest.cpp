// Plug-ins that keep fighting a load: each refuses, rewrites or moves something every time it
// is asked, so a retry meets the same plug-in. Whatever the load answers, the project's
// stored list and the plug-in's own settings are what they were, or the user is told the load
// could not be undone and may keep what is there.
#include "presets/FxPresetLoadCommit.h"
#include "tests/presets/PresetLoadScene.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

namespace tonvik {
namespace {

using fixture::LoadScene;
using Commit = FxPresetLoadCommitStatus;
using Scope = FxPresetLoadScope;

struct HostilePlugin {
    std::string name;
    Scope scope;
    std::function<void(LoadScene&)> arrange; // before the preflight
    Commit status;
    std::string message;
    // With Load Recovery: whether a retry and an accepted current state end it.
    std::optional<bool> retryRestores;
    std::optional<bool> acceptKeeps;
};

const HostilePlugin hostilePlugins[] = {
    {"refuses its state", Scope::Full,
     [](LoadScene& scene) { scene.destinationFx().refusesApply = true; }, Commit::rolledBack,
     "processor-state application failed", std::nullopt, std::nullopt},
    {"re-serialises its state", Scope::Full,
     [](LoadScene& scene) {
         scene.destinationFx().stateAfterApply =
             FxProcessorState{FxProcessorStateKind::VstChunk, "UkVXUklUVEVO"};
     },
     Commit::recoveryRequired, "applied processor state did not match the saved snapshot exactly",
     false, true},
    {"read-only parameter", Scope::CompatibleSubset,
     [](LoadScene& scene) { scene.gain().writable = false; }, Commit::rolledBack,
     "3:Gain: temporary host-resolution value could not be restored", std::nullopt, std::nullopt},
    {"read-only Wet", Scope::CompatibleSubset,
     [](LoadScene& scene) { scene.wet().writable = false; }, Commit::rolledBack,
     ":wet: temporary host-resolution value could not be restored", std::nullopt, std::nullopt},
    {"takes writes late", Scope::CompatibleSubset,
     [](LoadScene& scene) { scene.gain().ignoresWrites = true; }, Commit::rolledBack,
     "3:Gain: continuous value could not be resolved", std::nullopt, std::nullopt},
    {"idents change with its state", Scope::Full,
     [](LoadScene& scene) {
         scene.host.afterNamedCall("applyFxProcessorState", 1, [&scene] {
             scene.destinationFx().parameterIdents[3] = "ghost";
         });
     },
     Commit::rolledBack, "3:Gain: parameter identity did not resolve exactly", std::nullopt,
     std::nullopt},
};

TEST(FxPresetHostilePlugin, EveryLoadEndsRestoredOrInARecoveryTheUserCanEnd) {
    for (const HostilePlugin& plugin : hostilePlugins) {
        SCOPED_TRACE(plugin.name);
        LoadScene scene;
        CapturedTarget gain = scene.gain().capture;
        gain.searchSetup = makeFixedTargetSearchSetup(fixture::at(0.4), {});
        scene.targets.targets = {gain};
        scene.store();
        const std::string before = scene.picture();
        const std::optional<std::string> storedList = scene.host.project(1).storedTargetsText;
        plugin.arrange(scene);
        const FxPresetLoadPreflightResult preflight = scene.preflight(plugin.scope);
        ASSERT_EQ(preflight.status, FxPresetLoadPreflightStatus::ready)
            << faultSummary(preflight.faults);

        FxPresetLoadCommitResult result = scene.commit(preflight);
        EXPECT_EQ(result.status, plugin.status) << result.message;
        EXPECT_EQ(result.message, plugin.message);
        EXPECT_EQ(scene.host.openUndoBlocks(), 0);
        // The user's stored list never goes, whatever the plug-in does.
        EXPECT_EQ(scene.host.project(1).storedTargetsText, storedList);
        if (result.status == Commit::rolledBack) {
            EXPECT_EQ(scene.picture(), before);
            EXPECT_FALSE(result.recovery);
            continue;
        }
        ASSERT_TRUE(result.recovery);
        EXPECT_EQ(retryFxTargetPresetRestore(scene.host, *result.recovery), plugin.retryRestores);
        EXPECT_EQ(scene.host.project(1).storedTargetsText, storedList);
        EXPECT_EQ(acceptFxTargetPresetCurrentState(scene.host, *result.recovery, true),
                  plugin.acceptKeeps);
    }
}

} // namespace
} // namespace tonvik
