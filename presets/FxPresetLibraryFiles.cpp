#include "presets/FxPresetLibraryFiles.h"

#include "presets/FxPresetFingerprint.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <new>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace tonvik::presetfiles {

namespace fs = std::filesystem;

namespace {

// Taken once per temporary name, so that two names of one clock tick still differ.
std::atomic<std::uint64_t> sequence{0};

constexpr std::size_t kReadChunkBytes = 64 * 1024;

template <typename Integer> void appendDecimal(std::string& out, Integer value) {
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    out.append(digits, result.ptr);
}

// Sixteen hex digits, zero-padded.
void appendHex(std::string& out, std::uint64_t value) {
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, value, 16).ptr;
    out.append(static_cast<std::size_t>(digits + sizeof digits - end), '0');
    out.append(digits, end);
}

void removeQuietly(const fs::path& path) {
    std::error_code ignored;
    fs::remove(path, ignored);
}

// Closes the descriptor it holds when it goes out of scope.
class OpenFile {
  public:
    explicit OpenFile(int fd) : fd_(fd) {}
    ~OpenFile() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;

    int get() const { return fd_; }

  private:
    int fd_;
};

// Reads until the end of the file or until more than the limit has been read.
FileRead readBounded(int fd, std::size_t expectedSize, std::size_t limit) {
    FileRead result{FileReadStatus::read, {}};
    std::string& bytes = result.bytes;
    // One byte more than expected, so that a file that grew is seen at once.
    bytes.resize(std::min(expectedSize, limit) + 1);
    std::size_t filled = 0;
    for (;;) {
        if (filled == bytes.size()) {
            if (filled > limit) {
                return {FileReadStatus::tooLarge, {}};
            }
            bytes.resize(std::min(filled + kReadChunkBytes, limit + 1));
        }
        const ssize_t got = ::read(fd, bytes.data() + filled, bytes.size() - filled);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return {FileReadStatus::readFailed, {}};
        }
        if (got == 0) {
            break;
        }
        filled += static_cast<std::size_t>(got);
    }
    bytes.resize(filled);
    return result;
}

// Renames without ever taking the place of another entry. Where the file system offers no
// such rename, a hard link does the same for a file, and the old name is then removed.
NewFileOutcome renameWithoutReplacing(const fs::path& from, const fs::path& to) {
#ifdef __APPLE__
    const int renamed = ::renamex_np(from.c_str(), to.c_str(), RENAME_EXCL);
#else
    const int renamed = ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
#endif
    if (renamed == 0) {
        return NewFileOutcome::created;
    }
    if (errno == EEXIST) {
        return NewFileOutcome::nameTaken;
    }
    if (errno != EINVAL && errno != ENOTSUP && errno != ENOSYS) {
        return NewFileOutcome::failed;
    }
    if (::link(from.c_str(), to.c_str()) != 0) {
        return errno == EEXIST ? NewFileOutcome::nameTaken : NewFileOutcome::failed;
    }
    removeQuietly(from);
    return NewFileOutcome::created;
}

} // namespace

FileRead readFile(const fs::path& path, std::uintmax_t limit) {
    const OpenFile file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat status{};
    if (file.get() < 0 || ::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode)) {
        return {FileReadStatus::unreadable, {}};
    }
    const auto size = static_cast<std::uintmax_t>(status.st_size);
    if (size > limit) {
        return {FileReadStatus::tooLarge, {}};
    }
    try {
        return readBounded(file.get(), static_cast<std::size_t>(size),
                           static_cast<std::size_t>(limit));
    } catch (const std::bad_alloc&) {
        return {FileReadStatus::readFailed, {}};
    }
}

bool writeNewFile(const fs::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out.is_open()) {
        return false;
    }
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.flush();
    return !out.fail();
}

fs::path presetPath(const fs::path& folder, const FxTargetPreset& preset) {
    std::string identity = preset.plugin.fxIdent;
    identity += '\n';
    identity += preset.name;
    std::string name = "preset-";
    appendHex(name, fingerprintPresetBytes(identity).hash);
    name += ".json";
    return folder / name;
}

fs::path temporarySibling(const fs::path& path, std::string_view tag) {
    // The file's own name may already be near the file system's limit on one name: the
    // sibling carries only its hash, so every file that could be listed can be moved aside.
    std::string name = ".";
    appendHex(name, fingerprintPresetBytes(path.filename().string()).hash);
    name += '.';
    name += tag;
    name += '.';
    appendDecimal(name, std::chrono::steady_clock::now().time_since_epoch().count());
    name += '.';
    appendDecimal(name, sequence.fetch_add(1));
    return path.parent_path() / name;
}

MovedAside moveAsideIfListed(const fs::path& path, const FxPresetFingerprint& listed) {
    fs::path backup = temporarySibling(path, "bak");
    std::error_code error;
    fs::rename(path, backup, error);
    if (error) {
        return {error == std::errc::no_such_file_or_directory ? ListedFileOutcome::vanished
                                                              : ListedFileOutcome::failed,
                {}};
    }
    const FileRead moved = readFile(backup);
    if (moved.status == FileReadStatus::read && fingerprintPresetBytes(moved.bytes) == listed) {
        return {ListedFileOutcome::done, std::move(backup)};
    }
    putBack(backup, path);
    return {ListedFileOutcome::changed, {}};
}

bool putBack(const fs::path& backup, const fs::path& path) {
    return renameWithoutReplacing(backup, path) == NewFileOutcome::created;
}

ListedFileOutcome replacePreservingOld(const fs::path& destination, std::string_view bytes,
                                       const FxPresetFingerprint& listed) {
    const std::optional<fs::path> temporary = writeTemporary(destination, bytes);
    if (!temporary) {
        return ListedFileOutcome::failed;
    }
    const MovedAside aside = moveAsideIfListed(destination, listed);
    if (aside.outcome != ListedFileOutcome::done) {
        removeQuietly(*temporary);
        return aside.outcome;
    }
    switch (placeNewFile(*temporary, destination)) {
    case NewFileOutcome::created:
        removeQuietly(aside.backup);
        return ListedFileOutcome::done;
    case NewFileOutcome::nameTaken:
        // Another writer put its version there after the move: it stands, as it would had it
        // come a moment later, and what it replaced goes.
        removeQuietly(aside.backup);
        return ListedFileOutcome::changed;
    case NewFileOutcome::failed:
        break;
    }
    putBack(aside.backup, destination);
    return ListedFileOutcome::failed;
}

std::optional<fs::path> writeTemporary(const fs::path& destination, std::string_view bytes) {
    fs::path temporary = temporarySibling(destination, "tmp");
    if (!writeNewFile(temporary, bytes)) {
        removeQuietly(temporary);
        return std::nullopt;
    }
    return temporary;
}

NewFileOutcome placeNewFile(const fs::path& temporary, const fs::path& destination) {
    const NewFileOutcome outcome = renameWithoutReplacing(temporary, destination);
    if (outcome != NewFileOutcome::created) {
        removeQuietly(temporary);
    }
    return outcome;
}

NewFileOutcome createNewFile(const fs::path& destination, std::string_view bytes) {
    const std::optional<fs::path> temporary = writeTemporary(destination, bytes);
    return temporary ? placeNewFile(*temporary, destination) : NewFileOutcome::failed;
}

} // namespace tonvik::presetfiles
