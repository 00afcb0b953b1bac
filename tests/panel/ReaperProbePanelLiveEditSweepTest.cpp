// The live row edits (a centre move, a current-pill move, a pill select, the nudge) with the
// ground moved under them after every host call: a write of the new value or of "before" never
// reaches another project, not even a twin with the same controls, nor its stored rows; and
// the owning project's control is back, or its restore is held with its message.

#include "model/AdjustTargetText.h"
#include "tests/panel/PanelScene.h"
#include "tests/support/ContextSweep.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace tonvik {
namespace {

using fixture::PanelScene;

struct LiveEdit {
    const char* name;
    bool discrete; // the Gain row searched over pills 0.25 and 0.75, 0.25 current
    std::function<bool(ReaperProbePanel&)> run;
};

void makeGainDiscrete(PanelScene& scene) {
    AdjustTargetList list = deserializeAdjustTargets(*scene.host.activeProject().storedTargetsText);
    CapturedTarget& gain = list.targets.at(0);
    DiscreteSearchSetup discrete;
    for (const double value : {0.25, 0.75}) {
        discrete.pills.push_back({"pill-" + std::to_string(discrete.pills.size() + 1),
                                  scene.resolved(gain, value), 1.0, false});
    }
    discrete.current = scene.resolved(gain, 0.25);
    gain.searchSetup = TargetSearchSetup{TargetSearchMode::discrete, std::nullopt, discrete};
    scene.host.control(PanelScene::gainId()).value = 0.25;
    scene.host.activeProject().storedTargetsText = serializeAdjustTargets(list);
}

struct SweepScene : PanelScene {
    explicit SweepScene(bool discrete) {
        if (discrete) {
            makeGainDiscrete(*this);
        }
        open();
        host.calls.clear();
    }
};

TEST(ReaperProbePanelLiveEditSweep, AMovedGroundNeverWritesAnotherProject) {
    const std::vector<LiveEdit> edits = {
        {"centre", false, [](ReaperProbePanel& p) { return p.moveAdjustTargetCenter(0, 0.6); }},
        {"nudge", false, [](ReaperProbePanel& p) { return p.nudgeTopAdjustTarget(0.05); }},
        {"current pill", true,
         [](ReaperProbePanel& p) { return p.moveAdjustTargetCurrentPill(0, 0.75); }},
        {"pill select", true,
         [](ReaperProbePanel& p) { return p.selectAdjustTargetPill(0, "pill-2"); }},
    };
    for (const LiveEdit& edit : edits) {
        SCOPED_TRACE(edit.name);
        std::vector<std::string> calm;
        {
            SweepScene scene(edit.discrete);
            ASSERT_TRUE(edit.run(*scene.panel));
            calm = scene.host.calls;
        }
        for (const fake::GroundMove& move : fake::groundMoves(calm)) {
            SCOPED_TRACE(move.label);
            SweepScene scene(edit.discrete);
            const fake::FakeHostAdapter::ProjectValues twin =
                scene.host.projectValues(PanelScene::kCopy);
            const double before =
                *scene.host.project(PanelScene::kOwning).controls.at(PanelScene::gainId()).value;
            bool armed = true;
            fake::installGroundMove(scene.host, move, PanelScene::kCopy, armed);
            const bool answered = edit.run(*scene.panel);
            armed = false;
            EXPECT_EQ(scene.host.projectValues(PanelScene::kCopy), twin);
            // The owning tab's control is back, or the panel holds its restore and says so.
            const double left =
                *scene.host.project(PanelScene::kOwning).controls.at(PanelScene::gainId()).value;
            if (!answered && left != before) {
                EXPECT_FALSE(scene.panel->newWorkAvailable());
                EXPECT_NE(scene.panel->searchSetupEditStatus().find("could not restore"),
                          std::string::npos);
            }
        }
    }
}

} // namespace
} // namespace tonvik
