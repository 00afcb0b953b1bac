#include "run/ListenRunCoordinator.h"

#include "tests/run/WinnerFixtures.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tonvik {
namespace {

using fixture::kWinnerGain;
using fixture::WinnerScene;
using Status = ListenRunCommandStatus;

constexpr std::uint64_t kOtherProject = 2;

// A command ending the run, from the state it is offered in.
struct EndingCommand {
    const char* name;
    std::function<void(WinnerScene&)> arrange;
    std::function<ListenRunCommandResult(ListenRunCoordinator&)> command;
    bool atAuditionLevel = false; // the applied winner sets the Norm Gain stage
};

// One way the ground gives under call n: the project switched after it, or the call failing.
enum class Fault { projectSwitch, failedCall };

// The message tells the user the winner is in the project.
bool reportsWinnerApplied(const std::string& message) {
    return message.starts_with("Winner applied") ||
           message.starts_with("Winner values were applied");
}

// A scene in audition with a Level Target, so that the winner carries its exact gain.
void arrangeScene(WinnerScene& scene, const EndingCommand& ending) {
    scene.access().auditionLevel() = {CandidateAppliedGainMode::lufsIExact, -14.0, std::nullopt,
                                      std::nullopt, std::nullopt};
    ending.arrange(scene);
    scene.beginAudition();
    scene.host.addTwinProject(kOtherProject, "Other");
}

// After the fault: back in the source project, a raised generation as the panel does, and the
// recoveries the snapshot offers.
void recoverAsOffered(WinnerScene& scene) {
    scene.host.switchToProject(WinnerScene::kSourceProject);
    ++scene.host.generation;
    ListenRunCoordinator& coordinator = *scene.coordinator;
    if (coordinator.snapshot(false).availableActions & kListenActionRecoverOutput) {
        coordinator.recoverOutput();
    }
    if (coordinator.snapshot(false).availableActions & kListenActionCancelRun) {
        coordinator.cancelRun();
    }
}

TEST(ListenRunCoordinatorWinnerSweep, AFaultAfterAnyHostCallLeavesBeforeOrTheWholeReportedWinner) {
    const std::vector<EndingCommand> commands = {
        {"Apply Winner at the audition level",
         [](WinnerScene& s) { s.selectInBaselineMatch(true); },
         [](ListenRunCoordinator& c) { return c.applyWinner(false, true); }, true},
        {"Keep Before", [](WinnerScene& s) { s.selectInBaselineMatch(false); },
         [](ListenRunCoordinator& c) { return c.keepBeforeAndEndRun(); }},
    };
    for (const EndingCommand& ending : commands) {
        SCOPED_TRACE(ending.name);
        std::vector<std::string> calmCalls;
        {
            WinnerScene calm;
            arrangeScene(calm, ending);
            calm.host.calls.clear();
            ASSERT_EQ(ending.command(*calm.coordinator).status, Status::applied);
            calmCalls = calm.host.calls;
        }
        for (const Fault fault : {Fault::projectSwitch, Fault::failedCall}) {
            for (std::size_t n = 1; n <= calmCalls.size(); ++n) {
                SCOPED_TRACE(
                    (fault == Fault::projectSwitch ? "switch after call " : "call failing: ") +
                    std::to_string(n) + " " + calmCalls[n - 1]);
                WinnerScene scene;
                arrangeScene(scene, ending);
                const std::vector<double> before = scene.projectValues();
                const double stageBefore = scene.stageGain();
                const std::vector<double> winner =
                    scene.access().winnerValues() ? scene.winnerProjectValues() : before;
                const fake::FakeTransport transport = scene.host.transport;
                const fake::FakeHostAdapter::ProjectValues other =
                    scene.host.projectValues(kOtherProject);
                scene.host.calls.clear();
                bool armed = true;
                if (fault == Fault::projectSwitch) {
                    scene.host.afterCall(n, [&] {
                        if (armed) {
                            scene.host.switchToProject(kOtherProject);
                        }
                    });
                } else {
                    scene.host.failCall(n);
                }
                const ListenRunCommandResult result = ending.command(*scene.coordinator);
                armed = false;
                const bool applied = reportsWinnerApplied(result.message);
                recoverAsOffered(scene);

                EXPECT_EQ(scene.host.projectValues(kOtherProject), other);
                if (applied) {
                    EXPECT_EQ(scene.projectValues(), winner) << result.message;
                    EXPECT_EQ(scene.stageGain(),
                              ending.atAuditionLevel ? kWinnerGain : stageBefore);
                } else {
                    EXPECT_EQ(scene.projectValues(), before) << result.message;
                    EXPECT_EQ(scene.stageGain(), stageBefore) << result.message;
                }
                EXPECT_FALSE(scene.host.audition.routingHandoffActive) << result.message;
                EXPECT_EQ(scene.host.transport.playing, transport.playing);
                EXPECT_TRUE(scene.host.winner.rollbacks.empty());
                EXPECT_TRUE(scene.host.media.candidateRollbacks.empty());
                EXPECT_FALSE(scene.access().winnerApply().pendingRollback());
                EXPECT_EQ(scene.host.openUndoBlocks(), 0);
                EXPECT_EQ(scene.snapshot().phase, ListenRunPhase::idle) << result.message;
            }
        }
    }
}

} // namespace
} // namespace tonvik
