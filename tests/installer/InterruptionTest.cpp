// An installer killed after any change on disk, or at any moment at all, during an
// operation or during the recovery that follows, leaves a folder that the next run puts
// back exactly as it was, or that holds the operation's complete result.
#include "InstallerFixtures.h"

#include "installer/InstallPaths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <ostream>
#include <random>
#include <set>

namespace tonvik {
namespace {

using namespace fixture;

// prepare runs anew on each new folder, while operation receives a transaction built by the
// caller, so one scenario serves observed and plain runs.
struct Scenario {
    std::string name;
    std::function<void(const fs::path&)> prepare;
    std::function<void(MacInstallTransaction&)> operation;
};

// googletest finds this by argument-dependent lookup; without it a failure would print the
// struct's raw bytes.
void PrintTo(const Scenario& scenario, std::ostream* out) {
    *out << scenario.name;
}

const Scenario scenarios[] = {
    {"first install over a manual copy and a probe build",
     [](const fs::path& root) {
         writeFile(root / libraryPath, "manual copy");
         writeFile(root / legacyPath, "Tonvik probe");
     },
     [](MacInstallTransaction& t) { t.install(samplePayload("new"), "0.99"); }},
    {"update", [](const fs::path& root) { installed(root, "old"); },
     [](MacInstallTransaction& t) { t.install(samplePayload("new"), "0.99"); }},
    {"remove keeping Norm Gain", [](const fs::path& root) { installed(root, "old"); },
     [](MacInstallTransaction& t) { t.remove(false); }},
    {"remove all", [](const fs::path& root) { installed(root, "old"); },
     [](MacInstallTransaction& t) { t.remove(true); }},
};

// Stops a fresh run of the scenario after its n-th change; true when it was stopped.
bool stopOperation(const Scenario& scenario, const fs::path& root, int n) {
    // The transaction is built inside the child, so changes reported by its constructor count
    // towards n too, while those of prepare do not.
    return stoppedAfterChange(n, [&](const MacInstallTransaction::ChangeObserver& observer) {
        MacInstallTransaction transaction(root, reaperClosed, observer);
        scenario.operation(transaction);
    });
}

Snapshot completedState(const Scenario& scenario) {
    const ResourceFolder resource;
    scenario.prepare(resource.path());
    MacInstallTransaction transaction(resource.path(), reaperClosed);
    scenario.operation(transaction);
    return snapshot(resource.path());
}

// Opening a transaction and closing it without an operation is what has to carry out a pending
// recovery, so the journal must be gone afterwards. With nothing pending, the tests expect the
// folder unchanged.
Snapshot recovered(const fs::path& root) {
    {
        MacInstallTransaction transaction(root, reaperClosed);
    }
    EXPECT_FALSE(fs::exists(root / journalPath));
    return snapshot(root);
}

// The empty folders under the resource folder, the installer's backups aside: a rolled-back
// run leaves none that it made.
std::set<std::string> emptyFolders(const fs::path& root) {
    // snapshot leaves folders out by default, so empty ones left by a roll-back show up only here.
    // Links are excluded because is_directory follows them.
    std::set<std::string> empty;
    for (auto entry = fs::recursive_directory_iterator(root);
         entry != fs::recursive_directory_iterator(); ++entry) {
        const std::string relative = entry->path().lexically_relative(root).string();
        if (relative == "Tonvik/Install Backups") {
            entry.disable_recursion_pending();
        } else if (entry->is_directory() && !entry->is_symlink() && fs::is_empty(entry->path())) {
            empty.insert(relative);
        }
    }
    return empty;
}

class Interruption : public testing::TestWithParam<Scenario> {};

// n rises until the operation outruns it: with five changes, n = 1 to 5 stop the child, and n = 6
// finishes, is compared with the completed state and ends the loop. Each n gets a new folder, so
// no stop builds on another. While the journal exists, recovery has to restore the earlier state.
TEST_P(Interruption, EveryStopIsRolledBackToTheFolderAsItWas) {
    const Scenario& scenario = GetParam();
    const Snapshot completed = completedState(scenario);
    int pendingStops = 0;
    for (int n = 1;; ++n) {
        const ResourceFolder resource;
        scenario.prepare(resource.path());
        const Snapshot before = snapshot(resource.path());
        const std::set<std::string> emptyBefore = emptyFolders(resource.path());
        if (!stopOperation(scenario, resource.path(), n)) {
            EXPECT_EQ(snapshot(resource.path()), completed);
            break;
        }
        if (!fs::exists(resource.path() / journalPath)) {
            // Stopped before the journal was written (nothing installed was touched) or
            // after it was removed (everything was).
            const Snapshot now = snapshot(resource.path());
            EXPECT_TRUE(now == before || now == completed) << "stopped after change " << n;
            EXPECT_EQ(recovered(resource.path()), now) << "stopped after change " << n;
            continue;
        }
        ++pendingStops;
        EXPECT_EQ(recovered(resource.path()), before) << "stopped after change " << n;
        EXPECT_EQ(emptyFolders(resource.path()), emptyBefore) << "stopped after change " << n;
        // Recovering again must find nothing left to do.
        EXPECT_EQ(recovered(resource.path()), before) << "second recovery, change " << n;
    }
    // If no stop left a journal behind, the loop could pass without testing any roll-back.
    EXPECT_GE(pendingStops, 2);
}

// For an n that leaves a journal, m walks through the changes of the recovery itself. If the
// recovery makes three, m = 1 to 3 stop it and m = 4 lets it finish, which ends the inner loop.
TEST_P(Interruption, ARecoveryStoppedAnywhereIsFinishedByTheNextRun) {
    const Scenario& scenario = GetParam();
    for (int n = 1;; ++n) {
        bool stopped = false;
        bool pending = false;
        {
            // This first pass only finds out whether stop n happens and leaves a journal.
            const ResourceFolder resource;
            scenario.prepare(resource.path());
            stopped = stopOperation(scenario, resource.path(), n);
            pending = fs::exists(resource.path() / journalPath);
        }
        if (!stopped) {
            break;
        }
        for (int m = 1; pending; ++m) {
            const ResourceFolder resource;
            scenario.prepare(resource.path());
            const Snapshot before = snapshot(resource.path());
            // Recovery alters the folder, so each m repeats stop n in a new one. This relies on
            // the operation making the same number of changes each time.
            ASSERT_TRUE(stopOperation(scenario, resource.path(), n));
            const bool recoveryStopped =
                stoppedAfterChange(m, [&](const MacInstallTransaction::ChangeObserver& observer) {
                    MacInstallTransaction transaction(resource.path(), reaperClosed, observer);
                });
            EXPECT_EQ(recovered(resource.path()), before)
                << "stopped after change " << n << ", its recovery after change " << m;
            pending = recoveryStopped;
        }
    }
}

// The number of changes on disk one run makes.
int changesOf(const std::function<void(const MacInstallTransaction::ChangeObserver&)>& run) {
    int changes = 0;
    // Runs in this process, since a count kept in a forked child would be lost.
    run([&] { ++changes; });
    return changes;
}

// Kills at random moments, not only at a change on disk: after a random change, a random
// delay lands the kill in the middle of a write, a flush or a rename; half the runs kill
// the recovery that follows in the same way.
TEST_P(Interruption, AKillAtAnyMomentIsRolledBackOrLeftComplete) {
    const Scenario& scenario = GetParam();
    const Snapshot completed = completedState(scenario);
    const auto operationOn = [&](const fs::path& root) {
        // root is copied because the returned lambda outlives this call; scenario lives as long as
        // the test and is held by reference.
        return [&scenario, root](const MacInstallTransaction::ChangeObserver& observer) {
            MacInstallTransaction transaction(root, reaperClosed, observer);
            scenario.operation(transaction);
        };
    };
    int changes = 0;
    {
        const ResourceFolder resource;
        scenario.prepare(resource.path());
        changes = changesOf(operationOn(resource.path()));
    }
    // Shown on failure so that the same draws can be repeated, though the timing of the kill still
    // varies.
    const unsigned seed = std::random_device()();
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> delay(0, 1500); // microseconds
    const auto start = std::chrono::steady_clock::now();
    for (int run = 0;
         run < 24 && std::chrono::steady_clock::now() - start < std::chrono::seconds(3); ++run) {
        const ResourceFolder resource;
        scenario.prepare(resource.path());
        const Snapshot before = snapshot(resource.path());
        // Both ends are included: 0 counts the delay from the start, and the highest value lets
        // the kill fall after the last change.
        const int killedAt = std::uniform_int_distribution<int>(0, changes)(random);
        // The result is ignored because a run that finished before the kill has to pass the same
        // check.
        killedAfterChange(killedAt, std::chrono::microseconds(delay(random)),
                          operationOn(resource.path()));
        if (run % 2 == 1 && fs::exists(resource.path() / journalPath)) {
            // A recovery that makes fewer changes than the number drawn simply finishes, which is
            // a valid case too.
            const int recoveryKilledAt = std::uniform_int_distribution<int>(0, 6)(random);
            killedAfterChange(recoveryKilledAt, std::chrono::microseconds(delay(random)),
                              [&](const MacInstallTransaction::ChangeObserver& observer) {
                                  MacInstallTransaction(resource.path(), reaperClosed, observer);
                              });
        }
        const Snapshot now = recovered(resource.path());
        // Either state is accepted because the kill may land before or after the operation became
        // final; a mix of the two fails.
        EXPECT_TRUE(now == before || now == completed)
            << "seed " << seed << ", run " << run << ", killed after change " << killedAt;
    }
}

INSTANTIATE_TEST_SUITE_P(Operations, Interruption, testing::ValuesIn(scenarios),
                         [](const testing::TestParamInfo<Scenario>& info) {
                             std::string name;
                             for (const char c : info.param.name) {
                                 // googletest allows only letters, digits and underscores here, so
                                 // "remove all" becomes "remove_all". The cast is needed because
                                 // isalnum is undefined for negative char values.
                                 name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             }
                             return name;
                         });

} // namespace
} // namespace tonvik
