#include "presets/FxPresetFileFault.h"
#include "presets/FxPresetLibraryFiles.h"
#include "presets/FxTargetPresetLibrary.h"
#include "tests/presets/PresetChecks.h"
#include "tests/presets/PresetFixtures.h"
#include "tests/presets/PresetFolder.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace tonvik {
namespace {

using fixture::presetOf;
using fixture::samplePreset;

class FxTargetPresetLibraryScan : public fixture::PresetFolderTest {
  protected:
    std::vector<std::string> listedNames(const FxPresetLibraryScan& scan) const {
        std::vector<std::string> names;
        for (const FxPresetLibraryEntry& entry : scan.entries) {
            names.push_back(entry.path.filename().string());
        }
        return names;
    }
    std::string pathOf(const std::string& name) const { return (folder / name).string(); }
};

TEST(FxPresetFingerprint, IsFnv1aFromTheLibrarysOwnStartValue) {
    EXPECT_EQ(fingerprintPresetBytes("abc"), (FxPresetFingerprint{3, 0xe16801510db89efdu}));
    EXPECT_EQ(fingerprintPresetBytes(""), (FxPresetFingerprint{0, 0x14650fb0739d0383u}));
    EXPECT_NE(fingerprintPresetBytes("abd").hash, fingerprintPresetBytes("abc").hash);
}

// Names depend only on the plug-in identifier and the name, so they are pinned: a changed
// rule would orphan every file saved before.
TEST(FxPresetLibraryFiles, PresetNamesAreTheHashOfIdentifierAndNameZeroPadded) {
    const std::filesystem::path folder = "/library";
    EXPECT_EQ(presetfiles::presetPath(folder, samplePreset()),
              folder / "preset-8469d03813dc6416.json");
    FxTargetPreset padded =
        presetOf(samplePreset(), samplePreset().plugin.fxIdent, "Vocal air 1000");
    EXPECT_EQ(presetfiles::presetPath(folder, padded), folder / "preset-0f9bbc4e6ba160b3.json");
    padded.members.clear(); // nothing but identifier and name counts
    EXPECT_EQ(presetfiles::presetPath(folder, padded), folder / "preset-0f9bbc4e6ba160b3.json");
}

// A hidden name tells a later listing where its file belongs, what the change found and
// wrote, and who made it; it is never taken for a preset and stays short for any file name.
TEST(FxPresetLibraryFiles, HiddenNamesCarryPlaceFingerprintsAndWriterAndNeverRepeat) {
    const std::filesystem::path file = "/library/preset-8469d03813dc6416.json";
    const std::filesystem::path first =
        presetfiles::hiddenSibling(file, presetfiles::HiddenRole::swap, 0x1234, 0xabcdef);
    const std::filesystem::path second =
        presetfiles::hiddenSibling(file, presetfiles::HiddenRole::aside, 1, 2);
    EXPECT_EQ(first.parent_path(), file.parent_path());
    const std::regex pattern(R"(\.preset-8469d03813dc6416\.json\.(swap|aside)\.[0-9a-f]{16}\.)"
                             R"([0-9a-f]{16}\.\d+-\d+-\d+-\d+\.(\d+))");
    std::smatch one;
    std::smatch two;
    const std::string firstName = first.filename().string();
    const std::string secondName = second.filename().string();
    ASSERT_TRUE(std::regex_match(firstName, one, pattern)) << firstName;
    ASSERT_TRUE(std::regex_match(secondName, two, pattern)) << secondName;
    EXPECT_EQ(std::stoull(two[2]), std::stoull(one[2]) + 1);

    const std::optional<presetfiles::HiddenFileName> parsed =
        presetfiles::parseHiddenFileName(firstName);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->place, "preset-8469d03813dc6416.json");
    EXPECT_EQ(parsed->role, presetfiles::HiddenRole::swap);
    EXPECT_EQ(parsed->listed, 0x1234u);
    EXPECT_EQ(parsed->written, 0xabcdefu);
    EXPECT_EQ(parsed->writer, presetfiles::thisWriter());
    EXPECT_FALSE(presetfiles::writerGone(parsed->writer));

    const std::string longName(200, 'x');
    const std::string hidden = presetfiles::hiddenSibling("/library/" + longName + ".json",
                                                          presetfiles::HiddenRole::part, 0, 0)
                                   .filename()
                                   .string();
    EXPECT_LT(hidden.size(), 160u);
    EXPECT_EQ(presetfiles::parseHiddenFileName(hidden)->place.front(), '#');
    for (const char* other : {".preset.json", ".a.swap.0.0.1-2-3-4.5", "preset-1.json",
                              ".a.swap.0000000000000000.0000000000000000.1-2-3.5",
                              "....swap.0000000000000000.0000000000000000.1-2-3-4.5"}) {
        EXPECT_FALSE(presetfiles::parseHiddenFileName(other)) << other;
    }
}

// A process that ran and ended is surely gone; one that runs, or ran on another machine, is not.
TEST(FxPresetLibraryFiles, AWriterIsGoneOnlyOnceItsProcessEnded) {
    const pid_t child = ::fork();
    if (child == 0) {
        ::_exit(0);
    }
    ASSERT_GT(child, 0);
    presetfiles::FileWriter ended = presetfiles::thisWriter();
    ended.pid = child;
    ASSERT_EQ(::waitpid(child, nullptr, 0), child);
    EXPECT_TRUE(presetfiles::writerGone(ended));
    presetfiles::FileWriter restarted = presetfiles::thisWriter();
    restarted.started += 1; // the same id, taken again by a later process
    EXPECT_TRUE(presetfiles::writerGone(restarted));
    // A writer stays itself however it grows, and a child it forks is another.
    const pid_t grown = ::fork();
    if (grown == 0) {
        const presetfiles::FileWriter before = presetfiles::thisWriter();
        std::vector<char> held(64u << 20, 1);
        const bool same = !presetfiles::writerGone(before) && held.back() == 1 &&
                          presetfiles::thisWriter() == before && before.pid == ::getpid();
        ::_exit(same ? 0 : 1);
    }
    int status = 1;
    ASSERT_EQ(::waitpid(grown, &status, 0), grown);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    presetfiles::FileWriter elsewhere = ended;
    elsewhere.host += 1;
    EXPECT_FALSE(presetfiles::writerGone(elsewhere));
    presetfiles::FileWriter earlierBoot = presetfiles::thisWriter();
    earlierBoot.boot += 1;
    EXPECT_TRUE(presetfiles::writerGone(earlierBoot));
}

TEST_F(FxTargetPresetLibraryScan, AMissingFolderIsEmptyAndTheFirstSaveMakesEveryLevel) {
    const FxPresetLibraryScan empty = library.scan();
    EXPECT_TRUE(empty.entries.empty());
    EXPECT_TRUE(empty.faults.empty());
    ASSERT_FALSE(std::filesystem::exists(root / "Tonvik"));

    const FxPresetLibraryMutationResult saved = library.saveAs(samplePreset());
    ASSERT_EQ(saved.status, FxPresetLibraryStatus::done) << saved.message;
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    EXPECT_EQ(listedNames(library.scan()),
              std::vector<std::string>{"preset-8469d03813dc6416.json"});
}

// Only the outermost object's own "name" counts, read as far as the text goes.
TEST(FxPresetFileFault, ANameIsReadFromTheOutermostObjectAsFarAsTheTextGoes) {
    const struct {
        std::string text;
        std::optional<std::string> name;
    } cases[] = {
        {R"({"name": "A \"B\" \\ C\tD")", "A \"B\" \\ C\tD"},
        {R"({"plugin": {"name": "X", "fx_ident": "Y"}, "name": "Z", "members": [)", "Z"},
        {R"({"members": [{"name": "Gain"}], "name")", std::nullopt},
        {R"({"name": "cut)", std::nullopt},
        {R"(["name", "X"])", std::nullopt},
        {R"({"name": ""})", std::nullopt},
        {R"({"label": "name", "name": 3, "x": "Y"})", std::nullopt},
    };
    for (const auto& [text, name] : cases) {
        EXPECT_EQ(presetNameIn(text), name) << text;
    }
}

// A preset file cut or damaged is faulted under the preset any part of it still names, or
// else under its file name, saying so; either way the fault tells where the file is kept and
// what to do, and a Save As of that name says the same instead of only refusing.
TEST_F(FxTargetPresetLibraryScan, ADamagedPresetIsFaultedUnderItsNameWithWhatToDo) {
    const std::string text = serializeFxTargetPresetJson(samplePreset());
    const std::string file = "preset-8469d03813dc6416.json";
    const std::string kept = ". The file is kept unchanged at " + pathOf(file);
    const std::string named = "preset \"Vocal air\" does not read: ";
    const std::string whatToDo =
        "; Save As with another name works, or move that file out of the folder to use this "
        "name again.";
    const std::string unnamed = "file " + file + " names no preset and does not read: ";
    const std::string clearIt = "; move that file out of the folder to clear this fault.";
    const struct {
        std::string label;
        std::string bytes;
        std::string message;
    } damaged[] = {
        {"cut after its name", text.substr(0, text.find("\"plugin\"")),
         named + "expected JSON string" + kept + whatToDo},
        {"cut inside its name", text.substr(0, text.find("air")),
         unnamed + "unterminated JSON string" + kept + clearIt},
        {"a newer version",
         std::string(text).replace(text.find("\"version\": 8"), 12, "\"version\": 9"),
         named + "unsupported schema version" + kept + whatToDo},
        {"a name given by a key of a member only", "{\"members\": [{\"name\": \"Gain\"}",
         unnamed + "expected comma in JSON array" + kept + clearIt},
    };
    for (const auto& [label, bytes, message] : damaged) {
        SCOPED_TRACE(label);
        write(folder / file, bytes);
        const FxPresetLibraryScan scan = library.scan();
        EXPECT_TRUE(scan.entries.empty());
        ASSERT_EQ(scan.faults.size(), 1u);
        EXPECT_EQ(scan.faults[0].subject, pathOf(file));
        EXPECT_EQ(scan.faults[0].message, message);
    }

    const FxPresetLibraryMutationResult refused = library.saveAs(samplePreset());
    EXPECT_EQ(refused.status, FxPresetLibraryStatus::refused);
    EXPECT_EQ(refused.message, "destination file appeared externally: " + pathOf(file) +
                                   " is kept unchanged; Save As with another name works, or "
                                   "move that file out of the folder to use this name again");
    EXPECT_EQ(
        library.saveAs(presetOf(samplePreset(), samplePreset().plugin.fxIdent, "Vocal 2")).status,
        FxPresetLibraryStatus::done);
    EXPECT_EQ(read(folder / file), damaged[3].bytes);
}

TEST_F(FxTargetPresetLibraryScan, AFolderPathNamingAFileIsOneFault) {
    write(root / "not-a-folder", "plain");
    const FxPresetLibraryScan scan = FxTargetPresetLibrary(root / "not-a-folder").scan();
    EXPECT_TRUE(scan.entries.empty());
    ASSERT_EQ(scan.faults.size(), 1u);
    EXPECT_EQ(scan.faults[0].subject, (root / "not-a-folder").string());
    EXPECT_EQ(scan.faults[0].message, "library path is not a readable directory");
}

// Only regular files (through links) whose extension is exactly ".json" are presets; a file
// that is one in name only is a fault with the reader's message.
TEST_F(FxTargetPresetLibraryScan, ReadsOnlyJsonFilesAndListsALinkUnderItsOwnPath) {
    const std::string text = serializeFxTargetPresetJson(samplePreset());
    writePreset("listed.json", presetOf(samplePreset(), "VST3: A", "Listed"));
    write(folder / "upper.JSON", text);
    write(folder / "other.txt", text);
    write(folder / ".json", text);
    write(folder / "listed.json.tmp.1.2", text);
    std::filesystem::create_directories(folder / "sub.json");
    write(folder / "sub.json" / "nested.json", text);
    write(root / "elsewhere.data", text);
    std::filesystem::create_symlink(root / "elsewhere.data", folder / "link.json");
    std::filesystem::create_symlink(root / "missing.data", folder / "dangling.json");
    write(folder / "broken.json", "{\"schema\": ");

    const FxPresetLibraryScan scan = library.scan();
    EXPECT_EQ(listedNames(scan), (std::vector<std::string>{"listed.json", "link.json"}));
    EXPECT_EQ(scan.entries[1].path, folder / "link.json");
    EXPECT_EQ(scan.entries[1].fingerprint, fingerprintPresetBytes(text));
    EXPECT_FALSE(scan.entries[1].migrated);
    ASSERT_EQ(scan.faults.size(), 1u);
    EXPECT_EQ(scan.faults[0].subject, pathOf("broken.json"));
    EXPECT_EQ(fixture::faultReason(scan.faults[0].message), "unexpected end of JSON");
}

TEST_F(FxTargetPresetLibraryScan, SortsByPluginThenNameThenPathBytewise) {
    writePreset("c.json", presetOf(samplePreset(), "VST3: B", "Alpha"));
    writePreset("b.json", presetOf(samplePreset(), "VST3: A", "Beta"));
    writePreset("a.json", presetOf(samplePreset(), "VST3: A", "Bet"));
    writePreset("d.json", presetOf(samplePreset(), "VST3: A", "beta"));
    EXPECT_EQ(listedNames(library.scan()),
              (std::vector<std::string>{"a.json", "b.json", "d.json", "c.json"}));
}

// Each neighbouring pair of one identity and name gives both files a fault, after the file
// faults; every colliding file stays listed, and the factory preset waits until they are gone.
TEST_F(FxTargetPresetLibraryScan, CollisionsFaultEveryNeighbourPairAfterTheFileFaults) {
    for (const char* name : {"c.json", "a.json", "b.json"}) {
        writePreset(name, samplePreset());
    }
    writePreset("other.json", presetOf(samplePreset(), "VST3: Other", samplePreset().name));
    write(folder / "zz-broken.json", "[]");

    const FxPresetLibraryScan scan = library.scan();
    EXPECT_EQ(listedNames(scan),
              (std::vector<std::string>{"a.json", "b.json", "c.json", "other.json"}));
    std::vector<std::pair<std::string, std::string>> faults;
    for (const FxPresetPreflightFault& fault : scan.faults) {
        faults.emplace_back(fault.subject, fixture::faultReason(fault.message));
    }
    const std::string collision = "same-identity preset name collision";
    EXPECT_EQ(faults, (std::vector<std::pair<std::string, std::string>>{
                          {pathOf("zz-broken.json"), "preset root must be an object"},
                          {pathOf("a.json"), collision},
                          {pathOf("b.json"), collision},
                          {pathOf("b.json"), collision},
                          {pathOf("c.json"), collision}}));

    const auto before = snapshot();
    const FxPresetLibraryMutationResult factory =
        library.addFactoryPreset(presetOf(samplePreset(), "VST3: Factory", "Factory"));
    EXPECT_EQ(factory.status, FxPresetLibraryStatus::refused);
    EXPECT_EQ(factory.message,
              "Factory preset unavailable: resolve preset library file faults first");
    EXPECT_EQ(snapshot(), before);
}

TEST_F(FxTargetPresetLibraryScan, AnOlderFormIsListedAsMigrated) {
    std::string text = serializeFxTargetPresetJson(samplePreset());
    text.replace(text.find("\"version\": 8"), 12, "\"version\": 7");
    // Version 7 search objects still carry the legacy Probe key.
    const std::string probe = "\"probe\": null, ";
    for (std::size_t at = text.find("\"discrete\": "); at != std::string::npos;
         at = text.find("\"discrete\": ", at + probe.size() + 1)) {
        text.insert(at, probe);
    }
    write(folder / "old.json", text);
    const FxPresetLibraryEntry entry = onlyEntry(library);
    EXPECT_TRUE(entry.migrated);
    EXPECT_EQ(entry.preset.schemaVersion, 8);
}

// Files come from other machines: one far beyond any preset is refused by its size, unread
// (a sparse file of 4 GiB would exhaust memory if it were read), and so is one a byte over the
// limit; a file of exactly the limit is read.
TEST_F(FxTargetPresetLibraryScan, RefusesFilesAboveTheLimitWithoutReadingThem) {
    const auto sparse = [&](const std::string& name, std::uintmax_t size) {
        write(folder / name, "");
        std::filesystem::resize_file(folder / name, size);
    };
    sparse("huge.json", std::uintmax_t{4} << 30);
    sparse("over.json", presetfiles::kMaxPresetFileBytes + 1);
    sparse("limit.json", presetfiles::kMaxPresetFileBytes);

    const FxPresetLibraryScan scan = library.scan();
    EXPECT_TRUE(scan.entries.empty());
    std::map<std::string, std::string> faults;
    for (const FxPresetPreflightFault& fault : scan.faults) {
        faults[fault.subject] = fixture::faultReason(fault.message);
    }
    EXPECT_EQ(faults, (std::map<std::string, std::string>{
                          {pathOf("huge.json"), "file is too large to be a preset"},
                          {pathOf("limit.json"), "invalid JSON number"},
                          {pathOf("over.json"), "file is too large to be a preset"}}));
}

// As root, permissions open everything; the limit on open files is what makes the system
// refuse the listing, or the file once the listing is open.
class OpenFileLimit {
  public:
    // Allows `more` further open files.
    explicit OpenFileLimit(int more) {
        getrlimit(RLIMIT_NOFILE, &saved_);
        const int lowestFree = ::dup(0);
        ::close(lowestFree);
        rlimit limited = saved_;
        limited.rlim_cur = static_cast<rlim_t>(lowestFree + more);
        setrlimit(RLIMIT_NOFILE, &limited);
    }
    ~OpenFileLimit() { setrlimit(RLIMIT_NOFILE, &saved_); }
    OpenFileLimit(const OpenFileLimit&) = delete;
    OpenFileLimit& operator=(const OpenFileLimit&) = delete;

  private:
    rlimit saved_{};
};

TEST_F(FxTargetPresetLibraryScan, ReportsAListingOrAFileTheSystemRefuses) {
    writePreset("only.json", samplePreset());
    // A first scan in the open: a sanitized build checks the stream's type once, with files of
    // its own, and remembers it.
    ASSERT_EQ(library.scan().entries.size(), 1u);
    FxPresetLibraryScan unlisted;
    FxPresetLibraryScan unread;
    {
        const OpenFileLimit none(0);
        unlisted = library.scan();
    }
    {
        const OpenFileLimit listingOnly(1);
        unread = library.scan();
    }
    EXPECT_TRUE(unlisted.entries.empty());
    ASSERT_EQ(unlisted.faults.size(), 1u);
    EXPECT_EQ(unlisted.faults[0].subject, folder.string());
    EXPECT_EQ(unlisted.faults[0].message,
              "library scan failed: " +
                  std::make_error_code(std::errc::too_many_files_open).message());
    EXPECT_TRUE(unread.entries.empty());
    ASSERT_EQ(unread.faults.size(), 1u);
    EXPECT_EQ(unread.faults[0].subject, pathOf("only.json"));
    EXPECT_EQ(fixture::faultReason(unread.faults[0].message), "file could not be read");
}

} // namespace
} // namespace tonvik
