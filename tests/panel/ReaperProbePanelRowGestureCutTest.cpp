// Row drags cut after a live write: by a switch to the twin tab, or by a host that takes the
// write and then refuses every other call. Right after the cut step the owning project's
// control is back where the drag found it, or the panel holds the drag's restore, says so and
// takes no new work; once the user is back (and, in the owning tab, presses Esc) the control is
// back and the panel free.

#include "model/AdjustTargetText.h"
#include "tests/panel/PanelScene.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace tonvik {
namespace {

using fixture::PanelScene;

struct Drag {
    const char* name;
    std::string control;
    std::function<bool(ReaperProbePanel&)> before; // what ran calm
    std::function<bool(ReaperProbePanel&)> cutStep;
    const char* cutAfter = "setTargetValue"; // the step's call the cut follows
    bool saveRefused = false;                // the step's save is refused as well
};

std::vector<Drag> drags() {
    const std::string gain = PanelScene::gainId();
    const std::string mode = PanelScene::modeId();
    const auto pressCentre = [gain](ReaperProbePanel& p) {
        return p.beginAdjustTargetRowGesture(gain, ContinuousTargetGesture::Center);
    };
    return {
        {"a centre drag's move", gain, pressCentre,
         [](ReaperProbePanel& p) { return p.updateAdjustTargetRowGesture(0.6); }},
        {"a centre drag's release", gain,
         [pressCentre](ReaperProbePanel& p) {
             return pressCentre(p) && p.updateAdjustTargetRowGesture(0.6);
         },
         [](ReaperProbePanel& p) { return p.completeAdjustTargetRowGesture(); },
         "saveAdjustTargets", true},
        {"a pill drag's press", mode, [](ReaperProbePanel&) { return true; },
         [mode](ReaperProbePanel& p) {
             return p.beginAdjustTargetRowPillValueGesture(mode, "pill-2");
         }},
        {"a pill drag's move", mode,
         [mode](ReaperProbePanel& p) {
             return p.beginAdjustTargetRowPillValueGesture(mode, "pill-2");
         },
         [](ReaperProbePanel& p) { return p.updateAdjustTargetRowPillValueGesture(0.9); }},
    };
}

struct Cut {
    const char* name;
    std::function<void(PanelScene&, const char*)> arm;
    bool elsewhere; // the user ends up in another tab
};

std::vector<Cut> cuts() {
    return {
        {"switch to the twin",
         [](PanelScene& s, const char* after) {
             s.host.afterNamedCall(after, 1, [&s] { s.host.switchToProject(PanelScene::kCopy); });
         },
         true},
        {"every read, write and save refused",
         [](PanelScene& s, const char* after) {
             s.host.afterNamedCall(after, 1, [&s] {
                 for (const char* call :
                      {"setTargetValue", "getTargetValue", "saveAdjustTargets"}) {
                     s.host.failing.insert(call);
                 }
             });
         },
         false},
    };
}

bool heldWithMessage(ReaperProbePanel& panel) {
    const std::string& status = panel.searchSetupEditStatus();
    return !panel.newWorkAvailable() && (status.find("could not restore") != std::string::npos ||
                                         status.find("did not restore") != std::string::npos ||
                                         status.find("before restoring") != std::string::npos);
}

TEST(ReaperProbePanelRowGestureCut, ACutDragGivesItsStartBackOrHoldsIt) {
    for (const Drag& drag : drags()) {
        for (const Cut& cut : cuts()) {
            SCOPED_TRACE(std::string(drag.name) + ", " + cut.name);
            PanelScene scene;
            scene.storeDiscreteMode();
            ReaperProbePanel& panel = scene.open();
            const double start = *scene.host.control(drag.control).value;
            ASSERT_TRUE(drag.before(panel)) << panel.searchSetupEditStatus();
            scene.host.calls.clear();
            if (drag.saveRefused) {
                scene.host.failing.insert("saveAdjustTargets");
            }
            cut.arm(scene, drag.cutAfter);
            const bool answered = drag.cutStep(panel);
            scene.host.failing.clear();
            EXPECT_FALSE(answered);
            const std::uint64_t shown = scene.host.currentProjectIdentity();
            scene.host.switchToProject(PanelScene::kOwning);
            const double left = *scene.host.control(drag.control).value;
            scene.host.switchToProject(shown);
            // A drag that ended without a hold left the control where it started.
            EXPECT_TRUE(heldWithMessage(panel) ||
                        (!panel.adjustTargetRowGestureActive() && left == start))
                << left << " (" << panel.searchSetupEditStatus() << ")";
            if (cut.elsewhere) {
                panel.notifyProjectLifecycleChange();
                EXPECT_TRUE(panel.refreshProjectStateIfChanged(true));
            } else if (panel.adjustTargetRowGestureActive()) {
                EXPECT_TRUE(panel.cancelAdjustTargetRowGesture()) << panel.searchSetupEditStatus();
            }
            EXPECT_TRUE(panel.requireNewWork()) << panel.searchSetupEditStatus();
            EXPECT_FALSE(panel.adjustTargetRowGestureActive());
            scene.host.switchToProject(PanelScene::kOwning);
            EXPECT_EQ(*scene.host.control(drag.control).value, start);
        }
    }
}

} // namespace
} // namespace tonvik
