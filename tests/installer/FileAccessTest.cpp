/*
 * Pins down how the installer names, reads and writes files below a resource folder. A relative
 * path first goes through checkedPath, which returns it joined to the root or refuses it. Reads go
 * through fileData or readFileAt, and writes through a folder descriptor from
 * openFolderWithoutLinks. Each test works in temporary folders of its own, and refusals are
 * compared by their whole message, since the user reads it.
 */
#include "InstallerFixtures.h"

#include "installer/FileAccess.h"
#include "installer/InstallError.h"
#include "installer/InstallPaths.h"
#include "installer/ResourceFiles.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace tonvik {
namespace {

using namespace fixture;

// The match is exact, on the text of the relative path. The journal is checked apart from the
// paths of allowedPaths().
TEST(CheckedPath, AdmitsOnlyTheInstallersOwnPaths) {
    const TemporaryFolder root;
    for (const std::string& path : allowedPaths()) {
        EXPECT_EQ(checkedPath(root.path(), path), root.path() / path);
    }
    EXPECT_EQ(checkedPath(root.path(), journalPath), root.path() / journalPath);
    // Near misses matter most here: a path that leaves its folder through "..", and the library's
    // path in lower case, which a case-insensitive disk would take for the same file.
    for (const char* path : {"reaper.ini", "Tonvik/.installer-lock", "UserPlugins/other.dylib",
                             "UserPlugins/../reaper.ini", "/etc/passwd", "",
                             "Tonvik/Install Backups", "userplugins/reaper_tonvik.dylib"}) {
        EXPECT_EQ(refusal([&] { checkedPath(root.path(), path); }), "Unknown installer path.")
            << path;
    }
}

TEST(CheckedPath, RefusesALinkAnywhereOnTheWayAndNamesIt) {
    const TemporaryFolder root;
    const TemporaryFolder elsewhere;
    writeFile(elsewhere.path() / "file", "x");

    // The link is the first folder on the way, with the template two levels below it and the
    // journal one. Both messages name the link, not the file asked for.
    fs::create_directory_symlink(elsewhere.path(), root.path() / "Tonvik");
    EXPECT_EQ(refusal([&] { checkedPath(root.path(), templatePath); }),
              "A destination is a symbolic link: " + (root.path() / "Tonvik").string());
    EXPECT_EQ(refusal([&] { checkedPath(root.path(), journalPath); }),
              "A destination is a symbolic link: " + (root.path() / "Tonvik").string());

    // Here the folder is real and the last part of the path is the link.
    fs::create_directories(root.path() / "Effects");
    fs::create_symlink(elsewhere.path() / "file", root.path() / normGainPath);
    EXPECT_EQ(refusal([&] { checkedPath(root.path(), normGainPath); }),
              "A destination is a symbolic link: " + (root.path() / normGainPath).string());

    // The link's target is missing, so a test that follows links would report that nothing is
    // there. The link itself has to be looked at.
    fs::create_symlink(elsewhere.path() / "missing", root.path() / "UserPlugins");
    EXPECT_EQ(refusal([&] { checkedPath(root.path(), libraryPath); }),
              "A destination is a symbolic link: " + (root.path() / "UserPlugins").string());
}

// A first install meets this case: neither the file nor its folders are there yet, and the joined
// path still comes back.
TEST(CheckedPath, AcceptsPathsThatDoNotExistYet) {
    const TemporaryFolder root;
    EXPECT_EQ(checkedPath(root.path(), templatePath), root.path() / templatePath);
}

// The parent of "/" is "/" and the parent of an empty path is empty, so a climb that stops only on
// meeting the root could go on forever with such roots.
TEST(CheckedPath, EndsForAnyRoot) {
    const TemporaryFolder root;
    const TemporaryFolder elsewhere;
    fs::create_directory_symlink(elsewhere.path(), root.path() / "Tonvik");
    EXPECT_EQ(refusal([&] { checkedPath(root.path() / "", templatePath); }),
              "A destination is a symbolic link: " + (root.path() / "Tonvik").string());
    for (const fs::path& other : {fs::path("/"), fs::path(), fs::path("no/such/relative/root"),
                                  root.path() / "missing" / ""}) {
        EXPECT_EQ(checkedPath(other, libraryPath), other / libraryPath) << other;
    }
}

TEST(FileData, ReadsRegularFilesWhole) {
    const TemporaryFolder folder;
    // The length is given because the text holds a zero byte: without it the string would end
    // after "a".
    const std::string binary("a\0b\xff", 4);
    writeFile(folder.path() / "file", binary);
    EXPECT_EQ(fileData(folder.path() / "file"), bytes(binary));
    writeFile(folder.path() / "empty", "");
    // An empty file gives empty bytes and a missing one gives no value, so callers can tell the
    // two apart.
    EXPECT_EQ(fileData(folder.path() / "empty"), Bytes());
    EXPECT_EQ(fileData(folder.path() / "missing"), std::nullopt);
    EXPECT_EQ(fileData(folder.path() / "missing" / "below"), std::nullopt);
}

TEST(FileData, RefusesLinksAndEverythingButRegularFiles) {
    const TemporaryFolder folder;
    writeFile(folder.path() / "file", "x");
    fs::create_symlink(folder.path() / "file", folder.path() / "link");
    fs::create_directory(folder.path() / "folder");
    // The link leads to a readable regular file and is refused all the same.
    for (const char* name : {"link", "folder"}) {
        const fs::path path = folder.path() / name;
        EXPECT_EQ(refusal([&] { fileData(path); }), "Expected a regular file: " + path.string());
    }
    // A link to nothing is nothing, like a missing file.
    fs::create_symlink(folder.path() / "missing", folder.path() / "dangling");
    EXPECT_EQ(fileData(folder.path() / "dangling"), std::nullopt);
}

// A FIFO at the name when the file is opened, as one swapped in after any check would be: the
// read is refused at once. It runs in a child process, which is killed should it wait.
TEST(FileData, AFifoAtReadTimeIsRefusedWithoutWaiting) {
    const TemporaryFolder folder;
    const fs::path fifo = folder.path() / "fifo";
    // A plain open of a FIFO for reading waits until someone opens it for writing, and nobody does
    // here.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        // Both ways of reading are tried: by name in an open folder, and by whole path. The child
        // leaves through _exit, so it runs neither the destructors of the parent's objects nor the
        // rest of the test program.
        const Descriptor descriptor = openFolderWithoutLinks(folder.path());
        const bool refused =
            refusal([&] { readFileAt(descriptor, "fifo", fifo); }) ==
                "Expected a regular file: " + fifo.string() &&
            refusal([&] { fileData(fifo); }) == "Expected a regular file: " + fifo.string();
        ::_exit(refused ? 0 : 1);
    }
    // A failed fork gives -1, which waitpid and kill would take to mean more than one process.
    ASSERT_GT(child, 0);
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // With WNOHANG the call answers 0 while the child still runs, so this polls every 5 ms for up
    // to 10 seconds.
    while (::waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            FAIL() << "the read waited on the FIFO";
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // A child ended by a signal has no exit status and fails here too.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(WriteNewFile, NeverOverwrites) {
    const TemporaryFolder folder;
    const Descriptor descriptor = openFolderWithoutLinks(folder.path());
    writeNewFileAt(descriptor, "new", bytes("first"), folder.path() / "new");
    EXPECT_EQ(readFile(folder.path() / "new"), "first");
    // The name is taken, so the second write throws and the first content stays.
    EXPECT_THROW(writeNewFileAt(descriptor, "new", bytes("second"), folder.path() / "new"),
                 fs::filesystem_error);
    EXPECT_EQ(readFile(folder.path() / "new"), "first");
}

TEST(ReplaceFile, ReplacesInOneStepAndLeavesNoTemporary) {
    const TemporaryFolder folder;
    const Descriptor descriptor = openFolderWithoutLinks(folder.path());
    writeFile(folder.path() / "target", "old");
    replaceFileAt(descriptor, "target", bytes("new"), folder.path() / "target");
    // The snapshot covers hidden files, so a single entry shows that no temporary is left.
    EXPECT_EQ(snapshot(folder.path()), (Snapshot{{"target", "new"}}));

    // A temporary left by a killed run is removed and made anew.
    writeFile(folder.path() / ".target.tonvik-partial", "partial");
    replaceFileAt(descriptor, "target", bytes("newer"), folder.path() / "target");
    EXPECT_EQ(snapshot(folder.path()), (Snapshot{{"target", "newer"}}));
}

} // namespace
} // namespace tonvik
