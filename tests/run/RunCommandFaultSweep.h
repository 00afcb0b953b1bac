#pragma once

// Sweeps a run command with a fault under each host call of a calm run of it: the project
// switched after call n, or call n failing. Then, back in the source project with the generation
// raised as the panel raises it, the recoveries the snapshot offers are taken. The project must
// hold what it held before the run (or the command's whole result, when it reports it applied),
// with the output handed back, the transport as the user left it, the other project untouched
// and no rollback left anywhere.

#include "run/ListenRunCoordinator.h"

#include "tests/run/ListenRunPreparationFixtures.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace tonvik::fixture {

inline constexpr std::uint64_t kSweptOtherProject = 3;

// Whether a result's message tells the user the winner, or the previewed values, are kept in
// the project.
inline bool reportsWinnerApplied(const std::string& message) {
    return message.starts_with("Winner applied") ||
           message.starts_with("Winner values were applied");
}
inline bool reportsPreviewApplied(const std::string& message) {
    return message.starts_with("Preview candidate applied") ||
           message.starts_with("Preview values were applied");
}

// One way the ground gives under call n: the project switched after it, or the call failing.
enum class Fault { projectSwitch, failedCall };

template <class Scene> struct SweptRunCommand {
    const char* name;
    // Brings the scene from its start to the state the command is offered in.
    std::function<void(Scene&)> arrange;
    std::function<ListenRunCommandResult(Scene&)> command;
    // For a command that writes a result: whether its message says the result is in the
    // project, and the values and the stage gain it leaves there (both taken once arranged).
    std::function<bool(const std::string&)> reportsApplied = {};
    std::function<std::vector<double>(Scene&)> appliedValues = {};
    std::function<double(Scene&)> appliedStageGain = {};
};

template <class Scene>
std::ostream& operator<<(std::ostream& out, const SweptRunCommand<Scene>& command) {
    return out << command.name;
}

// The gtest name of a table entry: its name in letters and digits only.
inline std::string sweptCommandTestName(const char* name) {
    std::string testName;
    for (const char* c = name; *c; ++c) {
        if (std::isalnum(static_cast<unsigned char>(*c))) {
            testName += *c;
        }
    }
    return testName;
}

// After the fault: back in the source project, a raised generation as the panel does, and the
// recoveries the snapshot offers.
inline void recoverAsOffered(PreparedRunScene& scene) {
    scene.host.switchToProject(PreparedRunScene::kSourceProject);
    ++scene.host.generation;
    ListenRunCoordinator& coordinator = *scene.coordinator;
    if (coordinator.snapshot(false).availableActions & kListenActionRecoverOutput) {
        coordinator.recoverOutput();
    }
    if (coordinator.snapshot(false).availableActions & kListenActionCancelRun) {
        coordinator.cancelRun();
    }
}

// One shard of a command's sweep: the command under one kind of fault.
template <class Scene> struct SweptFault {
    SweptRunCommand<Scene> command;
    Fault fault;
};

// Every command of the table under each kind of fault, so that the shards run apart.
template <class Scene>
std::vector<SweptFault<Scene>> sweptFaults(const std::vector<SweptRunCommand<Scene>>& commands) {
    std::vector<SweptFault<Scene>> shards;
    for (const SweptRunCommand<Scene>& command : commands) {
        for (const Fault fault : {Fault::projectSwitch, Fault::failedCall}) {
            shards.push_back({command, fault});
        }
    }
    return shards;
}

template <class Scene> std::ostream& operator<<(std::ostream& out, const SweptFault<Scene>& shard) {
    return out << shard.command.name
               << (shard.fault == Fault::projectSwitch ? " (project switch)" : " (failed call)");
}

// The gtest name of a shard: the command's name in letters and digits, then the fault.
template <class Scene> std::string sweptFaultTestName(const SweptFault<Scene>& shard) {
    return sweptCommandTestName(shard.command.name) +
           (shard.fault == Fault::projectSwitch ? "ProjectSwitch" : "FailedCall");
}

template <class Scene> void sweepFault(const SweptFault<Scene>& shard) {
    const SweptRunCommand<Scene>& swept = shard.command;
    const Fault fault = shard.fault;
    std::vector<std::string> calmCalls;
    {
        Scene calm;
        swept.arrange(calm);
        calm.host.addTwinProject(kSweptOtherProject, "Other");
        calm.host.calls.clear();
        ASSERT_EQ(swept.command(calm).status, ListenRunCommandStatus::applied);
        calmCalls = calm.host.calls;
    }
    for (std::size_t n = 1; n <= calmCalls.size(); ++n) {
        // As in every sweep: no check can see a switch right after an identity read before
        // the next write.
        if (fault == Fault::projectSwitch && calmCalls[n - 1] == "currentProjectIdentity") {
            continue;
        }
        SCOPED_TRACE((fault == Fault::projectSwitch ? "switch after call " : "call failing: ") +
                     std::to_string(n) + " " + calmCalls[n - 1]);
        Scene scene;
        const std::vector<double> before = scene.projectValues();
        const double stageBefore = scene.stageGain();
        // The user's transport before the run, which the recoveries give back: an audition
        // started playing in the Listen window is not the user's.
        const bool playing = scene.host.transport.playing;
        swept.arrange(scene);
        scene.host.addTwinProject(kSweptOtherProject, "Other");
        const std::vector<double> result =
            swept.appliedValues ? swept.appliedValues(scene) : before;
        const double stageResult =
            swept.appliedStageGain ? swept.appliedStageGain(scene) : stageBefore;
        const fake::FakeHostAdapter::ProjectValues other =
            scene.host.projectValues(kSweptOtherProject);
        scene.host.calls.clear();
        bool armed = true;
        if (fault == Fault::projectSwitch) {
            scene.host.afterCall(n, [&] {
                if (armed) {
                    scene.host.switchToProject(kSweptOtherProject);
                }
            });
        } else {
            scene.host.failCall(n);
        }
        const ListenRunCommandResult outcome = swept.command(scene);
        armed = false;
        const bool applied = swept.reportsApplied && swept.reportsApplied(outcome.message);
        recoverAsOffered(scene);

        EXPECT_EQ(scene.host.projectValues(kSweptOtherProject), other);
        EXPECT_EQ(scene.projectValues(), applied ? result : before) << outcome.message;
        EXPECT_EQ(scene.stageGain(), applied ? stageResult : stageBefore) << outcome.message;
        EXPECT_FALSE(scene.host.audition.routingHandoffActive) << outcome.message;
        EXPECT_EQ(scene.host.transport.playing, playing) << outcome.message;
        EXPECT_TRUE(scene.host.winner.rollbacks.empty());
        EXPECT_TRUE(scene.host.media.candidateRollbacks.empty());
        EXPECT_FALSE(scene.access().winnerApply().pendingRollback());
        EXPECT_EQ(scene.host.openUndoBlocks(), 0);
        EXPECT_EQ(scene.snapshot().phase, ListenRunPhase::idle) << outcome.message;
    }
}

} // namespace tonvik::fixture
