/*
 * Reads, creates, replaces and removes files by name relative to an already open folder
 * descriptor, so a path that is changed meanwhile cannot redirect the work to another folder.
 * Callers first obtain the folder through openFolderAt or openFolderWithoutLinks, then pass it on
 * together with the full path, which serves error messages and flushes' wording, not the file
 * access. Writing goes in a fixed order: create exclusively, write and flush the content, then
 * flush the folder, with a rename before that last step when replacing. Failures leave as
 * exceptions, while a missing entry is mostly an ordinary answer.
 */
#include "installer/FileAccess.h"

#include "installer/InstallError.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <system_error>
#include <tuple>
#include <unistd.h>
#include <utility>

namespace tonvik {
namespace {

namespace fs = std::filesystem;

// The errno comes in as an argument because later calls, such as a lookup of the entry's type, may
// overwrite it before the throw.
[[noreturn]] void failSystem(const char* what, const fs::path& path, int error) {
    throw fs::filesystem_error(what, path, std::error_code(error, std::generic_category()));
}

// The room a file of that size takes on the folder's file system, which allots whole
// blocks, in decimal units as the system shows free space.
std::string roomText(const Descriptor& folder, std::size_t bytes) {
    struct statvfs fileSystem{};
    // When the file system cannot be asked, a block of 1 leaves the byte count unrounded, and the
    // division below never sees a zero.
    const std::size_t block = ::fstatvfs(folder.get(), &fileSystem) == 0 && fileSystem.f_frsize > 0
                                  ? fileSystem.f_frsize
                                  : 1;
    // Rounded up to whole blocks, with an empty file counted as one byte. With 4096-byte blocks,
    // 5000 bytes take 2 blocks, 8192 bytes, which the text rounds up again to 9 KB.
    const std::size_t room = (std::max<std::size_t>(bytes, 1) + block - 1) / block * block;
    constexpr std::size_t kilo = 1000;
    constexpr std::size_t mega = kilo * kilo;
    return room < mega ? std::to_string((room + kilo - 1) / kilo) + " KB"
                       : std::to_string((room + mega - 1) / mega) + " MB";
}

// A write that failed: a full disk tells the user what to free (the whole file needs room
// beside the one it replaces); any other failure passes through with the platform's words.
[[noreturn]] void failWriting(const char* what, const Descriptor& folder, const fs::path& shown,
                              std::size_t size, int error) {
    // An exhausted quota (EDQUOT) is told like a full disk, since freeing space helps in both
    // cases.
    if (error == ENOSPC || error == EDQUOT) {
        fail("There is not enough free space to write " + shown.string() + ". Free at least " +
             roomText(folder, size) + " on its disk, then run setup again.");
    }
    failSystem(what, shown, error);
}

// A file this process has just created, removed again unless it is kept: a failed write
// never leaves its partial file behind, where it would hold the space a roll-back needs.
class CreatedFile {
  public:
    // Create this only after the exclusive open has succeeded: made earlier, it would delete a
    // file that someone else already had at that name.
    CreatedFile(const Descriptor& folder, const std::string& name) : folder_(folder), name_(name) {}
    ~CreatedFile() {
        if (!kept_) {
            ::unlinkat(folder_.get(), name_.c_str(), 0);
        }
    }
    CreatedFile(const CreatedFile&) = delete;
    CreatedFile& operator=(const CreatedFile&) = delete;

    void keep() { kept_ = true; }

  private:
    // Both are references, so the folder and the name string must outlive this object; its
    // destructor still uses them.
    const Descriptor& folder_;
    const std::string& name_;
    bool kept_ = false;
};

Descriptor createFileAt(const Descriptor& folder, const std::string& name) {
    // O_EXCL makes the open fail with EEXIST when anything stands at the name, even a dangling
    // link, so existing content is never overwritten here.
    return Descriptor(::openat(folder.get(), name.c_str(),
                               O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
}

void writeAll(const Descriptor& folder, const Descriptor& file, const Bytes& bytes,
              const fs::path& shown) {
    std::size_t written = 0;
    while (written < bytes.size()) {
        // A write may take fewer bytes than asked, so each round continues behind what has been
        // written; an interrupted call is simply repeated.
        const ssize_t result = ::write(file.get(), bytes.data() + written, bytes.size() - written);
        if (result < 0 && errno == EINTR) {
            continue;
        }
        if (result < 0) {
            failWriting("Cannot write the file", folder, shown, bytes.size(), errno);
        }
        written += static_cast<std::size_t>(result);
    }
    // Flushed before the caller renames or keeps the file, so that a disk error showing up only
    // now still counts as a failed write.
    if (::fsync(file.get()) != 0) {
        failWriting("Cannot flush the file", folder, shown, bytes.size(), errno);
    }
}

// Makes a new, renamed or removed entry of the folder last across a power loss. A file
// system that cannot flush folders (EINVAL) keeps its entries as it will.
void syncFolder(const Descriptor& folder, const fs::path& shown) {
    if (::fsync(folder.get()) != 0 && errno != EINVAL) {
        failSystem("Cannot flush the folder", shown, errno);
    }
}

// The descriptor and, when it is closed, the errno of the open.
std::pair<Descriptor, int> openFolderNoFollow(const Descriptor& parent, const std::string& name) {
    Descriptor folder(
        ::openat(parent.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    const int error = folder.isOpen() ? 0 : errno;
    return {std::move(folder), error};
}

} // namespace

Descriptor& Descriptor::operator=(Descriptor&& other) noexcept {
    if (this != &other) {
        // Closes the descriptor held so far, then takes over the other's and leaves it at -1, so
        // that one number is not closed twice.
        close();
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

void Descriptor::close() noexcept {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

bool sameEntry(const Descriptor& first, const Descriptor& second) {
    struct stat a{};
    struct stat b{};
    // Device and inode together identify an entry, whatever path led to it. A closed descriptor
    // equals nothing, not even another closed one.
    return first.isOpen() && second.isOpen() && ::fstat(first.get(), &a) == 0 &&
           ::fstat(second.get(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

EntryType entryType(const Descriptor& folder, const std::string& name, const fs::path& shown) {
    struct stat status{};
    // AT_SYMLINK_NOFOLLOW describes the link itself; without it a link would be reported as its
    // target.
    if (::fstatat(folder.get(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT) {
            return EntryType::missing;
        }
        failSystem("Cannot read the file type", shown, errno);
    }
    if (S_ISLNK(status.st_mode)) {
        return EntryType::link;
    }
    if (S_ISDIR(status.st_mode)) {
        return EntryType::folder;
    }
    return S_ISREG(status.st_mode) ? EntryType::regularFile : EntryType::other;
}

FolderLookup openFolderAt(const Descriptor& parent, const std::string& name, const fs::path& shown,
                          bool create) {
    auto [folder, error] = openFolderNoFollow(parent, name);
    if (error == ENOENT && create) {
        // Permissions as for any new folder: all, less the user's umask.
        if (::mkdirat(parent.get(), name.c_str(), 0777) != 0 && errno != EEXIST) {
            failSystem("Cannot create the folder", shown, errno);
        }
        syncFolder(parent, shown.parent_path());
        std::tie(folder, error) = openFolderNoFollow(parent, name);
    }
    // A missing folder that was not to be created is no error: the caller gets a closed
    // descriptor.
    if (folder.isOpen() || (error == ENOENT && !create)) {
        return {std::move(folder)};
    }
    if (entryType(parent, name, shown) == EntryType::link) {
        return {Descriptor(), true};
    }
    failSystem("Cannot open the folder", shown, error);
}

Descriptor openFolderWithoutLinks(const fs::path& folder) {
    if (!folder.is_absolute()) {
        return Descriptor();
    }
    Descriptor current(::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    for (const fs::path& component : folder.relative_path()) {
        if (current.isOpen() && !component.empty()) {
            // The child is opened before the assignment closes its parent. Once a component is
            // missing or is a link, current stays closed and the rest is skipped, so /a/b/c with b
            // a link gives a closed descriptor.
            current = openFolderNoFollow(current, component.string()).first;
        }
    }
    return current;
}

std::optional<Bytes> fileData(const fs::path& path) {
    // This test follows links, so a link without a target counts as missing, while one to an
    // existing file goes on to readFileAt and is refused there.
    if (!fs::exists(path)) {
        return std::nullopt;
    }
    const Descriptor folder(::open(path.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.isOpen()) {
        failSystem("Cannot open the folder", path.parent_path(), errno);
    }
    return readFileAt(folder, path.filename().string(), path);
}

std::optional<Bytes> readFileAt(const Descriptor& folder, const std::string& name,
                                const fs::path& shown) {
    // Opened without following a link and without waiting, and judged by what was opened, so
    // that whatever stands at the name at that moment (a link, a FIFO, a device, a folder) is
    // refused, never waited on.
    const Descriptor file(::openat(folder.get(), name.c_str(),
                                   O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!file.isOpen()) {
        const int error = errno;
        // ELOOP is how O_NOFOLLOW reports a link; for other errors the entry is looked up to tell
        // missing from unsuitable.
        const EntryType type = error == ELOOP ? EntryType::link : entryType(folder, name, shown);
        if (type == EntryType::missing) {
            return std::nullopt;
        }
        if (type != EntryType::regularFile) {
            fail("Expected a regular file: " + shown.string());
        }
        failSystem("Cannot read the file", shown, error);
    }
    struct stat status{};
    if (::fstat(file.get(), &status) != 0) {
        failSystem("Cannot read the file", shown, errno);
    }
    // Opening for reading also succeeds on a folder or a FIFO, so success alone does not prove a
    // regular file.
    if (!S_ISREG(status.st_mode)) {
        fail("Expected a regular file: " + shown.string());
    }
    Bytes bytes;
    // The size only spares reallocations; the loop reads until the end, even if the file has grown
    // or shrunk since.
    bytes.reserve(static_cast<std::size_t>(status.st_size));
    std::uint8_t buffer[65536];
    for (;;) {
        const ssize_t result = ::read(file.get(), buffer, sizeof buffer);
        if (result < 0 && errno == EINTR) {
            continue;
        }
        if (result < 0) {
            failSystem("Cannot read the file", shown, errno);
        }
        if (result == 0) {
            return bytes;
        }
        bytes.insert(bytes.end(), buffer, buffer + result);
    }
}

void writeNewFileAt(const Descriptor& folder, const std::string& name, const Bytes& bytes,
                    const fs::path& shown) {
    const Descriptor file = createFileAt(folder, name);
    if (!file.isOpen()) {
        failWriting("Cannot create the file", folder, shown, bytes.size(), errno);
    }
    CreatedFile created(folder, name);
    writeAll(folder, file, bytes, shown);
    // Still before keep(), so a failed folder flush removes the new file as well.
    syncFolder(folder, shown.parent_path());
    created.keep();
}

std::string temporaryName(const std::string& name) {
    // The same name results on each run, such as .a.txt.tonvik-partial for a.txt, which lets
    // replaceFileAt find what an interrupted run left.
    return "." + name + ".tonvik-partial";
}

void replaceFileAt(const Descriptor& folder, const std::string& name, const Bytes& bytes,
                   const fs::path& shown) {
    const std::string temporary = temporaryName(name);
    // A leftover must go first, or the exclusive create below would fail on it.
    removeEntryAt(folder, temporary, shown.parent_path() / temporary);
    const Descriptor file = createFileAt(folder, temporary);
    if (!file.isOpen()) {
        failWriting("Cannot create the file", folder, shown, bytes.size(), errno);
    }
    CreatedFile created(folder, temporary);
    writeAll(folder, file, bytes, shown);
    // Within one folder the rename swaps the entry in a single step: the name shows either the old
    // content or the complete new one.
    if (::renameat(folder.get(), temporary.c_str(), folder.get(), name.c_str()) != 0) {
        failWriting("Cannot move the file into place", folder, shown, bytes.size(), errno);
    }
    // The temporary name is gone after the rename, so the clean-up ends here; if the flush below
    // throws, the new file stays in place.
    created.keep();
    syncFolder(folder, shown.parent_path());
}

void removeEntryAt(const Descriptor& folder, const std::string& name, const fs::path& shown) {
    // Removes a link itself, not its target. An entry that is already missing counts as success.
    if (::unlinkat(folder.get(), name.c_str(), 0) == 0) {
        syncFolder(folder, shown.parent_path());
    } else if (errno != ENOENT) {
        failSystem("Cannot remove the file", shown, errno);
    }
}

} // namespace tonvik
