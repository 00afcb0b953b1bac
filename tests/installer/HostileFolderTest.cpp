// A resource folder that someone else changes while the installer works in it: links planted
// where the installer writes, and folders on the way swapped for links while it runs.
#include "InstallerFixtures.h"

#include "installer/InstallPaths.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <random>
#include <thread>

namespace tonvik {
namespace {

using namespace fixture;

TEST(HostileFolder, NothingIsWrittenThroughALinkPlantedAtATemporaryName) {
    const struct {
        std::string temporary; // relative to the resource folder
        bool hardLink;
    } cases[] = {
        {"UserPlugins/.reaper_tonvik.dylib.tonvik-partial", true},
        {"UserPlugins/.reaper_tonvik.dylib.tonvik-partial", false},
        {"Tonvik/.install-manifest-mac.json.tonvik-partial", true},
        {"Tonvik/.install-pending-mac.json.tonvik-partial", true},
        {"Tonvik/.install-pending-mac.json.tonvik-partial", false},
    };
    for (const auto& c : cases) {
        const ResourceFolder resource;
        const TemporaryFolder elsewhere;
        const fs::path victim = elsewhere.path() / "someone else's file";
        writeFile(victim, "not the installer's");
        fs::create_directories((resource.path() / c.temporary).parent_path());
        if (c.hardLink) {
            fs::create_hard_link(victim, resource.path() / c.temporary);
        } else {
            fs::create_symlink(victim, resource.path() / c.temporary);
        }
        Snapshot expected = snapshot(resource.path());
        expected.erase(c.temporary);
        for (const auto& [path, content] : samplePayload("new")) {
            expected[path] = std::string(content.begin(), content.end());
        }

        installed(resource.path(), "new");
        EXPECT_EQ(readFile(victim), "not the installer's") << c.temporary;
        EXPECT_EQ(fs::hard_link_count(victim), 1u) << c.temporary;
        expected[std::string(receiptPath)] = *readFile(resource.path() / receiptPath);
        EXPECT_EQ(snapshot(resource.path()), expected) << c.temporary;
    }
}

// Swaps a folder and a link to an outside folder in one step, so the folder's name always
// holds one or the other.
void exchange(const fs::path& first, const fs::path& second) {
#ifdef __APPLE__
    const int result = ::renamex_np(first.c_str(), second.c_str(), RENAME_SWAP);
#else
    const int result =
        ::renameat2(AT_FDCWD, first.c_str(), AT_FDCWD, second.c_str(), RENAME_EXCHANGE);
#endif
    if (result != 0) {
        throw fs::filesystem_error("cannot exchange", first, second,
                                   std::error_code(errno, std::generic_category()));
    }
}

// Until stopped, a thread keeps swapping `folder` for a link to `outside` and back, at
// random moments.
class FolderSwapper {
  public:
    FolderSwapper(const fs::path& folder, const fs::path& outside, unsigned seed)
        : folder_(folder), link_(folder.string() + ".swap") {
        fs::create_directory_symlink(outside, link_);
        thread_ = std::thread([this, seed] { run(seed); });
    }
    ~FolderSwapper() { stop(); }
    FolderSwapper(const FolderSwapper&) = delete;
    FolderSwapper& operator=(const FolderSwapper&) = delete;

    // Leaves the folder in place; answers what went wrong with the swaps, if anything.
    std::string stop() {
        if (thread_.joinable()) {
            stop_ = true;
            thread_.join();
            fs::remove(link_);
        }
        return failure_;
    }

  private:
    void run(unsigned seed) {
        std::mt19937 random(seed);
        std::uniform_int_distribution<int> pause(0, 200);
        try {
            while (!stop_) {
                exchange(folder_, link_);
                std::this_thread::sleep_for(std::chrono::microseconds(pause(random)));
                exchange(folder_, link_);
                std::this_thread::sleep_for(std::chrono::microseconds(pause(random)));
            }
        } catch (const std::exception& error) {
            failure_ = error.what();
        }
    }

    fs::path folder_;
    fs::path link_;
    std::atomic<bool> stop_{false};
    std::string failure_; // written by the thread, read once it has ended
    std::thread thread_;
};

struct RaceScenario {
    std::string name;
    std::function<void(const fs::path&)> prepare;
    std::function<void(MacInstallTransaction&)> operation;
};

const RaceScenario raceScenarios[] = {
    {"install", [](const fs::path&) {},
     [](MacInstallTransaction& t) { t.install(samplePayload("new"), "0.99"); }},
    {"update", [](const fs::path& root) { installed(root, "old"); },
     [](MacInstallTransaction& t) { t.install(samplePayload("new"), "0.99"); }},
    {"remove", [](const fs::path& root) { installed(root, "old"); },
     [](MacInstallTransaction& t) { t.remove(true); }},
};

// A resource folder "resource" with folders of the user's own on the way, and beside it an
// "outside" folder laid out like one, where a followed link would write.
struct RaceFolders {
    TemporaryFolder scratch;
    fs::path resource = scratch.path() / "resource";
    fs::path outside = scratch.path() / "outside";

    explicit RaceFolders(const RaceScenario& scenario) {
        for (const fs::path& root : {resource, outside}) {
            writeFile(root / "reaper.ini", "[reaper]\n");
            writeFile(root / "UserPlugins/other.dylib", "another extension");
            writeFile(root / "Effects/mine.jsfx", "desc:mine");
            writeFile(root / "Tonvik/FX Target Presets/Mine.json", "{\"mine\":true}");
        }
        writeFile(outside / "reaper_tonvik.dylib", "outside library");
        writeFile(outside / "Tonvik_Norm_Gain_Static.jsfx", "outside effect");
        scenario.prepare(resource);
    }
};

Snapshot completedState(const RaceScenario& scenario) {
    const RaceFolders folders(scenario);
    MacInstallTransaction transaction(folders.resource, reaperClosed);
    scenario.operation(transaction);
    return snapshot(folders.resource);
}

// Runs of each scenario and swapped folder: enough for the swaps to land at every step of
// a run many times over, bounded in time as well.
constexpr int runsPerCase = 12;
constexpr auto timeBudget = std::chrono::seconds(8);

TEST(HostileFolder, AFolderSwappedForALinkMidRunNeverRedirectsAWrite) {
    const auto start = std::chrono::steady_clock::now();
    unsigned seed = std::random_device()();
    int runs = 0;
    int refused = 0;
    for (const RaceScenario& scenario : raceScenarios) {
        const Snapshot completed = completedState(scenario);
        for (const std::string swapped : {"UserPlugins", "Effects", "Tonvik", ""}) {
            for (int run = 0; run < runsPerCase; ++run) {
                if (std::chrono::steady_clock::now() - start > timeBudget) {
                    break;
                }
                const RaceFolders folders(scenario);
                const Snapshot before = snapshot(folders.resource);
                const Snapshot outside = snapshot(folders.outside, true);
                const fs::path folder =
                    swapped.empty() ? folders.resource : folders.resource / swapped;
                std::string failure;
                bool done = false;
                FolderSwapper swapper(folder, folders.outside, ++seed);
                try {
                    MacInstallTransaction transaction(folders.resource, reaperClosed);
                    scenario.operation(transaction);
                    done = true;
                } catch (const std::exception& error) {
                    failure = error.what();
                }
                ASSERT_EQ(swapper.stop(), "");
                const std::string trace = scenario.name + ", swapping \"" + swapped + "\", seed " +
                                          std::to_string(seed) + ": " + failure;
                ++runs;
                if (done) {
                    EXPECT_EQ(snapshot(folders.resource), completed) << trace;
                } else {
                    ++refused;
                    // A roll-back the swaps stopped too is finished by the next run.
                    MacInstallTransaction next(folders.resource, reaperClosed);
                    EXPECT_EQ(snapshot(folders.resource), before) << trace;
                }
                EXPECT_EQ(snapshot(folders.outside, true), outside) << trace;
            }
        }
    }
    EXPECT_GE(runs, 9);
    EXPECT_GT(refused, 0) << "no swap was ever seen";
}

// "Tonvik" swapped for a link at the moment its journal is removed, when the run's outcome is
// settled: a run that completed reports success, one that was rolled back reports its own
// failure, and the next run finds the folder as that outcome left it.
TEST(HostileFolder, ATonvikFolderSwappedAsTheJournalGoesKeepsTheRunsOutcome) {
    const struct {
        const RaceScenario& scenario;
        int reaperOpensAtTest; // REAPER is found running at this call of the test, if any
        std::string message;
        bool rolledBack;
    } cases[] = {
        {raceScenarios[2], 0, "", false},
        // the constructor and apply ask first; the first replacement then meets REAPER
        {raceScenarios[1], 3,
         "REAPER reopened during installation. Quit it and run setup again to recover.", true},
    };
    for (const auto& c : cases) {
        const RaceFolders folders(c.scenario);
        const Snapshot before = snapshot(folders.resource);
        const Snapshot outside = snapshot(folders.outside, true);
        const fs::path tonvik = folders.resource / "Tonvik";
        const fs::path link = folders.resource / "Tonvik.swap";
        fs::create_directory_symlink(folders.outside, link);
        bool journalSeen = false;
        bool swapped = false;
        int reaperTests = 0;
        const std::string message = refusal([&] {
            MacInstallTransaction transaction(
                folders.resource, [&] { return ++reaperTests == c.reaperOpensAtTest; },
                [&] {
                    if (swapped) {
                        return;
                    }
                    if (fs::exists(folders.resource / journalPath)) {
                        journalSeen = true;
                    } else if (journalSeen) {
                        exchange(tonvik, link);
                        swapped = true;
                    }
                });
            c.scenario.operation(transaction);
        });
        if (swapped) {
            exchange(tonvik, link);
        }
        fs::remove(link);
        const std::string trace = c.scenario.name + ": " + message;
        EXPECT_TRUE(swapped) << trace;
        EXPECT_EQ(message, c.message) << trace;
        {
            MacInstallTransaction next(folders.resource, reaperClosed);
        }
        EXPECT_EQ(snapshot(folders.resource), c.rolledBack ? before : completedState(c.scenario))
            << trace;
        EXPECT_EQ(snapshot(folders.outside, true), outside) << trace;
    }
}

// Every file named "install-pending-mac.json" anywhere under root.
std::vector<fs::path> journalsUnder(const fs::path& root) {
    std::vector<fs::path> found;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
        if (entry.path().filename() == fs::path(journalPath).filename()) {
            found.push_back(entry.path());
        }
    }
    return found;
}

// "Tonvik" renamed after each change of an update in turn: where the run has still to write or
// remove its journal, it fails, and it never ends in success with a journal left anywhere.
TEST(HostileFolder, ATonvikFolderMovedMidRunNeverEndsInSuccessWithItsJournalLeft) {
    const std::string moved =
        "The Tonvik folder was moved or replaced during setup. Put it back, then run setup again.";
    int failed = 0;
    for (int change = 1;; ++change) {
        const ResourceFolder resource;
        installed(resource.path(), "old");
        int changes = 0;
        const std::string message = refusal([&] {
            MacInstallTransaction(resource.path(), reaperClosed, [&] {
                if (++changes == change) {
                    fs::rename(resource.path() / "Tonvik", resource.path() / "Tonvik.moved");
                }
            }).install(samplePayload("new"), "0.99");
        });
        const std::string trace = "moved after change " + std::to_string(change) + ": " + message;
        if (changes < change) {
            EXPECT_GT(failed, 0) << "no move was ever met";
            break; // the run made fewer changes: every step has been tried
        }
        if (message.empty()) {
            EXPECT_TRUE(journalsUnder(resource.path()).empty()) << trace;
            EXPECT_EQ(changes, change) << trace; // only a move after the last change succeeds
            continue;
        }
        ++failed;
        EXPECT_NE(message.find(moved), std::string::npos) << trace;
    }
}

} // namespace
} // namespace tonvik
