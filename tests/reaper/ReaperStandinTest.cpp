// The simulated host's own promises that the adapter's tests lean on.

#include "standin/reaper/ReaperStandin.h"

#include <gtest/gtest.h>

#include <array>

namespace tonvik::test {
namespace {

int g_ticks = 0;
void tickOnceThenStop() {
    ++g_ticks;
    standin::ReaperStandin::current().api()->Register("-timer",
                                                      reinterpret_cast<void*>(&tickOnceThenStop));
}

TEST(ReaperStandinTest, RegistrationsTimersAndFailingCalls) {
    standin::ReaperStandin host;
    reaper_plugin_info_t& api = *host.api();
    EXPECT_EQ(api.caller_version, 0x20E);
    custom_action_register_t action{0, "TONVIK_OPEN_PANEL", "Tonvik: Open Panel", nullptr};
    EXPECT_GT(api.Register("custom_action", &action), 0);
    EXPECT_EQ(api.Register("no_such_registration", &action), 0);
    EXPECT_EQ(api.Register("-custom_action", &action), 1);
    EXPECT_EQ(api.Register("-custom_action", &action), 0);

    g_ticks = 0;
    ASSERT_EQ(api.Register("timer", reinterpret_cast<void*>(&tickOnceThenStop)), 1);
    host.pumpTimers();
    host.pumpTimers();
    EXPECT_EQ(g_ticks, 1);
    EXPECT_EQ(host.registrationCount("timer"), 0);

    host.failCall("Register", 2);
    EXPECT_EQ(api.Register("timer", reinterpret_cast<void*>(&tickOnceThenStop)), 1);
    EXPECT_EQ(api.Register("hookcommand", reinterpret_cast<void*>(&tickOnceThenStop)), 0);
    EXPECT_EQ(api.GetFunc("NoSuchFunction"), nullptr);
    host.removeFunction("CountTracks");
    EXPECT_EQ(api.GetFunc("CountTracks"), nullptr);
}

TEST(ReaperStandinTest, ChangesCountAndBuffersAreCutAndTerminated) {
    standin::ReaperStandin host;
    ReaProject* project = host.addProject();
    MediaTrack* track = host.addTrack(project, "Guitar");
    const auto setValue = reinterpret_cast<reaperapi::SetMediaTrackInfo_Value::type>(
        host.api()->GetFunc("SetMediaTrackInfo_Value"));
    const auto changeCount = reinterpret_cast<reaperapi::GetProjectStateChangeCount::type>(
        host.api()->GetFunc("GetProjectStateChangeCount"));
    const int before = changeCount(project);
    ASSERT_TRUE(setValue(track, "D_VOL", 0.5));
    EXPECT_EQ(changeCount(project), before + 1);
    EXPECT_FALSE(setValue(track, "D_NOT_A_KEY", 0.5));

    host.setProjectExtState(project, "Tonvik", "k", "abcdef");
    const auto getState =
        reinterpret_cast<reaperapi::GetProjExtState::type>(host.api()->GetFunc("GetProjExtState"));
    std::array<char, 4> buffer{'x', 'x', 'x', 'x'};
    EXPECT_GT(getState(project, "Tonvik", "k", buffer.data(), 4), 0);
    EXPECT_STREQ(buffer.data(), "abc");

    host.failCall("GetProjExtState");
    EXPECT_EQ(getState(project, "Tonvik", "k", buffer.data(), 4), 0);
    host.closeProject(project);
    EXPECT_EQ(getState(project, "Tonvik", "k", buffer.data(), 4), 0);
    EXPECT_EQ(host.closedProjectUses(), 1);
}

} // namespace
} // namespace tonvik::test
