#pragma once

#include "installer/Bytes.h"
#include "installer/FileAccess.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tonvik {

// The absolute destination of an installer path under root. Admits only the installer's
// own paths (the allowed paths and the journal; otherwise "Unknown installer path.") and
// refuses a symbolic link anywhere between root and the destination, the destination
// included ("A destination is a symbolic link: " and the link's path). Parts that do not
// exist yet are fine. Root itself is not examined.
std::filesystem::path checkedPath(const std::filesystem::path& root, std::string_view path);

// The installer's files under one REAPER resource folder. The folder is held open by a
// descriptor, and every installer path is reached from it one folder at a time, each
// opened without following a link, with the file itself read, written or removed relative
// to the last one. No path is looked up twice, so a folder on the way that is swapped for a
// link after a check can never redirect a read or a write: the swap is either seen, and
// refused as a link, or it happens behind a folder already open.
class ResourceFiles {
  public:
    // `folder` must be open on the folder `root` names.
    ResourceFiles(std::filesystem::path root, Descriptor folder);

    const std::filesystem::path& root() const { return root_; }
    const Descriptor& folder() const { return folder_; }

    // checkedPath of this folder.
    std::filesystem::path destination(std::string_view path) const;

    // The file at an installer path as fileData reads it; nothing when it or a folder on
    // the way is missing.
    std::optional<Bytes> read(std::string_view path) const;

    // Replaces the file at an installer path in one step, making missing folders on the
    // way, and answers what it holds afterwards, read back through the same folder.
    std::optional<Bytes> replace(std::string_view path, const Bytes& bytes) const;

    // Removes the file at an installer path, when there is one, and the leftover temporary
    // of an earlier write of it.
    void remove(std::string_view path) const;

    // Removes only the leftover temporary of an earlier write of an installer path.
    void removeTemporary(std::string_view path) const;

    // The installer's own folder "Tonvik", made when missing.
    Descriptor installerFolder() const;
    // Whether the name "Tonvik" still leads to that folder, as it was opened.
    bool leadsToInstallerFolder(const Descriptor& folder) const;

    // The backup folder of that name, made when missing with `create`, otherwise a closed
    // descriptor when missing. A link anywhere on the way fails with "The backup folder was
    // redirected.".
    Descriptor backupFolder(const std::string& name, bool create) const;
    std::filesystem::path backupFolderPath(const std::string& name) const;

    // Whether the relative folder stands, reached without following a link.
    bool hasFolder(std::string_view relativeFolder) const;
    // Removes the relative folder when it is empty; anything in it, a link on the way or a
    // failure leaves it as it is.
    void removeFolderIfEmpty(std::string_view relativeFolder) const;

  private:
    // The folder holding an installer path (closed when a folder on the way is missing),
    // the file's name in it and its absolute path.
    struct Location {
        Descriptor folder;
        std::string name;
        std::filesystem::path shown;
    };
    Location locate(std::string_view path, bool create) const;

    // Opens the folders of a relative path in turn; `link` names the first link met, which
    // ends the walk.
    struct Walk {
        Descriptor folder;
        std::optional<std::filesystem::path> link;
    };
    Walk walk(std::string_view relativeFolder, bool create) const;

    Descriptor folderOrLinkFailure(std::string_view relativeFolder, bool create) const;

    std::filesystem::path root_;
    Descriptor folder_;
};

} // namespace tonvik
