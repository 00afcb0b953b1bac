#pragma once

// What the run's output-restoring commands answer while every restore fails over a stored
// record it cannot read: each its own recovery, followed by the sentence naming the kept copy.

#include "run/ListenRunCoordinator.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace tonvik::test {

inline void expectRestoreCommandsRefused(ListenRunCoordinator& coordinator,
                                         const std::string& notice) {
    const std::vector<std::pair<std::function<ListenRunCommandResult()>, std::string>> commands = {
        {[&] { return coordinator.cancelRun(); },
         "Cancel Run could not restore transport, routing, or Norm Gain; run retained."},
        {[&] { return coordinator.recoverOutput(); }, "Output restoration remains incomplete."},
        {[&] { return coordinator.stopAudition(); },
         "Stop Audition was incomplete; output recovery remains active."},
    };
    for (const auto& [command, message] : commands) {
        const ListenRunCommandResult result = command();
        EXPECT_EQ(result.status, ListenRunCommandStatus::recovery) << message;
        EXPECT_EQ(result.message, message + " " + notice);
        EXPECT_EQ(coordinator.snapshot(false).statusText, result.message);
    }
}

} // namespace tonvik::test
