#pragma once

// Sweeps a run command with the ground moved after each host call of a calm run of it: a switch
// to a twin project (the same controls, values of its own), and optionally a raised generation.
// The twin is never written, and no run that lost its ground reports success.

#include "tests/run/ListenRunPreparationFixtures.h"
#include "tests/support/ContextSweep.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tonvik::fixture {

inline constexpr std::uint64_t kTwinProject = 3;

using SweptCommand = std::function<ListenRunCommandResult()>;
// Brings the scene to the command's state and answers the command to run.
using SweepArrangement = std::function<SweptCommand(PreparedRunScene&)>;
// A test's own checks of a moved run, made on steady ground.
using SweepCheck = std::function<void(PreparedRunScene&, const ListenRunCommandResult&)>;

inline void sweepGroundMoves(const SweepArrangement& arrange, bool raiseGeneration = false,
                             const SweepCheck& check = {}) {
    std::vector<std::string> calm;
    {
        PreparedRunScene scene;
        const SweptCommand command = arrange(scene);
        scene.host.calls.clear();
        ASSERT_EQ(command().status, ListenRunCommandStatus::applied);
        calm = scene.host.calls;
    }
    for (const fake::GroundMove& move : fake::groundMoves(calm)) {
        if (move.raiseGeneration && !raiseGeneration) {
            continue;
        }
        SCOPED_TRACE(move.label);
        PreparedRunScene scene;
        const SweptCommand command = arrange(scene);
        scene.host.addTwinProject(kTwinProject, "Twin");
        const fake::FakeHostAdapter::ProjectValues twin = scene.host.projectValues(kTwinProject);
        scene.host.calls.clear();
        bool armed = true;
        fake::installGroundMove(scene.host, move, kTwinProject, armed);
        const ListenRunCommandResult result = command();
        armed = false;
        EXPECT_NE(result.status, ListenRunCommandStatus::applied);
        EXPECT_EQ(scene.host.projectValues(kTwinProject), twin);
        for (const fake::FakeWrite& write : scene.host.writes) {
            EXPECT_NE(write.project, kTwinProject);
        }
        if (check) {
            check(scene, result);
        }
    }
}

} // namespace tonvik::fixture
