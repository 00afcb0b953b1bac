/*
 * Tests what happens when a MacInstallTransaction is constructed over the journal of an
 * interrupted install: it either rolls the files back to their earlier state, or refuses and
 * leaves the journal for another try. InterruptedInstall builds such a folder on disk and keeps a
 * snapshot of the state before the install. A test then alters a file, the journal or the answer
 * about REAPER and calls recoveryRefusal, which gives the refusal text, empty when recovery went
 * through. Comparing snapshots shows whether the folder was restored or left alone.
 */
#include "InstallerFixtures.h"

#include "installer/InstallError.h"
#include "installer/InstallPaths.h"
#include "installer/Journal.h"
#include "installer/Sha256.h"

#include <gtest/gtest.h>

namespace tonvik {
namespace {

using namespace fixture;

const std::string recordMessage = "An incomplete installation has an invalid recovery record. "
                                  "Keep the backups and contact support.";
const std::string backupFolderName = "0F8FAD5B-D9CB-469F-A165-70867728950E";

// A folder where an install was interrupted after it had replaced the library (a manual
// copy before) and created the template.
struct InterruptedInstall {
    // Declared first because backups is built from its path, and members are initialised in order
    // of declaration.
    ResourceFolder resource;
    fs::path backups = resource.path() / backupsPath / backupFolderName;
    // Each change holds a path, the hash before, the hash after and a backup name. The template
    // has no hash before because it did not exist, so undoing it means deleting it, and no 1.bak
    // is written.
    Journal journal{
        1,
        backupFolderName,
        {{std::string(libraryPath), sha256(bytes("old library")), sha256(bytes("new library")),
          "0.bak"},
         {std::string(templatePath), std::nullopt, sha256(bytes("new template")), "1.bak"}},
        {}};
    Snapshot before;

    InterruptedInstall() {
        writeFile(resource.path() / libraryPath, "old library");
        // Taken while only the old library is in place. Tests later compare it with a folder that
        // still holds 0.bak, so a plain snapshot has to leave the backups out.
        before = snapshot(resource.path());
        writeFile(backups / "0.bak", "old library");
        writeFile(resource.path() / libraryPath, "new library");
        writeFile(resource.path() / templatePath, "new template");
        writeJournal();
    }

    // Writes the same bytes to the pending journal and to the record beside the backups. A test
    // that edits the journal member has to call this again, or the files on disk keep the old
    // content.
    void writeJournal() const {
        const Bytes record = encodeJournal(journal);
        writeFile(backups / "record.json", std::string(record.begin(), record.end()));
        writeFile(resource.path() / journalPath, std::string(record.begin(), record.end()));
    }

    // Recovery runs inside the constructor, so building the transaction is the whole action. It is
    // destroyed before the text is returned, which lets a test call this repeatedly on one folder.
    std::string
    recoveryRefusal(MacInstallTransaction::ReaperRunningTest reaperRunning = reaperClosed) const {
        return refusal(
            [&] { MacInstallTransaction transaction(resource.path(), std::move(reaperRunning)); });
    }
};

TEST(Recovery, RollsBackAnInterruptedInstallAndKeepsTheBackups) {
    const InterruptedInstall folder;
    {
        MacInstallTransaction transaction(folder.resource.path(), reaperClosed);
    }
    EXPECT_EQ(snapshot(folder.resource.path()), folder.before);
    EXPECT_EQ(readFile(folder.backups / "0.bak"), "old library");
    EXPECT_TRUE(fs::exists(folder.backups / "record.json"));
    {
        // A second start must find nothing left to recover and change nothing. The braces end the
        // first transaction before this one begins.
        MacInstallTransaction again(folder.resource.path(), reaperClosed);
    }
    EXPECT_EQ(snapshot(folder.resource.path()), folder.before);
}

TEST(Recovery, RemovesThePartialFilesOfKilledWrites) {
    const InterruptedInstall folder;
    const fs::path& root = folder.resource.path();
    // A partial file sits in its destination's own folder, with a leading dot and the suffix
    // .tonvik-partial. One is planted for each file the interrupted run could have been writing,
    // the journal included.
    for (const char* partial : {"UserPlugins/.reaper_tonvik.dylib.tonvik-partial",
                                "Tonvik/Factory Preset Templates/.Tone Finder with LP and "
                                "HP.json.tonvik-partial",
                                "Tonvik/.install-pending-mac.json.tonvik-partial"}) {
        writeFile(root / partial, "part of a file");
    }
    EXPECT_EQ(folder.recoveryRefusal(), "");
    EXPECT_EQ(snapshot(root), folder.before);

    // A journal that was never moved into place leaves only its partial file.
    writeFile(root / "Tonvik/.install-pending-mac.json.tonvik-partial", "part of a journal");
    EXPECT_EQ(folder.recoveryRefusal(), "");
    EXPECT_EQ(snapshot(root), folder.before);
}

TEST(Recovery, AcceptsFilesEitherBeforeOrAfterTheirReplacement) {
    // The fourth combination, a template written beside an old library, is left out: it would need
    // the second change in the journal to be made before the first.
    const struct {
        bool libraryReplaced;
        bool templateWritten;
    } cases[] = {{true, true}, {true, false}, {false, false}};
    for (const auto& c : cases) {
        const InterruptedInstall folder;
        if (!c.libraryReplaced) {
            writeFile(folder.resource.path() / libraryPath, "old library");
        }
        // A missing template matches its empty hash before, just as the old library matches its
        // own, so both count as not yet replaced.
        if (!c.templateWritten) {
            fs::remove(folder.resource.path() / templatePath);
        }
        EXPECT_EQ(folder.recoveryRefusal(), "");
        EXPECT_EQ(snapshot(folder.resource.path()), folder.before);
    }
}

TEST(Recovery, AcceptsABackupFolderNamedInLowerCase) {
    InterruptedInstall folder;
    const std::string lower = "0f8fad5b-d9cb-469f-a165-70867728950e";
    // The folder is renamed while backups still holds the old name. The member and the journal
    // follow, and only then is the journal written, so both copies land in the renamed folder.
    fs::rename(folder.backups, folder.backups.parent_path() / lower);
    folder.journal.directory = lower;
    folder.backups = folder.backups.parent_path() / lower;
    folder.writeJournal();
    EXPECT_EQ(folder.recoveryRefusal(), "");
    EXPECT_EQ(snapshot(folder.resource.path()), folder.before);
}

TEST(Recovery, RefusesAJournalItCannotTrustAndKeepsIt) {
    // The six paths are not installer paths either, yet the expected message is the one for an
    // invalid record, not for a destination. The number of changes is therefore judged before the
    // single paths.
    const auto sixChanges = [](Journal& journal) {
        journal.changes.clear();
        for (int i = 0; i < 6; ++i) {
            journal.changes.push_back({"path " + std::to_string(i), std::nullopt, std::nullopt,
                                       std::to_string(i) + ".bak"});
        }
    };
    // Two messages are expected: one for a record that is wrong as a whole, such as its schema,
    // folder name, repeated paths or made folders, and one for a single change whose path or
    // backup name is not allowed.
    const struct {
        std::function<void(Journal&)> edit;
        std::string message;
    } cases[] = {
        {[](Journal& j) { j.schema = 2; }, recordMessage},
        {[](Journal& j) { j.directory = "../../UserPlugins"; }, recordMessage},
        {[](Journal& j) { j.directory = "{" + backupFolderName + "}"; }, recordMessage},
        {[](Journal& j) { j.changes.clear(); }, recordMessage},
        {sixChanges, recordMessage},
        {[](Journal& j) { j.changes[1].path = j.changes[0].path; }, recordMessage},
        // A folder the run made is one on the way to an installer path, nothing else.
        {[](Journal& j) { j.madeFolders = {"Tonvik/Install Backups"}; }, recordMessage},
        {[](Journal& j) { j.madeFolders = {"../Effects"}; }, recordMessage},
        {[](Journal& j) { j.madeFolders = {""}; }, recordMessage},
        {[](Journal& j) { j.changes[0].backup = "1.bak"; }, "Invalid recovery destination."},
        {[](Journal& j) { j.changes[1].backup = "../1.bak"; }, "Invalid recovery destination."},
        {[](Journal& j) { j.changes[1].path = std::string(journalPath); },
         "Invalid recovery destination."},
        {[](Journal& j) { j.changes[1].path = "reaper.ini"; }, "Invalid recovery destination."},
    };
    for (const auto& c : cases) {
        InterruptedInstall folder;
        c.edit(folder.journal);
        folder.writeJournal();
        // Taken after the edited journal is written, so equality below proves that the journal is
        // kept as well as that no file was restored.
        const Snapshot pending = snapshot(folder.resource.path());
        EXPECT_EQ(folder.recoveryRefusal(), c.message);
        EXPECT_EQ(snapshot(folder.resource.path()), pending) << c.message;
    }
}

TEST(Recovery, RefusesWhatChangedSinceTheInterruption) {
    const auto backupsIn = [](const InterruptedInstall& f) { return f.backups.string(); };
    // The messages are functions because they name the backup folder, whose path is new for each
    // case.
    const struct {
        std::function<void(const InterruptedInstall&)> change;
        std::function<std::string(const InterruptedInstall&)> message;
    } cases[] = {
        {[](const InterruptedInstall& f) {
             writeFile(f.resource.path() / libraryPath, "the user's edit");
         },
         [&](const InterruptedInstall& f) {
             return "A file changed after an interrupted installation: " +
                    std::string(libraryPath) + ". Backups are in " + backupsIn(f) + ".";
         }},
        {[](const InterruptedInstall& f) { fs::remove(f.resource.path() / libraryPath); },
         [&](const InterruptedInstall& f) {
             return "A file changed after an interrupted installation: " +
                    std::string(libraryPath) + ". Backups are in " + backupsIn(f) + ".";
         }},
        {[](const InterruptedInstall& f) { writeFile(f.backups / "0.bak", "tampered"); },
         [&](const InterruptedInstall& f) {
             return "A recovery backup does not match: " + backupsIn(f);
         }},
        {[](const InterruptedInstall& f) { fs::remove(f.backups / "0.bak"); },
         [&](const InterruptedInstall& f) {
             return "A recovery backup does not match: " + backupsIn(f);
         }},
    };
    for (const auto& c : cases) {
        const InterruptedInstall folder;
        c.change(folder);
        const Snapshot pending = snapshot(folder.resource.path());
        EXPECT_EQ(folder.recoveryRefusal(), c.message(folder));
        EXPECT_EQ(snapshot(folder.resource.path()), pending);
    }
}

TEST(Recovery, RefusesARedirectedBackupFolder) {
    const InterruptedInstall folder;
    const TemporaryFolder elsewhere;
    // The moved folder is still reachable through the link with the right backups inside, so
    // matching hashes alone would let it pass.
    fs::rename(folder.resource.path() / backupsPath, elsewhere.path() / "moved");
    fs::create_directory_symlink(elsewhere.path() / "moved", folder.resource.path() / backupsPath);
    const Snapshot pending = snapshot(folder.resource.path());
    EXPECT_EQ(folder.recoveryRefusal(), "The backup folder was redirected.");
    EXPECT_EQ(snapshot(folder.resource.path()), pending);
}

TEST(Recovery, NeverRestoresABackupThatChangedAfterValidation) {
    const InterruptedInstall folder;
    int questions = 0;
    // Asked at construction, before recovery, then before each restore (template first).
    const std::string message = folder.recoveryRefusal([&] {
        // The fourth question comes just before the library is restored, when 0.bak has already
        // passed validation. The refusal shows that the backup is checked again after that
        // question.
        if (++questions == 4) {
            writeFile(folder.backups / "0.bak", "changed after validation");
        }
        return false;
    });
    EXPECT_EQ(message, "A recovery backup does not match: " + folder.backups.string());
    EXPECT_EQ(readFile(folder.resource.path() / libraryPath), "new library");
    EXPECT_TRUE(fs::exists(folder.resource.path() / journalPath));

    writeFile(folder.backups / "0.bak", "old library"); // put right by hand
    // The template was already undone in the first attempt. Recovery accepts that half-restored
    // state and finishes with the library.
    EXPECT_EQ(folder.recoveryRefusal(), "");
    EXPECT_EQ(snapshot(folder.resource.path()), folder.before);
}

TEST(Recovery, WaitsForReaperToQuit) {
    const InterruptedInstall folder;
    const Snapshot pending = snapshot(folder.resource.path());
    int questions = 0;
    // The first question gets no and the second yes, so recovery stops before it touches a file.
    EXPECT_EQ(folder.recoveryRefusal([&] { return ++questions >= 2; }),
              "Quit REAPER before recovering the interrupted installation.");
    EXPECT_EQ(snapshot(folder.resource.path()), pending);

    questions = 0;
    // Three answers of no let the template be undone; the fourth stops the library's restore. The
    // journal has to survive so that the next run can finish.
    EXPECT_EQ(folder.recoveryRefusal([&] { return ++questions >= 4; }),
              "REAPER reopened during recovery. Quit it and run setup again.");
    EXPECT_FALSE(fs::exists(folder.resource.path() / templatePath)); // restored before REAPER came
    EXPECT_EQ(readFile(folder.resource.path() / libraryPath), "new library");
    EXPECT_TRUE(fs::exists(folder.resource.path() / journalPath));

    EXPECT_EQ(folder.recoveryRefusal(), "");
    EXPECT_EQ(snapshot(folder.resource.path()), folder.before);
}

TEST(Recovery, PassesADamagedJournalsDecodingErrorThrough) {
    const InterruptedInstall folder;
    // Only the pending journal is cut short. The intact record.json beside the backups is not used
    // in its place, as the unchanged library shows below.
    writeFile(folder.resource.path() / journalPath, "{\"schema\":1,");
    try {
        MacInstallTransaction transaction(folder.resource.path(), reaperClosed);
        ADD_FAILURE() << "recovered from a damaged journal";
    } catch (const InstallError& error) {
        // This handler stands before the empty one so that an InstallError fails the test. Only
        // another std::exception, coming from the decoding, passes.
        ADD_FAILURE() << "not one of the installer's own refusals: " << error.what();
    } catch (const std::exception&) {
    }
    EXPECT_TRUE(fs::exists(folder.resource.path() / journalPath));
    EXPECT_EQ(readFile(folder.resource.path() / libraryPath), "new library");
}

} // namespace
} // namespace tonvik
