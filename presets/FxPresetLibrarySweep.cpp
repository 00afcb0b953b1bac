/*
 * Decides what becomes of hidden files from the role, place and hashes in their names and the
 * bytes they hold now. The two sweeps, one over the preset folder and one over its parent, first
 * collect the entries that are due and then act on them. settleHiddenFile handles one file without
 * asking whether its writer still runs, so its caller must know that. Files are moved by
 * moveWithoutReplacing, which leaves standing whatever has appeared at the target, and a file that
 * stays hidden can be met again by a later sweep.
 */
#include "presets/FxPresetLibrarySweep.h"

#include "presets/FxPresetHiddenFile.h"
#include "presets/FxPresetLibraryFiles.h"
#include "presets/FxTargetPresetJson.h"

#include <charconv>
#include <chrono>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <vector>

namespace tonvik::presetfiles {

namespace fs = std::filesystem;

namespace {

void removeQuietly(const fs::path& path) {
    std::error_code ignored;
    fs::remove(path, ignored);
    afterChangeStep();
}

// Where the content's preset would be stored, when that file name has the hash.
std::optional<fs::path> storedPlace(const fs::path& folder, const std::string& bytes,
                                    std::uint64_t placeHash) {
    std::string error;
    bool migrated = false;
    const std::optional<FxTargetPreset> preset =
        deserializeFxTargetPresetJson(bytes, error, migrated);
    if (!preset) {
        return std::nullopt;
    }
    fs::path place = presetPath(folder, *preset);
    // A hash cannot be turned back into a name, so the name is worked out from the content and
    // compared. A preset kept under any other name than the one presetPath gives has no place
    // here.
    if (fingerprintPresetBytes(place.filename().string()).hash != placeHash) {
        return std::nullopt;
    }
    return place;
}

std::optional<fs::path> placeOf(const fs::path& folder, const HiddenFileName& name,
                                const std::string& bytes) {
    // A name carried in full is used whatever the file holds; after "#" only the content can lead
    // back to it.
    if (name.place.front() != '#') {
        return folder / name.place;
    }
    std::uint64_t hash = 0;
    const std::string digits = name.place.substr(1);
    if (std::from_chars(digits.data(), digits.data() + digits.size(), hash, 16).ec != std::errc{}) {
        return std::nullopt;
    }
    return storedPlace(folder, bytes, hash);
}

bool nothingAt(const fs::path& path) {
    std::error_code error;
    // Links are not followed, so a dangling one counts as something there. exists is also false
    // for a status that could not be found out, so the only error accepted as empty is the one for
    // a missing file.
    const fs::file_status status = fs::symlink_status(path, error);
    return !fs::exists(status) && (!error || error == std::errc::no_such_file_or_directory);
}

bool holds(const fs::path& path, const std::string& bytes) {
    const FileRead file = readFile(path);
    // The bytes themselves are compared, not their hashes, because the callers delete the hidden
    // file on the strength of this answer.
    return file.status == FileReadStatus::read && file.bytes == bytes;
}

// Makes the content a listed file of its own; a copy already standing there is enough.
void keepListed(const fs::path& hidden, const std::string& bytes) {
    // The name comes from the bytes, so the same content settled twice meets the same name and
    // leaves one copy.
    const fs::path kept =
        hidden.parent_path() / ("recovered-" + hex16(fingerprintPresetBytes(bytes).hash) + ".json");
    // If the name is taken by other bytes, or the move fails, the hidden file stays where it is.
    if (moveWithoutReplacing(hidden, kept) == NewFileOutcome::nameTaken && holds(kept, bytes)) {
        removeQuietly(hidden);
    }
}

void settle(const fs::path& hidden, const HiddenFileName& name, const FileRead& file) {
    const std::uint64_t hash = fingerprintPresetBytes(file.bytes).hash;
    // This has to come before the look at the place: a deleted file's place is empty, and the move
    // below would bring the preset back. The role is asked because an aside file with the listed
    // hash should go back instead.
    if (name.role == HiddenRole::part || hash == name.written ||
        (name.role == HiddenRole::drop && hash == name.listed)) {
        removeQuietly(hidden);
        return;
    }
    const std::optional<fs::path> place = placeOf(hidden.parent_path(), name, file.bytes);
    // A file that appears between the look and the move is not replaced; the move is refused and
    // the rules below decide.
    if (place && nothingAt(*place) &&
        moveWithoutReplacing(hidden, *place) == NewFileOutcome::created) {
        return;
    }
    // After a kill just past the exchange, the swap file has the listed hash and its place holds
    // the new bytes, so the old version goes here. Another writer's bytes match neither the hash
    // nor the place and are kept.
    if (hash == name.listed || (place && holds(*place, file.bytes))) {
        removeQuietly(hidden);
        return;
    }
    keepListed(hidden, file.bytes);
}

void settleOld(const fs::path& hidden, const OldHiddenFileName& name, const FileRead& file) {
    if (!name.backup) {
        removeQuietly(hidden);
        return;
    }
    const std::optional<fs::path> place =
        storedPlace(hidden.parent_path(), file.bytes, name.placeHash);
    // These names carry only a hash, so content that does not lead to it leaves the place unknown.
    if (!place) {
        keepListed(hidden, file.bytes);
        return;
    }
    // Those versions moved the listed file aside and removed it once its replacement stood.
    if (moveWithoutReplacing(hidden, *place) == NewFileOutcome::nameTaken) {
        removeQuietly(hidden);
    }
}

bool standsSince(const fs::path& path, std::chrono::seconds age) {
    struct stat status{};
    // An entry that is gone or cannot be examined counts as too young and is left alone.
    if (::lstat(path.c_str(), &status) != 0) {
        return false;
    }
    // The change time moves with the rename that made the name.
    const auto changed = std::chrono::system_clock::from_time_t(status.st_ctime);
    // With an age of 60 and a change at second 1000 this is false at 1059 and true from 1060. A
    // change time ahead of the clock gives a negative age, which is too young as well.
    return std::chrono::system_clock::now() - changed >= age;
}

} // namespace

void settleHiddenFile(const fs::path& hidden) {
    const std::string text = hidden.filename().string();
    const std::optional<HiddenFileName> name = parseHiddenFileName(text);
    const std::optional<OldHiddenFileName> old = name ? std::nullopt : parseOldHiddenFileName(text);
    if (!name && !old) {
        return;
    }
    const FileRead file = readFile(hidden);
    if (file.status != FileReadStatus::read) {
        // A part file goes whatever it holds, so it need not be readable. For the other roles the
        // bytes decide, so an unread file is left.
        if (name && name->role == HiddenRole::part) {
            removeQuietly(hidden);
        }
        return;
    }
    if (name) {
        settle(hidden, *name, file);
    } else {
        settleOld(hidden, *old, file);
    }
}

void settleStagedFolders(const fs::path& folder) {
    const std::string folderName = folder.filename().string();
    std::vector<fs::path> leftovers;
    std::error_code error;
    // An error ends the listing early, but what was collected until then is still removed.
    for (fs::directory_iterator child(folder.parent_path(), error), end; !error && child != end;
         child.increment(error)) {
        const std::optional<HiddenFileName> name =
            parseHiddenFileName(child->path().filename().string());
        // The parent may hold staged folders for its other children, so the place must be this
        // folder's name, in full or as its hash.
        if (name && name->role == HiddenRole::folder &&
            (name->place == folderName ||
             name->place == "#" + hex16(fingerprintPresetBytes(folderName).hash)) &&
            writerGone(name->writer)) {
            leftovers.push_back(child->path());
        }
    }
    for (const fs::path& leftover : leftovers) {
        fs::remove_all(leftover, error);
        afterChangeStep();
    }
}

void settleLeftovers(const fs::path& folder, std::chrono::seconds oldFileAge) {
    // Settled after the listing, which the moves would otherwise disturb.
    std::vector<fs::path> leftovers;
    std::error_code error;
    for (fs::directory_iterator child(folder, error), end; !error && child != end;
         child.increment(error)) {
        const std::string text = child->path().filename().string();
        if (text.empty() || text.front() != '.') {
            continue;
        }
        if (const std::optional<HiddenFileName> name = parseHiddenFileName(text)) {
            // A writer still running, this process included, may be in the middle of its change,
            // so its file is left.
            if (writerGone(name->writer)) {
                leftovers.push_back(child->path());
            }
        } else if (parseOldHiddenFileName(text) && standsSince(child->path(), oldFileAge)) {
            leftovers.push_back(child->path());
        }
    }
    for (const fs::path& leftover : leftovers) {
        // Each file is read anew, so one that has gone since the listing comes back as unreadable
        // and nothing changes.
        settleHiddenFile(leftover);
    }
}

} // namespace tonvik::presetfiles
