#pragma once

#include "presets/FxPresetFingerprint.h"
#include "presets/FxTargetPreset.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tonvik {

// One readable preset file.
struct FxPresetLibraryEntry {
    std::filesystem::path path;
    FxTargetPreset preset;
    FxPresetFingerprint fingerprint; // of the bytes read, or written
    bool migrated = false;           // read from an older form; never set on what we wrote
};

// Fault subjects are the full path of the file or folder concerned.
struct FxPresetLibraryScan {
    std::vector<FxPresetLibraryEntry> entries;
    std::vector<FxPresetPreflightFault> faults;
};

enum class FxPresetLibraryStatus : std::int32_t {
    done = 0,
    refused = 1, // a conflict, or the file changed or vanished since it was listed
    invalid = 2, // the preset, or the change, breaks a rule
    fileSystemFailed = 3,
    confirmationRequired = 4,
};

struct FxPresetLibraryMutationResult {
    FxPresetLibraryStatus status = FxPresetLibraryStatus::done;
    std::string message; // empty when done
    // After a save, replace, rename or factory addition that was done: the entry on disk now.
    std::optional<FxPresetLibraryEntry> entry;
};

// The folder of preset files. Other programs, sync tools and other installations write to it
// too, so nothing is cached and nothing is locked: every operation lists the folder again,
// every change of an existing preset first proves the file is still exactly what was listed,
// a new file never takes the place of one that appeared meanwhile, and no change leaves a
// preset's name empty at any moment. A refusal writes and removes nothing. Every listing first
// settles what a killed writer left (FxPresetLibrarySweep.h), so that after any kill it shows
// each preset in its old or its new version, a renamed one once.
class FxTargetPresetLibrary {
  public:
    // The folder and its parents may be missing; the first save or factory addition makes them.
    explicit FxTargetPresetLibrary(std::filesystem::path folder) : folder_(std::move(folder)) {}

    const std::filesystem::path& folder() const { return folder_; }

    // Every readable preset directly in the folder, sorted by plug-in, name and path; faults
    // for unreadable files, the listing and same-identity name collisions.
    FxPresetLibraryScan scan() const;

    // The entry's file read again and proved unchanged; nothing, with the reason in error,
    // when it changed, vanished, no longer reads, or another file now has its identity and name.
    std::optional<FxPresetLibraryEntry> reread(const FxPresetLibraryEntry& entry,
                                               std::string& error) const;

    // Writes a new preset file under the name its plug-in and name give.
    FxPresetLibraryMutationResult saveAs(const FxTargetPreset& preset) const;
    // Overwrites the entry's file with a new version of the same preset (same plug-in, same name).
    FxPresetLibraryMutationResult replace(const FxPresetLibraryEntry& entry,
                                          const FxTargetPreset& preset) const;
    // Moves the preset into the file its new name gives: the file takes the new name, then its
    // text changes in place.
    FxPresetLibraryMutationResult rename(const FxPresetLibraryEntry& entry,
                                         const std::string& newName) const;
    FxPresetLibraryMutationResult erase(const FxPresetLibraryEntry& entry, bool confirmed) const;
    // Adds a preset only where nothing of its name exists and the folder lists cleanly.
    FxPresetLibraryMutationResult addFactoryPreset(const FxTargetPreset& preset) const;

  private:
    // reread, handing out the listing it made for its check, for the operation's own checks.
    std::optional<FxPresetLibraryEntry> reread(const FxPresetLibraryEntry& entry,
                                               std::string& error,
                                               FxPresetLibraryScan& listing) const;
    // Makes the folder's missing parents (the folder itself comes with its first file); the
    // system's message when that fails.
    std::string createParentFolders() const;

    std::filesystem::path folder_;
};

} // namespace tonvik
