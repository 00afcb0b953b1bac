/*
 * Tests the setup window's logic without a window: SetupFlow receives the user's inputs, moves
 * between the consent, destination and result screens and reports each step as a SetupOutcome.
 * SetupWindow supplies its services, a package check on real files, a REAPER answer the test sets
 * and a home folder, so installs and removals run on temporary folders. An install goes through
 * continueSetup and then performInstallation, while a removal enters by selectRemoval and needs
 * neither consent nor package. The last tests cover the helpers for UTF-8 text and for recognising
 * a running REAPER.
 */
#include "InstallerFixtures.h"

#include "installer/InstallPaths.h"
#include "installer/SetupFlow.h"
#include "installer/Utf8Text.h"

#include <gtest/gtest.h>

namespace tonvik {
namespace {

using namespace fixture;

using Kind = ScreenItemKind;

const std::string packageDamaged =
    "The setup package was changed or damaged. Download a fresh copy.";
const std::string reaperOpenMessage =
    "Save your projects and quit every REAPER instance, then try again.";

// One setup window over a verified package, a home folder and a REAPER test the test sets;
// it counts the package checks.
struct SetupWindow {
    // The order of the members matters: digest is computed from package, and flow comes last
    // because it takes home's path and lambdas that use the members above it. Those lambdas hold
    // this, so the window must stay where it was built.
    PackageFixture package;
    std::string digest = package.writeManifest(package.standardManifest());
    TemporaryFolder home;
    bool reaperOpen = false;
    int verifications = 0;
    // Runs after each check, before its result is returned.
    std::function<void()> afterVerification = [] {};
    SetupFlow flow{SetupServices{
        .packagePayload =
            [this] {
                // Counted before the check runs, so a check that throws is counted too.
                ++verifications;
                // The digest is read at each call. A test can therefore rewrite the manifest and
                // assign the new digest after the flow was built.
                VerifiedPackage verified = packagePayload(package.contents, digest);
                afterVerification();
                return verified;
            },
        .reaperRunning = [this] { return reaperOpen; },
        .home = home.path(),
    }};

    // A changed byte in a packed file, the manifest as built still pinning the old bytes.
    void damage(const fs::path& relative) const {
        std::string content = *readFile(package.contents / relative);
        // Flipping the lowest bit always changes the byte and keeps the length, for example 'A'
        // (0x41) becomes '@' (0x40), so a comparison of sizes would miss it. The file must not be
        // empty, and a second call on the same file would undo the damage.
        content[0] = static_cast<char>(content[0] ^ 1);
        writeFile(package.contents / relative, content);
    }
};

// Inputs with the consent box ticked, which is what most steps need. A test of missing consent has
// to clear the flag or pass empty inputs.
SetupInputs ticked(const fs::path& destination, bool removeNorm = false) {
    return {
        .consentTicked = true, .destination = destination.string(), .removeNormTicked = removeNorm};
}

std::string text(const Bytes& content) {
    return std::string(content.begin(), content.end());
}

// Files under root by installer path, without the user's own files.
Snapshot installedFiles(const fs::path& root) {
    Snapshot files = snapshot(root);
    files.erase("reaper.ini");
    files.erase("Tonvik/FX Target Presets/Mine.json");
    return files;
}

TEST(SetupFlow, EachScreenShowsItsItemsInOrder) {
    const std::vector<ScreenItem> consent{
        {Kind::heading, "Install Tonvik 0.99"},
        {Kind::text, "For Apple Silicon, macOS 26 or later and native Apple Silicon REAPER 7.75 "
                     "or later. Save your projects and close REAPER before installing."},
        {Kind::noticeButtons, ""},
        {Kind::consentBox, ""},
        {Kind::button, "Continue", SetupAction::continueSetup},
        {Kind::status, ""},
    };
    // Shared by the install and remove screens, which differ in the items around it.
    const ScreenItem select{Kind::text,
                            "Select the resource folder shown by REAPER's Options → Show REAPER "
                            "resource path. Close every REAPER instance before continuing."};
    const std::vector<ScreenItem> installDestination{
        {Kind::heading, "Choose your REAPER folder"},
        select,
        {Kind::destinationRow, ""},
        {Kind::text, "Installs Tonvik, Norm Gain and the supplied factory preset. Existing "
                     "package files are backed up before replacement. An older Tonvik probe "
                     "extension is backed up and removed to prevent loading two copies."},
        {Kind::button, "Install", SetupAction::performInstallation},
        {Kind::status, ""},
    };
    const std::vector<ScreenItem> removeDestination{
        {Kind::heading, "Remove Tonvik"},
        select,
        {Kind::destinationRow, ""},
        {Kind::text, "Removes only unchanged files recorded by this setup. Your user presets "
                     "and projects are retained."},
        {Kind::removeNormBox, ""},
        {Kind::button, "Remove", SetupAction::performInstallation},
        {Kind::status, ""},
    };
    const std::vector<ScreenItem> installed{
        {Kind::heading, "Tonvik installed"},
        {Kind::text, "Open REAPER, then choose Extensions → Open Tonvik Panel."},
        {Kind::button, "Close", SetupAction::close},
    };
    const std::vector<ScreenItem> removed{
        {Kind::heading, "Tonvik removed"},
        {Kind::text, "You can reopen REAPER. Your projects and user presets are retained."},
        {Kind::button, "Close", SetupAction::close},
    };

    // The expected lists are compared whole, so an added, missing or reordered item fails. One
    // window walks through all screens, because the removal needs the record that the install
    // before it has written.
    SetupWindow window;
    const ResourceFolder root(window.home.path());
    SetupFlow& flow = window.flow;
    EXPECT_EQ(flow.screen(), SetupScreen::consent);
    EXPECT_EQ(flow.screenItems(), consent);
    EXPECT_TRUE(flow.continueSetup(ticked(root.path())).screenChanged);
    EXPECT_EQ(flow.screenItems(), installDestination);
    EXPECT_FALSE(flow.removeMode());
    EXPECT_TRUE(flow.performInstallation(ticked(root.path())).screenChanged);
    EXPECT_EQ(flow.screen(), SetupScreen::result);
    EXPECT_EQ(flow.screenItems(), installed);
    // "Remove Tonvik…" from the result screen, and back to install mode through "Continue".
    EXPECT_TRUE(flow.selectRemoval().screenChanged);
    EXPECT_EQ(flow.screenItems(), removeDestination);
    EXPECT_TRUE(flow.removeMode());
    EXPECT_TRUE(flow.performInstallation(ticked(root.path())).screenChanged);
    EXPECT_EQ(flow.screenItems(), removed);
    // All other fields keep their defaults, so closing must ask for the end of the program and
    // report nothing else.
    SetupOutcome quit;
    quit.terminate = true;
    EXPECT_EQ(flow.close(), quit);
}

TEST(SetupFlow, ContinueWantsTheConsentBeforeItChecksThePackage) {
    SetupWindow window;
    // Empty inputs leave the box unticked. The refusal goes to the status line and the outcome
    // stays at its defaults: it is not reported as an error.
    const SetupOutcome refused = window.flow.continueSetup({});
    EXPECT_EQ(refused, SetupOutcome{});
    EXPECT_EQ(window.flow.status(), "Read and accept the License Agreement to continue.");
    EXPECT_EQ(window.flow.screen(), SetupScreen::consent);
    EXPECT_EQ(window.verifications, 0);

    // The destination is empty here and Continue still succeeds, since the folder is judged only
    // when Install or Remove is pressed.
    EXPECT_TRUE(window.flow.continueSetup(ticked("")).screenChanged);
    EXPECT_EQ(window.verifications, 1);
    EXPECT_EQ(window.flow.screen(), SetupScreen::destination);
    // The earlier request to accept the agreement must not linger on the next screen.
    EXPECT_EQ(window.flow.status(), "");
}

TEST(SetupFlow, ADamagedPackageStopsContinueAndEveryNotice) {
    // payloadLocations maps an installer path to the file's place in the package. The damage is
    // done at the packed place, while the error names the installer path.
    const std::string library = payloadLocations().at(std::string(libraryPath));
    const std::pair<std::string, std::string> damages[] = {
        {library, "A package file failed verification: " + std::string(libraryPath)},
        {"Resources/privacy.txt", "A package notice failed verification: privacy.txt"},
        {"Resources/README.txt", "A package notice failed verification: README.txt"},
        {"Resources/manifest.json", packageDamaged},
    };
    for (const auto& [file, message] : damages) {
        SetupWindow window;
        window.damage(file);
        const SetupOutcome continued = window.flow.continueSetup(ticked(""));
        EXPECT_EQ(continued.error, message) << file;
        EXPECT_FALSE(continued.screenChanged) << file;
        EXPECT_EQ(window.flow.screen(), SetupScreen::consent) << file;
        // Each notice is refused even when another file is the damaged one, because showing a
        // notice checks the whole package first.
        for (const ShownNotice& notice : shownNotices) {
            const SetupOutcome shown = window.flow.showNotice(notice.action);
            EXPECT_EQ(shown.error, message) << file << " " << notice.title;
            EXPECT_EQ(shown.notice, std::nullopt) << file << " " << notice.title;
        }
    }
}

TEST(SetupFlow, APackageChangedAfterContinueIsCaughtAtInstall) {
    SetupWindow window;
    const ResourceFolder root(window.home.path());
    ASSERT_TRUE(window.flow.continueSetup(ticked(root.path())).screenChanged);
    // Continue has already accepted the package, so only a second check at Install can notice
    // this.
    window.damage(payloadLocations().at(std::string(templatePath)));
    const Snapshot before = snapshot(root.path());
    const SetupOutcome outcome = window.flow.performInstallation(ticked(root.path()));
    EXPECT_EQ(outcome.error, "A package file failed verification: " + std::string(templatePath));
    // No log line means that no backup folder is reported for an attempt that stopped at the
    // check.
    EXPECT_EQ(outcome.systemLogLine, std::nullopt);
    EXPECT_EQ(window.flow.screen(), SetupScreen::destination);
    EXPECT_EQ(snapshot(root.path()), before);
}

TEST(SetupFlow, InstallWritesTheVerifiedPayloadAndLogsTheBackupFolder) {
    SetupWindow window;
    const ResourceFolder root(window.home.path());
    ASSERT_TRUE(window.flow.continueSetup(ticked(root.path())).screenChanged);
    const SetupOutcome outcome = window.flow.performInstallation(ticked(root.path()));
    ASSERT_EQ(outcome.error, std::nullopt);
    // One check for Continue and one for Install.
    EXPECT_EQ(window.verifications, 2);
    EXPECT_TRUE(outcome.screenChanged);

    const std::vector<fs::path> backups = backupFolders(root.path());
    // Asserted rather than expected, because the lines below read the first element.
    ASSERT_EQ(backups.size(), 1u);
    EXPECT_TRUE(backups[0].is_absolute());
    EXPECT_EQ(outcome.systemLogLine, "Tonvik setup backup: " + backups[0].string());

    const Snapshot files = installedFiles(root.path());
    for (const auto& [path, content] : window.package.payload) {
        // A missing file makes at() throw, which fails the test as well.
        EXPECT_EQ(files.at(path), text(content)) << path;
    }
    // The payload has three files and the receipt is the fourth.
    EXPECT_EQ(files.size(), window.package.payload.size() + 1) << "the three files and the record";
    EXPECT_TRUE(files.contains(std::string(receiptPath)));
    // The transaction and its lock are gone once the outcome is back.
    EXPECT_EQ(refusal([&] { MacInstallTransaction(root.path(), reaperClosed); }), "");
}

TEST(SetupFlow, AFailedOperationShowsItsMessageAndKeepsTheScreen) {
    struct Case {
        const char* name;
        bool reaperOpen;
        bool removeMode;
        bool consent;
        std::string message;
    };
    const Case cases[] = {
        {"install with REAPER open", true, false, true, reaperOpenMessage},
        {"remove with REAPER open", true, true, true, reaperOpenMessage},
        {"install without consent", false, false, false, "Accept the License Agreement first."},
        {"remove with nothing installed", false, true, true,
         "No installation record was found. This setup removes only files it installed."},
    };
    // Each case starts from its own window and folder, so a failure cannot leak into the next one.
    // Removal skips Continue and with it the package check.
    for (const Case& test : cases) {
        SetupWindow window;
        const ResourceFolder root(window.home.path());
        if (test.removeMode) {
            window.flow.selectRemoval();
        } else {
            ASSERT_TRUE(window.flow.continueSetup(ticked(root.path())).screenChanged);
        }
        window.reaperOpen = test.reaperOpen;
        const Snapshot before = snapshot(root.path());
        SetupInputs inputs = ticked(root.path());
        // Consent was given at Continue and is withdrawn here, so Install has to look at the box
        // again.
        inputs.consentTicked = test.consent;
        // Install cases have one check behind them and removals none. The count must stay the
        // same, which places the tests for consent and for REAPER ahead of the package check at
        // Install.
        const int checksBefore = window.verifications;

        const SetupOutcome outcome = window.flow.performInstallation(inputs);
        EXPECT_EQ(outcome.error, test.message) << test.name;
        EXPECT_FALSE(outcome.screenChanged) << test.name;
        EXPECT_EQ(outcome.systemLogLine, std::nullopt) << test.name;
        EXPECT_EQ(window.flow.screen(), SetupScreen::destination) << test.name;
        EXPECT_EQ(window.flow.removeMode(), test.removeMode) << test.name;
        EXPECT_EQ(window.verifications, checksBefore) << test.name;
        EXPECT_EQ(snapshot(root.path()), before) << test.name;
        // Pressing again once REAPER is closed starts a fresh transaction: none is left holding
        // the lock.
        window.reaperOpen = false;
        EXPECT_EQ(refusal([&] { MacInstallTransaction(root.path(), reaperClosed); }), "")
            << test.name;
    }
}

TEST(SetupFlow, RemoveRightAfterLaunchNeedsNoConsentAndNoPackage) {
    for (const bool removeNorm : {false, true}) {
        SetupWindow window;
        const ResourceFolder root(window.home.path());
        installed(root.path(), "earlier");
        // The earlier install leaves a backup folder of its own. Its path is noted now so that the
        // removal's folder can be told apart from it.
        const fs::path installBackup = backupFolders(root.path()).at(0);
        EXPECT_TRUE(window.flow.selectRemoval().screenChanged);
        EXPECT_EQ(window.flow.screen(), SetupScreen::destination);
        EXPECT_TRUE(window.flow.removeMode());

        // Consent is not set and so stays unticked, yet the removal must succeed.
        const SetupOutcome outcome = window.flow.performInstallation(
            {.destination = root.path().string(), .removeNormTicked = removeNorm});
        ASSERT_EQ(outcome.error, std::nullopt) << removeNorm;
        EXPECT_EQ(window.verifications, 0);
        EXPECT_EQ(window.flow.screen(), SetupScreen::result);
        std::vector<fs::path> backups = backupFolders(root.path());
        // Without this the list would hold two folders, and the log line could be compared with
        // the wrong one.
        std::erase(backups, installBackup);
        ASSERT_EQ(backups.size(), 1u);
        EXPECT_EQ(outcome.systemLogLine, "Tonvik setup backup: " + backups[0].string());

        const Snapshot left = installedFiles(root.path());
        EXPECT_FALSE(left.contains(std::string(libraryPath)));
        EXPECT_FALSE(left.contains(std::string(templatePath)));
        // The library and the template go in both rounds, but Norm Gain goes only when its box was
        // ticked.
        EXPECT_EQ(left.contains(std::string(normGainPath)), !removeNorm) << removeNorm;
    }
}

TEST(SetupFlow, ALeadingTildeIsTheHomeFolderBeforeTheFolderChecks) {
    const fs::path home = "/Users/someone";
    // Only "~" alone or "~/" at the very start is replaced; another user's "~someone", a tilde
    // further in and one after a space stay as typed. "~//Music" covers a trap of path joining:
    // what follows "~/" is "/Music", an absolute path, and joining that to the home folder with
    // the / operator would give "/Music" alone.
    const std::pair<std::string, fs::path> cases[] = {
        {"~", home},
        {"~/", "/Users/someone/"},
        {"~/Music/REAPER", "/Users/someone/Music/REAPER"},
        {"~//Music", "/Users/someone//Music"},
        {"~someone/REAPER", "~someone/REAPER"},
        {"/Volumes/~/REAPER", "/Volumes/~/REAPER"},
        {" ~/REAPER", " ~/REAPER"},
        {"", ""},
    };
    for (const auto& [typed, expanded] : cases) {
        EXPECT_EQ(expandLeadingTilde(typed, home), expanded) << typed;
    }
    EXPECT_EQ(defaultDestination(home), "/Users/someone/Library/Application Support/REAPER");

    // The transaction works in the expanded folder, and its refusals name it.
    SetupWindow window;
    const ResourceFolder root(window.home.path());
    // root was made inside the window's home folder, so "~/" and its last name lead back to it.
    const std::string typed = "~/" + root.path().filename().string();
    ASSERT_TRUE(window.flow.continueSetup(ticked(typed)).screenChanged);
    ASSERT_EQ(window.flow.performInstallation(ticked(typed)).error, std::nullopt);
    EXPECT_EQ(installedFiles(root.path()).size(), 4u);

    // A second folder for the same flow. Install is pressed again straight from the result screen,
    // without another Continue, and the mode is still install.
    const ResourceFolder linked(window.home.path());
    const TemporaryFolder elsewhere;
    fs::create_directory_symlink(elsewhere.path(), linked.path() / "UserPlugins");
    const std::string typedLinked = "~/" + linked.path().filename().string();
    // The refusal has to show the expanded path, not the "~/" text that was typed.
    EXPECT_EQ(window.flow.performInstallation(ticked(typedLinked)).error,
              "A destination is a symbolic link: " + (linked.path() / "UserPlugins").string());
}

// Twenty names of 250 characters each under the folder: each is allowed, the whole is not.
std::string longPath(const fs::path& folder) {
    // Each level adds a separator and 250 characters, so twenty add 20 × 251 = 5020. A name of 250
    // stays within the usual limit of 255, while the whole exceeds the 4096 of Linux and the 1024
    // of macOS.
    fs::path path = folder;
    for (int level = 0; level < 20; ++level) {
        path /= std::string(250, 'R');
    }
    return path.string();
}

const std::string chooseFolderMessage = "Choose REAPER's resource folder containing reaper.ini. "
                                        "In REAPER, use Options → Show REAPER resource path.";

// A destination the system cannot use is told in the setup's words, never in the system's
// alone: a folder it cannot write says so, with the system's reason and path on a second line.
TEST(SetupFlow, ADestinationThatCannotBeUsedIsToldInTheSetupsWords) {
    const fs::path missing = fs::temp_directory_path() / "tonvik-no-such-folder" / "REAPER";
    const TemporaryFolder plain;
    // Makes the folder pass for a resource folder, and gives one case a plain file to use as if it
    // were a folder.
    writeFile(plain.path() / "reaper.ini", "[reaper]\n");
    struct Case {
        const char* name;
        std::string destination;
        std::string message;
    };
    // These paths fail in the system for different reasons, and all must end in the same message.
    // The NUL is built as a one-character string because a literal would end at it, and the "x"
    // after it shows that the path is not cut there.
    const Case cases[] = {
        {"a missing folder", missing.string(), chooseFolderMessage},
        {"an empty path", "", chooseFolderMessage},
        {"a path through a file", (plain.path() / "reaper.ini" / "REAPER").string(),
         chooseFolderMessage},
        {"a name longer than the system allows", (plain.path() / std::string(300, 'R')).string(),
         chooseFolderMessage},
        {"a path longer than the system allows", longPath(plain.path()), chooseFolderMessage},
        {"a name with a NUL", plain.path().string() + std::string(1, '\0') + "x",
         chooseFolderMessage},
    };
    for (const Case& test : cases) {
        // Removal has to give the same answer although nothing is installed, so the folder is
        // judged before the installation record is looked for.
        for (const bool removeMode : {false, true}) {
            SetupWindow window;
            if (removeMode) {
                window.flow.selectRemoval();
            } else {
                ASSERT_TRUE(window.flow.continueSetup(ticked("")).screenChanged);
            }
            const SetupOutcome outcome = window.flow.performInstallation(ticked(test.destination));
            EXPECT_EQ(outcome.error, test.message) << test.name << " " << removeMode;
            EXPECT_EQ(window.flow.screen(), SetupScreen::destination) << test.name;
        }
    }
}

TEST(SetupFlow, AReadOnlyFolderIsNotWritableInBothModes) {
    for (const bool withTonvikFolder : {false, true}) {
        for (const bool removeMode : {false, true}) {
            SCOPED_TRACE(std::string(withTonvikFolder ? "with" : "without") + " a Tonvik folder, " +
                         (removeMode ? "remove" : "install"));
            // Declared before the window, so it is destroyed after it and the flow lets go of the
            // folder first. The size is 256 × 1024 = 262144 bytes.
            SmallDisk disk(256 * 1024);
            if (!disk.mounted()) {
                // Skipping leaves the whole test, not just this round, so the remaining
                // combinations are not tried either.
                GTEST_SKIP() << "a read-only disk of its own needs the right to mount a tmpfs";
            }
            // The files have to be written before the disk becomes read-only.
            writeFile(disk.path() / "reaper.ini", "[reaper]\n");
            if (withTonvikFolder) {
                writeFile(disk.path() / "Tonvik/FX Target Presets/Mine.json", "{}");
            }
            ASSERT_TRUE(disk.makeReadOnly());
            const Snapshot before = snapshot(disk.path(), true);
            SetupWindow window;
            if (removeMode) {
                window.flow.selectRemoval();
            } else {
                ASSERT_TRUE(window.flow.continueSetup(ticked("")).screenChanged);
            }
            const SetupOutcome outcome = window.flow.performInstallation(ticked(disk.path()));
            // Where the system refused to make the folder, its reason and the folder follow.
            const std::string expected =
                withTonvikFolder ? "The resource folder is not writable."
                                 : "The resource folder is not writable.\nRead-only file system: " +
                                       (disk.path() / "Tonvik").string();
            EXPECT_EQ(outcome.error, expected);
            EXPECT_FALSE(outcome.screenChanged);
            EXPECT_EQ(snapshot(disk.path(), true), before);
        }
    }
}

TEST(SetupFlow, APackageTheSystemCannotReadAsksForAFreshCopy) {
    SetupWindow window;
    const fs::path manifest = window.package.contents / "Resources/manifest.json";
    // A missing manifest is a reading error and not a failed check, so the message differs from
    // the one for a damaged package and adds the system's reason and the path.
    fs::remove(manifest);
    const std::string message = "The setup package could not be read. Download a fresh copy.\n"
                                "No such file or directory: " +
                                manifest.string();
    EXPECT_EQ(window.flow.continueSetup(ticked("")).error, message);
    EXPECT_EQ(window.flow.showNotice(SetupAction::privacy).error, message);
}

TEST(SetupFlow, ANoticeShowsTheBytesThatWereVerified) {
    for (const ShownNotice& notice : shownNotices) {
        SetupWindow window;
        const fs::path file = window.package.contents / "Resources" / notice.fileName;
        // Read before the swap, as the file on disk will no longer hold this text when the outcome
        // comes back.
        const std::string verified = *readFile(file);
        // The file is swapped after the check, before the sheet could read it.
        window.afterVerification = [&] { writeFile(file, "Swapped after the check\n"); };
        const SetupOutcome outcome = window.flow.showNotice(notice.action);
        EXPECT_EQ(outcome.error, std::nullopt) << notice.title;
        ASSERT_TRUE(outcome.notice.has_value()) << notice.title;
        EXPECT_EQ(outcome.notice->title, notice.title);
        EXPECT_EQ(outcome.notice->text, verified) << notice.title;
        // A notice makes its own check, and neither consent nor Continue is needed before it.
        EXPECT_EQ(window.verifications, 1);
        EXPECT_EQ(window.flow.screen(), SetupScreen::consent);
    }
}

TEST(SetupFlow, ANoticeThatIsNotUtf8GivesTheError) {
    SetupWindow window;
    // 0xE9 opens a three-byte form in UTF-8, but a "t" follows where a continuation byte is
    // required.
    writeFile(window.package.contents / "Resources/privacy.txt", "Privacy \xE9t\xE9\n");
    // The manifest is rebuilt over the new bytes and the digest replaced. Otherwise the package
    // check would fail first and the text would not be examined.
    window.digest = window.package.writeManifest(window.package.standardManifest());
    const SetupOutcome outcome = window.flow.showNotice(SetupAction::privacy);
    EXPECT_EQ(outcome.error, "A package notice is not UTF-8 text: privacy.txt");
    EXPECT_EQ(outcome.notice, std::nullopt);
    // Only the requested notice is judged as text, so one bad notice does not block the others.
    EXPECT_TRUE(window.flow.showNotice(SetupAction::agreement).notice.has_value());
}

TEST(Utf8Text, AcceptsWellFormedTextOnly) {
    // The rejected forms sit at the edges of the encoding. C0 AF would decode to 0x2F, which fits
    // in one byte, and F0 8F BF BF to 0xFFFF, which fits in three. ED A0 80 gives 0xD800, the
    // first surrogate. F4 90 80 80 gives 0x110000, one more than the F4 8F BF BF accepted above.
    const std::pair<std::string, bool> cases[] = {
        {"", true},
        {"Plain text\n", true},
        {"Extensions → Open · Grüße", true},
        {"\xEF\xBB\xBF"
         "with a byte-order mark",
         true},
        {"\xF0\x9F\x8E\xB5 and \xF4\x8F\xBF\xBF", true}, // a four-byte form, U+10FFFF
        {"caf\xE9", false},                              // Latin-1
        {"\x80", false},                                 // a lone continuation byte
        {"\xE2\x86", false},                             // cut short
        {"\xE2\x41\x92", false},                         // a continuation that is not one
        {"\xC0\xAF", false},                             // overlong "/"
        {"\xE0\x80\xAF", false},                         // overlong "/"
        {"\xF0\x8F\xBF\xBF", false},                     // overlong U+FFFF
        {"\xED\xA0\x80", false},                         // a surrogate half
        {"\xF4\x90\x80\x80", false},                     // above U+10FFFF
        {"\xF5\x80\x80\x80", false},
        {"\xFF", false},
    };
    for (const auto& [content, valid] : cases) {
        // PrintToString escapes bytes that cannot be printed, so a failing case stays readable in
        // the log.
        EXPECT_EQ(isUtf8Text(bytes(content)), valid) << testing::PrintToString(content);
    }
}

TEST(ReaperApplication, IsKnownByItsBundleIdentifierOrItsExecutable) {
    // The identifier must match exactly, including its case, and nothing may follow it. The
    // executable name may differ in case but must match as a whole, so "REAPER64" and "reaper "
    // with a space are not REAPER. Either match is enough.
    const std::pair<RunningApplication, bool> cases[] = {
        {{"com.cockos.reaper", "SomethingElse"}, true},
        {{"org.example.reaper-build", "reaper"}, true},
        {{"org.example.reaper-build", "Reaper"}, true},
        {{"org.example.reaper-build", "REAPER"}, true},
        {{"com.cockos.REAPER", "Launcher"}, false}, // the identifier differs in case only
        {{"com.apple.TextEdit", "TextEdit"}, false},
        {{"", "REAPER64"}, false},
        {{"", "reaper "}, false},
        {{"com.cockos.reaper.helper", ""}, false},
    };
    for (const auto& [application, isReaper] : cases) {
        EXPECT_EQ(isReaperApplication(application), isReaper)
            << application.bundleIdentifier << " / " << application.executableName;
    }
    EXPECT_FALSE(anyReaperRunning({}));
    // The numbers are positions in the list above: 5 is TextEdit, 6 is REAPER64 and 2 is the build
    // named "Reaper". Adding or moving an entry ahead of them changes what these lines test.
    EXPECT_FALSE(anyReaperRunning({cases[5].first, cases[6].first}));
    // The match comes second, so looking at the first application alone would not be enough.
    EXPECT_TRUE(anyReaperRunning({cases[5].first, cases[2].first}));
}

} // namespace
} // namespace tonvik
