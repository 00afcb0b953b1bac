// The names on disk are what every other run of the installer, older and newer, looks for:
// each is spelt out here, so that renaming one in the code alone fails.
#include "InstallerFixtures.h"

#include <gtest/gtest.h>

namespace tonvik {
namespace {

using namespace fixture;

TEST(OnDiskNames, EveryFileOfAnInstallIsWhereItIsExpected) {
    const ResourceFolder resource;
    const fs::path& root = resource.path();
    writeFile(root / "UserPlugins/reaper_tonvik_probe.dylib", "Tonvik probe");
    const auto install = [&](const MacInstallTransaction::ChangeObserver& observer) {
        MacInstallTransaction(root, reaperClosed, observer).install(samplePayload("new"), "0.99");
    };
    // Stopped once the journal is down: after the probe's backup, "record.json" and the journal.
    ASSERT_TRUE(stoppedAfterChange(3, install));
    EXPECT_TRUE(fs::is_regular_file(root / "Tonvik/.installer-lock"));
    const std::vector<fs::path> backups = backupFolders(root);
    ASSERT_EQ(backups.size(), 1u);
    EXPECT_EQ(backups[0].parent_path(), root / "Tonvik/Install Backups");
    EXPECT_EQ(readFile(backups[0] / "3.bak"), "Tonvik probe");
    EXPECT_EQ(readFile(backups[0] / "record.json"),
              readFile(root / "Tonvik/install-pending-mac.json"));

    install({}); // recovers, then installs
    for (const char* path :
         {"UserPlugins/reaper_tonvik.dylib", "Effects/Tonvik_Norm_Gain_Static.jsfx",
          "Tonvik/Factory Preset Templates/Tone Finder with LP and HP.json",
          "Tonvik/install-manifest-mac.json"}) {
        EXPECT_TRUE(fs::is_regular_file(root / path)) << path;
    }
    EXPECT_FALSE(fs::exists(root / "UserPlugins/reaper_tonvik_probe.dylib"));
    EXPECT_FALSE(fs::exists(root / "Tonvik/install-pending-mac.json"));
}

} // namespace
} // namespace tonvik
