// A tab switch, or a failed REAPER call, after every REAPER call of the hand-off's apply and
// restore: the user's outputs are never taken away while the project holds no record of
// them, the other tab is never touched, and a later restore in the project completes.

#include "RoutingHandoffScene.h"
#include "tests/support/RestoreCommandChecks.h"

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

// The marker as the project holds it, cut at every byte and short of every line, found by a
// freshly started REAPER: Cancel, output recovery and Stop either give every output back or
// keep the marker and say where its copy is; never a success with an output missing.
TEST_F(ReaperRoutingHandoffSweepTest, AMarkerCutAnywhereIsRestoredWholeOrKeptAndTold) {
    ASSERT_TRUE(adapter->applyAuditionRoutingHandoff(window));
    const std::string whole = *storedMarker(project);
    std::vector<std::pair<std::string, std::string>> cases;
    for (std::size_t size = 1; size < whole.size(); ++size) {
        cases.emplace_back("cut at byte " + std::to_string(size), whole.substr(0, size));
        if (whole[size - 1] == '\n') {
            const std::size_t next = whole.find('\n', size) + 1;
            cases.emplace_back("without the line at byte " + std::to_string(size),
                               whole.substr(0, size) + whole.substr(next));
        }
    }
    cases.emplace_back("without the first line", whole.substr(whole.find('\n') + 1));
    cases.emplace_back("whole", whole);
    const std::string told =
        "The audition restore record could not be read; it is kept as " + keptMarkerKey + ".";
    int restored = 0;
    int keptAndTold = 0;
    for (const auto& [label, text] : cases) {
        SCOPED_TRACE(label);
        host.setProjectExtState(project, "Tonvik", kAuditionRestoreMarkerKey, text);
        adapter = makeReaperHostAdapter(api());
        const bool recordedBefore = adapter->staleAuditionRecoveryRequired();
        {
            // Its end tries the restore once more, which keeps the same copy.
            ListenRunCoordinator coordinator(*adapter);
            if (text == whole) {
                EXPECT_EQ(coordinator.cancelRun().message, "Listen run cancelled.");
            } else {
                expectRestoreCommandsRefused(coordinator, told);
            }
        }
        const bool everyOutputBack = outputs(project->master) == std::vector{left, right} &&
                                     outputs(click) == std::vector{clickOut};
        if (storedMarker(project) == std::nullopt) {
            EXPECT_TRUE(everyOutputBack) << "a success with an output missing";
            restored += everyOutputBack ? 1 : 0;
            continue;
        }
        EXPECT_TRUE(recordedBefore);
        EXPECT_FALSE(everyOutputBack);
        EXPECT_EQ(storedMarker(project), text);
        EXPECT_EQ(host.projectExtState(project, "Tonvik", keptMarkerKey.c_str()), text);
        ++keptAndTold;
        host.setProjectExtState(project, "Tonvik", keptMarkerKey.c_str(), "");
    }
    EXPECT_EQ(restored, 1);
    EXPECT_EQ(keptAndTold, static_cast<int>(cases.size()) - 1);
}

} // namespace
} // namespace tonvik::test
