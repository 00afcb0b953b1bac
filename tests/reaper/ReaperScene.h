#pragma once

// A simulated REAPER host with one open project and the real adapter over it.

#include "reaper/ReaperHostAdapter.h"
#include "standin/reaper/ReaperStandin.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace tonvik::test {

class ReaperScene : public ::testing::Test {
  protected:
    standin::ReaperStandin host;
    ReaProject* project = host.addProject("/Users/mix/Songs/Ballad.rpp");
    std::unique_ptr<HostAdapter> adapter = makeReaperHostAdapter(*host.api());

    // REAPER would have crashed on a pointer to a closed project or a deleted track.
    void TearDown() override {
        EXPECT_EQ(host.closedProjectUses(), 0);
        EXPECT_EQ(host.deletedTrackUses(), 0);
        EXPECT_EQ(host.deletedEnvelopeUses(), 0);
    }

    const reaper_plugin_info_t& api() { return *host.api(); }
    ReaperHostAdapter& reaper() { return static_cast<ReaperHostAdapter&>(*adapter); }

    // Calls logged since the given position, other than the guard's reads of the active tab.
    std::vector<std::string> callsAfter(std::size_t position) const {
        std::vector<std::string> calls;
        const std::vector<std::string>& log = host.callLog();
        for (std::size_t i = position; i < log.size(); ++i) {
            if (log[i] != "EnumProjects") {
                calls.push_back(log[i]);
            }
        }
        return calls;
    }
};

} // namespace tonvik::test
