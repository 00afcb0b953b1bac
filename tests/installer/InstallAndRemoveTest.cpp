/*
 * Runs whole installs, updates and removals through MacInstallTransaction, with REAPER closed, and
 * checks what each leaves behind. An install writes the payload and then a record of the files'
 * hashes; later updates and removals compare the files on disk with that record before they touch
 * them. Outcomes are read from three places: a snapshot of the resource folder, the decoded
 * record, and the journal copy in the run's backup folder. Refused runs must leave the snapshot as
 * it was and add no backup folder.
 */
#include "InstallerFixtures.h"

#include "installer/InstallError.h"
#include "installer/InstallPaths.h"
#include "installer/Journal.h"
#include "installer/Receipt.h"
#include "installer/Sha256.h"
#include "installer/Uuid.h"

#include <gtest/gtest.h>

namespace tonvik {
namespace {

using namespace fixture;

std::string text(const Bytes& content) {
    return std::string(content.begin(), content.end());
}

// Needs a record on disk: the optional from readFile is dereferenced unchecked.
Receipt receiptIn(const fs::path& root) {
    return decodeReceipt(bytes(*readFile(root / receiptPath)));
}

// The hashes a record should hold after installing this payload, worked out from the payload and
// not from the files on disk.
std::map<std::string, std::string> hashesOf(const PayloadMap& payload) {
    std::map<std::string, std::string> hashes;
    for (const auto& [path, content] : payload) {
        hashes.emplace(path, sha256(content));
    }
    return hashes;
}

// Reads the copy of the journal in the backup folder, which stays after a finished run, when the
// pending journal is gone.
std::vector<Change> journalOf(const fs::path& backups) {
    return decodeJournal(bytes(*readFile(backups / "record.json"))).changes;
}

// Keeps the journal's order, which the tests rely on: a change's place in this list is also the
// number of its backup file, counted from 0.
std::vector<std::string> changedPaths(const fs::path& backups) {
    std::vector<std::string> paths;
    for (const Change& change : journalOf(backups)) {
        paths.push_back(change.path);
    }
    return paths;
}

// Runs one operation on a fresh transaction; the refusal's message, or "" when it ran.
std::string refusal(const fs::path& root, const std::function<void(MacInstallTransaction&)>& run) {
    // The qualifier is needed, since this function hides the fixture's of the same name. The
    // transaction is made inside the call so that a refusal by its constructor is caught as well.
    return fixture::refusal([&] {
        MacInstallTransaction transaction(root, reaperClosed);
        run(transaction);
    });
}

// The record comes after the files it lists. An update has the same order as a first install.
const std::vector<std::string> installOrder{std::string(libraryPath), std::string(normGainPath),
                                            std::string(templatePath), std::string(receiptPath)};

TEST(Install, WritesThePayloadAndItsRecord) {
    const ResourceFolder resource;
    const Snapshot before = snapshot(resource.path());
    const PayloadMap payload = samplePayload("new");
    fs::path backups;
    {
        // The block ends the transaction before the folder is examined.
        MacInstallTransaction transaction(resource.path(), reaperClosed);
        backups = transaction.install(payload, "0.99");
    }
    // Each run's backups lie in a folder of their own, directly below backupsPath and named by a
    // UUID.
    EXPECT_EQ(backups.parent_path(), resource.path() / backupsPath);
    EXPECT_TRUE(isUuidText(backups.filename().string()));
    EXPECT_EQ(changedPaths(backups), installOrder);
    EXPECT_EQ(snapshot(backups).size(), 1u); // record.json; nothing existed to back up

    // The expected state is the old one plus the payload and the record. The backup folder made by
    // this run is not in it, because the snapshot leaves backups out; tests that care about them
    // count them with backupFolders().
    Snapshot expected = before;
    for (const auto& [path, content] : payload) {
        expected[path] = text(content);
    }
    // The record's text is taken from disk as it is; its content is checked below in decoded form.
    expected[std::string(receiptPath)] = *readFile(resource.path() / receiptPath);
    EXPECT_EQ(snapshot(resource.path()), expected);
    EXPECT_EQ(receiptIn(resource.path()), (Receipt{1, "0.99", hashesOf(payload)}));
}

TEST(Install, UpdatesUnchangedFilesAndBacksUpTheOldOnes) {
    const ResourceFolder resource;
    installed(resource.path(), "old");
    const PayloadMap payload = samplePayload("new");
    fs::path backups;
    {
        MacInstallTransaction transaction(resource.path(), reaperClosed);
        backups = transaction.install(payload, "0.99");
    }
    EXPECT_EQ(readFile(resource.path() / normGainPath),
              text(payload.at(std::string(normGainPath))));
    EXPECT_EQ(receiptIn(resource.path()).hashes, hashesOf(payload));
    // Norm Gain is second in the installation order, after the library at 0, so its old content is
    // in 1.bak.
    EXPECT_EQ(readFile(backups / "1.bak"), "desc:Tonvik Norm Gain old");
    EXPECT_EQ(changedPaths(backups), installOrder);
}

// Editing an installed file and deleting it both count as a change, with the same message, because
// neither matches the hash in the record any more.
TEST(Install, RefusesAnUpdateOverAnEditedInstalledFile) {
    const struct {
        std::function<void(const fs::path&)> edit;
    } cases[] = {
        {[](const fs::path& root) { writeFile(root / normGainPath, "my own tweaks"); }},
        {[](const fs::path& root) { fs::remove(root / normGainPath); }},
    };
    for (const auto& c : cases) {
        const ResourceFolder resource;
        installed(resource.path(), "old");
        c.edit(resource.path());
        const Snapshot before = snapshot(resource.path());
        EXPECT_EQ(
            refusal(resource.path(), [](auto& t) { t.install(samplePayload("new"), "0.99"); }),
            "An installed file was changed: Effects/Tonvik_Norm_Gain_Static.jsfx. Preserve "
            "your changes before updating.");
        EXPECT_EQ(snapshot(resource.path()), before);
        EXPECT_EQ(backupFolders(resource.path()).size(), 1u); // only the first install's
    }
}

TEST(Install, RetiresARecognisedProbeBuild) {
    const ResourceFolder resource;
    // No record lists this file, so it is its content that gets it accepted. Other content at the
    // same path is refused in the next test.
    writeFile(resource.path() / legacyPath, "probe build of Tonvik 0.5");
    fs::path backups;
    {
        MacInstallTransaction transaction(resource.path(), reaperClosed);
        backups = transaction.install(samplePayload("new"), "0.99");
    }
    EXPECT_FALSE(fs::exists(resource.path() / legacyPath));
    // The changes are the library at 0, Norm Gain at 1, the template at 2 and the probe build at
    // 3, hence 3.bak. The record follows as the last change.
    EXPECT_EQ(readFile(backups / "3.bak"), "probe build of Tonvik 0.5");
    EXPECT_EQ(changedPaths(backups),
              (std::vector<std::string>{std::string(libraryPath), std::string(normGainPath),
                                        std::string(templatePath), std::string(legacyPath),
                                        std::string(receiptPath)}));
    // The retired file is journaled as a change but is not listed as installed.
    EXPECT_EQ(receiptIn(resource.path()).hashes.count(std::string(legacyPath)), 0u);
}

TEST(Install, RefusesWithoutChangingAnything) {
    // Builds a record with a proper schema, version and 64-digit hash, so that the path is the one
    // thing out of place.
    const auto recordNaming = [](const std::string& path) {
        return "{\"schema\":1,\"version\":\"0.99\",\"hashes\":{\"" + path + "\":\"" +
               std::string(64, 'a') + "\"}}";
    };
    // The payload must hold exactly the expected files: one too few and one too many are refused
    // alike, even when the extra path is one the installer knows.
    PayloadMap missing = samplePayload("new");
    missing.erase(std::string(templatePath));
    PayloadMap extra = samplePayload("new");
    extra[std::string(legacyPath)] = bytes("x");
    const struct {
        std::string legacy; // content of the probe build, when there is one
        std::string record; // content of the installed-files record, when there is one
        PayloadMap payload;
        std::string message;
    } cases[] = {
        {"probe build of something else", "", samplePayload("new"),
         "The existing probe extension is not recognized. No files changed."},
        {"", recordNaming(std::string(legacyPath)), samplePayload("new"),
         "The Tonvik installation record is invalid. No files were changed."},
        {"", "", missing, "Package file list is invalid."},
        {"", "", extra, "Package file list is invalid."},
    };
    for (const auto& c : cases) {
        const ResourceFolder resource;
        if (!c.legacy.empty()) {
            writeFile(resource.path() / legacyPath, c.legacy);
        }
        if (!c.record.empty()) {
            writeFile(resource.path() / receiptPath, c.record);
        }
        // Taken after the row's files are planted, so they too must survive the refusal.
        const Snapshot before = snapshot(resource.path());
        EXPECT_EQ(refusal(resource.path(), [&](auto& t) { t.install(c.payload, "0.99"); }),
                  c.message);
        EXPECT_EQ(snapshot(resource.path()), before) << c.message;
        // Checked apart from the snapshot, which does not show backups: the refusal has to come
        // before a backup folder is made.
        EXPECT_TRUE(backupFolders(resource.path()).empty()) << c.message;
    }
}

TEST(Remove, KeepsNormGainUnlessAskedThenDeletesTheRecord) {
    const ResourceFolder resource;
    const Snapshot untouched = snapshot(resource.path());
    installed(resource.path(), "old");
    const std::string jsfx = *readFile(resource.path() / normGainPath);
    fs::path backups;

    {
        MacInstallTransaction transaction(resource.path(), reaperClosed);
        backups = transaction.remove(false);
    }
    // Norm Gain is absent from the changes, and the record is rewritten instead of deleted.
    EXPECT_EQ(changedPaths(backups),
              (std::vector<std::string>{std::string(libraryPath), std::string(templatePath),
                                        std::string(receiptPath)}));
    Snapshot expected = untouched;
    expected[std::string(normGainPath)] = jsfx;
    expected[std::string(receiptPath)] = *readFile(resource.path() / receiptPath);
    EXPECT_EQ(snapshot(resource.path()), expected);
    // The rewritten record still lists Norm Gain with its hash, which is what lets the second
    // removal below prove that the file is its own.
    EXPECT_EQ(receiptIn(resource.path()),
              (Receipt{1, "0.99", {{std::string(normGainPath), sha256(bytes(jsfx))}}}));

    {
        MacInstallTransaction transaction(resource.path(), reaperClosed);
        backups = transaction.remove(true);
    }
    EXPECT_EQ(changedPaths(backups),
              (std::vector<std::string>{std::string(normGainPath), std::string(receiptPath)}));
    // Both removals together undo the install completely, down to the record.
    EXPECT_EQ(snapshot(resource.path()), untouched);

    // Without a record nothing can be shown to be the installer's, so a third removal is refused.
    EXPECT_EQ(refusal(resource.path(), [](auto& t) { t.remove(true); }),
              "No installation record was found. This setup removes only files it installed.");
}

// Once Norm Gain is the sole file listed, another removal that keeps it has no file to delete. It
// still runs as a normal transaction: the record is the one change, is backed up as 0.bak, and is
// written again with the same text.
TEST(Remove, RewritesARecordListingOnlyNormGain) {
    const ResourceFolder resource;
    installed(resource.path(), "old");
    {
        MacInstallTransaction(resource.path(), reaperClosed).remove(false);
    }
    const std::string record = *readFile(resource.path() / receiptPath);
    fs::path backups;
    {
        MacInstallTransaction transaction(resource.path(), reaperClosed);
        backups = transaction.remove(false);
    }
    EXPECT_EQ(changedPaths(backups), (std::vector<std::string>{std::string(receiptPath)}));
    EXPECT_EQ(readFile(backups / "0.bak"), record);
    EXPECT_EQ(readFile(resource.path() / receiptPath), record);
}

TEST(Remove, RefusesToDeleteWhatItCannotProveItInstalled) {
    const struct {
        std::function<void(const fs::path&)> change;
        bool removeNorm;
        // Empty for the row whose record cannot be decoded: that error is not one refusal() turns
        // into a message, so it reaches the catch below.
        std::string message;
    } cases[] = {
        {[](const fs::path& root) { fs::remove(root / libraryPath); }, false,
         "A file was changed and will not be removed: UserPlugins/reaper_tonvik.dylib. Preserve it "
         "before trying again."},
        {[](const fs::path& root) { writeFile(root / templatePath, "{\"mine\":1}"); }, false,
         "A file was changed and will not be removed: Tonvik/Factory Preset Templates/Tone Finder "
         "with LP and HP.json. Preserve it before trying again."},
        {[](const fs::path& root) { writeFile(root / normGainPath, "edited"); }, true,
         "A file was changed and will not be removed: Effects/Tonvik_Norm_Gain_Static.jsfx. "
         "Preserve it before trying again."},
        {[](const fs::path& root) { writeFile(root / receiptPath, "{\"schema\":1}"); }, true, ""},
    };
    for (const auto& c : cases) {
        const ResourceFolder resource;
        installed(resource.path(), "old");
        c.change(resource.path());
        const Snapshot before = snapshot(resource.path());
        try {
            EXPECT_EQ(refusal(resource.path(), [&](auto& t) { t.remove(c.removeNorm); }),
                      c.message);
            // Guards the row without a message. Had that removal gone through, refusal() would
            // have answered "" and matched, and this line is what would fail.
            EXPECT_FALSE(c.message.empty());
        } catch (const std::exception& error) {
            EXPECT_TRUE(c.message.empty()) << error.what(); // the decoder's own error
        }
        EXPECT_EQ(snapshot(resource.path()), before) << c.message;
        // The one folder is from the install; the refused removal adds none.
        EXPECT_EQ(backupFolders(resource.path()).size(), 1u) << c.message;
    }
}

// Files that a removal keeps are not compared with the record. The same edit stops a removal that
// would delete Norm Gain, as the test above shows.
TEST(Remove, AnEditedNormGainDoesNotBlockARemovalThatKeepsIt) {
    const ResourceFolder resource;
    installed(resource.path(), "old");
    writeFile(resource.path() / normGainPath, "edited");
    {
        MacInstallTransaction(resource.path(), reaperClosed).remove(false);
    }
    EXPECT_EQ(readFile(resource.path() / normGainPath), "edited");
    EXPECT_FALSE(fs::exists(resource.path() / libraryPath));
    // Norm Gain stays listed despite the edit.
    EXPECT_EQ(receiptIn(resource.path()).hashes.size(), 1u);
}

} // namespace
} // namespace tonvik
