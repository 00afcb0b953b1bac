// A tab switch, or a failed REAPER call, after every REAPER call of the hand-off's apply and
// restore: the user's outputs are never taken away while the project holds no record of
// them, the other tab is never touched, and a later restore in the project completes.

#include "RoutingHandoffScene.h"

#include <functional>
#include <map>

namespace tonvik::test {
namespace {

class ReaperRoutingHandoffSweepTest : public RoutingHandoffScene {
  protected:
    ReaProject* twin = host.addProject("/Users/mix/Songs/Twin.rpp");

    void SetUp() override {
        RoutingHandoffScene::SetUp();
        host.addHardwareOutput(twin->master, "Out 1/2");
        watchRemovals();
    }

    // After every output removal: an output of the user's is gone only while the project
    // records the hand-off.
    void watchRemovals() {
        host.afterCall("RemoveTrackSend", 1, [this] {
            const bool userOutputGone =
                project->master->hardwareOutputs.size() < 2 || click->hardwareOutputs.empty();
            EXPECT_TRUE(!userOutputGone || storedMarker(project)) << "outputs gone unrecorded";
            EXPECT_EQ(twin->master->hardwareOutputs.size(), 1u);
            watchRemovals();
        });
    }

    enum class Disturbance { tabSwitch, failure };

    // Back in the project, whatever is still recorded restores completely. A switch never
    // changes a value. A failed read answers a value REAPER cannot tell from a real one (an
    // output count of 0, a volume of 0), and the record then holds that value; but a master
    // read without outputs refuses the hand-off, so the master's outputs always come back.
    void finishInProject(Disturbance disturbance) {
        host.clearCallFaults();
        watchRemovals();
        host.selectProject(project);
        if (adapter->auditionRoutingHandoffActive()) {
            EXPECT_TRUE(adapter->restoreAuditionRoutingHandoff());
        }
        EXPECT_FALSE(adapter->auditionRoutingHandoffActive());
        EXPECT_EQ(storedMarker(project), std::nullopt);
        EXPECT_EQ(twin->master->hardwareOutputs.size(), 1u);
        if (disturbance == Disturbance::tabSwitch) {
            expectUserStateBack();
            return;
        }
        EXPECT_EQ(project->master->hardwareOutputs.size(), 2u);
        resetScene();
    }

    // The scene as it was made, with one audition track of each role.
    void resetScene() {
        arrangeUserState();
        while (project->tracks.size() > 5) {
            host.deleteTrack(project->tracks.back());
        }
    }

    // Runs the operation undisturbed, then once disturbed after each of its calls. The first
    // run fills the adapter's track index cache, so the second gives the calls to disturb.
    void sweep(const char* name, const std::function<void()>& setUp,
               const std::function<bool()>& run) {
        std::vector<std::string> calls;
        for (int warm = 0; warm < 2; ++warm) {
            setUp();
            const std::size_t start = host.callLog().size();
            ASSERT_TRUE(run()) << name;
            calls = callsAfter(start);
            finishInProject(Disturbance::tabSwitch);
        }
        for (const Disturbance disturbance : {Disturbance::tabSwitch, Disturbance::failure}) {
            std::map<std::string, int> seen;
            for (const std::string& function : calls) {
                const int nth = ++seen[function];
                SCOPED_TRACE(
                    std::string(name) +
                    (disturbance == Disturbance::tabSwitch ? " switched after " : " failing ") +
                    function + " " + std::to_string(nth));
                setUp();
                const int twinChanges = twin->changeCount;
                if (disturbance == Disturbance::tabSwitch) {
                    host.switchProjectAfterCall(function, nth, twin);
                } else {
                    host.failCall(function, nth);
                }
                run();
                EXPECT_EQ(twin->changeCount, twinChanges);
                finishInProject(disturbance);
            }
        }
    }
};

TEST_F(ReaperRoutingHandoffSweepTest, ApplyDisturbedAfterAnyCallLeavesARestorableProject) {
    sweep("apply", [] {}, [&] { return adapter->applyAuditionRoutingHandoff(window); });
}

TEST_F(ReaperRoutingHandoffSweepTest, RestoreDisturbedAfterAnyCallLeavesARestorableProject) {
    sweep(
        "restore", [&] { ASSERT_TRUE(adapter->applyAuditionRoutingHandoff(window)); },
        [&] { return adapter->restoreAuditionRoutingHandoff(); });
}

} // namespace
} // namespace tonvik::test
