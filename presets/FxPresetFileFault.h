#pragma once

// The listing's word on a preset file that does not read: which preset it was, where any part
// of it still names one, where the file is kept, and what the user can do about it.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tonvik {

// The preset name a file's text gives, read leniently so that a cut or damaged text still
// gives it: the first text value of the key "name" in the outermost object.
std::optional<std::string> presetNameIn(std::string_view bytes);

// "preset "NAME" does not read: REASON. The file is kept unchanged at PATH; Save As with
// another name works, or move that file out of the folder to use this name again." Where no
// part of the text names a preset, it says so, telling the file by its name; where no text
// could be read at all, the reason stands alone before where the file is kept.
std::string unreadablePresetFault(const std::filesystem::path& path,
                                  std::optional<std::string_view> bytes, std::string_view reason);

} // namespace tonvik
