#pragma once

// The file steps under the preset library. Only the library and its tests use them.

#include "presets/FxTargetPreset.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace tonvik::presetfiles {

// Preset files come from other installations and sync tools, and every listing reads each of
// them whole on the host's main thread: anything larger is refused unread. Twice the largest
// processor state the host hands out.
inline constexpr std::uintmax_t kMaxPresetFileBytes = 32u * 1024u * 1024u;

enum class FileReadStatus {
    read,
    unreadable,
    tooLarge,
};

struct FileRead {
    FileReadStatus status = FileReadStatus::unreadable;
    std::string bytes; // when read
};

// The file's bytes exactly as they are. The size is checked before anything is read, and never
// more than the limit and one byte are read, so a file that grows meanwhile is caught.
FileRead readFile(const std::filesystem::path& path, std::uintmax_t limit = kMaxPresetFileBytes);

// Creates or truncates the file and writes the bytes; true when every byte was written.
bool writeNewFile(const std::filesystem::path& path, std::string_view bytes);

// Where a preset of this plug-in and name is stored: "preset-", the 16 hex digits of the
// fingerprint hash of the plug-in identifier, a line feed and the name, and ".json".
std::filesystem::path presetPath(const std::filesystem::path& folder, const FxTargetPreset& preset);

// A name beside the file: its own name, "." tag ".", the steady clock's count, "." and a
// process-wide sequence number. It ends in a number, so it is never listed as a preset.
std::filesystem::path temporarySibling(const std::filesystem::path& path, std::string_view tag);

// Writes the bytes under the destination through a temporary file; an existing file is kept
// as a backup until the new one is in place, and put back when that fails.
bool replacePreservingOld(const std::filesystem::path& destination, std::string_view bytes);

enum class NewFileOutcome {
    created,
    nameTaken, // something appeared under the name; it was left as it was
    failed,
};

// Creates the destination only where nothing has its name: the bytes go to a temporary file,
// the destination becomes a hard link to it (which the system refuses for a taken name), and
// the temporary name is removed.
NewFileOutcome createNewFile(const std::filesystem::path& destination, std::string_view bytes);

} // namespace tonvik::presetfiles
