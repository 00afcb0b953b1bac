#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tonvik::layering {

// Folder -> the folders and headers its sources may include.
using AllowedIncludes = std::map<std::string, std::vector<std::string>>;

struct IncludeViolation {
    std::string file; // relative to the root
    int line = 0;
    std::string include;

    std::string describe() const;
};

// Reads the table; none when a line is malformed.
std::optional<AllowedIncludes> parseAllowedIncludes(const std::string& text);

// The entries of the table that name a folder standing above their own: the table lists the
// folders bottom up, so a folder may allow only folders (or their headers) of lines before its
// own. Each answer is "folder: entry".
std::vector<std::string> findUpwardEntries(const std::string& text);

// Every quoted include of the table's folders under root that the table does not allow.
std::vector<IncludeViolation> findIncludeViolations(const std::filesystem::path& root,
                                                    const AllowedIncludes& allowed);

} // namespace tonvik::layering
