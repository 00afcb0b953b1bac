#include "installer/FileAccess.h"

#include "installer/InstallError.h"
#include "installer/InstallPaths.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace tonvik {
namespace {

namespace fs = std::filesystem;

[[noreturn]] void failSystem(const char* what, const fs::path& path) {
    throw fs::filesystem_error(what, path, std::error_code(errno, std::generic_category()));
}

// An open file descriptor, closed when it goes out of scope.
class Descriptor {
  public:
    Descriptor(const fs::path& path, int flags, mode_t mode = 0)
        : fd_(::open(path.c_str(), flags | O_CLOEXEC, mode)) {}
    ~Descriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int get() const { return fd_; }
    bool isOpen() const { return fd_ >= 0; }

  private:
    int fd_;
};

void writeAll(const Descriptor& file, const Bytes& bytes, const fs::path& path) {
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t result = ::write(file.get(), bytes.data() + written, bytes.size() - written);
        if (result < 0 && errno == EINTR) {
            continue;
        }
        if (result < 0) {
            failSystem("Cannot write the file", path);
        }
        written += static_cast<std::size_t>(result);
    }
    if (::fsync(file.get()) != 0) {
        failSystem("Cannot flush the file", path);
    }
}

// Makes a new or renamed entry of the folder last across a power loss. A file system that
// cannot flush folders (EINVAL) keeps its entries as it will.
void syncFolder(const fs::path& folder) {
    const Descriptor directory(folder, O_RDONLY | O_DIRECTORY);
    if (!directory.isOpen() || (::fsync(directory.get()) != 0 && errno != EINVAL)) {
        failSystem("Cannot flush the folder", folder);
    }
}

} // namespace

fs::path checkedPath(const fs::path& root, std::string_view path) {
    if (allowedPaths().find(path) == allowedPaths().end() && path != journalPath) {
        fail("Unknown installer path.");
    }
    fs::path destination = root / path;
    for (fs::path current = destination; current != root; current = current.parent_path()) {
        std::error_code error;
        if (fs::symlink_status(current, error).type() == fs::file_type::symlink) {
            fail("A destination is a symbolic link: " + current.string());
        }
    }
    return destination;
}

std::optional<Bytes> fileData(const fs::path& path) {
    if (!fs::exists(path)) {
        return std::nullopt;
    }
    if (fs::symlink_status(path).type() != fs::file_type::regular) {
        fail("Expected a regular file: " + path.string());
    }
    // Opened without following a link, and checked again once open, so that a file swapped
    // for a link in between is refused too.
    const Descriptor file(path, O_RDONLY | O_NOFOLLOW);
    if (!file.isOpen() && errno == ELOOP) {
        fail("Expected a regular file: " + path.string());
    }
    struct stat status {};
    if (!file.isOpen() || ::fstat(file.get(), &status) != 0) {
        failSystem("Cannot read the file", path);
    }
    if (!S_ISREG(status.st_mode)) {
        fail("Expected a regular file: " + path.string());
    }
    Bytes bytes;
    bytes.reserve(static_cast<std::size_t>(status.st_size));
    std::uint8_t buffer[65536];
    for (;;) {
        const ssize_t result = ::read(file.get(), buffer, sizeof buffer);
        if (result < 0 && errno == EINTR) {
            continue;
        }
        if (result < 0) {
            failSystem("Cannot read the file", path);
        }
        if (result == 0) {
            return bytes;
        }
        bytes.insert(bytes.end(), buffer, buffer + result);
    }
}

void writeNewFile(const fs::path& path, const Bytes& bytes) {
    {
        const Descriptor file(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0644);
        if (!file.isOpen()) {
            failSystem("Cannot create the file", path);
        }
        writeAll(file, bytes, path);
    }
    syncFolder(path.parent_path());
}

void replaceFile(const fs::path& path, const Bytes& bytes) {
    // One fixed temporary name per file: a temporary left by a killed run is reused, and so
    // cleared, by the next write of the same file.
    std::string name = ".";
    name += path.filename().string();
    name += ".tonvik-partial";
    const fs::path temporary = path.parent_path() / name;
    {
        const Descriptor file(temporary, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW, 0644);
        if (!file.isOpen()) {
            failSystem("Cannot create the file", temporary);
        }
        writeAll(file, bytes, temporary);
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        failSystem("Cannot move the file into place", path);
    }
    syncFolder(path.parent_path());
}

} // namespace tonvik
