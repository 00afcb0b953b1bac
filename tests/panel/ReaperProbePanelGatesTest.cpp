// The command gates as one truth table: every state the panel can refuse work in, against the
// three gates a command can pass.

#include "tests/panel/PanelScene.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tonvik {
namespace {

using fixture::PanelScene;

// Adds to the panel scene the two conditions that several rows of the table share: an open command
// and a running drag.
struct GateScene : PanelScene {
    // Kept as a member so that the scope stays open after raiseDepth() returns and still counts
    // when the gate is asked. It is destroyed before the base scene, whose host it was opened on.
    std::unique_ptr<HostAdapter::OperationDepthScope> openCommand;

    void raiseDepth() { openCommand = std::make_unique<HostAdapter::OperationDepthScope>(host); }
    void beginGainDrag() {
        ASSERT_TRUE(panel->beginAdjustTargetRowGesture(gainId(), ContinuousTargetGesture::Center));
        ASSERT_TRUE(panel->adjustTargetRowGestureActive());
    }
};

// One row of the table: how to reach the state, then the four expected answers. The rows are
// filled by position, so the order of the fields is part of their meaning.
struct GateCase {
    std::string state;
    std::function<void(GateScene&)> arrange;
    bool listenWithNewWork;
    bool listenWithoutNewWork;
    bool requireNewWork;
    bool newWorkAvailable;
};

// Ten states against four calls make 40 checks, each on a scene of its own, because a gate may
// change what it looks at, for example by cancelling a drag.
TEST(ReaperProbePanelGates, EachStateAgainstEachGate) {
    const std::vector<GateCase> cases = {
        {"new work, no gesture", [](GateScene&) {}, true, true, true, true},
        {"a gesture the gate cancels", [](GateScene& s) { s.beginGainDrag(); }, true, true, true,
         true},
        {"a gesture whose cancel cannot restore",
         [](GateScene& s) {
             s.beginGainDrag();
             // Locked only after the drag has begun, so the start succeeds and it is the write
             // back that fails. Both listen gates then refuse, while requireNewWork still passes.
             s.host.control(PanelScene::gainId()).writable = false;
         },
         false, false, true, true},
        // New work without a gesture does not look at the depth; the rest of the gate does.
        {"depth above 0", [](GateScene& s) { s.raiseDepth(); }, true, false, true, true},
        {"blocked while the owning project shows",
         [](GateScene& s) {
             // An undo the run engine refuses because a preset load is being restored.
             s.enterPresetRecovery();
             s.panel->notifyProjectUndo();
             ASSERT_TRUE(s.panel->refreshProjectStateIfChanged(false));
             ASSERT_TRUE(s.panel->projectSwitchBlocked());
             // Shows that the block does not come from a tab switch: the owning project is still
             // the current one.
             ASSERT_EQ(s.host.currentProjectIdentity(), PanelScene::kOwning);
         },
         false, false, false, false},
        {"blocked in another project", [](GateScene& s) { s.blockInOther(); }, false, false, false,
         false},
        {"lifecycle change pending inside a command",
         [](GateScene& s) {
             // The notice comes before the scope opens, so the gate meets a change that is still
             // pending at a depth above 0.
             s.panel->notifyProjectLifecycleChange();
             s.raiseDepth();
         },
         false, false, false, true},
        {"another project inside a command",
         [](GateScene& s) {
             s.host.switchToProject(PanelScene::kOther);
             s.raiseDepth();
         },
         false, false, false, true},
        // Commands without new work (stop, cancel, recover) stay open to finish the restore.
        {"gesture restore pending",
         [](GateScene& s) {
             s.beginGainDrag();
             s.host.control(PanelScene::gainId()).writable = false;
             ASSERT_FALSE(s.panel->cancelAdjustTargetRowGesture());
             ASSERT_TRUE(s.access().rows().gestureRestorePending);
             // Writable again before the gate is asked, but the restore is still pending; that is
             // enough to refuse new work.
             s.host.control(PanelScene::gainId()).writable = true;
         },
         false, true, false, false},
        {"preset recovery", [](GateScene& s) { s.enterPresetRecovery(); }, false, false, true,
         true},
    };
    using Gate = std::function<bool(ReaperProbePanel&)>;
    // The order here must match the expected values built below, since the two are paired by
    // index.
    const std::vector<std::pair<std::string, Gate>> gates = {
        {"prepareListenCommand(true)",
         [](ReaperProbePanel& p) { return p.prepareListenCommand(true); }},
        {"prepareListenCommand(false)",
         [](ReaperProbePanel& p) { return p.prepareListenCommand(false); }},
        {"requireNewWork", [](ReaperProbePanel& p) { return p.requireNewWork(); }},
        {"newWorkAvailable", [](ReaperProbePanel& p) { return p.newWorkAvailable(); }},
    };
    for (const GateCase& c : cases) {
        const std::vector<bool> expected = {c.listenWithNewWork, c.listenWithoutNewWork,
                                            c.requireNewWork, c.newWorkAvailable};
        for (std::size_t g = 0; g < gates.size(); ++g) {
            SCOPED_TRACE(c.state + " / " + gates[g].first);
            GateScene scene;
            scene.open();
            // A failed ASSERT inside the arrangement leaves only that lambda; the gate is still
            // asked, so its result then says little about the named state.
            c.arrange(scene);
            EXPECT_EQ(gates[g].second(*scene.panel), expected[g]);
        }
    }
}

// A gate that lets a listen command through with a drag running has put the drag's start back.
TEST(ReaperProbePanelGates, APassingGateEndsTheDragWithItsStartRestored) {
    GateScene scene;
    scene.open();
    scene.beginGainDrag();
    ASSERT_TRUE(scene.panel->updateAdjustTargetRowGesture(0.9));
    // The Gain control starts at 0.4. The drag must have moved it, or the equality after the gate
    // would hold without any restore.
    ASSERT_NE(scene.host.control(PanelScene::gainId()).value, 0.4);
    EXPECT_TRUE(scene.panel->prepareListenCommand(true));
    EXPECT_FALSE(scene.panel->adjustTargetRowGestureActive());
    EXPECT_EQ(scene.host.control(PanelScene::gainId()).value, 0.4);
    // The drag's undo block must be closed as well, not just its value put back.
    EXPECT_EQ(scene.host.openUndoBlocks(), 0);
}

} // namespace
} // namespace tonvik
