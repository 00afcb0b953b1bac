#pragma once

#include "installer/Bytes.h"

#include <filesystem>
#include <optional>
#include <string_view>

namespace tonvik {

// The absolute destination of an installer path under root. Admits only the installer's
// own paths (the allowed paths and the journal; otherwise "Unknown installer path.") and
// refuses a symbolic link anywhere between root and the destination, the destination
// included ("A destination is a symbolic link: " and the link's path). Parts that do not
// exist yet are fine.
std::filesystem::path checkedPath(const std::filesystem::path& root, std::string_view path);

// The whole content of the regular file at an absolute path; nothing when nothing exists
// there (a link to nothing included). Never reads through a link: a link to something, or
// anything but a regular file, fails with "Expected a regular file: " and the path.
std::optional<Bytes> fileData(const std::filesystem::path& path);

// Writes a file that must not exist yet. Both writers flush the file and its folder entry to
// disk before they return, so that a journal written after them never outlives them.
void writeNewFile(const std::filesystem::path& path, const Bytes& bytes);

// Replaces the file in one step: the bytes go to a hidden temporary file beside it, which
// is flushed and then renamed over the target. A reader sees the old file or the new one,
// never a part.
void replaceFile(const std::filesystem::path& path, const Bytes& bytes);

} // namespace tonvik
