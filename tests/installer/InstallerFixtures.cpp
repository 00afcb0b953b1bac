/*
 * Gives installer tests real folders to work in and reduces a folder's state to a map that can be
 * compared with ==. Interrupted runs happen in a forked child: it shares the disk with the test
 * but not its memory, so the outcome comes back as an exit status, a pipe byte and the files left
 * behind. For a package, the constructor writes the files first; a manifest is then composed from
 * their digests and stored.
 */
#include "InstallerFixtures.h"

#include "installer/InstallError.h"
#include "installer/InstallPaths.h"
#include "installer/Sha256.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#ifdef __linux__
#include <sched.h>
#include <sys/mount.h>
#endif

namespace tonvik::fixture {

std::string refusal(const std::function<void()>& action) {
    try {
        action();
    } catch (const InstallError& error) {
        return error.what();
    }
    return "";
}

TemporaryFolder::TemporaryFolder(const fs::path& parent) {
    // mkdtemp replaces the six X in place, so it needs a writable string.
    std::string pattern = (parent / "tonvik-installer-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot make a temporary folder");
    }
    // Resolves links in the parent, such as /var to /private/var on macOS, so that the path
    // compares equal to resolved ones.
    path_ = fs::canonical(pattern);
}

TemporaryFolder::~TemporaryFolder() {
    // The error_code overload does not throw on a failed removal; an exception leaving a
    // destructor would end the test process.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

ResourceFolder::ResourceFolder(const fs::path& parent) : TemporaryFolder(parent) {
    writeFile(path() / "reaper.ini", "[reaper]\n");
    writeFile(path() / "Tonvik/FX Target Presets/Mine.json", "{\"mine\":true}");
}

void writeFile(const fs::path& path, std::string_view content) {
    fs::create_directories(path.parent_path());
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(content.data(), static_cast<std::streamsize>(content.size()));
}

std::optional<std::string> readFile(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    // An empty file yields an empty string, so only a file that cannot be opened gives nullopt.
    if (!file) {
        return std::nullopt;
    }
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

SmallDisk::SmallDisk(std::size_t bytes) {
#ifdef __linux__
    // Once per process: a mount namespace of its own whose mounts reach no other process.
    static const bool privateMounts =
        ::unshare(CLONE_NEWNS) == 0 &&
        ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0700";
    // Without the private namespace nothing is mounted, so the disk does not appear to other
    // processes.
    mounted_ = privateMounts && ::mount("tonvik-small-disk", path().c_str(), "tmpfs",
                                        MS_NOSUID | MS_NODEV, options.c_str()) == 0;
#else
    (void)bytes;
#endif
}

bool SmallDisk::makeReadOnly() const {
#ifdef __linux__
    // A remount replaces the flags, so nosuid and nodev are given again. It fails while a file on
    // the disk is open for writing.
    return mounted_ && ::mount("tonvik-small-disk", path().c_str(), "tmpfs",
                               MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV, nullptr) == 0;
#else
    return false;
#endif
}

SmallDisk::~SmallDisk() {
#ifdef __linux__
    // Runs before the base destructor deletes the folder, which cannot be removed while it is a
    // mount point. The lazy detach works even with files open on the disk.
    if (mounted_) {
        ::umount2(path().c_str(), MNT_DETACH);
    }
#endif
}

Snapshot snapshot(const fs::path& root, bool folders) {
    Snapshot files;
    for (auto entry = fs::recursive_directory_iterator(root);
         entry != fs::recursive_directory_iterator(); ++entry) {
        const std::string relative = entry->path().lexically_relative(root).string();
        if (!folders &&
            (relative == "Tonvik/Install Backups" || relative == "Tonvik/.installer-lock")) {
            entry.disable_recursion_pending();
        } else if (entry->is_symlink()) {
            // Links are tested first because is_regular_file follows them and would record the
            // target's content instead.
            files[relative] = "-> " + fs::read_symlink(entry->path()).string();
        } else if (entry->is_regular_file()) {
            files[relative] = *readFile(entry->path());
        } else if (folders && entry->is_directory()) {
            files[relative] = "<folder>";
        }
    }
    return files;
}

std::vector<fs::path> backupFolders(const fs::path& root) {
    std::vector<fs::path> folders;
    if (fs::is_directory(root / "Tonvik/Install Backups")) {
        for (const auto& entry : fs::directory_iterator(root / "Tonvik/Install Backups")) {
            folders.push_back(entry.path());
        }
    }
    // Directory iteration has no fixed order.
    std::sort(folders.begin(), folders.end());
    return folders;
}

PayloadMap samplePayload(std::string_view tag) {
    const std::string suffix(tag);
    return {{std::string(libraryPath), bytes("library " + suffix)},
            {std::string(normGainPath), bytes("desc:Tonvik Norm Gain " + suffix)},
            {std::string(templatePath), bytes("{\"template\":\"" + suffix + "\"}")}};
}

void installed(const fs::path& root, std::string_view tag) {
    MacInstallTransaction(root, reaperClosed).install(samplePayload(tag), "0.99");
}

bool stoppedAfterChange(
    int n, const std::function<void(const MacInstallTransaction::ChangeObserver&)>& run) {
    constexpr int stopped = 77;
    // The exit code carries the result: 77 for stopped, 0 for finished, 1 for an exception. _exit
    // also keeps the child from returning into the test runner as a second copy of it.
    const pid_t child = ::fork();
    if (child == 0) {
        int changes = 0;
        try {
            run([&] {
                // Counts from 1: with n = 2 the first call passes and the second ends the child at
                // once, inside the transaction's own call.
                if (++changes == n) {
                    ::_exit(stopped);
                }
            });
        } catch (...) {
            ::_exit(1);
        }
        ::_exit(0);
    }
    int status = 0;
    // A crash, an exception or a failed fork must not pass for a stop at change n, so these throw.
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
        (WEXITSTATUS(status) != 0 && WEXITSTATUS(status) != stopped)) {
        throw std::runtime_error("the stopped installer run failed on its own");
    }
    return WEXITSTATUS(status) == stopped;
}

namespace {

// Where the build places each file, spelt out so that a location renamed in the code alone
// fails verification.
const std::map<std::string, std::string> packedLocations{
    {"UserPlugins/reaper_tonvik.dylib", "Frameworks/reaper_tonvik.dylib"},
    {"Effects/Tonvik_Norm_Gain_Static.jsfx", "Resources/payload/Tonvik_Norm_Gain_Static.jsfx"},
    {"Tonvik/Factory Preset Templates/Tone Finder with LP and HP.json",
     "Resources/payload/Tone Finder with LP and HP.json"},
};
const char* const packedNotices[] = {"agreement.txt", "privacy.txt", "third-party.txt",
                                     "README.txt"};

} // namespace

bool killedAfterChange(
    int n, std::chrono::microseconds delay,
    const std::function<void(const MacInstallTransaction::ChangeObserver&)>& run) {
    int changeSignal[2];
    if (::pipe(changeSignal) != 0) {
        throw std::runtime_error("cannot make a pipe");
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(changeSignal[0]);
        int changes = 0;
        // Sends one byte when the count equals n. The child then carries on, so the kill lands in
        // a working installer.
        const auto signalChange = [&] {
            const char reached = 1;
            if (changes == n && ::write(changeSignal[1], &reached, 1) != 1) {
                ::_exit(1);
            }
        };
        try {
            signalChange(); // n = 0: the delay counts from the start
            run([&] {
                ++changes;
                signalChange();
            });
        } catch (...) {
            ::_exit(1);
        }
        ::_exit(0);
    }
    ::close(changeSignal[1]);
    // The parent's copy of the write end had to be closed first: while it stayed open, read would
    // not see end of file after the child ended.
    char reached = 0;
    // Returns at the n-th change, or with nothing once the child has ended without it.
    const bool changeReached = child > 0 && ::read(changeSignal[0], &reached, 1) == 1;
    ::close(changeSignal[0]);
    // False after a failed fork, so kill never receives -1, which would address every process the
    // user may signal. A child that has already ended keeps its process id until waitpid, so a
    // late signal hits no other process.
    if (changeReached) {
        std::this_thread::sleep_for(delay);
        ::kill(child, SIGKILL);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child) {
        throw std::runtime_error("cannot run the installer in a child process");
    }
    // A child that finished within the delay exits with 0 and gives false; a SIGKILL from
    // elsewhere before the n-th change throws.
    const bool killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL && changeReached;
    if (!killed && !(WIFEXITED(status) && WEXITSTATUS(status) == 0)) {
        throw std::runtime_error("the killed installer run failed on its own");
    }
    return killed;
}

PackageFixture::PackageFixture() {
    for (const auto& [installPath, location] : packedLocations) {
        const Bytes& content = payload.at(installPath);
        writeFile(contents / location, std::string(content.begin(), content.end()));
    }
    for (const std::string notice : packedNotices) {
        writeFile(contents / "Resources" / notice, "Notice " + notice + "\n");
    }
}

std::string PackageFixture::writeManifest(std::string_view text) const {
    writeFile(contents / "Resources/manifest.json", text);
    return sha256(bytes(text));
}

std::string PackageFixture::standardManifest() const {
    std::string files;
    // Files are hashed from the payload in memory but notices from disk, so a notice edited after
    // construction gets a new digest while an edited packed file no longer matches.
    for (const auto& [installPath, content] : payload) {
        files += (files.empty() ? "\"" : ",\"") + installPath + "\":\"" + sha256(content) + "\"";
    }
    std::string notices;
    for (const std::string name : packedNotices) {
        notices += (notices.empty() ? "\"" : ",\"") + name + "\":\"" +
                   sha256(bytes(*readFile(contents / "Resources" / name))) + "\"";
    }
    return "{\"schema\":1,\"version\":\"0.99\",\"files\":{" + files + "},\"notices\":{" + notices +
           "}}";
}

} // namespace tonvik::fixture
