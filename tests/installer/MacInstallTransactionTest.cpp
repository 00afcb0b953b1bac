/*
 * Runs MacInstallTransaction against throw-away resource folders and checks both the refusal text
 * and what is left on disk. Construction validates the folder, asks whether REAPER runs, takes the
 * lock and recovers an interrupted installation; apply, write and install then work on a
 * transaction that was accepted. The REAPER callback doubles as a clock: by counting its questions
 * a test can act at a chosen point between two replacements. Where a refusal must leave things
 * alone, snapshots from before and after are compared, because a correct message alone would not
 * reveal a half-made change.
 */
#include "InstallerFixtures.h"

#include "installer/InstallError.h"
#include "installer/InstallPaths.h"
#include "installer/Journal.h"
#include "installer/Sha256.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tonvik {
namespace {

using namespace fixture;

const std::string folderMessage = "Choose REAPER's resource folder containing reaper.ini. In "
                                  "REAPER, use Options → Show REAPER resource path.";

// Gives the text of the refusal, or an empty string if construction succeeds. The transaction is a
// local of the lambda, so an accepted one is destroyed at once and its lock does not outlive the
// call.
std::string
constructionRefusal(const fs::path& folder,
                    MacInstallTransaction::ReaperRunningTest reaperRunning = reaperClosed) {
    return refusal([&] { MacInstallTransaction transaction(folder, reaperRunning); });
}

// The candidates fail for different reasons but must give one message. "linked" points at a valid
// resource folder and is refused only for being a link; "linkedParent/resource" is itself a real
// folder with a reaper.ini, so it shows that a link higher up in the path counts too.
TEST(MacInstallTransaction, RefusesAnythingButAResourceFolder) {
    const TemporaryFolder scratch;
    const fs::path plain = scratch.path() / "plain";
    fs::create_directories(plain);
    const ResourceFolder resource;
    fs::create_directory_symlink(resource.path(), scratch.path() / "linked");
    writeFile(scratch.path() / "file", "x");
    const fs::path nested = scratch.path() / "nested";
    writeFile(nested / "resource/reaper.ini", "");
    fs::create_directory_symlink(nested, scratch.path() / "linkedParent");

    for (const fs::path& folder :
         {plain, scratch.path() / "linked", scratch.path() / "file", scratch.path() / "missing",
          scratch.path() / "linkedParent/resource", fs::path() /* an empty field */}) {
        EXPECT_EQ(constructionRefusal(folder), folderMessage) << folder;
    }
}

// An empty text names no folder, and a text with a NUL names more than the folder the system
// would open (only the part before it): both are refused as no resource folder, and the folder
// before the NUL is left untouched.
TEST(MacInstallTransaction, RefusesAnEmptyFolderNameAndOneWithANul) {
    const ResourceFolder resource;
    const Snapshot before = snapshot(resource.path(), true);
    // The explicit length of 5 keeps the NUL: built from the pointer alone, the string would end
    // before its first character and the path would be an ordinary valid one.
    const std::string withNul = resource.path().string() + std::string("\0junk", 5);
    for (const fs::path& folder : {fs::path(), fs::path(withNul)}) {
        EXPECT_EQ(constructionRefusal(folder), folderMessage) << folder;
    }
    EXPECT_EQ(snapshot(resource.path(), true), before);
}

// The link leads to a real, regular file, so a check that follows links would accept it. The
// second half puts a folder under the same name and expects the same message.
TEST(MacInstallTransaction, RefusesAReaperIniThatIsNotARegularFile) {
    const TemporaryFolder folder;
    writeFile(folder.path() / "real.ini", "");
    fs::create_symlink(folder.path() / "real.ini", folder.path() / "reaper.ini");
    EXPECT_EQ(constructionRefusal(folder.path()),
              "Expected a regular file: " + (folder.path() / "reaper.ini").string());
    // Removes the link itself, not real.ini, and so frees the name; a folder cannot be created
    // where the link still stands.
    fs::remove(folder.path() / "reaper.ini");
    fs::create_directory(folder.path() / "reaper.ini");
    EXPECT_EQ(constructionRefusal(folder.path()),
              "Expected a regular file: " + (folder.path() / "reaper.ini").string());
}

// The three spellings differ from the plain path by a trailing separator, a "." and a ".." step.
// Paths compare element by element, so even a leftover trailing separator would make root() differ
// from the expected path.
TEST(MacInstallTransaction, StandardizesTheChosenFolder) {
    const ResourceFolder resource;
    for (const fs::path& chosen : {resource.path() / "", resource.path() / "." / "",
                                   resource.path() / "Tonvik" / ".." / "."}) {
        const MacInstallTransaction transaction(chosen, reaperClosed);
        EXPECT_EQ(transaction.root(), resource.path()) << chosen;
    }
}

TEST(MacInstallTransaction, RefusesWhileReaperRuns) {
    const ResourceFolder resource;
    EXPECT_EQ(constructionRefusal(resource.path(), [] { return true; }),
              "Save your projects and quit every REAPER instance, then try again.");
    // The refusal leaves no lock file behind, so being turned away because of REAPER adds nothing
    // at that path.
    EXPECT_FALSE(fs::exists(resource.path() / lockPath));
}

// These paths are the installer's own bookkeeping, and a link at one of them is refused at
// construction. Links at the places that receive the payload are refused later, by install.
TEST(MacInstallTransaction, RefusesLinksPlantedForItsOwnFiles) {
    const TemporaryFolder elsewhere;
    const struct {
        std::string planted; // relative to the resource folder, linked to a folder elsewhere
        bool folder;
        std::string message; // empty: the link's own path follows "A destination is ..."
    } cases[] = {
        {"Tonvik", true, ""},
        {std::string(receiptPath), false, ""},
        {std::string(journalPath), false, ""},
        {std::string(lockPath), false, "The resource folder is not writable."},
    };
    // The content gives the links something real to lead to, so that a write through one of them
    // would show up in the snapshot at the end of the loop.
    writeFile(elsewhere.path() / "target", "outside");
    for (const auto& c : cases) {
        const ResourceFolder resource;
        fs::create_directories((resource.path() / c.planted).parent_path());
        if (c.folder) {
            // A link cannot be created over an existing name, so whatever already stands there has
            // to go first.
            fs::remove_all(resource.path() / c.planted);
            fs::create_directory_symlink(elsewhere.path(), resource.path() / c.planted);
        } else {
            fs::create_symlink(elsewhere.path() / "target", resource.path() / c.planted);
        }
        // The lock file has a fixed message of its own; the other cases must name the full path of
        // the link.
        const std::string expected = c.message.empty() ? "A destination is a symbolic link: " +
                                                             (resource.path() / c.planted).string()
                                                       : c.message;
        EXPECT_EQ(constructionRefusal(resource.path()), expected) << c.planted;
        EXPECT_EQ(snapshot(elsewhere.path()), (Snapshot{{"target", "outside"}}));
    }
}

TEST(MacInstallTransaction, HoldsAnExclusiveLockForItsLifetime) {
    const ResourceFolder resource;
    const fs::path lockFile = resource.path() / lockPath;
    {
        MacInstallTransaction first(resource.path(), reaperClosed);
        // The refusal happens within one process. A flock lock belongs to the open file
        // description, so a second open of the same file conflicts even there.
        EXPECT_EQ(constructionRefusal(resource.path()),
                  "Another Tonvik installer is using this folder.");

        // Asks the system directly, apart from the installer's own message. LOCK_NB makes the call
        // return at once instead of waiting for the first transaction, and errno is read before
        // close can change it.
        const int second = ::open(lockFile.c_str(), O_RDWR);
        ASSERT_GE(second, 0);
        EXPECT_EQ(::flock(second, LOCK_EX | LOCK_NB), -1);
        EXPECT_EQ(errno, EWOULDBLOCK);
        ::close(second);

        first.install(samplePayload("first"), "0.99"); // unaffected by the refused second
        EXPECT_EQ(readFile(resource.path() / libraryPath), "library first");
    }
    // Opened without O_CREAT, so this also shows that the lock file stays on disk after the
    // transaction ends. Only the lock on it is released, which is why the non-blocking request now
    // succeeds.
    const int after = ::open(lockFile.c_str(), O_RDWR);
    ASSERT_GE(after, 0);
    EXPECT_EQ(::flock(after, LOCK_EX | LOCK_NB), 0);
    ::close(after);
    EXPECT_EQ(readFile(lockFile), ""); // never written

    struct stat status{};
    ASSERT_EQ(::stat(lockFile.c_str(), &status), 0);
    // The mask drops the file type bits and leaves the permissions: reading and writing for the
    // owner, nothing for anyone else.
    EXPECT_EQ(status.st_mode & 0777, 0600u);
}

// Covers a replacement, a deletion and a replaced receipt in one list. Backups are numbered by
// position in that list, so the deleted file, second in the list, becomes "1.bak".
TEST(MacInstallTransaction, ApplyBacksUpEveryExistingFileAndClearsTheJournal) {
    const ResourceFolder resource;
    writeFile(resource.path() / libraryPath, "old library");
    writeFile(resource.path() / legacyPath, "old probe");
    writeFile(resource.path() / receiptPath, "old record");
    MacInstallTransaction transaction(resource.path(), reaperClosed);
    const fs::path backups = transaction.apply({{std::string(libraryPath), bytes("new library")},
                                                {std::string(legacyPath), std::nullopt},
                                                {std::string(receiptPath), bytes("new record")}});

    EXPECT_EQ(backupFolders(resource.path()), std::vector<fs::path>{backups});
    // The record is compared with itself here, which checks only that it is present and that no
    // further file is. Its content is decoded and checked next.
    EXPECT_EQ(snapshot(backups), (Snapshot{{"0.bak", "old library"},
                                           {"1.bak", "old probe"},
                                           {"2.bak", "old record"},
                                           {"record.json", *readFile(backups / "record.json")}}));
    const Journal journal = decodeJournal(bytes(*readFile(backups / "record.json")));
    // The journal holds just the name of the backup folder, not its full path.
    EXPECT_EQ(journal.directory, backups.filename().string());
    EXPECT_EQ(journal.changes,
              (std::vector<Change>{
                  {std::string(libraryPath), sha256(bytes("old library")),
                   sha256(bytes("new library")), "0.bak"},
                  {std::string(legacyPath), sha256(bytes("old probe")), std::nullopt, "1.bak"},
                  {std::string(receiptPath), sha256(bytes("old record")),
                   sha256(bytes("new record")), "2.bak"}}));
    // The pending journal is gone once all changes are made, while record.json stays beside the
    // backups as the lasting account of them.
    EXPECT_FALSE(fs::exists(resource.path() / journalPath));
    EXPECT_EQ(readFile(resource.path() / libraryPath), "new library");
    EXPECT_FALSE(fs::exists(resource.path() / legacyPath));
    EXPECT_EQ(readFile(resource.path() / receiptPath), "new record");
}

// A missing old hash is what says that the file was not there before. The backup name is still
// given by position, although no such file is written; deleting a file that does not exist leaves
// both hashes empty.
TEST(MacInstallTransaction, ApplyNamesABackupForAFileThatDidNotExist) {
    const ResourceFolder resource;
    MacInstallTransaction transaction(resource.path(), reaperClosed);
    const fs::path backups = transaction.apply(
        {{std::string(templatePath), bytes("template")}, {std::string(legacyPath), std::nullopt}});
    EXPECT_EQ(snapshot(backups).size(), 1u); // only record.json
    const Journal journal = decodeJournal(bytes(*readFile(backups / "record.json")));
    EXPECT_EQ(journal.changes,
              (std::vector<Change>{
                  {std::string(templatePath), std::nullopt, sha256(bytes("template")), "0.bak"},
                  {std::string(legacyPath), std::nullopt, std::nullopt, "1.bak"}}));
    EXPECT_EQ(readFile(resource.path() / templatePath), "template");
}

// Both the shape of the list and its paths are checked before the first change is made. In the
// fourth case a valid library change comes ahead of a forbidden path, and the library must still
// hold its old content afterwards.
TEST(MacInstallTransaction, ApplyRefusesAMalformedChangeListBeforeTouchingAnything) {
    const std::string invalid = "The list of changes is invalid. No files changed.";
    const ChangeRequest library{std::string(libraryPath), bytes("new library")};
    std::vector<ChangeRequest> all;
    for (const std::string& path : allowedPaths()) {
        all.push_back({path, bytes("new")});
    }
    // Adding the library again makes the list longer than the set of allowed paths, which cannot
    // happen without a repeated path.
    std::vector<ChangeRequest> six = all;
    six.push_back(library);
    const struct {
        std::vector<ChangeRequest> changes;
        std::string message;
    } cases[] = {
        {{}, invalid},
        {six, invalid},
        {{library, {std::string(receiptPath), std::nullopt}, library}, invalid},
        {{library, {"Tonvik/install-pending-mac.json", bytes("{}")}}, "Unknown installer path."},
        {{{"Tonvik/.installer-lock", bytes("x")}}, "Unknown installer path."},
        {{{"Tonvik/Install Backups/0.bak", bytes("x")}}, "Unknown installer path."},
        {{{"reaper.ini", std::nullopt}}, "Unknown installer path."},
        {{{"UserPlugins/../reaper.ini", std::nullopt}}, "Unknown installer path."},
    };
    for (const auto& c : cases) {
        const ResourceFolder resource;
        writeFile(resource.path() / libraryPath, "old library");
        MacInstallTransaction transaction(resource.path(), reaperClosed);
        // Taken after construction, which creates the lock file, so that only the effect of apply
        // is compared.
        const Snapshot before = snapshot(resource.path(), true);
        EXPECT_EQ(refusal([&] { transaction.apply(c.changes); }), c.message) << c.changes.size();
        EXPECT_EQ(snapshot(resource.path(), true), before) << c.changes.size();
    }
    // The largest list there can be is fine.
    const ResourceFolder resource;
    // An empty refusal means that apply accepted the list.
    EXPECT_EQ(refusal([&] { MacInstallTransaction(resource.path(), reaperClosed).apply(all); }),
              "");
}

TEST(MacInstallTransaction, WriteAlwaysWritesAndDeletesOnlyWhatExists) {
    const ResourceFolder resource;
    MacInstallTransaction transaction(resource.path(), reaperClosed);
    const fs::path target = resource.path() / normGainPath;
    transaction.write(bytes("same"), normGainPath);
    // The content is the same either way, so the inode number is what tells a replaced file from
    // one left alone. Overwriting in place would keep the number, so the test also requires that a
    // new file takes the old one's place.
    const auto inode = [&] {
        struct stat status{};
        ::stat(target.c_str(), &status);
        return status.st_ino;
    };
    const auto before = inode();
    transaction.write(bytes("same"), normGainPath);
    EXPECT_NE(inode(), before); // written again, not skipped
    EXPECT_EQ(readFile(target), "same");

    transaction.write(std::nullopt, normGainPath);
    EXPECT_FALSE(fs::exists(target));
    const Snapshot unchanged = snapshot(resource.path());
    // The file is already gone: deleting it again is neither an error nor a change.
    transaction.write(std::nullopt, normGainPath);
    EXPECT_EQ(snapshot(resource.path()), unchanged);
    EXPECT_EQ(refusal([&] { transaction.write(bytes("x"), "reaper.ini"); }),
              "Unknown installer path.");
}

// A planted link must stop the whole installation, not just the change it concerns. The library
// holds a "manual copy" that would be replaced in a normal run, so its survival shows that no
// change went ahead before the link was found. The legacy path is included although install would
// only remove that file.
TEST(MacInstallTransaction, RefusesAnInstallThroughAPlantedLinkBeforeChangingAnything) {
    const struct {
        std::string planted;
        bool folder;
        std::string named; // the component named by the refusal
    } cases[] = {
        {"UserPlugins", true, "UserPlugins"},
        {"Effects", true, "Effects"},
        {std::string(normGainPath), false, std::string(normGainPath)},
        {std::string(templatePath), false, std::string(templatePath)},
        {"Tonvik/Factory Preset Templates", true, "Tonvik/Factory Preset Templates"},
        {std::string(legacyPath), false, std::string(legacyPath)},
    };
    for (const auto& c : cases) {
        const ResourceFolder resource;
        const TemporaryFolder elsewhere;
        writeFile(resource.path() / libraryPath, "manual copy");
        writeFile(elsewhere.path() / "target", "outside");
        fs::create_directories((resource.path() / c.planted).parent_path());
        // Clears the name for the link; the parent folders were made just before because the link
        // needs them.
        fs::remove_all(resource.path() / c.planted);
        if (c.folder) {
            fs::create_directory_symlink(elsewhere.path(), resource.path() / c.planted);
        } else {
            fs::create_symlink(elsewhere.path() / "target", resource.path() / c.planted);
        }
        const Snapshot before = snapshot(resource.path());

        // Constructed outside refusal on purpose: these links do not prevent a transaction from
        // being made, and an exception here would fail the test.
        MacInstallTransaction transaction(resource.path(), reaperClosed);
        EXPECT_EQ(refusal([&] { transaction.install(samplePayload("new"), "0.99"); }),
                  "A destination is a symbolic link: " + (resource.path() / c.named).string())
            << c.planted;
        EXPECT_EQ(snapshot(resource.path()), before) << c.planted;
        EXPECT_EQ(snapshot(elsewhere.path()), (Snapshot{{"target", "outside"}})) << c.planted;
        EXPECT_FALSE(fs::exists(resource.path() / journalPath));
    }
}

// A backup folder that is a link would send the user's old files elsewhere. Construction accepts
// it, and install has to refuse before anything reaches the link's target or the library is put in
// place.
TEST(MacInstallTransaction, RefusesARedirectedBackupFolder) {
    const ResourceFolder resource;
    const TemporaryFolder elsewhere;
    fs::create_directory_symlink(elsewhere.path(), resource.path() / backupsPath);
    MacInstallTransaction transaction(resource.path(), reaperClosed);
    EXPECT_EQ(refusal([&] { transaction.install(samplePayload("new"), "0.99"); }),
              "The backup folder was redirected.");
    EXPECT_TRUE(fs::is_empty(elsewhere.path()));
    EXPECT_FALSE(fs::exists(resource.path() / libraryPath));
}

// The transaction asks whether REAPER runs once at construction, once as apply starts and
// once before each replacement; here REAPER starts from a given question on.
TEST(MacInstallTransaction, ReaperStartingMidwayStopsAndRollsBack) {
    const std::string keepPrefix =
        "Installation stopped and automatic recovery needs attention. Keep ";
    // Question 1 is construction, 2 the start of apply, 3 the first replacement, 5 the third and 6
    // the fourth. From question 3 on the journal is down, so the outcome depends on whether REAPER
    // is still open when the roll-back begins: if it is, the journal is kept; if not, the old
    // files are restored at once.
    const struct {
        int from;
        bool staysOpen;      // false: REAPER runs for that one question only
        std::string message; // the backup folder stands between a prefix and a suffix
        std::string suffix;
    } cases[] = {
        {1, true, "Save your projects and quit every REAPER instance, then try again.", ""},
        {2, true, "REAPER reopened. Quit it and try again.", ""},
        {3, true, keepPrefix, ". Quit REAPER before recovering the interrupted installation."},
        {5, true, keepPrefix, ". Quit REAPER before recovering the interrupted installation."},
        {3, false, "REAPER reopened during installation. Quit it and run setup again to recover.",
         ""},
        {6, false, "REAPER reopened during installation. Quit it and run setup again to recover.",
         ""},
    };
    for (const auto& c : cases) {
        const ResourceFolder resource;
        installed(resource.path(), "old");
        // Gives the installation an existing file to delete, so that the roll-back has to cope
        // with more than replaced files.
        writeFile(resource.path() / legacyPath, "Tonvik probe");
        const Snapshot before = snapshot(resource.path());
        const std::size_t foldersBefore = backupFolders(resource.path()).size();

        int questions = 0;
        // The transaction lives inside this lambda, so its lock is released before another one is
        // constructed on the same folder further down.
        const std::string message = refusal([&] {
            MacInstallTransaction transaction(resource.path(), [&] {
                ++questions;
                // With from 3 and staysOpen false the answers run no, no, yes, no: the
                // installation stops at the first replacement, and the roll-back then finds REAPER
                // closed.
                return c.staysOpen ? questions >= c.from : questions == c.from;
            });
            transaction.install(samplePayload("new"), "0.99");
        });
        // Read now, because constructing the next transaction recovers the folder and removes the
        // journal.
        const bool pending = fs::exists(resource.path() / journalPath);
        if (c.message == keepPrefix) {
            const std::vector<fs::path> folders = backupFolders(resource.path());
            ASSERT_EQ(folders.size(), foldersBefore + 1);
            // The folder made by this run is recognised by its record.json, which has the same
            // text as the pending journal. Its place in the list is not relied on, since the
            // earlier installation may have left folders too.
            const fs::path newest = *std::find_if(folders.begin(), folders.end(), [&](auto& f) {
                return readFile(resource.path() / journalPath) == readFile(f / "record.json");
            });
            EXPECT_EQ(message, keepPrefix + newest.string() + c.suffix);
            EXPECT_TRUE(pending) << "the journal stays for the next run";
            // Construction alone performs the recovery; install is not called, and yet the old
            // state must be back in the comparison below.
            MacInstallTransaction next(resource.path(), reaperClosed); // REAPER closed again
        } else {
            EXPECT_EQ(message, c.message) << c.from;
            EXPECT_FALSE(pending);
        }
        EXPECT_EQ(snapshot(resource.path()), before) << c.from;
        EXPECT_FALSE(fs::exists(resource.path() / journalPath));
    }
}

// The file holds neither the content that was backed up nor the new one, so it belongs to somebody
// else by now. Both the installation and the roll-back must leave it alone.
TEST(MacInstallTransaction, RefusesADestinationChangedAfterItsBackup) {
    const ResourceFolder resource;
    writeFile(resource.path() / normGainPath, "user's own");
    int questions = 0;
    MacInstallTransaction transaction(resource.path(), [&] {
        // Before the second replacement, someone edits the file already backed up.
        if (++questions == 4) {
            // Question 4 comes just before this file would be replaced, after construction, the
            // start of apply and the first replacement. The callback still answers that REAPER is
            // closed, so the changed file is the only thing that can stop the run.
            writeFile(resource.path() / normGainPath, "edited meanwhile");
        }
        return false;
    });
    // The edit is neither the backed-up nor the new content, so the roll-back refuses too
    // and keeps the journal rather than overwrite it.
    const std::string message = refusal([&] { transaction.install(samplePayload("new"), "0.99"); });
    // No installation came before this one, so the first backup folder is the one it made.
    const fs::path backups = backupFolders(resource.path()).front();
    EXPECT_EQ(message,
              "Installation stopped and automatic recovery needs attention. Keep " +
                  backups.string() + ". A file changed after an interrupted installation: " +
                  std::string(normGainPath) + ". Backups are in " + backups.string() + ".");
    EXPECT_EQ(readFile(resource.path() / normGainPath), "edited meanwhile");
    EXPECT_TRUE(fs::exists(resource.path() / journalPath));
}

// The counterpart of the previous test: the interfering content equals the new content. The
// installation still stops, as the file no longer matches its backup, but the roll-back cannot
// tell it from a replacement already made and restores "user's own" from the backup.
TEST(MacInstallTransaction, ReportsADestinationChangedBeforeItsReplacement) {
    const ResourceFolder resource;
    writeFile(resource.path() / normGainPath, "user's own");
    const Snapshot before = snapshot(resource.path());
    // Kept in a variable so that the callback can write the very bytes that install is about to
    // put there.
    const PayloadMap payload = samplePayload("new");
    int questions = 0;
    MacInstallTransaction transaction(resource.path(), [&] {
        // Something else puts the new content in place first; the roll-back accepts that.
        if (++questions == 4) {
            const Bytes& jsfx = payload.at(std::string(normGainPath));
            writeFile(resource.path() / normGainPath, std::string(jsfx.begin(), jsfx.end()));
        }
        return false;
    });
    EXPECT_EQ(refusal([&] { transaction.install(payload, "0.99"); }),
              "A destination changed during installation: " + std::string(normGainPath));
    EXPECT_EQ(snapshot(resource.path()), before);
    EXPECT_FALSE(fs::exists(resource.path() / journalPath));
}

} // namespace
} // namespace tonvik
