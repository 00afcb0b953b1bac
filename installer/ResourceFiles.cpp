/*
 * Reaches installer files by descending from one open root descriptor, so the final read, write or
 * removal happens relative to a folder that was opened without following a link. The walk itself
 * reports a link without judging it, and its callers turn that into an error of their own or a
 * plain "no". A closed descriptor stands for a missing folder throughout, so it must be tested
 * before use.
 */
#include "installer/ResourceFiles.h"

#include "installer/InstallError.h"
#include "installer/InstallPaths.h"

#include <cerrno>
#include <fcntl.h>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace tonvik {
namespace {

namespace fs = std::filesystem;

void requireInstallerPath(std::string_view path) {
    if (allowedPaths().find(path) == allowedPaths().end() && path != journalPath) {
        fail("Unknown installer path.");
    }
}

[[noreturn]] void failLink(const fs::path& link) {
    fail("A destination is a symbolic link: " + link.string());
}

} // namespace

// Opens the root just for this check and gives back a name, not a held folder. Code that goes on
// to read or write should keep a ResourceFiles instead, or the check no longer covers what it
// opens.
fs::path checkedPath(const fs::path& root, std::string_view path) {
    requireInstallerPath(path);
    Descriptor folder(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.isOpen() && errno == ENOENT) {
        return root / path; // nothing below a missing root can be a link
    }
    if (!folder.isOpen()) {
        throw fs::filesystem_error("Cannot open the folder", root,
                                   std::error_code(errno, std::generic_category()));
    }
    return ResourceFiles(root, std::move(folder)).destination(path);
}

ResourceFiles::ResourceFiles(fs::path root, Descriptor folder)
    : root_(std::move(root)), folder_(std::move(folder)) {}

fs::path ResourceFiles::destination(std::string_view path) const {
    return locate(path, false).shown;
}

std::optional<Bytes> ResourceFiles::read(std::string_view path) const {
    const Location location = locate(path, false);
    if (!location.folder.isOpen()) {
        return std::nullopt;
    }
    return readFileAt(location.folder, location.name, location.shown);
}

std::optional<Bytes> ResourceFiles::replace(std::string_view path, const Bytes& bytes) const {
    const Location location = locate(path, true);
    replaceFileAt(location.folder, location.name, bytes, location.shown);
    // Reading back through the descriptor just written to lets the caller compare the answer with
    // the bytes it asked for, even if the folder's name has been moved meanwhile.
    return readFileAt(location.folder, location.name, location.shown);
}

void ResourceFiles::remove(std::string_view path) const {
    const Location location = locate(path, false);
    if (location.folder.isOpen()) {
        removeEntryAt(location.folder, location.name, location.shown);
        // The temporary lies beside the file under a name derived from it, so the folder already
        // open serves for both.
        const std::string temporary = temporaryName(location.name);
        removeEntryAt(location.folder, temporary, location.shown.parent_path() / temporary);
    }
}

void ResourceFiles::removeTemporary(std::string_view path) const {
    const Location location = locate(path, false);
    if (location.folder.isOpen()) {
        const std::string temporary = temporaryName(location.name);
        removeEntryAt(location.folder, temporary, location.shown.parent_path() / temporary);
    }
}

Descriptor ResourceFiles::installerFolder() const {
    return folderOrLinkFailure(tonvik::installerFolder, true);
}

bool ResourceFiles::leadsToInstallerFolder(const Descriptor& folder) const {
    // Walks without creating, because asking must not make the folder. Comparing entries rather
    // than names means that a new "Tonvik" put in place of one that was moved away does not pass.
    const Walk found = walk(tonvik::installerFolder, false);
    return !found.link && sameEntry(found.folder, folder);
}

Descriptor ResourceFiles::backupFolder(const std::string& name, bool create) const {
    Walk found = walk(std::string(backupsPath) + "/" + name, create);
    if (found.link) {
        fail("The backup folder was redirected.");
    }
    return std::move(found.folder);
}

fs::path ResourceFiles::backupFolderPath(const std::string& name) const {
    return root_ / backupsPath / name;
}

bool ResourceFiles::hasFolder(std::string_view relativeFolder) const {
    // A link on the way also answers false, since walk then returns a closed descriptor.
    return walk(relativeFolder, false).folder.isOpen();
}

void ResourceFiles::removeFolderIfEmpty(std::string_view relativeFolder) const {
    // For a name without a slash, rfind gives npos, and npos + 1 wraps to 0, so the substr below
    // yields the whole name: "A" has the root as parent and the name "A", while "A/B" has the
    // parent "A" and the name "B".
    const std::size_t slash = relativeFolder.rfind('/');
    const Walk parent =
        walk(slash == std::string_view::npos ? std::string_view() : relativeFolder.substr(0, slash),
             false);
    if (parent.folder.isOpen()) {
        const std::string name(relativeFolder.substr(slash + 1));
        ::unlinkat(parent.folder.get(), name.c_str(), AT_REMOVEDIR); // an rmdir: never a link
    }
}

// Splits an installer path at its last slash and opens the part before it. Pass `create` only when
// about to write, as it makes the missing folders on the way.
ResourceFiles::Location ResourceFiles::locate(std::string_view path, bool create) const {
    requireInstallerPath(path);
    const std::size_t slash = path.rfind('/');
    Location location{folderOrLinkFailure(slash == std::string_view::npos ? std::string_view()
                                                                          : path.substr(0, slash),
                                          create),
                      std::string(path.substr(slash + 1)), root_ / path};
    // The folders above were checked by the walk, so the last component is the one still to
    // examine. In a missing folder there is nothing to look at.
    if (location.folder.isOpen() &&
        entryType(location.folder, location.name, location.shown) == EntryType::link) {
        failLink(location.shown);
    }
    return location;
}

ResourceFiles::Walk ResourceFiles::walk(std::string_view relativeFolder, bool create) const {
    // A duplicate, so that replacing `current` on the way down leaves folder_ open for later
    // calls. For an empty relative path the loop does not run and this duplicate of the root is
    // the result.
    Descriptor current(::fcntl(folder_.get(), F_DUPFD_CLOEXEC, 0));
    if (!current.isOpen()) {
        throw fs::filesystem_error("Cannot open the folder", root_,
                                   std::error_code(errno, std::generic_category()));
    }
    fs::path shown = root_;
    for (const fs::path& component : fs::path(relativeFolder)) {
        // `shown` is for messages and results; the opening goes by `current` and a single
        // component.
        shown /= component;
        FolderLookup next = openFolderAt(current, component.string(), shown, create);
        if (next.isLink) {
            return {Descriptor(), shown};
        }
        current = std::move(next.folder);
        if (!current.isOpen()) {
            break; // missing, and nothing below it exists either
        }
    }
    return {std::move(current), std::nullopt};
}

Descriptor ResourceFiles::folderOrLinkFailure(std::string_view relativeFolder, bool create) const {
    Walk found = walk(relativeFolder, create);
    if (found.link) {
        failLink(*found.link);
    }
    return std::move(found.folder);
}

} // namespace tonvik
