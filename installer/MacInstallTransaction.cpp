#include "installer/MacInstallTransaction.h"

#include "installer/FileAccess.h"
#include "installer/InstallError.h"
#include "installer/InstallPaths.h"
#include "installer/Sha256.h"
#include "installer/Uuid.h"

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

std::string backupName(std::size_t index) {
    return std::to_string(index) + ".bak";
}

bool isTrustworthy(const Journal& journal) {
    std::set<std::string> paths;
    for (const Change& change : journal.changes) {
        paths.insert(change.path);
    }
    return journal.schema == 1 && isUuidText(journal.directory) && !journal.changes.empty() &&
           journal.changes.size() <= allowedPaths().size() &&
           paths.size() == journal.changes.size();
}

} // namespace

MacInstallTransaction::MacInstallTransaction(const fs::path& chosenFolder,
                                             ReaperRunningTest reaperRunning,
                                             ChangeObserver afterEachChange)
    : reaperRunning_(std::move(reaperRunning)), afterEachChange_(std::move(afterEachChange)) {
    const fs::path folder = standardized(chosenFolder);
    std::error_code error;
    const fs::path resolved = fs::canonical(folder, error);
    if (error || resolved != folder || !fs::is_directory(fs::symlink_status(folder, error))) {
        fail(folderMessage);
    }
    if (!fileData(folder / "reaper.ini")) {
        fail(folderMessage);
    }
    if (reaperRunning_()) {
        fail("Save your projects and quit every REAPER instance, then try again.");
    }
    root_ = folder;
    checkedPath(root_, receiptPath);
    fs::create_directories(root_ / installerFolder);

    lockDescriptor_ =
        ::open((root_ / lockPath).c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (lockDescriptor_ < 0) {
        fail("The resource folder is not writable.");
    }
    if (::flock(lockDescriptor_, LOCK_EX | LOCK_NB) != 0) {
        releaseLock();
        fail("Another Tonvik installer is using this folder.");
    }
    try {
        recovery();
    } catch (...) {
        releaseLock();
        throw;
    }
}

MacInstallTransaction::~MacInstallTransaction() {
    releaseLock();
}

void MacInstallTransaction::releaseLock() {
    if (lockDescriptor_ >= 0) {
        ::flock(lockDescriptor_, LOCK_UN);
        ::close(lockDescriptor_);
        lockDescriptor_ = -1;
    }
}

void MacInstallTransaction::changed() const {
    if (afterEachChange_) {
        afterEachChange_();
    }
}

fs::path MacInstallTransaction::backupFolder(const std::string& name) const {
    fs::path folder = root_ / backupsPath / name;
    if (fs::weakly_canonical(folder) != folder) {
        fail("The backup folder was redirected.");
    }
    return folder;
}

// The backup's bytes, checked against the hash recorded before the file was replaced: a
// backup that does not match must never be written back as "restored".
Bytes MacInstallTransaction::verifiedBackup(const fs::path& backups, const Change& change) const {
    std::optional<Bytes> backup = fileData(backups / change.backup);
    if (sha256(backup) != change.oldHash) {
        fail("A recovery backup does not match: " + backups.string());
    }
    return std::move(*backup);
}

void MacInstallTransaction::write(const std::optional<Bytes>& content, std::string_view path) {
    const fs::path target = checkedPath(root_, path);
    if (content) {
        fs::create_directories(target.parent_path());
        replaceFile(target, *content);
        if (fileData(target) != content) {
            fail("Installed file verification failed: " + std::string(path));
        }
    } else {
        fs::remove(target);
    }
    changed();
}

void MacInstallTransaction::validateForRecovery(const fs::path& backups,
                                                const Journal& journal) const {
    for (std::size_t i = 0; i < journal.changes.size(); ++i) {
        const Change& change = journal.changes[i];
        if (allowedPaths().find(change.path) == allowedPaths().end() ||
            change.backup != backupName(i)) {
            fail("Invalid recovery destination.");
        }
        const std::optional<std::string> current =
            sha256(fileData(checkedPath(root_, change.path)));
        const bool accepted = current ? current == change.oldHash || current == change.newHash
                                      : !change.oldHash || !change.newHash;
        if (!accepted) {
            fail("A file changed after an interrupted installation: " + change.path +
                 ". Backups are in " + backups.string() + ".");
        }
        if (change.oldHash) {
            verifiedBackup(backups, change);
        }
    }
}

void MacInstallTransaction::recovery() {
    const fs::path journalFile = checkedPath(root_, journalPath);
    const std::optional<Bytes> data = fileData(journalFile);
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
    const fs::path backups = backupFolder(journal.directory);
    validateForRecovery(backups, journal);

    // Always back, never forward: the last change is undone first.
    for (auto change = journal.changes.rbegin(); change != journal.changes.rend(); ++change) {
        if (reaperRunning_()) {
            fail("REAPER reopened during recovery. Quit it and run setup again.");
        }
        // Checked again: a backup may have changed since the validation pass.
        const std::optional<Bytes> content =
            change->oldHash ? std::optional<Bytes>(verifiedBackup(backups, *change)) : std::nullopt;
        write(content, change->path);
    }
    fs::remove(journalFile);
    changed();
}

fs::path MacInstallTransaction::apply(const std::vector<ChangeRequest>& changes) {
    if (reaperRunning_()) {
        fail("REAPER reopened. Quit it and try again.");
    }
    Journal journal{1, randomUuidText(), {}};
    fs::path backups = backupFolder(journal.directory);
    fs::create_directories(backups);

    // Nothing installed is touched until every backup is verified and the journal is down.
    for (std::size_t i = 0; i < changes.size(); ++i) {
        const ChangeRequest& request = changes[i];
        Change change{request.path, std::nullopt, sha256(request.content), backupName(i)};
        if (const std::optional<Bytes> current = fileData(checkedPath(root_, request.path))) {
            const fs::path backup = backups / change.backup;
            writeNewFile(backup, *current);
            if (fileData(backup) != current) {
                fail("Backup verification failed. No installed files changed.");
            }
            change.oldHash = sha256(*current);
            changed();
        }
        journal.changes.push_back(std::move(change));
    }
    const Bytes record = encodeJournal(journal);
    writeNewFile(backups / "record.json", record);
    changed();
    replaceFile(checkedPath(root_, journalPath), record);
    changed();

    try {
        replaceAll(changes, journal);
    } catch (...) {
        try {
            recovery();
        } catch (const std::exception& recoveryFailure) {
            fail("Installation stopped and automatic recovery needs attention. Keep " +
                 backups.string() + ". " + recoveryFailure.what());
        }
        throw;
    }
    return backups;
}

void MacInstallTransaction::replaceAll(const std::vector<ChangeRequest>& changes,
                                       const Journal& journal) {
    for (std::size_t i = 0; i < changes.size(); ++i) {
        const ChangeRequest& request = changes[i];
        if (reaperRunning_()) {
            fail("REAPER reopened during installation. Quit it and run setup again to recover.");
        }
        if (sha256(fileData(checkedPath(root_, request.path))) != journal.changes[i].oldHash) {
            fail("A destination changed during installation: " + request.path);
        }
        write(request.content, request.path);
    }
    fs::remove(checkedPath(root_, journalPath));
    changed();
}

} // namespace tonvik
