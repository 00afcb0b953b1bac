/*
 * Checks process detection against real processes: a copy of sleep is started under a chosen file
 * name, looked for, and stopped again. The machine must have no REAPER running, as the first
 * assertion demands.
 */
#include "InstallerFixtures.h"

#include "installer/ReaperProcessList.h"

#include <gtest/gtest.h>

#include <csignal>
#include <spawn.h>
#include <sys/wait.h>

namespace tonvik {
namespace {

using namespace fixture;

// Starts a copy of sleep under the given file name; the caller ends it.
pid_t startProcessNamed(const fs::path& executable) {
    fs::copy_file("/bin/sleep", executable);
    char seconds[] = "30";
    char* const arguments[] = {const_cast<char*>(executable.c_str()), seconds, nullptr};
    pid_t pid = -1;
    EXPECT_EQ(::posix_spawn(&pid, executable.c_str(), nullptr, nullptr, arguments, nullptr), 0);
    return pid;
}

// Waiting after the kill collects the child, so that no zombie is left when the next check looks
// for processes.
void stop(pid_t pid) {
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
}

TEST(ReaperIsRunning, FindsAnExecutableNamedReaperInAnyCase) {
    ASSERT_FALSE(reaperIsRunning()) << "a REAPER process already runs on this machine";
    const TemporaryFolder folder;
    for (const char* name : {"Reaper", "reaper", "REAPER"}) {
        const pid_t pid = startProcessNamed(folder.path() / name);
        EXPECT_TRUE(reaperIsRunning()) << name;
        stop(pid);
        EXPECT_FALSE(reaperIsRunning()) << name;
    }
    // A name that merely begins with "reaper" must not count.
    const pid_t other = startProcessNamed(folder.path() / "reaperish");
    EXPECT_FALSE(reaperIsRunning());
    stop(other);
}

} // namespace
} // namespace tonvik
