// A disk that fills up while the installer works: no partial file of its own stays behind to
// hold the room that the roll-back needs, and the user learns what to free.
#include "InstallerFixtures.h"

#include "installer/InstallPaths.h"

#include <gtest/gtest.h>

#include <fstream>

namespace tonvik {
namespace {

using namespace fixture;

constexpr std::size_t diskSize = 256 * 1024;

// A library larger than the whole disk, so its write always runs out of room.
PayloadMap payloadTooLargeForTheDisk() {
    PayloadMap payload = samplePayload("new");
    payload[std::string(libraryPath)] = Bytes(diskSize, 'L');
    return payload;
}

// Fills what room is left on the disk holding the folder.
void fillTheDisk(const fs::path& filler) {
    std::ofstream file(filler, std::ios::binary);
    const std::string block(4096, 'F');
    while (file.write(block.data(), static_cast<std::streamsize>(block.size())) && file.flush()) {
    }
}

std::string noRoomFor(const fs::path& file, const std::string& room) {
    return "There is not enough free space to write " + file.string() + ". Free at least " + room +
           " on its disk, then run setup again.";
}

class FullDisk : public testing::Test {
  protected:
    void SetUp() override {
        if (!disk.mounted()) {
            GTEST_SKIP() << "a small disk of its own needs the right to mount a tmpfs";
        }
        resource.emplace(disk.path());
        installed(resource->path(), "old");
        before = snapshot(resource->path());
    }

    const fs::path& root() const { return resource->path(); }

    SmallDisk disk{diskSize};
    std::optional<ResourceFolder> resource;
    Snapshot before;
};

TEST_F(FullDisk, AnUpdateThatRunsOutOfRoomIsRolledBackCompletely) {
    EXPECT_EQ(refusal([&] {
                  MacInstallTransaction(root(), reaperClosed)
                      .install(payloadTooLargeForTheDisk(), "0.99");
              }),
              noRoomFor(root() / libraryPath, "263 KB"));
    EXPECT_EQ(snapshot(root()), before); // hidden files included: no partial file is left
}

// The disk is full to the last block when the first replacement fails: nothing was replaced,
// so the roll-back writes nothing, needs no room, and finishes. The user learns only what the
// update itself needs.
TEST_F(FullDisk, ARollBackOfAnUpdateThatReplacedNothingNeedsNoRoom) {
    const fs::path filler = disk.path() / "filler";
    int questions = 0;
    const std::string message = refusal([&] {
        MacInstallTransaction(root(), [&] {
            if (++questions == 3) { // before the first replacement
                fillTheDisk(filler);
            }
            return false;
        }).install(samplePayload("new"), "0.99");
    });
    EXPECT_EQ(message, noRoomFor(root() / libraryPath, "5 KB"));
    EXPECT_EQ(snapshot(root()), before);
    EXPECT_EQ(refusal([&] { MacInstallTransaction(root(), reaperClosed); }), "");
    EXPECT_EQ(snapshot(root()), before);
}

// A roll-back that must write an old file back, on a disk that something else has just
// filled, says what to free, keeps the journal, and finishes at a later run once there is room.
TEST_F(FullDisk, ARollBackWithoutRoomSaysWhatToFreeAndFinishesOnceThereIsRoom) {
    const fs::path filler = disk.path() / "filler";
    PayloadMap payload = samplePayload("new");
    payload[std::string(normGainPath)] = Bytes(diskSize, 'N'); // fails after the library is in
    int questions = 0;
    const std::string message = refusal([&] {
        MacInstallTransaction(root(), [&] {
            if (++questions == 5) { // as the roll-back starts
                fillTheDisk(filler);
            }
            return false;
        }).install(payload, "0.99");
    });
    const std::vector<fs::path> folders = backupFolders(root());
    ASSERT_EQ(folders.size(), 2u);
    const fs::path& backups = readFile(folders[0] / "record.json") == readFile(root() / journalPath)
                                  ? folders[0]
                                  : folders[1];
    const std::string noRoomForTheLibrary = noRoomFor(root() / libraryPath, "5 KB");
    EXPECT_EQ(message, "Installation stopped and automatic recovery needs attention. Keep " +
                           backups.string() + ". " + noRoomForTheLibrary);

    // Pending, with nothing of the installer's own in the way, so each later run is refused
    // only until there is room again.
    Snapshot pending = snapshot(root());
    EXPECT_TRUE(pending.count(std::string(journalPath)));
    EXPECT_EQ(refusal([&] { MacInstallTransaction(root(), reaperClosed); }), noRoomForTheLibrary);
    EXPECT_EQ(snapshot(root()), pending);

    fs::remove(filler);
    EXPECT_EQ(refusal([&] { MacInstallTransaction(root(), reaperClosed); }), "");
    EXPECT_EQ(snapshot(root()), before);
}

} // namespace
} // namespace tonvik
