#include "tests/run/ListenRunPreparationFixtures.h"
#include "tests/support/ContextSweep.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace tonvik {
namespace {

using fixture::PreparedRunScene;

constexpr std::uint64_t kTwin = 3;

using Command = std::function<ListenRunCommandResult()>;
// Brings the scene to the command's state and answers the command to run.
using Arrange = std::function<Command(PreparedRunScene&)>;

// Runs the command calmly for its calls, then once with a switch to a twin project (the same
// controls, values of its own) after each of them: the twin is never written, and no run that
// lost its project reports success.
void sweep(const Arrange& arrange) {
    std::vector<std::string> calm;
    {
        PreparedRunScene scene;
        const Command command = arrange(scene);
        scene.host.calls.clear();
        ASSERT_EQ(command().status, ListenRunCommandStatus::applied);
        calm = scene.host.calls;
    }
    for (const fake::GroundMove& move : fake::groundMoves(calm)) {
        if (move.raiseGeneration) {
            continue;
        }
        SCOPED_TRACE(move.label);
        PreparedRunScene scene;
        const Command command = arrange(scene);
        scene.host.addTwinProject(kTwin, "Twin");
        const fake::FakeHostAdapter::ProjectValues twin = scene.host.projectValues(kTwin);
        scene.host.calls.clear();
        bool armed = true;
        fake::installGroundMove(scene.host, move, kTwin, armed);
        const ListenRunCommandResult result = command();
        armed = false;
        EXPECT_NE(result.status, ListenRunCommandStatus::applied);
        EXPECT_EQ(scene.host.projectValues(kTwin), twin);
        for (const fake::FakeWrite& write : scene.host.writes) {
            EXPECT_NE(write.project, kTwin);
        }
    }
}

TEST(ListenRunCoordinatorGroundMove, Preparation) {
    sweep([](PreparedRunScene& s) -> Command {
        return [&s, command = s.preparationCommand()] {
            return s.coordinator->prepareCandidates(command);
        };
    });
}

TEST(ListenRunCoordinatorGroundMove, CancelWithOutputAndPreview) {
    sweep([](PreparedRunScene& s) -> Command {
        s.prepareCommitted();
        s.beginAudition();
        s.enterLivePreview();
        return [&s] { return s.coordinator->cancelRun(); };
    });
}

TEST(ListenRunCoordinatorGroundMove, Resume) {
    sweep([](PreparedRunScene& s) -> Command {
        s.prepareCommitted();
        return [&s] { return s.coordinator->resumeAudition(); };
    });
}

TEST(ListenRunCoordinatorGroundMove, Stop) {
    sweep([](PreparedRunScene& s) -> Command {
        s.prepareCommitted();
        s.beginAudition();
        return [&s] { return s.coordinator->stopAudition(); };
    });
}

TEST(ListenRunCoordinatorGroundMove, RecoverOutput) {
    sweep([](PreparedRunScene& s) -> Command {
        s.prepareCommitted();
        s.beginAudition();
        return [&s] { return s.coordinator->recoverOutput(); };
    });
}

TEST(ListenRunCoordinatorGroundMove, Extension) {
    sweep([](PreparedRunScene& s) -> Command {
        s.prepareCommitted();
        return [&s, command = s.preparationCommand(2)] {
            return s.coordinator->extendUnfinishedIteration(command);
        };
    });
}

TEST(ListenRunCoordinatorGroundMove, AuditionLevelAndSaveRender) {
    sweep([](PreparedRunScene& s) -> Command {
        s.prepareCommitted();
        s.beginAudition();
        return [&s] { return s.coordinator->setAuditionLevel(true, -21.0); };
    });
    sweep([](PreparedRunScene& s) -> Command {
        s.host.settings.matchFadeDurationSeconds = 0.0;
        s.prepareCommitted();
        fixture::require(s.coordinator->resumeAudition().status == ListenRunCommandStatus::applied,
                         "the audition does not resume");
        return [&s] { return s.coordinator->saveCurrentAuditionRender(); };
    });
}

} // namespace
} // namespace tonvik
