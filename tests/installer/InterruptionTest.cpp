// An installer killed after any change on disk, during an operation or during the recovery
// that follows, leaves a folder that the next run puts back exactly as it was.
#include "InstallerFixtures.h"

#include "installer/InstallPaths.h"

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>

namespace tonvik {
namespace {

using namespace fixture;

struct Scenario {
    std::string name;
    std::function<void(const fs::path&)> prepare;
    std::function<void(MacInstallTransaction&)> operation;
};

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
    return stoppedAfterChange(n, [&](const MacInstallTransaction::ChangeObserver& observer) {
        MacInstallTransaction transaction(root, reaperClosed, observer);
        scenario.operation(transaction);
    });
}

Snapshot recovered(const fs::path& root) {
    { MacInstallTransaction transaction(root, reaperClosed); }
    EXPECT_FALSE(fs::exists(root / journalPath));
    return snapshot(root);
}

class Interruption : public testing::TestWithParam<Scenario> {};

TEST_P(Interruption, EveryStopIsRolledBackToTheFolderAsItWas) {
    const Scenario& scenario = GetParam();
    Snapshot completed;
    {
        const ResourceFolder resource;
        scenario.prepare(resource.path());
        MacInstallTransaction transaction(resource.path(), reaperClosed);
        scenario.operation(transaction);
        completed = snapshot(resource.path());
    }
    int pendingStops = 0;
    for (int n = 1;; ++n) {
        const ResourceFolder resource;
        scenario.prepare(resource.path());
        const Snapshot before = snapshot(resource.path());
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
        EXPECT_EQ(recovered(resource.path()), before) << "second recovery, change " << n;
    }
    EXPECT_GE(pendingStops, 2);
}

TEST_P(Interruption, ARecoveryStoppedAnywhereIsFinishedByTheNextRun) {
    const Scenario& scenario = GetParam();
    for (int n = 1;; ++n) {
        bool stopped = false;
        bool pending = false;
        {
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

INSTANTIATE_TEST_SUITE_P(Operations, Interruption, testing::ValuesIn(scenarios),
                         [](const testing::TestParamInfo<Scenario>& info) {
                             std::string name;
                             for (const char c : info.param.name) {
                                 name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             }
                             return name;
                         });

} // namespace
} // namespace tonvik
