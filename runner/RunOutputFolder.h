#pragma once

// Where tonvik_listen_run writes: the output folder as named (absolute, without trailing
// separators, "." or ".." left in it) and the staging folder beside it, where the run is written
// first. However the folder is named ("out/", "out/.", "./out/", ".."), the staging folder
// stands beside it, never inside the folder it is to replace.

#include <filesystem>
#include <optional>
#include <string>

namespace tonvik::host {

struct RunOutputFolder {
    std::filesystem::path output;
    std::filesystem::path staging; // the output's name + ".partial", in the same parent
};

// The folders for a name given on the command line, taken from the working folder; none for
// a name that leaves no folder to write (the file system's root) or cannot be made absolute,
// with why in the error.
std::optional<RunOutputFolder> runOutputFolder(const std::string& named, std::string& error);

} // namespace tonvik::host
