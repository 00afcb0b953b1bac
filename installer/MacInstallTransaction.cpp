#include "installer/MacInstallTransaction.h"

#include "installer/InstallError.h"
#include "installer/InstallPaths.h"
#include "installer/Sha256.h"
#include "installer/Uuid.h"

#include <algorithm>
#include <fcntl.h>
#include <set>
#include <sys/file.h>
#include <unistd.h>

namespace tonvik {
namespace {

namespace fs = std::filesystem;

const std::string folderMessage = "Choose REAPER's resource folder containing reaper.ini. In "
                                  "REAPER, use Options → Show REAPER resource path.";
const std::string recordMessage = "An incomplete installation has an invalid recovery record. "
                                  "Keep the backups and contact support.";

// Absolute, without "." or ".." and without a trailing separator; links are left as they are.
fs::path standardized(const fs::path& folder) {
    fs::path path = fs::absolute(folder).lexically_normal();
    if (!path.has_filename() && path.has_relative_path()) {
        path = path.parent_path();
    }
    return path;
}

// The chosen folder, opened from "/" without following a link: a folder given through a
// link, missing, or not a folder at all is refused. So is an empty name, and one holding a NUL,
// of which the system would open only the part before it.
ResourceFiles openResourceFolder(const fs::path& chosenFolder) {
    const std::string& name = chosenFolder.native();
    if (name.empty() || name.find('\0') != std::string::npos) {
        fail(folderMessage);
    }
    fs::path folder = standardized(chosenFolder);
    Descriptor descriptor = openFolderWithoutLinks(folder);
    if (!descriptor.isOpen()) {
        fail(folderMessage);
    }
    return ResourceFiles(std::move(folder), std::move(descriptor));
}

const std::string movedInstallerFolderMessage =
    "The Tonvik folder was moved or replaced during setup. Put it back, then run setup again.";

std::string journalName() {
    return fs::path(journalPath).filename().string();
}

std::string backupName(std::size_t index) {
    return std::to_string(index) + ".bak";
}

// What every journal must satisfy for recovery to trust it; apply refuses to write any
// other, so it never leaves a journal that its own recovery would refuse.
bool hasDistinctPaths(const std::vector<std::string>& paths) {
    return !paths.empty() && paths.size() <= allowedPaths().size() &&
           std::set<std::string>(paths.begin(), paths.end()).size() == paths.size();
}

// The folders on the way to an installer path, outermost first ("Tonvik/Factory Preset
// Templates" gives "Tonvik", then itself).
std::vector<std::string> foldersOnTheWay(std::string_view path) {
    std::vector<std::string> folders;
    for (std::size_t slash = path.find('/'); slash != std::string_view::npos;
         slash = path.find('/', slash + 1)) {
        folders.emplace_back(path.substr(0, slash));
    }
    return folders;
}

// A folder a journal may name as made by its run: one on the way to an installer path.
bool isInstallerPathFolder(const std::string& folder) {
    for (const std::string& path : allowedPaths()) {
        const std::vector<std::string> folders = foldersOnTheWay(path);
        if (std::find(folders.begin(), folders.end(), folder) != folders.end()) {
            return true;
        }
    }
    return false;
}

bool isTrustworthy(const Journal& journal) {
    std::vector<std::string> paths;
    for (const Change& change : journal.changes) {
        paths.push_back(change.path);
    }
    return journal.schema == 1 && isUuidText(journal.directory) && hasDistinctPaths(paths) &&
           std::all_of(journal.madeFolders.begin(), journal.madeFolders.end(),
                       isInstallerPathFolder);
}

void checkChangeList(const std::vector<ChangeRequest>& changes) {
    std::vector<std::string> paths;
    for (const ChangeRequest& change : changes) {
        if (allowedPaths().find(change.path) == allowedPaths().end()) {
            fail("Unknown installer path.");
        }
        paths.push_back(change.path);
    }
    if (!hasDistinctPaths(paths)) {
        fail("The list of changes is invalid. No files changed.");
    }
}

// The backup's bytes, checked against the hash recorded before the file was replaced: a
// backup that does not match must never be written back as "restored".
Bytes verifiedBackup(const Descriptor& backups, const fs::path& shown, const Change& change) {
    std::optional<Bytes> backup =
        backups.isOpen() ? readFileAt(backups, change.backup, shown / change.backup) : std::nullopt;
    if (sha256(backup) != change.oldHash) {
        fail("A recovery backup does not match: " + shown.string());
    }
    return std::move(*backup);
}

} // namespace

MacInstallTransaction::MacInstallTransaction(const fs::path& chosenFolder,
                                             ReaperRunningTest reaperRunning,
                                             ChangeObserver afterEachChange)
    : files_(openResourceFolder(chosenFolder)), reaperRunning_(std::move(reaperRunning)),
      afterEachChange_(std::move(afterEachChange)) {
    if (!readFileAt(files_.folder(), "reaper.ini", root() / "reaper.ini")) {
        fail(folderMessage);
    }
    if (reaperRunning_()) {
        fail("Save your projects and quit every REAPER instance, then try again.");
    }
    files_.destination(receiptPath); // a link on the way to the record refuses the folder
    installerFolder_ = files_.installerFolder();
    const std::string lockName = fs::path(lockPath).filename().string();
    lockDescriptor_ = Descriptor(::openat(installerFolder_.get(), lockName.c_str(),
                                          O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!lockDescriptor_.isOpen()) {
        fail("The resource folder is not writable.");
    }
    if (::flock(lockDescriptor_.get(), LOCK_EX | LOCK_NB) != 0) {
        fail("Another Tonvik installer is using this folder.");
    }
    recovery();
}

void MacInstallTransaction::changed() const {
    if (afterEachChange_) {
        afterEachChange_();
    }
}

void MacInstallTransaction::write(const std::optional<Bytes>& content, std::string_view path) {
    if (content) {
        if (files_.replace(path, *content) != content) {
            fail("Installed file verification failed: " + std::string(path));
        }
    } else {
        files_.remove(path);
    }
    changed();
}

void MacInstallTransaction::validateForRecovery(const Descriptor& backups, const fs::path& shown,
                                                const Journal& journal) const {
    for (std::size_t i = 0; i < journal.changes.size(); ++i) {
        const Change& change = journal.changes[i];
        if (allowedPaths().find(change.path) == allowedPaths().end() ||
            change.backup != backupName(i)) {
            fail("Invalid recovery destination.");
        }
        const std::optional<std::string> current = sha256(files_.read(change.path));
        const bool accepted = current ? current == change.oldHash || current == change.newHash
                                      : !change.oldHash || !change.newHash;
        if (!accepted) {
            fail("A file changed after an interrupted installation: " + change.path +
                 ". Backups are in " + shown.string() + ".");
        }
        if (change.oldHash) {
            verifiedBackup(backups, shown, change);
        }
    }
}

void MacInstallTransaction::recovery() {
    // A journal that a killed run never moved into place is only a partial file.
    removeJournalTemporary();
    const std::optional<Bytes> data = readJournal();
    if (!data) {
        return;
    }
    if (reaperRunning_()) {
        fail("Quit REAPER before recovering the interrupted installation.");
    }
    const Journal journal = decodeJournal(*data);
    if (!isTrustworthy(journal)) {
        fail(recordMessage);
    }
    const Descriptor backups = files_.backupFolder(journal.directory, false);
    const fs::path shown = files_.backupFolderPath(journal.directory);
    validateForRecovery(backups, shown, journal);

    // Always back, never forward: the last change is undone first. Each write also clears
    // the partial file that a killed write of its path may have left.
    for (auto change = journal.changes.rbegin(); change != journal.changes.rend(); ++change) {
        if (reaperRunning_()) {
            fail("REAPER reopened during recovery. Quit it and run setup again.");
        }
        // A file that already holds what it held before (or, created by the run, is already
        // gone) is left alone: rewriting it would change nothing, yet need room on a full
        // disk. Only a partial file of a killed write of it is cleared.
        if (sha256(files_.read(change->path)) == change->oldHash) {
            files_.removeTemporary(change->path);
            continue;
        }
        // Checked again: a backup may have changed since the validation pass.
        const std::optional<Bytes> content =
            change->oldHash ? std::optional<Bytes>(verifiedBackup(backups, shown, *change))
                            : std::nullopt;
        write(content, change->path);
    }
    // The run's own folders go with the files it made in them; innermost first, and only
    // while empty, so nothing the user put there since is touched.
    for (auto folder = journal.madeFolders.rbegin(); folder != journal.madeFolders.rend();
         ++folder) {
        files_.removeFolderIfEmpty(*folder);
    }
    removeJournal();
}

fs::path MacInstallTransaction::apply(const std::vector<ChangeRequest>& changes) {
    checkChangeList(changes);
    if (reaperRunning_()) {
        fail("REAPER reopened. Quit it and try again.");
    }
    Journal journal{1, randomUuidText(), {}, {}};
    const fs::path shown = files_.backupFolderPath(journal.directory);
    const Descriptor backups = files_.backupFolder(journal.directory, true);

    // Nothing installed is touched until every backup is verified and the journal is down.
    backUp(changes, backups, shown, journal);
    journal.madeFolders = missingFolders(changes);
    const Bytes record = encodeJournal(journal);
    writeNewFileAt(backups, "record.json", record, shown / "record.json");
    changed();
    writeJournal(record);
    changed();

    try {
        replaceAll(changes, journal);
    } catch (...) {
        try {
            recovery();
        } catch (const std::exception& recoveryFailure) {
            fail("Installation stopped and automatic recovery needs attention. Keep " +
                 shown.string() + ". " + recoveryFailure.what());
        }
        throw;
    }
    return shown;
}

void MacInstallTransaction::backUp(const std::vector<ChangeRequest>& changes,
                                   const Descriptor& backups, const fs::path& shown,
                                   Journal& journal) const {
    for (std::size_t i = 0; i < changes.size(); ++i) {
        const ChangeRequest& request = changes[i];
        Change change{request.path, std::nullopt, sha256(request.content), backupName(i)};
        if (const std::optional<Bytes> current = files_.read(request.path)) {
            writeNewFileAt(backups, change.backup, *current, shown / change.backup);
            if (readFileAt(backups, change.backup, shown / change.backup) != current) {
                fail("Backup verification failed. No installed files changed.");
            }
            change.oldHash = sha256(*current);
            changed();
        }
        journal.changes.push_back(std::move(change));
    }
}

std::vector<std::string>
MacInstallTransaction::missingFolders(const std::vector<ChangeRequest>& changes) const {
    std::vector<std::string> missing;
    for (const ChangeRequest& request : changes) {
        if (!request.content) {
            continue; // a removal makes no folder
        }
        for (std::string& folder : foldersOnTheWay(request.path)) {
            if (std::find(missing.begin(), missing.end(), folder) == missing.end() &&
                !files_.hasFolder(folder)) {
                missing.push_back(std::move(folder));
            }
        }
    }
    return missing;
}

void MacInstallTransaction::replaceAll(const std::vector<ChangeRequest>& changes,
                                       const Journal& journal) {
    for (std::size_t i = 0; i < changes.size(); ++i) {
        const ChangeRequest& request = changes[i];
        if (reaperRunning_()) {
            fail("REAPER reopened during installation. Quit it and run setup again to recover.");
        }
        if (sha256(files_.read(request.path)) != journal.changes[i].oldHash) {
            fail("A destination changed during installation: " + request.path);
        }
        write(request.content, request.path);
    }
    removeJournal();
}

std::optional<Bytes> MacInstallTransaction::readJournal() const {
    requireInstallerFolderInPlace();
    return readFileAt(installerFolder_, journalName(), root() / journalPath);
}

void MacInstallTransaction::writeJournal(const Bytes& record) const {
    requireInstallerFolderInPlace();
    replaceFileAt(installerFolder_, journalName(), record, root() / journalPath);
}

// Removing the journal ends a run: from then on the run is complete, or rolled back, so
// nothing that can fail comes after it. The name is proved once, before; both removals then
// go through the held folder, which they reach even when the name is moved meanwhile.
void MacInstallTransaction::removeJournal() const {
    requireInstallerFolderInPlace();
    removeJournalTemporaryAt();
    removeEntryAt(installerFolder_, journalName(), root() / journalPath);
    changed();
}

void MacInstallTransaction::removeJournalTemporary() const {
    requireInstallerFolderInPlace();
    removeJournalTemporaryAt();
}

void MacInstallTransaction::removeJournalTemporaryAt() const {
    const std::string temporary = temporaryName(journalName());
    removeEntryAt(installerFolder_, temporary, root() / installerFolder / temporary);
}

void MacInstallTransaction::requireInstallerFolderInPlace() const {
    if (!files_.leadsToInstallerFolder(installerFolder_)) {
        fail(movedInstallerFolderMessage);
    }
    if (entryType(installerFolder_, journalName(), root() / journalPath) == EntryType::link) {
        fail("A destination is a symbolic link: " + (root() / journalPath).string());
    }
}

} // namespace tonvik
