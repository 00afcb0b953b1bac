#pragma once

#include "installer/Bytes.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace tonvik {

// An open file descriptor, closed when it goes out of scope; -1 while nothing is open.
class Descriptor {
  public:
    Descriptor() = default;
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() { close(); }
    Descriptor(Descriptor&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    Descriptor& operator=(Descriptor&& other) noexcept;
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int get() const { return fd_; }
    bool isOpen() const { return fd_ >= 0; }

  private:
    void close() noexcept;

    std::int32_t fd_ = -1;
};

// The whole content of the regular file at an absolute path; nothing when nothing exists
// there (a link to nothing included). Never reads through a link: a link to something, or
// anything but a regular file, fails with "Expected a regular file: " and the path.
std::optional<Bytes> fileData(const std::filesystem::path& path);

// Opens an absolute folder from "/" one component at a time, never through a link, so
// that the descriptor holds the folder the path named at that moment. A closed
// descriptor when a part of the path is missing, a link or not a folder.
Descriptor openFolderWithoutLinks(const std::filesystem::path& folder);

// Whether two open descriptors are of one and the same entry (device and inode).
bool sameEntry(const Descriptor& first, const Descriptor& second);

// The functions below work on a name inside a folder that is already open, so that nothing
// on the way to the folder is looked up again. `shown` is the entry's absolute path, for
// messages only.

// What a folder holds under a name, looked at without following a link.
enum class EntryType { missing, link, folder, regularFile, other };
EntryType entryType(const Descriptor& folder, const std::string& name,
                    const std::filesystem::path& shown);

// A folder opened by openFolderAt: a closed descriptor when the folder is missing (and was
// not made) or when a link stands at its name (`isLink`).
struct FolderLookup {
    Descriptor folder;
    bool isLink = false;
};

// Opens the folder `name` inside `parent`, never through a link; with `create`, makes it
// first when it is missing. Anything else that is not a folder fails with the platform's
// error.
FolderLookup openFolderAt(const Descriptor& parent, const std::string& name,
                          const std::filesystem::path& shown, bool create);

// The whole content of the regular file `name`, as fileData reads it; nothing when it is
// missing. The file is opened without waiting and judged by what was opened, so a FIFO or
// device at the name, also one swapped in at the last moment, is refused as not a regular
// file and never blocks the read.
std::optional<Bytes> readFileAt(const Descriptor& folder, const std::string& name,
                                const std::filesystem::path& shown);

// Writes a file that must not exist yet. Both writers flush the file and its folder entry
// to disk before they return, so that a journal written after them never outlives them,
// and both remove what they created when they fail. A full disk fails with a message that
// says how much to free.
void writeNewFileAt(const Descriptor& folder, const std::string& name, const Bytes& bytes,
                    const std::filesystem::path& shown);

// Replaces the file in one step: the bytes go to a hidden temporary file beside it (see
// temporaryName), which is flushed and then renamed over the target. A reader sees the old
// file or the new one, never a part. A leftover at the temporary name (a killed run's
// partial file, or anything planted there) is removed first and the temporary created
// anew, so nothing is ever written through it.
void replaceFileAt(const Descriptor& folder, const std::string& name, const Bytes& bytes,
                   const std::filesystem::path& shown);

// The hidden name under which replaceFileAt writes `name` before moving it into place.
std::string temporaryName(const std::string& name);

// Removes the entry `name` (not a folder) when there is one.
void removeEntryAt(const Descriptor& folder, const std::string& name,
                   const std::filesystem::path& shown);

} // namespace tonvik
