// The live edits cut after their write: by a switch to the twin tab, or by a host that takes
// the write and then refuses every other, the save and the write back included. Either the
// owning project's control is back where it was, or the panel holds its restore, says so, and
// refuses new work until the restore is done, in the owning project only.

#include "model/AdjustTargetText.h"
#include "tests/panel/PanelScene.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace tonvik {
namespace {

using fixture::PanelScene;

struct LiveEdit {
    const char* name;
    std::string control; // the stable id of the control the edit moves
    std::function<bool(ReaperProbePanel&)> run;
};

std::vector<LiveEdit> liveEdits() {
    const std::string gain = PanelScene::gainId();
    const std::string mode = PanelScene::modeId();
    const std::string guitarGain = stableTargetId(fixture::parameterOf("T2", "F2", 3));
    return {
        {"centre", gain, [](auto& p) { return p.moveAdjustTargetCenter(0, 0.6); }},
        {"nudge", gain, [](auto& p) { return p.nudgeTopAdjustTarget(0.05); }},
        {"current pill", mode, [](auto& p) { return p.moveAdjustTargetCurrentPill(1, 0.6); }},
        {"pill select", mode, [](auto& p) { return p.selectAdjustTargetPill(1, "pill-2"); }},
        {"row pill select", mode,
         [mode](auto& p) { return p.selectAdjustTargetRowPill(mode, "pill-3"); }},
        {"row pill add", mode,
         [mode](auto& p) { return p.addAdjustTargetRowPill(mode, 0.9, 1.0); }},
        {"browser add", guitarGain,
         [guitarGain](auto& p) {
             return p.refreshProjectTargetBrowser() &&
                    p.setProjectTargetBrowserLeafChecked(guitarGain, true);
         }},
    };
}

struct Cut {
    const char* name;
    std::function<void(PanelScene&)> arm; // after the scene is open
    bool elsewhere;                       // the user ends up in another tab
};

std::vector<Cut> cuts() {
    return {
        {"switch to the twin after the write",
         [](PanelScene& s) {
             s.host.afterNamedCall("setTargetValue", 1,
                                   [&s] { s.host.switchToProject(PanelScene::kCopy); });
         },
         true},
        {"every host write and save refused after the write",
         [](PanelScene& s) {
             s.host.afterNamedCall("setTargetValue", 1, [&s] {
                 s.host.failing.insert("setTargetValue");
                 s.host.failing.insert("saveAdjustTargets");
             });
         },
         false},
    };
}

TEST(ReaperProbePanelLiveRestore, ACutLiveEditIsGivenBackOrHeldUntilItsProjectIsBack) {
    for (const LiveEdit& edit : liveEdits()) {
        for (const Cut& cut : cuts()) {
            SCOPED_TRACE(std::string(edit.name) + ", " + cut.name);
            PanelScene scene;
            scene.storeDiscreteMode();
            ReaperProbePanel& panel = scene.open();
            const double before = *scene.host.control(edit.control).value;
            cut.arm(scene);
            const bool answered = edit.run(panel);
            scene.host.failing.clear();
            const std::uint64_t shown = scene.host.currentProjectIdentity();
            scene.host.switchToProject(PanelScene::kOwning);
            const double left = *scene.host.control(edit.control).value;
            scene.host.switchToProject(shown);
            if (answered) {
                ADD_FAILURE() << "a cut edit answered true";
                continue;
            }
            if (left != before) {
                // Moved: the panel holds the restore, says so and takes no new work.
                EXPECT_NE(panel.searchSetupEditStatus().find("could not restore"),
                          std::string::npos)
                    << panel.searchSetupEditStatus();
                EXPECT_FALSE(panel.newWorkAvailable());
            }
            // The next check restores in the owning tab, then follows the user to the twin; in
            // the owning tab the next command's gate tries again.
            if (cut.elsewhere) {
                panel.notifyProjectLifecycleChange();
                EXPECT_TRUE(panel.refreshProjectStateIfChanged(true));
            }
            EXPECT_TRUE(panel.requireNewWork()) << panel.searchSetupEditStatus();
            EXPECT_TRUE(panel.newWorkAvailable());
            EXPECT_EQ(scene.host.currentProjectIdentity(), shown);
            EXPECT_EQ(scene.access().lifecycle().owningProject, shown);
            scene.host.switchToProject(PanelScene::kOwning);
            EXPECT_EQ(*scene.host.control(edit.control).value, before);
        }
    }
}

} // namespace
} // namespace tonvik
