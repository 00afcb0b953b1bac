/*
 * Reads a text table that gives each folder the folders and headers it may include, and checks
 * source files against it. The text is first split into lines in their written order, then merged
 * into a map keyed by folder. findUpwardEntries needs both forms: the map to find which folder
 * owns an entry, and the line order to tell what stands below. findIncludeViolations needs only
 * the map, walks the folders under a root and tests each quoted include. Both decide ownership
 * through owningFolder, so a nested folder with a line of its own is treated alike in each.
 */
#include "tests/layering/IncludeLayering.h"

#include <algorithm>
#include <fstream>
#include <regex>
#include <sstream>

namespace tonvik::layering {

namespace {

std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) {
        return {};
    }
    // The search from the end cannot fail here, because first has already found a character to
    // keep.
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// The slash test makes the match end at a path component: "reaper" holds "reaper/Api.h" but not
// "reaperx/Api.h". The size test comes first so that the index stays inside path.
bool isWithin(const std::string& path, const std::string& entry) {
    return path == entry ||
           (path.size() > entry.size() && path.starts_with(entry) && path[entry.size()] == '/');
}

// The table's folder a path lies in: the longest that contains it.
std::optional<std::string> owningFolder(const std::string& path, const AllowedIncludes& allowed) {
    std::optional<std::string> owner;
    for (const auto& [folder, entries] : allowed) {
        // With "reaper" and "reaper/entry" in the table, "reaper/entry/Entry.cpp" goes to the
        // second. Ties cannot occur, since two containing folders of equal length would be the
        // same key.
        if (isWithin(path, folder) && (!owner || folder.size() > owner->size())) {
            owner = folder;
        }
    }
    return owner;
}

bool isSource(const std::filesystem::path& path) {
    const std::string extension = path.extension().string();
    return extension == ".h" || extension == ".cpp" || extension == ".mm" || extension == ".hpp";
}

} // namespace

std::string IncludeViolation::describe() const {
    return file + ":" + std::to_string(line) + ": includes \"" + include +
           "\", which its folder may not include";
}

namespace {

// The table's lines in their order: each folder with its entries; none when a line is malformed.
using TableLine = std::pair<std::string, std::vector<std::string>>;

std::optional<std::vector<TableLine>> readTableLines(const std::string& text) {
    std::vector<TableLine> table;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        line = trimmed(line);
        if (line.empty() || line.front() == '#') {
            continue;
        }
        const auto colon = line.find(':');
        // One bad line refuses the whole table, whether it lacks a colon ("model") or a folder
        // name (": model").
        if (colon == std::string::npos || trimmed(line.substr(0, colon)).empty()) {
            return std::nullopt;
        }
        TableLine& entry =
            table.emplace_back(trimmed(line.substr(0, colon)), std::vector<std::string>{});
        std::istringstream words(line.substr(colon + 1));
        std::string word;
        while (words >> word) {
            entry.second.push_back(word);
        }
    }
    return table;
}

} // namespace

std::optional<AllowedIncludes> parseAllowedIncludes(const std::string& text) {
    const std::optional<std::vector<TableLine>> table = readTableLines(text);
    if (!table) {
        return std::nullopt;
    }
    AllowedIncludes allowed;
    for (const auto& [folder, entries] : *table) {
        // Indexing creates the key even when the line has no entries, so "model:" still counts as
        // a known folder. A folder named on several lines gathers the entries of them all.
        std::vector<std::string>& kept = allowed[folder];
        kept.insert(kept.end(), entries.begin(), entries.end());
    }
    return allowed;
}

std::vector<std::string> findUpwardEntries(const std::string& text) {
    const std::optional<AllowedIncludes> allowed = parseAllowedIncludes(text);
    if (!allowed) {
        return {};
    }
    std::vector<std::string> upward;
    std::vector<std::string> below; // the folders of the lines read so far
    // The map sorts folders by name and so loses the order of the lines, which is why the text is
    // read again. The dereference holds because the same text was parsed successfully above.
    const std::vector<TableLine> table = *readTableLines(text);
    for (const auto& [folder, entries] : table) {
        for (const std::string& entry : entries) {
            const std::optional<std::string> owner = owningFolder(entry, *allowed);
            // An entry no folder owns is reported as well as one whose owner comes later.
            if (!owner || std::find(below.begin(), below.end(), *owner) == below.end()) {
                upward.push_back(folder + ": " + entry);
            }
        }
        // Added only after the folder's own entries are checked, so an entry inside the folder
        // itself is reported too.
        below.push_back(folder);
    }
    return upward;
}

std::vector<IncludeViolation> findIncludeViolations(const std::filesystem::path& root,
                                                    const AllowedIncludes& allowed) {
    // Matches at the start of a line only, with spaces allowed around the hash sign; angle-bracket
    // includes do not match.
    static const std::regex quotedInclude(R"(^\s*#\s*(?:include|import)\s*"([^"]+)\")");
    std::vector<IncludeViolation> violations;
    std::vector<std::filesystem::path> files;
    for (const auto& [folder, entries] : allowed) {
        const std::filesystem::path directory = root / folder;
        if (!std::filesystem::is_directory(directory)) {
            continue; // a folder still to come
        }
        for (const auto& entry : std::filesystem::recursive_directory_iterator(directory)) {
            if (entry.is_regular_file() && isSource(entry.path())) {
                files.push_back(entry.path());
            }
        }
    }
    std::sort(files.begin(), files.end());
    // A nested folder is walked once for its parent and once for itself, so its files are
    // collected twice. unique drops only adjacent duplicates and therefore relies on the sort,
    // which also fixes the order of the violations.
    files.erase(std::unique(files.begin(), files.end()), files.end());
    for (const std::filesystem::path& path : files) {
        // Forward slashes on every platform, to compare with the table's folders.
        const std::string relative = path.lexically_relative(root).generic_string();
        const std::optional<std::string> folder = owningFolder(relative, allowed);
        if (!folder) {
            continue;
        }
        const std::vector<std::string>& entries = allowed.at(*folder);
        std::ifstream in(path);
        std::string text;
        int number = 0;
        while (std::getline(in, text)) {
            ++number;
            std::smatch match;
            if (!std::regex_search(text, match, quotedInclude)) {
                continue;
            }
            const std::string include = match[1].str();
            // An include owned by the file's own folder needs no entry. folder holds a value here,
            // so an include without an owner never equals it and must match an entry.
            const bool permitted =
                owningFolder(include, allowed) == folder ||
                std::any_of(entries.begin(), entries.end(),
                            [&](const std::string& entry) { return isWithin(include, entry); });
            if (!permitted) {
                violations.push_back({relative, number, include});
            }
        }
    }
    return violations;
}

} // namespace tonvik::layering
