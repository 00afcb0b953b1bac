#pragma once

// A saved project on disk, as a fresh host opens it after the one that saved it is gone: the
// whole ProjectFile as a JSON text. Written to a file beside the target and renamed over it, as
// an autosave replaces its file, so a kill during the write leaves the last whole file.

#include "standin/reaper/StandinObjects.h"

#include <optional>
#include <string>

namespace tonvik::standin {

bool writeProjectFileText(const ProjectFile& file, const std::string& path);
// None when the file cannot be read or is not a whole project file.
std::optional<ProjectFile> readProjectFileText(const std::string& path);

} // namespace tonvik::standin
