#pragma once

// The file steps under the preset library. Only the library and its tests use them.

#include "presets/FxPresetFingerprint.h"
#include "presets/FxTargetPreset.h"

#include <cstdint>
#include <filesystem>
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

// A name beside the file: ".", the 16 hex digits of the fingerprint hash of its own name,
// "." tag ".", the steady clock's count, "." and a process-wide sequence number. It ends in a
// number, so it is never listed as a preset, and it stays short whatever the file's name.
std::filesystem::path temporarySibling(const std::filesystem::path& path, std::string_view tag);

// How a change of a listed file ended.
enum class ListedFileOutcome {
    done,
    vanished, // nothing was at the name any more
    changed,  // the file was not the one listed, or another appeared in its place meanwhile
    failed,   // the file system refused a step; the listed file is back under its name
};

// A listed file moved under a backup name ("bak") in one step, so that nothing another
// writer puts at the name afterwards can be taken for it, and proved to be the listed file
// by its fingerprint. A file that is not is put back (changed).
struct MovedAside {
    ListedFileOutcome outcome = ListedFileOutcome::failed;
    std::filesystem::path backup; // when done
};
MovedAside moveAsideIfListed(const std::filesystem::path& path, const FxPresetFingerprint& listed);

// Puts a moved-aside file back under its name, unless another file took the name meanwhile:
// then both stay where they are and false is answered.
bool putBack(const std::filesystem::path& backup, const std::filesystem::path& path);

// Writes the bytes under the destination in place of the listed file: the bytes go to a
// temporary file, the listed file is moved aside and proved unchanged, the new file takes
// its name only where no other file took it meanwhile, and the backup is removed once the new
// file is in place. On any other outcome the listed file (or the one that took its place) is
// under the destination and nothing of this call is left.
ListedFileOutcome replacePreservingOld(const std::filesystem::path& destination,
                                       std::string_view bytes, const FxPresetFingerprint& listed);

enum class NewFileOutcome {
    created,
    nameTaken, // something appeared under the name; it was left as it was
    failed,
};

// The bytes written to a new temporary sibling of the destination; none (and nothing left)
// when that fails.
std::optional<std::filesystem::path> writeTemporary(const std::filesystem::path& destination,
                                                    std::string_view bytes);

// Gives a written temporary file the destination's name only where nothing has that name,
// by a rename that the system refuses for a taken name (or, where it has none, a hard link
// and the removal of the temporary name). The temporary file is gone afterwards.
NewFileOutcome placeNewFile(const std::filesystem::path& temporary,
                            const std::filesystem::path& destination);

// writeTemporary, then placeNewFile.
NewFileOutcome createNewFile(const std::filesystem::path& destination, std::string_view bytes);

} // namespace tonvik::presetfiles
