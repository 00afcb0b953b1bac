#include "tests/support/FakeHostAdapter.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace tonvik::fake {
namespace {

// An injection by a name the fake never logs would hit nothing; it must fail the test instead.
TEST(FakeHostAdapter, InjectionsByAMisspeltNameThrowNamingIt) {
    FakeHostAdapter host;
    const std::string misspelt = "setTargetValu";
    try {
        host.failing.insert(misspelt);
        FAIL() << "a misspelt failing name was accepted";
    } catch (const std::invalid_argument& error) {
        EXPECT_NE(std::string(error.what()).find("\"setTargetValu\""), std::string::npos);
    }
    EXPECT_THROW(host.failing.erase(misspelt), std::invalid_argument);
    EXPECT_THROW(host.afterNamedCall(misspelt, 1, [] {}), std::invalid_argument);
    EXPECT_THROW((void)host.callCount(misspelt), std::invalid_argument);
    EXPECT_TRUE(host.failing.empty());
}

TEST(FakeHostAdapter, InjectionsByALoggedNameTakeEffect) {
    FakeHostAdapter host;
    FakeControl& volume = host.addTrackControl(TargetKind::trackVolume, "T1", "Drums");
    int hookRuns = 0;
    host.afterNamedCall("setTargetValue", 1, [&] { ++hookRuns; });
    host.failing.insert("setTargetValue");
    EXPECT_FALSE(host.setTargetValue(volume.capture.identity, 0.25));
    host.failing.erase("setTargetValue");
    EXPECT_TRUE(host.setTargetValue(volume.capture.identity, 0.25));
    EXPECT_EQ(host.callCount("setTargetValue"), 2u);
    EXPECT_EQ(hookRuns, 1);
}

TEST(FakeHostAdapter, TheBrowserRevisionIsThatOfTheActiveProjectAndTheLogCanBeStopped) {
    FakeHostAdapter host;
    host.addProject(2, "Other").targetBrowserRevision = 9;
    EXPECT_EQ(host.projectTargetBrowserRevision(), std::nullopt) << "project 1 offers none";
    host.activeProject().targetBrowserRevision = 4;
    EXPECT_EQ(host.projectTargetBrowserRevision(), 4u);
    host.switchToProject(2);
    EXPECT_EQ(host.projectTargetBrowserRevision(), 9u);
    host.failing.insert("projectTargetBrowserRevision");
    EXPECT_EQ(host.projectTargetBrowserRevision(), std::nullopt);
    EXPECT_EQ(host.callCount("projectTargetBrowserRevision"), 4u);

    host.logCalls = false;
    host.calls.clear();
    EXPECT_EQ(host.projectTargetBrowserRevision(), std::nullopt) << "still failing, unlogged";
    EXPECT_TRUE(host.calls.empty());
}

} // namespace
} // namespace tonvik::fake
