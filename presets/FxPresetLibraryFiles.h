#pragma once

// The file steps under the preset library. Only the library and its tests use them.

#include "presets/FxPresetFingerprint.h"
#include "presets/FxPresetHiddenFile.h"
#include "presets/FxTargetPreset.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tonvik::presetfiles {

// Preset files come from other installations and sync tools, and every listing reads each of
// them whole on the host's main thread: anything larger is refused unread. Twice the largest
// processor state the host hands out.
inline constexpr std::uintmax_t kMaxPresetFileBytes = 32u * 1024u * 1024u;

enum class FileReadStatus {
    read,
    unreadable, // no regular file could be opened there, so its size is unknown
    tooLarge,
    readFailed, // opened, but its bytes could not be read
};

struct FileRead {
    FileReadStatus status = FileReadStatus::unreadable;
    std::string bytes; // when read
};

// The file's bytes exactly as they are, links followed. Opened without waiting and checked
// on the open descriptor, so a FIFO, a device or a folder at the name (also one swapped in
// after the folder was listed) is refused at once instead of holding the host's main thread;
// never more than the limit and one byte are read, so a file that grows meanwhile is caught.
FileRead readFile(const std::filesystem::path& path, std::uintmax_t limit = kMaxPresetFileBytes);

// Creates or truncates the file and writes the bytes; true when every byte was written.
bool writeNewFile(const std::filesystem::path& path, std::string_view bytes);

// Where a preset of this plug-in and name is stored: "preset-", the 16 hex digits of the
// fingerprint hash of the plug-in identifier, a line feed and the name, and ".json".
std::filesystem::path presetPath(const std::filesystem::path& folder, const FxTargetPreset& preset);

// A hidden name beside the file (FxPresetHiddenFile.h), for this process.
std::filesystem::path hiddenSibling(const std::filesystem::path& path, HiddenRole role,
                                    std::uint64_t listedHash, std::uint64_t writtenHash);

// How a change of a listed file ended.
enum class ListedFileOutcome {
    done,
    vanished,  // nothing was at the name any more
    changed,   // the file was not the one listed, or another appeared in its place meanwhile
    nameTaken, // a move found another file under its new name and left everything as it was
    failed,    // the file system refused a step; the listed file is back under its name
};

// Writes the bytes in place of the listed file so that its name never stands empty: the
// bytes go to a hidden file, which is exchanged with the listed one in one step, and what
// came out is proved to be the listed file by its fingerprint before it is removed; another
// file that came out goes back. Where the file system exchanges nothing, the listed file is
// moved aside, proved, and the new file takes its name only where no other file took it
// meanwhile. Whenever this process is killed, the next listing settles what it left
// (FxPresetLibrarySweep.h), so the folder then lists the old or the new version.
ListedFileOutcome replaceListedFile(const std::filesystem::path& destination,
                                    std::string_view bytes, const FxPresetFingerprint& listed);

// Moves the listed file to a new name that nothing has, in one step, and proves it was the
// listed file; another file goes back.
ListedFileOutcome moveListedFile(const std::filesystem::path& from, const std::filesystem::path& to,
                                 const FxPresetFingerprint& listed);

// Moves the listed file aside, proves it, and removes it; another file goes back.
ListedFileOutcome removeListedFile(const std::filesystem::path& path,
                                   const FxPresetFingerprint& listed);

enum class NewFileOutcome {
    created,
    nameTaken, // something appeared under the name; it was left as it was
    failed,
};

// Renames without ever taking the place of another entry: by a rename that the system
// refuses for a taken name (or, where it has none, a hard link and the removal of the old
// name).
NewFileOutcome moveWithoutReplacing(const std::filesystem::path& from,
                                    const std::filesystem::path& to);

// The bytes written to a hidden file, which then takes the destination's name only where
// nothing has that name. Nothing of this call is left unless it created the file.
NewFileOutcome createNewFile(const std::filesystem::path& destination, std::string_view bytes);

// createNewFile, where a missing folder comes into being with the file in it in one step, so
// that a kill never leaves it empty; its parents must stand.
NewFileOutcome createNewFileAndFolder(const std::filesystem::path& destination,
                                      std::string_view bytes);

// The tests' seams: called by a listing between seeing a file and reading it, so that a test
// can put something else there at exactly that moment, and after every step that changes the
// folder, so that a test can kill the process at exactly that moment. Unset outside tests.
class ReadSeam {
  public:
    explicit ReadSeam(std::function<void(const std::filesystem::path&)> beforeRead);
    ~ReadSeam();
    ReadSeam(const ReadSeam&) = delete;
    ReadSeam& operator=(const ReadSeam&) = delete;
};
void beforeListedRead(const std::filesystem::path& path);

class ChangeSeam {
  public:
    explicit ChangeSeam(std::function<void()> afterChange);
    ~ChangeSeam();
    ChangeSeam(const ChangeSeam&) = delete;
    ChangeSeam& operator=(const ChangeSeam&) = delete;
};
void afterChangeStep();

} // namespace tonvik::presetfiles
