#pragma once

// Temporary resource folders and packages for the installer tests, and a way to stop an
// installer run the way a kill would.

#include "installer/Bytes.h"
#include "installer/MacInstallTransaction.h"
#include "installer/PackageVerification.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace tonvik::fixture {

namespace fs = std::filesystem;

inline Bytes bytes(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

inline const MacInstallTransaction::ReaperRunningTest reaperClosed = [] { return false; };

// The message of the installer's own refusal, or "" when the action ran through; other
// exceptions pass on.
std::string refusal(const std::function<void()>& action);

// A fresh folder under the system's temporary folder (or under `parent`), removed with
// everything in it.
class TemporaryFolder {
  public:
    explicit TemporaryFolder(const fs::path& parent = fs::temp_directory_path());
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const fs::path& path() const { return path_; }

  private:
    fs::path path_;
};

// A REAPER resource folder: "reaper.ini" and a user preset the installer must never touch.
class ResourceFolder : public TemporaryFolder {
  public:
    explicit ResourceFolder(const fs::path& parent = fs::temp_directory_path());
};

// A small file system of its own at a fresh temporary folder, so that a full disk is a real
// one: a tmpfs of that size, mounted in a mount namespace private to this test process.
// Where mounting is not allowed (no root, no Linux), `mounted()` is false.
class SmallDisk : public TemporaryFolder {
  public:
    explicit SmallDisk(std::size_t bytes);
    ~SmallDisk();

    bool mounted() const { return mounted_; }
    // Mounts the disk again read-only, as a locked volume is: even root cannot write to it.
    // Answers whether it is read-only now.
    bool makeReadOnly() const;

  private:
    bool mounted_ = false;
};

void writeFile(const fs::path& path, std::string_view content);
std::optional<std::string> readFile(const fs::path& path);

// Every file under root by relative path with its content ("-> target" for a link), hidden
// files included, leaving out what the installer keeps by design: the lock file and the
// backup folders. With `folders`, every folder too ("<folder>"), and nothing left out.
using Snapshot = std::map<std::string, std::string>;
Snapshot snapshot(const fs::path& root, bool folders = false);

// The backup folders under root, by name.
std::vector<fs::path> backupFolders(const fs::path& root);

// A payload of the three install paths whose contents carry the tag.
PayloadMap samplePayload(std::string_view tag);

// Installs a payload into root with nothing in the way.
void installed(const fs::path& root, std::string_view tag);

// Runs `run` in a child process that ends right after the n-th change on disk, as a kill
// would: no destructor, no roll-back. True when it was stopped there, false when `run`
// finished first. The observer must be handed to the transaction under test.
bool stoppedAfterChange(
    int n, const std::function<void(const MacInstallTransaction::ChangeObserver&)>& run);

// Runs `run` in a child process and kills it (SIGKILL) `delay` after its n-th change on
// disk (after its start for n = 0), wherever it is by then: in the middle of a write, a flush or a
// rename. True when it was killed, false when `run` finished first. The observer must be handed to
// the transaction under test.
bool killedAfterChange(
    int n, std::chrono::microseconds delay,
    const std::function<void(const MacInstallTransaction::ChangeObserver&)>& run);

// The package layout under a "Contents" folder with a manifest pinning every file.
struct PackageFixture {
    TemporaryFolder folder;
    fs::path contents = folder.path() / "Contents";
    PayloadMap payload = samplePayload("packed");

    PackageFixture();
    // Writes the manifest text and answers its digest, as the build would compile it in.
    std::string writeManifest(std::string_view text) const;
    // The manifest that matches the files as written.
    std::string standardManifest() const;
};

} // namespace tonvik::fixture
