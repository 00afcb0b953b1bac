// A preset load with the ground moved under it after every host call: the other project is
// never written, and whatever the load answers, the rows are what the owning project stores.

#include "tests/panel/PresetPanelScene.h"
#include "tests/support/ContextSweep.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace tonvik {
namespace {

using fixture::eqPreset;
using fixture::PanelScene;
using fixture::PresetPanelScene;

// Loads the same preset again and again, first undisturbed to record the host calls, then once for
// each ground move built from that record. Every pass uses a new SweepScene, so no move carries
// over into the next. A disturbed load may succeed or fail; what must hold is that the other
// project's values stay as they were and that the rows match what the owning project stored.
struct SweepScene : PresetPanelScene {
    SweepScene() {
        writePreset("a.json", eqPreset());
        open();
        EXPECT_TRUE(panel->openFxTargetPresetLibrary());
        // Drops the calls made while opening, so the record holds the load's calls alone.
        host.calls.clear();
    }
    bool load() { return panel->loadFxTargetPreset(0, instance("F2"), false, {}); }
};

TEST(ReaperProbePanelPresetLoadSweep, AMovedGroundNeverReachesAnotherProject) {
    std::vector<std::string> calm;
    {
        SweepScene scene;
        ASSERT_TRUE(scene.load());
        calm = scene.host.calls;
    }
    for (const fake::GroundMove& move : fake::groundMoves(calm)) {
        SCOPED_TRACE(move.label);
        SweepScene scene;
        const fake::FakeHostAdapter::ProjectValues other =
            scene.host.projectValues(PanelScene::kOther);
        bool armed = true;
        fake::installGroundMove(scene.host, move, PanelScene::kOther, armed);
        const bool loaded = scene.load();
        // Disarmed before the checks, so that their own host calls cannot set off the move.
        armed = false;
        EXPECT_EQ(scene.host.projectValues(PanelScene::kOther), other);
        scene.host.switchToProject(PanelScene::kOwning);
        EXPECT_FALSE(scene.panel->fxTargetPresetStatus().empty());
        if (loaded) {
            EXPECT_EQ(scene.panel->fxTargetPresetStatus(), "FX Target Preset loaded");
        }
        AdjustTargetList stored =
            deserializeAdjustTargets(scene.host.storedAdjustTargetsText().value_or(""));
        AdjustTargetList shown = scene.panel->adjustTargets();
        // Sorted because a load moves its rows to the front of the panel, so only the set of ids
        // has to agree.
        const auto ids = [](const AdjustTargetList& list) {
            std::vector<std::string> sorted;
            for (const CapturedTarget& target : list.targets) {
                sorted.push_back(target.stableId);
            }
            std::sort(sorted.begin(), sorted.end());
            return sorted;
        };
        EXPECT_EQ(ids(shown), ids(stored));
    }
}

} // namespace
} // namespace tonvik
