#pragma once

// Sweeps that move the ground under a command: a project switch, or a raised generation, right
// after one host call of a calm run of the same command.
//
//   for (const fake::GroundMove& move : fake::groundMoves(calmCalls)) {
//       SCOPED_TRACE(move.label);
//       Scene scene;
//       bool armed = true;
//       fake::installGroundMove(scene.host, move, otherProject, armed);
//       runTheCommand(scene);
//       armed = false; // what the test does next runs on steady ground
//       ...
//   }

#include "tests/support/FakeHostAdapter.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tonvik::fake {

struct GroundMove {
    std::size_t call = 0;         // 1-based, in the calm run's calls
    bool raiseGeneration = false; // otherwise a switch to the other project
    std::string label;            // what and where, for a trace
};

// Every move after a call of the calm run: the switches, then the generation changes. A switch
// right after a project identity read is left out: no check can see it before the next write.
inline std::vector<GroundMove> groundMoves(const std::vector<std::string>& calmCalls) {
    std::vector<GroundMove> moves;
    for (const bool raiseGeneration : {false, true}) {
        for (std::size_t n = 1; n <= calmCalls.size(); ++n) {
            if (!raiseGeneration && calmCalls[n - 1] == "currentProjectIdentity") {
                continue;
            }
            moves.push_back({n, raiseGeneration,
                             (raiseGeneration ? "generation raised after " : "switch after ") +
                                 calmCalls[n - 1] + " (call " + std::to_string(n) + ")"});
        }
    }
    return moves;
}

// The move acts only while `armed` is true, so a command that stops early does not move the
// ground under what the test does after it.
inline void installGroundMove(FakeHostAdapter& host, const GroundMove& move,
                              std::uint64_t otherProject, const bool& armed) {
    host.afterCall(move.call, [&host, move, otherProject, &armed] {
        if (!armed) {
            return;
        }
        if (move.raiseGeneration) {
            ++host.generation;
        } else {
            host.switchToProject(otherProject);
        }
    });
}

} // namespace tonvik::fake
