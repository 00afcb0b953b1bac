#pragma once

// What a killed writer left in the preset folder, settled by the next listing or write so that
// the folder lists the old or the new version of every preset it was changing, and nothing
// hidden stays.

#include <chrono>
#include <filesystem>

namespace tonvik::presetfiles {

// One hidden file of the library's (FxPresetHiddenFile.h), as if its writer were gone:
// - the part of a write, or the new bytes never placed: removed;
// - a file taken out to be deleted, which is the one listed: removed;
// - anything else whose place is empty goes back there;
// - the listed file a change took out, or a copy of what its place holds: removed;
// - anything else (another writer's file taken out by a change) becomes a listed file of
//   its own, "recovered-" and the 16 hex digits of its bytes' hash ".json".
// Where the name carries only the hash of its place, the place is the one its content's
// preset would be stored under, when that has the hash. A backup of an earlier version goes
// back where its place is empty and is removed where that is filled; its temporary files
// are removed. Other files and names are left as they are.
void settleHiddenFile(const std::filesystem::path& hidden);

// Settles every hidden file of the folder whose writer is surely gone, and those of earlier
// versions, which name no writer, once they have stood the age (by the time of the rename
// that made the name): their writers held them for moments.
inline constexpr std::chrono::seconds kOldHiddenFileAge{60};
void settleLeftovers(const std::filesystem::path& folder,
                     std::chrono::seconds oldFileAge = kOldHiddenFileAge);

// Removes the staged first folders (with their first file, never reported saved) that
// writers now surely gone left beside the folder.
void settleStagedFolders(const std::filesystem::path& folder);

} // namespace tonvik::presetfiles
