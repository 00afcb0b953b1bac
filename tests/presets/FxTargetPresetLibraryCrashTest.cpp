// A real process changing presets, killed at random moments: after every kill the next
// listing shows each preset it was changing in its old or its new version, whole, a renamed
// one exactly once, and nothing hidden is left in the folder or beside it. Every tenth kill
// falls on a first save into a missing folder.
#include "presets/FxPresetLibraryFiles.h"
#include "presets/FxTargetPresetLibrary.h"
#include "tests/presets/PresetCrashScene.h"
#include "tests/presets/PresetFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <functional>
#include <map>
#include <random>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace tonvik {
namespace {

namespace fs = std::filesystem;

// Starts the writer with the arguments after its own name; 0 when it could not be started.
pid_t startWriter(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), TONVIK_PRESET_CRASH_WRITER);
    std::vector<char*> pointers;
    for (std::string& argument : arguments) {
        pointers.push_back(argument.data());
    }
    pointers.push_back(nullptr);
    pid_t writer = 0;
    return ::posix_spawn(&writer, TONVIK_PRESET_CRASH_WRITER, nullptr, nullptr, pointers.data(),
                         environ) == 0
               ? writer
               : 0;
}

// Runs the writer on the folder and kills it the delay after it started; false when it ended
// on its own or could not be run.
bool killedWriter(const fs::path& folder, std::chrono::microseconds delay) {
    int ready[2];
    if (::pipe(ready) != 0) {
        return false;
    }
    const pid_t writer = startWriter({folder.string(), std::to_string(ready[1])});
    ::close(ready[1]);
    char running = 0;
    const bool started = writer != 0 && ::read(ready[0], &running, 1) == 1;
    ::close(ready[0]);
    if (writer == 0) {
        return false;
    }
    if (started) {
        std::this_thread::sleep_for(delay);
    }
    ::kill(writer, SIGKILL);
    int status = 0;
    return ::waitpid(writer, &status, 0) == writer && started && WIFSIGNALED(status) &&
           WTERMSIG(status) == SIGKILL;
}

// Runs the writer's one operation, killed after the step; the writer's status.
int writerStatus(const fs::path& folder, const std::string& operation, int step) {
    const pid_t writer = startWriter({folder.string(), operation, std::to_string(step)});
    int status = -1;
    if (writer == 0 || ::waitpid(writer, &status, 0) != writer) {
        return -1;
    }
    return status;
}

std::vector<std::string> hiddenEntries(const fs::path& folder) {
    std::vector<std::string> hidden;
    std::error_code error;
    for (const fs::path& place : {folder, folder.parent_path()}) {
        for (fs::directory_iterator child(place, error), end; !error && child != end;
             child.increment(error)) {
            const std::string name = child->path().filename().string();
            if (name.front() == '.') {
                hidden.push_back(name);
            }
        }
    }
    return hidden;
}

class PresetLibraryCrash : public fixture::PresetFolderTest {
  public:
    void sweep(int kills) {
        const unsigned seed = std::random_device{}();
        std::mt19937 random(seed);
        std::uniform_int_distribution<int> delay(0, 4000);
        std::map<std::string, int> listedBefore;
        int leftHidden = 0;
        for (int kill = 0; kill < kills; ++kill) {
            const bool firstSave = kill % 10 == 0;
            if (firstSave) {
                fs::remove_all(folder);
                listedBefore.clear();
            }
            const std::chrono::microseconds wait(firstSave ? delay(random) / 10 : delay(random));
            const std::string trace = "seed " + std::to_string(seed) + ", kill " +
                                      std::to_string(kill) + " after " +
                                      std::to_string(wait.count()) + " us";
            ASSERT_TRUE(killedWriter(folder, wait)) << trace;
            leftHidden += hiddenEntries(folder).empty() ? 0 : 1;
            const std::map<std::string, int> listed = checkListing(listedBefore, trace);
            if (HasFailure()) {
                return;
            }
            listedBefore = listed;
        }
        std::printf("%d kills, %d left hidden files that the next listing settled\n", kills,
                    leftHidden);
    }

    // Each operation killed after each of its steps in turn, until one runs to its end.
    void killAtEveryStep(const std::string& operation, const std::function<void()>& prepare,
                         const std::string& changedName) {
        int step = 1;
        for (;; ++step) {
            const std::string trace = operation + " killed after step " + std::to_string(step);
            fs::remove_all(folder);
            prepare();
            const std::map<std::string, int> before = checkListing({}, trace + ", before");
            const int status = writerStatus(folder, operation, step);
            ASSERT_TRUE(WIFEXITED(status) || (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL))
                << trace;
            ASSERT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) != 0) << trace;
            const std::map<std::string, int> after = checkListing(before, trace);
            if (WIFEXITED(status)) {
                // A replace keeps its name; its new text is checked by the caller.
                EXPECT_TRUE(changedName.empty() ||
                            after.contains(changedName) != before.contains(changedName))
                    << trace;
                break;
            }
            ASSERT_LT(step, 40) << trace << ": the operation never ends";
        }
        EXPECT_GT(step, 2) << operation;
        std::printf("%s: killed after each of its %d steps\n", operation.c_str(), step - 1);
    }

  private:
    // The listing after a kill, by preset name, checked against the one before it.
    std::map<std::string, int> checkListing(const std::map<std::string, int>& before,
                                            const std::string& trace) {
        const FxPresetLibraryScan scan = library.scan();
        EXPECT_TRUE(scan.faults.empty()) << trace << ": " << scan.faults.front().message;
        std::map<std::string, int> listed;
        for (const FxPresetLibraryEntry& entry : scan.entries) {
            ++listed[entry.preset.name];
            const std::string text = read(entry.path);
            if (entry.preset.name == crash::kReplaced) {
                EXPECT_TRUE(text == crash::replacedText(0) || text == crash::replacedText(1))
                    << trace;
            } else {
                EXPECT_EQ(text, serializeFxTargetPresetJson(crash::renamed(entry.preset.name)))
                    << trace << ": " << entry.path;
            }
        }
        for (const auto& [name, count] : listed) {
            EXPECT_EQ(count, 1) << trace << ": " << name;
            EXPECT_TRUE(name == crash::kReplaced || name == crash::kBefore ||
                        name == crash::kAfter || name == crash::kSaved)
                << trace << ": " << name;
        }
        if (before.contains(crash::kReplaced)) {
            EXPECT_TRUE(listed.contains(crash::kReplaced)) << trace;
        }
        const bool renamedBefore =
            before.contains(crash::kBefore) || before.contains(crash::kAfter);
        const int renamedNow =
            (listed.contains(crash::kBefore) ? 1 : 0) + (listed.contains(crash::kAfter) ? 1 : 0);
        EXPECT_LE(renamedNow, 1) << trace << ": two of a rename";
        if (renamedBefore) {
            EXPECT_EQ(renamedNow, 1) << trace << ": the renamed preset is missing";
        }
        EXPECT_EQ(hiddenEntries(folder), std::vector<std::string>{}) << trace;
        std::error_code error;
        // Where nothing was listed before, only a first save can have made the folder.
        if (before.empty() && fs::exists(folder, error)) {
            EXPECT_FALSE(fs::is_empty(folder, error)) << trace << ": an empty folder";
        }
        return listed;
    }
};

// The steps of each change, each one the last before a kill: the folder then lists the old
// or the new version, a renamed preset once, and nothing hidden stays.
TEST_F(PresetLibraryCrash, AKillAfterAnyStepOfAChangeLeavesTheOldOrTheNewVersion) {
    const auto holding = [this](const FxTargetPreset& preset) {
        return [this, preset] { writePreset("preset.json", preset); };
    };
    killAtEveryStep("replace", holding(crash::replacedVersion(0)), "");
    const std::string replaced = read(library.scan().entries.front().path);
    EXPECT_EQ(replaced, crash::replacedText(1));
    killAtEveryStep("rename", holding(crash::renamed(crash::kBefore)), crash::kBefore);
    killAtEveryStep("erase", holding(crash::renamed(crash::kSaved)), crash::kSaved);
    killAtEveryStep("save", holding(crash::replacedVersion(0)), crash::kSaved);
    // The first save into a folder that is not there yet.
    killAtEveryStep("save", [] {}, crash::kSaved);
}

TEST_F(PresetLibraryCrash, AKilledWriterLeavesEveryPresetListedOnceAndWhole) {
    sweep(40);
}

TEST_F(PresetLibraryCrash, SweepOfSixHundredKills) {
    sweep(600);
}

} // namespace
} // namespace tonvik
