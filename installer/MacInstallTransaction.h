#pragma once

#include "installer/Bytes.h"
#include "installer/FileAccess.h"
#include "installer/Journal.h"
#include "installer/PackageVerification.h"
#include "installer/ResourceFiles.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tonvik {

// One file change asked of apply: the complete new content, or none to delete the file.
struct ChangeRequest {
    std::string path; // an installer path
    std::optional<Bytes> content;
};

// One locked installer run on one REAPER resource folder, for one button press of the
// setup window: construct, run install or remove once, destroy.
//
// Construction validates the folder, takes an exclusive lock on "Tonvik/.installer-lock"
// for the object's lifetime and rolls back whatever an earlier run left half done. Files
// change only through apply, in two phases: every file to be touched is backed up and
// verified and a journal is written; then the files are replaced one by one. At every
// moment either no journal exists and the folder is consistent, or the journal and its
// verified backups suffice to put every touched file back, which the next construction
// does. Every file is reached through the resource folder's descriptor (ResourceFiles), so
// nothing is ever read or written through a link. Every refusal is an InstallError;
// file-system and JSON failures pass through.
class MacInstallTransaction {
  public:
    using ReaperRunningTest = std::function<bool()>;
    using ChangeObserver = std::function<void()>;

    // `reaperRunning` is asked afresh at every point where REAPER must not run.
    // `afterEachChange`, when given, is called after every change on disk (a backup, the
    // journal, a replaced or restored file); tests stop the process there as a kill would.
    MacInstallTransaction(const std::filesystem::path& chosenFolder,
                          ReaperRunningTest reaperRunning, ChangeObserver afterEachChange = {});
    MacInstallTransaction(const MacInstallTransaction&) = delete;
    MacInstallTransaction& operator=(const MacInstallTransaction&) = delete;

    // Installs or updates the verified payload and retires an older probe build. An update
    // first proves that every recorded file is unchanged. Returns the backup folder.
    std::filesystem::path install(const PayloadMap& payload, const std::string& version);

    // Deletes the recorded files that are still exactly as installed (the Norm Gain JSFX
    // only with `removeNorm`) and shrinks or deletes the record. Returns the backup folder.
    std::filesystem::path remove(bool removeNorm);

    // Rolls back a pending journal, if any; a journal it refuses stays with its backups.
    void recovery();

    // Writes (atomically, then read back byte for byte) or deletes one installer path.
    void write(const std::optional<Bytes>& content, std::string_view path);

    // Backs up, journals and replaces; on a failure after the journal is written, rolls
    // back at once. Returns the absolute path of the new backup folder. The change list
    // must name 1 to 5 distinct allowed paths; any other list is refused before anything
    // is touched.
    std::filesystem::path apply(const std::vector<ChangeRequest>& changes);

    const std::filesystem::path& root() const { return files_.root(); }

  private:
    void changed() const;
    void validateForRecovery(const Descriptor& backups, const std::filesystem::path& shown,
                             const Journal& journal) const;
    void backUp(const std::vector<ChangeRequest>& changes, const Descriptor& backups,
                const std::filesystem::path& shown, Journal& journal) const;
    // The folders that writing the changes would make, outermost first.
    std::vector<std::string> missingFolders(const std::vector<ChangeRequest>& changes) const;
    void replaceAll(const std::vector<ChangeRequest>& changes, const Journal& journal);
    bool holdsRecordedFile(const std::string& path, const std::string& hash) const;

    // The journal lives in the "Tonvik" folder held since construction, never in whatever
    // the name leads to later; each of these first proves that the name still leads there,
    // so no run ends with its journal in a folder that was moved away.
    std::optional<Bytes> readJournal() const;
    void writeJournal(const Bytes& record) const;
    void removeJournal() const; // the last step of a run; reports its change
    void removeJournalTemporary() const;
    void removeJournalTemporaryAt() const; // no proof: for removeJournal, which has proved it
    void requireInstallerFolderInPlace() const;

    ResourceFiles files_; // the standardized root, free of links, held open
    ReaperRunningTest reaperRunning_;
    ChangeObserver afterEachChange_;
    Descriptor installerFolder_; // "Tonvik", where the lock and the journal are
    Descriptor lockDescriptor_;  // the open lock file; closing it releases the lock
};

} // namespace tonvik
