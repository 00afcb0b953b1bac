/*
 * Keeps presets as JSON files in one folder and lists, saves, replaces, renames and deletes them,
 * allowing for files that are changed from outside in the meantime. The methods shown share no
 * state but the folder path, so each looks at the disk again. A scan yields entries with a path
 * and a fingerprint of the bytes; replace, rename and erase take such an entry, confirm it through
 * reread, and pass the fingerprint on to the file helper, which can still report a late change.
 * New text passes storableText before any file is written. Outcomes come back as a status with a
 * message, and a successful write also returns the new entry.
 */
#include "presets/FxTargetPresetLibrary.h"

#include "presets/FxPresetFileFault.h"
#include "presets/FxPresetLibraryFiles.h"
#include "presets/FxPresetLibrarySweep.h"
#include "presets/FxTargetPresetJson.h"

#include <algorithm>
#include <system_error>
#include <tuple>
#include <utility>

namespace tonvik {

namespace fs = std::filesystem;
using presetfiles::FileReadStatus;
using presetfiles::ListedFileOutcome;
using presetfiles::NewFileOutcome;

namespace {

using Status = FxPresetLibraryStatus;

// Shared by reread and listedFileRefusal, so a change reads the same to the user whether it is
// noticed before the file operation or during it.
constexpr const char* kPresetVanished = "preset disappeared or became unreadable";
constexpr const char* kPresetChanged = "preset changed externally";

FxPresetLibraryMutationResult result(Status status, std::string message) {
    return {status, std::move(message), std::nullopt};
}

// Builds the entry from the bytes just written, so the caller can hand it to a later replace,
// rename or erase without scanning first. The fingerprint must come from exactly the stored bytes,
// or the next reread would report an external change.
FxPresetLibraryMutationResult written(fs::path path, FxTargetPreset preset,
                                      std::string_view bytes) {
    return {Status::done,
            {},
            FxPresetLibraryEntry{std::move(path), std::move(preset), fingerprintPresetBytes(bytes),
                                 false}};
}

// The same plug-in (a non-empty identifier) and the same name: one preset, as far as the
// library and its users are concerned.
bool sameIdentityAndName(const FxTargetPreset& preset, const FxPluginIdentity& plugin,
                         const std::string& name) {
    // Names are compared exactly, letter case included, so "Lead" and "lead" are two presets here
    // even on a volume that ignores case.
    return !(preset.plugin != plugin) && preset.name == name;
}

// Whether a listed file other than `except` holds a preset of this plug-in and name.
bool listsIdentityAndName(const FxPresetLibraryScan& scan, const FxPluginIdentity& plugin,
                          const std::string& name, const fs::path* except = nullptr) {
    return std::ranges::any_of(scan.entries, [&](const FxPresetLibraryEntry& entry) {
        // Paths are compared as written, without asking the disk, so except must be spelled as the
        // scan spells it. Entries keep the path the scan gave them, which meets this.
        return (!except || entry.path != *except) &&
               sameIdentityAndName(entry.preset, plugin, name);
    });
}

// The file text of a preset, or why it may not be stored. What is stored must read back, so
// the text is refused unless the library's own reader takes it.
struct StorableText {
    std::string bytes;
    std::string refusal;
};

StorableText storableText(const FxTargetPreset& preset) {
    if (std::string message = validatePortableFxTargetPreset(preset); !message.empty()) {
        return {{}, std::move(message)};
    }
    std::string bytes = serializeFxTargetPresetJson(preset);
    // A text of exactly the limit still passes.
    if (bytes.size() > presetfiles::kMaxPresetFileBytes) {
        return {{}, "preset is too large to be stored"};
    }
    std::string error;
    bool migrated = false;
    // Only success counts: the preset read back is dropped and not compared with the one given.
    if (!deserializeFxTargetPresetJson(bytes, error, migrated)) {
        return {{}, std::move(error)};
    }
    return {std::move(bytes), {}};
}

bool somethingExistsAt(const fs::path& path) {
    std::error_code error;
    // An error counts as nothing there, and so does a link whose target is missing. That is
    // tolerable because this is an early check: the create or move that follows can still answer
    // nameTaken.
    return fs::exists(path, error);
}

bool sameFile(const fs::path& a, const fs::path& b) {
    std::error_code error;
    // A path that does not exist yet gives false or an error, and both mean a different file, so
    // rename goes on to its move branch.
    return fs::equivalent(a, b, error) && !error;
}

// A listed file that vanished or changed by the time it was moved aside, as a reread says it.
FxPresetLibraryMutationResult listedFileRefusal(ListedFileOutcome outcome) {
    // Whatever is not vanished is worded as changed, so callers must deal with done and failed
    // before coming here.
    return result(Status::refused,
                  outcome == ListedFileOutcome::vanished ? kPresetVanished : kPresetChanged);
}

// The file a new preset of this plug-in and name would be stored in is there, and is not one
// of the listed presets: mostly a damaged one of this name, which the user must be able to
// find and to work around.
FxPresetLibraryMutationResult destinationTaken(const fs::path& path) {
    return result(Status::refused,
                  "destination file appeared externally: " + path.string() +
                      " is kept unchanged; Save As with another name works, or move that file "
                      "out of the folder to use this name again");
}

// Takes one child of the folder into the scan: regular files (through links) named *.json.
void scanChild(const fs::directory_entry& child, FxPresetLibraryScan& scan) {
    std::error_code error;
    // The extension must match in letter case too, so a file ending in .JSON is passed over, as is
    // one named just ".json", which has no extension for std::filesystem. A child whose type
    // cannot be read is also skipped without a fault.
    if (!child.is_regular_file(error) || child.path().extension() != ".json") {
        return;
    }
    presetfiles::beforeListedRead(child.path());
    const presetfiles::FileRead file = presetfiles::readFile(child.path());
    if (file.status != FileReadStatus::read) {
        // A file that cannot be read becomes a fault rather than an entry, and the scan goes on
        // with the next child.
        scan.faults.push_back(
            {child.path().string(), unreadablePresetFault(child.path(), std::nullopt,
                                                          file.status == FileReadStatus::tooLarge
                                                              ? "file is too large to be a preset"
                                                              : "file could not be read")});
        return;
    }
    std::string readError;
    bool migrated = false;
    std::optional<FxTargetPreset> preset =
        deserializeFxTargetPresetJson(file.bytes, readError, migrated);
    if (!preset) {
        scan.faults.push_back(
            {child.path().string(), unreadablePresetFault(child.path(), file.bytes, readError)});
        return;
    }
    scan.entries.push_back(
        {child.path(), std::move(*preset), fingerprintPresetBytes(file.bytes), migrated});
}

void sortEntries(std::vector<FxPresetLibraryEntry>& entries) {
    // Sorting by identifier and name brings presets that collide next to each other, which
    // reportCollisions relies on. The path as last key makes the order independent of the order in
    // which the folder lists its files.
    std::ranges::stable_sort(
        entries, [](const FxPresetLibraryEntry& a, const FxPresetLibraryEntry& b) {
            return std::tie(a.preset.plugin.fxIdent, a.preset.name, a.path.native()) <
                   std::tie(b.preset.plugin.fxIdent, b.preset.name, b.path.native());
        });
}

// Both files of every neighbouring pair with one identity and name get a fault, so a file in
// the middle of three gets two.
void reportCollisions(FxPresetLibraryScan& scan) {
    // Starts at 1 so that entries[i - 1] exists; a list of none or one skips the loop.
    for (std::size_t i = 1; i < scan.entries.size(); ++i) {
        const FxPresetLibraryEntry& first = scan.entries[i - 1];
        const FxPresetLibraryEntry& second = scan.entries[i];
        if (sameIdentityAndName(first.preset, second.preset.plugin, second.preset.name)) {
            scan.faults.push_back({first.path.string(), "same-identity preset name collision"});
            scan.faults.push_back({second.path.string(), "same-identity preset name collision"});
        }
    }
}

} // namespace

// Although const, this is more than a read of memory: it goes to the disk on each call and runs
// the two settle steps, the first before the folder's status is taken and the second before its
// files are listed.
FxPresetLibraryScan FxTargetPresetLibrary::scan() const {
    FxPresetLibraryScan scan;
    presetfiles::settleStagedFolders(folder_);
    std::error_code error;
    const fs::file_status folderStatus = fs::status(folder_, error);
    // A missing folder gives an empty listing without a fault, so a first saveAs or
    // addFactoryPreset is not held back by it.
    if (error || !fs::exists(folderStatus)) {
        return scan;
    }
    if (!fs::is_directory(folderStatus)) {
        scan.faults.push_back({folder_.string(), "library path is not a readable directory"});
        return scan;
    }
    presetfiles::settleLeftovers(folder_);
    fs::directory_iterator child(folder_, error);
    while (!error && child != fs::directory_iterator()) {
        scanChild(*child, scan);
        // The increment that takes an error code is used because ++ would throw. A failure halfway
        // ends the loop, keeps the entries found so far and adds a fault for the folder.
        child.increment(error);
    }
    if (error) {
        scan.faults.push_back({folder_.string(), "library scan failed: " + error.message()});
    }
    sortEntries(scan.entries);
    reportCollisions(scan);
    return scan;
}

// For callers such as erase that have no use for the listing.
std::optional<FxPresetLibraryEntry> FxTargetPresetLibrary::reread(const FxPresetLibraryEntry& entry,
                                                                  std::string& error) const {
    FxPresetLibraryScan listing;
    return reread(entry, error, listing);
}

// Checks in turn that the file can be read, that its bytes still have the entry's fingerprint,
// that they parse, and that no other listed file holds the same plug-in and name. The listing is
// filled only when the first three hold, and goes back to the caller to spare a second scan. While
// two files share a plug-in and name, the last check makes replace, rename and erase refuse both.
std::optional<FxPresetLibraryEntry>
FxTargetPresetLibrary::reread(const FxPresetLibraryEntry& entry, std::string& error,
                              FxPresetLibraryScan& listing) const {
    error.clear();
    const presetfiles::FileRead file = presetfiles::readFile(entry.path);
    if (file.status != FileReadStatus::read) {
        error = kPresetVanished;
        return std::nullopt;
    }
    if (fingerprintPresetBytes(file.bytes) != entry.fingerprint) {
        error = kPresetChanged;
        return std::nullopt;
    }
    bool migrated = false;
    std::optional<FxTargetPreset> preset =
        deserializeFxTargetPresetJson(file.bytes, error, migrated);
    if (!preset) {
        return std::nullopt;
    }
    listing = scan();
    if (listsIdentityAndName(listing, preset->plugin, preset->name, &entry.path)) {
        error = "a same-identity name collision appeared externally";
        return std::nullopt;
    }
    // The preset comes from the bytes just read, not from the caller's copy, which may have been
    // altered in memory.
    return FxPresetLibraryEntry{entry.path, std::move(*preset), entry.fingerprint, migrated};
}

// Adds a preset without overwriting. The listing check finds the same preset in a file of whatever
// name; the path check then finds a file that is in the way but was not listed as this preset.
FxPresetLibraryMutationResult FxTargetPresetLibrary::saveAs(const FxTargetPreset& preset) const {
    StorableText text = storableText(preset);
    if (!text.refusal.empty()) {
        return result(Status::invalid, std::move(text.refusal));
    }
    if (listsIdentityAndName(scan(), preset.plugin, preset.name)) {
        return result(Status::refused,
                      "same-identity preset name already exists; use Replace Existing or Save As");
    }
    if (std::string failure = createParentFolders(); !failure.empty()) {
        return result(Status::fileSystemFailed, std::move(failure));
    }
    fs::path path = presetfiles::presetPath(folder_, preset);
    if (somethingExistsAt(path)) {
        return destinationTaken(path);
    }
    // A file may have appeared since the check above, so creating it can still find the name
    // taken; the user gets the same message either way.
    switch (presetfiles::createNewFileAndFolder(path, text.bytes)) {
    case NewFileOutcome::created:
        return written(std::move(path), preset, text.bytes);
    case NewFileOutcome::nameTaken:
        return destinationTaken(path);
    case NewFileOutcome::failed:
        break;
    }
    return result(Status::fileSystemFailed, "preset file write failed");
}

FxPresetLibraryMutationResult FxTargetPresetLibrary::replace(const FxPresetLibraryEntry& entry,
                                                             const FxTargetPreset& preset) const {
    std::string error;
    // The listing's check for another file of this identity and name is the one a replace
    // needs too: the identity and name stay.
    FxPresetLibraryScan listing;
    const std::optional<FxPresetLibraryEntry> current = reread(entry, error, listing);
    if (!current) {
        return result(Status::refused, std::move(error));
    }
    // Compared with what the disk holds now, not with the entry's own copy of the preset.
    if (preset.plugin != current->preset.plugin || preset.name != current->preset.name) {
        return result(Status::invalid, "Replace must retain preset identity and name");
    }
    StorableText text = storableText(preset);
    if (!text.refusal.empty()) {
        return result(Status::invalid, std::move(text.refusal));
    }
    // The fingerprint is handed over again because the file can change between reread and this
    // call.
    const ListedFileOutcome outcome =
        presetfiles::replaceListedFile(entry.path, text.bytes, entry.fingerprint);
    if (outcome == ListedFileOutcome::failed) {
        return result(Status::fileSystemFailed, "preset replacement failed; prior file preserved");
    }
    if (outcome != ListedFileOutcome::done) {
        return listedFileRefusal(outcome);
    }
    return written(entry.path, preset, text.bytes);
}

// Works in two steps: the file gets its new name, then its new text. Between them it carries the
// new name with the old preset name inside. If work stops there, a later scan lists it at the new
// path under the old preset name, and renaming it again finds target equal to entry.path and
// rewrites the text alone.
FxPresetLibraryMutationResult FxTargetPresetLibrary::rename(const FxPresetLibraryEntry& entry,
                                                            const std::string& newName) const {
    std::string error;
    FxPresetLibraryScan listing;
    const std::optional<FxPresetLibraryEntry> current = reread(entry, error, listing);
    if (!current) {
        return result(Status::refused, std::move(error));
    }
    // Starts from the preset as reread from disk, so everything but the name stays as stored;
    // storableText then judges the new name along with the rest.
    FxTargetPreset changed = current->preset;
    changed.name = newName;
    StorableText text = storableText(changed);
    if (!text.refusal.empty()) {
        return result(Status::invalid, std::move(text.refusal));
    }
    // Leaving out the entry's own file lets a rename to the present name through to the shortcut
    // below.
    if (listsIdentityAndName(listing, changed.plugin, changed.name, &entry.path)) {
        return result(Status::refused, "same-identity renamed preset already exists");
    }
    fs::path target = presetfiles::presetPath(folder_, changed);
    // On a volume that ignores letter case, a file named in other letters is the same file.
    if (target == entry.path || sameFile(target, entry.path)) {
        // Nothing is written if both the place and the name are already right. A file with the
        // right name inside but at another path does not get here; it is moved below.
        if (current->preset.name == newName) {
            return {Status::done, {}, entry};
        }
        // The file already has the new name's place (a rename cut short): only its text moves.
        target = entry.path;
    } else if (somethingExistsAt(target)) {
        return result(Status::refused, "rename destination appeared externally");
    } else {
        // The file takes its new name first, so that the folder lists it once at every moment.
        const ListedFileOutcome moved =
            presetfiles::moveListedFile(entry.path, target, entry.fingerprint);
        switch (moved) {
        case ListedFileOutcome::done:
            break;
        case ListedFileOutcome::nameTaken:
            return result(Status::refused, "rename destination appeared externally");
        case ListedFileOutcome::failed:
            return result(Status::fileSystemFailed, "renamed preset could not be written");
        case ListedFileOutcome::vanished:
        case ListedFileOutcome::changed:
            return listedFileRefusal(moved);
        }
    }
    const ListedFileOutcome rewritten =
        presetfiles::replaceListedFile(target, text.bytes, entry.fingerprint);
    if (rewritten == ListedFileOutcome::done) {
        return written(std::move(target), std::move(changed), text.bytes);
    }
    if (rewritten == ListedFileOutcome::failed) {
        // The old text is still in the file: it goes back under its old name.
        if (target != entry.path) {
            // If this move fails, the file stays under the new name with its old text, the state
            // that a later rename completes.
            presetfiles::moveWithoutReplacing(target, entry.path);
        }
        return result(Status::fileSystemFailed, "renamed preset could not be written");
    }
    // The file vanished or was changed by someone else, so it is left where it is and not moved
    // back.
    return listedFileRefusal(rewritten);
}

FxPresetLibraryMutationResult FxTargetPresetLibrary::erase(const FxPresetLibraryEntry& entry,
                                                           bool confirmed) const {
    // Asked before anything else, so an unconfirmed call does not touch the disk.
    if (!confirmed) {
        return result(Status::confirmationRequired, "Delete requires confirmation");
    }
    std::string error;
    if (!reread(entry, error)) {
        return result(Status::refused, std::move(error));
    }
    const ListedFileOutcome removed = presetfiles::removeListedFile(entry.path, entry.fingerprint);
    switch (removed) {
    case ListedFileOutcome::done:
        return result(Status::done, {});
    case ListedFileOutcome::failed:
    // Grouped with failed, so that only vanished and changed reach listedFileRefusal.
    case ListedFileOutcome::nameTaken:
        return result(Status::fileSystemFailed, "preset delete failed");
    case ListedFileOutcome::vanished:
    case ListedFileOutcome::changed:
        break;
    }
    return listedFileRefusal(removed);
}

// Stricter than saveAs: one fault anywhere in the folder, a name collision included, stops it, and
// so does a preset of the same name under another plug-in.
FxPresetLibraryMutationResult
FxTargetPresetLibrary::addFactoryPreset(const FxTargetPreset& preset) const {
    StorableText text = storableText(preset);
    if (!text.refusal.empty()) {
        return result(Status::invalid, std::move(text.refusal));
    }
    const FxPresetLibraryScan listed = scan();
    // A file that could not be read may hold a preset of this very name, which the name check
    // below could not see.
    if (!listed.faults.empty()) {
        return result(Status::refused,
                      "Factory preset unavailable: resolve preset library file faults first");
    }
    // Whatever its plug-in: the factory preset never stands beside a preset of its name.
    if (std::ranges::any_of(listed.entries, [&](const FxPresetLibraryEntry& entry) {
            return entry.preset.name == preset.name;
        })) {
        return result(Status::refused, "Existing same-name preset preserved");
    }
    if (std::string failure = createParentFolders(); !failure.empty()) {
        return result(Status::fileSystemFailed, std::move(failure));
    }
    fs::path path = presetfiles::presetPath(folder_, preset);
    // Unlike saveAs, a taken name and a failed write give the same answer here.
    if (presetfiles::createNewFileAndFolder(path, text.bytes) != NewFileOutcome::created) {
        return result(Status::fileSystemFailed,
                      "Factory preset could not be created; existing files preserved");
    }
    return written(std::move(path), preset, text.bytes);
}

// Creates the folders above the library folder but not that folder itself, which is left to
// createNewFileAndFolder. An empty string means success. The error code is tested rather than the
// return value, since create_directories also returns false when the folders already exist.
std::string FxTargetPresetLibrary::createParentFolders() const {
    std::error_code error;
    fs::create_directories(folder_.parent_path(), error);
    return error ? error.message() : std::string();
}

} // namespace tonvik
