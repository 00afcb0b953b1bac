/*
 * Runs save, replace, rename, erase and factory additions against a real folder and checks status,
 * message, returned entry and the files left on disk. Refusals and failures come from a table:
 * each row first arranges the folder and hands back the operation, and the shared test takes a
 * snapshot between the two that must still hold afterwards. The remaining tests cover changes that
 * succeed and compare the result with the files or a new listing. Operations reach the library
 * through the scene when they run, because some preparations replace it with one for another
 * folder.
 */
#include "presets/FxPresetLibraryFiles.h"
#include "presets/FxTargetPresetLibrary.h"
#include "tests/presets/PresetFixtures.h"
#include "tests/presets/PresetFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <system_error>
#include <vector>

namespace tonvik {
namespace {

namespace fs = std::filesystem;
using fixture::presetOf;
using fixture::samplePreset;
using Status = FxPresetLibraryStatus;

// The name the library gives the sample preset, spelled out so that a change in how names are
// derived fails these tests. It belongs to the sample's present name: the same preset renamed gets
// another file.
constexpr const char* kSampleFile = "preset-8469d03813dc6416.json";
// The sample's file is "<file>".
constexpr const char* kDestinationTaken =
    "destination file appeared externally: <file> is kept unchanged; Save As with another name "
    "works, or move that file out of the folder to use this name again";

// The helpers are public because the preparations are free functions and lambdas that get the
// scene as an argument.
class PresetLibraryScene : public fixture::PresetFolderTest {
  public:
    // The sample preset as the library saved it.
    FxPresetLibraryEntry saved() {
        // A failed save is reported here but does not stop the test; the caller then gets an empty
        // entry instead of a read from an empty optional.
        const FxPresetLibraryMutationResult result = library.saveAs(samplePreset());
        EXPECT_EQ(result.status, Status::done) << result.message;
        return result.entry.value_or(FxPresetLibraryEntry{});
    }
    // Turns the V of the preset's name into a lower-case v. The length stays the same and the text
    // is still a well-formed preset, so the difference shows only in the content. The file must
    // contain the sample's name, since the position found is used directly.
    void changeOneByte(const fs::path& path) const {
        std::string bytes = read(path);
        bytes[bytes.find("Vocal air")] = 'v';
        write(path, bytes);
    }
    // A folder so deep that a preset file's path still fits the system's limit but its
    // temporary sibling's does not: every preset reads, no preset file can be written.
    fs::path crampedFolder() const {
        // The sample's file name has 28 characters, so the folder path gets 4095 - 5 - 28 = 4062.
        // With a slash and the file name that makes 4091, which leaves 4 characters: too few for a
        // longer temporary name.
        constexpr std::size_t kFolderLength = 4095 - 5 - std::string_view(kSampleFile).size();
        std::string path = root.string();
        while (path.size() < kFolderLength) {
            path += '/';
            // Parts of at most 200 characters stay below the limit on a single name, and the
            // minimum makes the path end at exactly the wanted length.
            path.append(std::min<std::size_t>(200, kFolderLength - path.size()), 'd');
        }
        fs::create_directories(path);
        return path;
    }
    // Writes the file directly, because saving through the library cannot work in this folder. The
    // library passed in is replaced by one for the cramped folder, so later operations on it go
    // there.
    FxPresetLibraryEntry savedInCrampedFolder(FxTargetPresetLibrary& cramped) const {
        cramped = FxTargetPresetLibrary(crampedFolder());
        write(cramped.folder() / kSampleFile, serializeFxTargetPresetJson(samplePreset()));
        return onlyEntry(cramped);
    }
    // The target does not exist, so a check that follows the link finds nothing, yet the name is
    // occupied. The parent is created first because the library's folder may not be there yet.
    void danglingLink(const fs::path& at) const {
        fs::create_directories(at.parent_path());
        fs::create_symlink(root / "nowhere", at);
    }
};

using Operation = std::function<FxPresetLibraryMutationResult()>;
using Scene = PresetLibraryScene;
using Preparation = std::function<Operation(Scene&)>;

// One row of the table. The label becomes part of the test's name, so it must be unique and made
// of letters and digits.
struct Refusal {
    std::string label;
    Preparation prepare; // prepares the folder and answers the operation under test
    Status status;
    std::string message;
};

// What happens to the folder before the operation, and the operation.
using Setup = std::function<void(Scene&)>;
using Act = std::function<FxPresetLibraryMutationResult(Scene&)>;
// The same around the saved sample: what happens to it behind the library's back, and the
// operation on its entry.
using Change = std::function<void(Scene&, const FxPresetLibraryEntry&)>;
using EntryAct = std::function<FxPresetLibraryMutationResult(Scene&, const FxPresetLibraryEntry&)>;

// Splits a case into two stages: calling the preparation runs the setup, and calling what it
// returns runs the act. The test can thus look at the folder in between. The operation keeps a
// reference to the scene and must not outlive it.
Preparation inFolder(Setup setup, Act act) {
    return [setup, act](Scene& scene) -> Operation {
        setup(scene);
        return [&scene, act] { return act(scene); };
    };
}

// The entry is taken before the change and captured by value, so the operation gets what a caller
// with an outdated listing would hold. After one byte changes, for example, the entry still
// carries the old fingerprint.
Preparation onSaved(Change change, EntryAct act) {
    return [change, act](Scene& scene) -> Operation {
        const FxPresetLibraryEntry entry = scene.saved();
        change(scene, entry);
        return [&scene, entry, act] { return act(scene, entry); };
    };
}

FxTargetPreset withoutMembers() {
    FxTargetPreset preset = samplePreset();
    preset.members.clear();
    return preset;
}

// A text beyond the reader's limit on file size.
FxTargetPreset withHugeState() {
    FxTargetPreset preset = samplePreset();
    // The state alone is as long as the whole file may be, so the text around it pushes the file
    // over the limit.
    preset.processorState->base64.assign(presetfiles::kMaxPresetFileBytes, 'A');
    return preset;
}

// A text within the size limit but beyond the reader's limit on values.
FxTargetPreset withManyPills() {
    FxTargetPreset preset = samplePreset();
    std::vector<PortableDiscreteValuePill>& pills = preset.members[1].search.discrete->pills;
    // Each pill takes a line of 65 bytes, so the list comes to about 16 MB and at least 750,000
    // values. The size limit has to stay above that, or this case would be refused for its size
    // instead.
    pills.assign(250'000, PortableDiscreteValuePill{0.5, 1.0, "p"});
    return preset;
}

// The name must equal the one passed to renamingTo in the table, or the obstacles below would lie
// in a place the rename never touches.
FxTargetPreset renamedSample() {
    return presetOf(samplePreset(), samplePreset().plugin.fxIdent, "Renamed");
}

const Setup nothing = [](Scene&) {};
const Change unchanged = [](Scene&, const FxPresetLibraryEntry&) {};
const Change deleted = [](Scene&, const FxPresetLibraryEntry& entry) { fs::remove(entry.path); };
const Change oneByteChanged = [](Scene& s, const FxPresetLibraryEntry& entry) {
    s.changeOneByte(entry.path);
};
// Growing the file also changes its bytes, yet the expected message says it disappeared or became
// unreadable: the size limit has to take effect before any comparison of fingerprints.
const Change grownBeyondTheLimit = [](Scene&, const FxPresetLibraryEntry& entry) {
    fs::resize_file(entry.path, presetfiles::kMaxPresetFileBytes + 1);
};
// The entry's own file stays as it was, so its fingerprint still matches and only a look at the
// other presets can find the collision.
const Change copiedElsewhere = [](Scene& s, const FxPresetLibraryEntry&) {
    s.writePreset("copy.json", samplePreset());
};
// The preset sits in a file the library would not have named, so checking the destination path
// alone would miss it.
const Change renamedNameTaken = [](Scene& s, const FxPresetLibraryEntry&) {
    s.writePreset("taken.json", renamedSample());
};
// The opposite case: the destination path is occupied, but by something that is no preset and so
// has no preset name to collide with.
const Change foreignFileAtRenamedName = [](Scene& s, const FxPresetLibraryEntry&) {
    s.write(presetfiles::presetPath(s.folder, renamedSample()), "not a preset");
};
const Change danglingLinkAtRenamedName = [](Scene& s, const FxPresetLibraryEntry&) {
    s.danglingLink(presetfiles::presetPath(s.folder, renamedSample()));
};

// This and the following helpers copy their arguments into the returned function, because the
// table keeps it long after the temporaries are gone.
Act saving(const FxTargetPreset& preset) {
    return [preset](Scene& s) { return s.library.saveAs(preset); };
}
Act addingFactory(const FxTargetPreset& preset) {
    return [preset](Scene& s) { return s.library.addFactoryPreset(preset); };
}
EntryAct replacingWith(const FxTargetPreset& preset) {
    return [preset](Scene& s, const FxPresetLibraryEntry& entry) {
        return s.library.replace(entry, preset);
    };
}
EntryAct renamingTo(const std::string& name) {
    return [name](Scene& s, const FxPresetLibraryEntry& entry) {
        return s.library.rename(entry, name);
    };
}
EntryAct erasing(bool confirmed) {
    return [confirmed](Scene& s, const FxPresetLibraryEntry& entry) {
        return s.library.erase(entry, confirmed);
    };
}

// The library folder below a regular file, or one so deep that no temporary file fits.
const Setup belowAFile = [](Scene& s) {
    // A regular file stands where a parent directory is needed, so the folder can neither exist
    // nor be created.
    s.write(s.root / "file", "plain");
    s.library = FxTargetPresetLibrary(s.root / "file" / "Presets");
};
const Setup cramped = [](Scene& s) { s.library = FxTargetPresetLibrary(s.crampedFolder()); };
// The counterpart of onSaved for the cramped folder. The scene's library is itself replaced on the
// way, so the act runs on the new one.
Preparation onSavedInCrampedFolder(EntryAct act) {
    return [act](Scene& scene) -> Operation {
        const FxPresetLibraryEntry entry = scene.savedInCrampedFolder(scene.library);
        return [&scene, entry, act] { return act(scene, entry); };
    };
}

// An entry whose fingerprint matches bytes the reader refuses.
Preparation onUnreadableEntry(EntryAct act) {
    return [act](Scene& scene) -> Operation {
        scene.write(scene.folder / "broken.json", "[]");
        // The entry is put together by hand with the fingerprint of exactly these bytes. The check
        // for outside changes therefore passes, and the refusal has to come from the reader, which
        // finds an array where an object must be.
        const FxPresetLibraryEntry entry{scene.folder / "broken.json", samplePreset(),
                                         fingerprintPresetBytes("[]"), false};
        return [&scene, entry, act] { return act(scene, entry); };
    };
}

// The wording belongs to the system's C library, so it is asked for instead of being spelled out.
std::string notADirectory() {
    return std::make_error_code(std::errc::not_a_directory).message();
}

// The table is static, so the returned reference stays valid. Building it only stores functions;
// no folder is touched until a test calls a row's preparation.
const std::vector<Refusal>& refusals() {
    const std::string disappeared = "preset disappeared or became unreadable";
    const std::string changed = "preset changed externally";
    const std::string notRetained = "Replace must retain preset identity and name";
    const std::string cannotCreateFactory =
        "Factory preset could not be created; existing files preserved";
    static const std::vector<Refusal> cases = {
        // Invalid presets and changes.
        {"SaveInvalid", inFolder(nothing, saving(presetOf(samplePreset(), "VST3: A", ""))),
         Status::invalid, "preset name is empty"},
        {"SaveTooLargeToReadBack", inFolder(nothing, saving(withHugeState())), Status::invalid,
         "preset is too large to be stored"},
        {"SaveTooManyValuesToReadBack", inFolder(nothing, saving(withManyPills())), Status::invalid,
         "too many JSON values"},
        {"ReplaceUnderAnotherName",
         onSaved(unchanged,
                 replacingWith(presetOf(samplePreset(), samplePreset().plugin.fxIdent, "Other"))),
         Status::invalid, notRetained},
        {"ReplaceUnderAnotherPlugin",
         onSaved(unchanged,
                 replacingWith(presetOf(samplePreset(), "VST3: B", samplePreset().name))),
         Status::invalid, notRetained},
        {"ReplaceInvalid", onSaved(unchanged, replacingWith(withoutMembers())), Status::invalid,
         "preset membership is empty"},
        {"RenameToEmpty", onSaved(unchanged, renamingTo("")), Status::invalid,
         "preset name is empty"},
        {"FactoryInvalid", inFolder(nothing, addingFactory(withoutMembers())), Status::invalid,
         "preset membership is empty"},
        // Conflicts, and files changed behind the library's back.
        {"SaveSecondOfOneIdentityAndName",
         inFolder([](Scene& s) { s.writePreset("mine.json", samplePreset()); },
                  saving(samplePreset())),
         Status::refused,
         "same-identity preset name already exists; use Replace Existing or Save As"},
        {"SaveOverForeignFile",
         inFolder([](Scene& s) { s.write(s.folder / kSampleFile, "not a preset"); },
                  saving(samplePreset())),
         Status::refused, kDestinationTaken},
        // The name is taken by a link to nothing: only the create-only step sees it.
        {"SaveOverDanglingLink",
         inFolder([](Scene& s) { s.danglingLink(s.folder / kSampleFile); }, saving(samplePreset())),
         Status::refused, kDestinationTaken},
        {"ReplaceDeleted", onSaved(deleted, replacingWith(samplePreset())), Status::refused,
         disappeared},
        {"RenameDeleted", onSaved(deleted, renamingTo("Renamed")), Status::refused, disappeared},
        {"EraseDeleted", onSaved(deleted, erasing(true)), Status::refused, disappeared},
        {"ReplaceChanged", onSaved(oneByteChanged, replacingWith(samplePreset())), Status::refused,
         changed},
        {"RenameChanged", onSaved(oneByteChanged, renamingTo("Renamed")), Status::refused, changed},
        {"EraseChanged", onSaved(oneByteChanged, erasing(true)), Status::refused, changed},
        {"ReplaceGrownBeyondTheLimit", onSaved(grownBeyondTheLimit, replacingWith(samplePreset())),
         Status::refused, disappeared},
        {"ReplaceUnreadableEntry", onUnreadableEntry(replacingWith(samplePreset())),
         Status::refused, "preset root must be an object"},
        {"ReplaceAfterACollisionAppeared", onSaved(copiedElsewhere, replacingWith(samplePreset())),
         Status::refused, "a same-identity name collision appeared externally"},
        {"RenameOntoATakenName", onSaved(renamedNameTaken, renamingTo("Renamed")), Status::refused,
         "same-identity renamed preset already exists"},
        {"RenameOverForeignFile", onSaved(foreignFileAtRenamedName, renamingTo("Renamed")),
         Status::refused, "rename destination appeared externally"},
        {"RenameOverDanglingLink", onSaved(danglingLinkAtRenamedName, renamingTo("Renamed")),
         Status::refused, "rename destination appeared externally"},
        {"FactoryBesideAFaultyFile",
         inFolder([](Scene& s) { s.write(s.folder / "broken.json", "{"); },
                  addingFactory(samplePreset())),
         Status::refused, "Factory preset unavailable: resolve preset library file faults first"},
        {"FactoryBesideASameNamedPreset",
         onSaved(unchanged,
                 [](Scene& s, const FxPresetLibraryEntry&) {
                     // The plugin differs from that of the saved preset and only the name is the
                     // same, which is enough to refuse a factory preset. The refusal for Save As
                     // speaks of the same identity as well.
                     return s.library.addFactoryPreset(
                         presetOf(samplePreset(), "VST3: Factory", samplePreset().name));
                 }),
         Status::refused, "Existing same-name preset preserved"},
        {"EraseUnconfirmed", onSaved(unchanged, erasing(false)), Status::confirmationRequired,
         "Delete requires confirmation"},
        // The file system fails.
        {"SaveBelowAFile", inFolder(belowAFile, saving(samplePreset())), Status::fileSystemFailed,
         notADirectory()},
        {"FactoryBelowAFile", inFolder(belowAFile, addingFactory(samplePreset())),
         Status::fileSystemFailed, notADirectory()},
        {"SaveWhereNoTemporaryFileFits", inFolder(cramped, saving(samplePreset())),
         Status::fileSystemFailed, "preset file write failed"},
        {"ReplaceWhereNoTemporaryFileFits", onSavedInCrampedFolder(replacingWith(samplePreset())),
         Status::fileSystemFailed, "preset replacement failed; prior file preserved"},
        {"RenameWhereNoTemporaryFileFits", onSavedInCrampedFolder(renamingTo("Renamed")),
         Status::fileSystemFailed, "renamed preset could not be written"},
        {"FactoryWhereNoTemporaryFileFits", inFolder(cramped, addingFactory(samplePreset())),
         Status::fileSystemFailed, cannotCreateFactory},
        {"FactoryOverDanglingLink",
         inFolder([](Scene& s) { s.danglingLink(s.folder / kSampleFile); },
                  addingFactory(samplePreset())),
         Status::fileSystemFailed, cannotCreateFactory},
    };
    return cases;
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Refusal. Without it, a failure would print the parameter as raw bytes.
void PrintTo(const Refusal& refusal, std::ostream* out) {
    *out << refusal.label;
}

// WithParamInterface adds the table row to the existing fixture, so preparations can take the test
// object itself as their scene.
class FxTargetPresetLibraryRefusal : public PresetLibraryScene,
                                     public ::testing::WithParamInterface<Refusal> {};

// No refusal and no failure writes or removes anything, and none leaves a temporary file.
TEST_P(FxTargetPresetLibraryRefusal, ChangesNothingInTheFolder) {
    const Operation operation = GetParam().prepare(*this);
    // Taken after the preparation, so that the files it placed count as part of what must be kept.
    const auto before = snapshot();
    const FxPresetLibraryMutationResult result = operation();
    EXPECT_EQ(result.status, GetParam().status);
    std::string expected = GetParam().message;
    if (const std::size_t at = expected.find("<file>"); at != std::string::npos) {
        // The 6 is the length of the marker; only its first occurrence is replaced.
        expected.replace(at, 6, (folder / kSampleFile).string());
    }
    EXPECT_EQ(result.message, expected);
    EXPECT_FALSE(result.entry.has_value());
    // The snapshot holds folders as well as file contents, so a directory made before the refusal
    // would also be noticed.
    EXPECT_EQ(snapshot(), before);
}

INSTANTIATE_TEST_SUITE_P(EveryStatus, FxTargetPresetLibraryRefusal, ::testing::ValuesIn(refusals()),
                         [](const ::testing::TestParamInfo<Refusal>& info) {
                             // Names each case by its label instead of its index, so inserting a
                             // row does not rename the others.
                             return info.param.label;
                         });

class FxTargetPresetLibraryMutation : public PresetLibraryScene {};

TEST_F(FxTargetPresetLibraryMutation, SaveAsWritesTheTextUnderTheHashedNameAndNothingElse) {
    const FxPresetLibraryEntry entry = saved();
    const std::string text = serializeFxTargetPresetJson(samplePreset());
    EXPECT_EQ(entry.path, folder / kSampleFile);
    EXPECT_EQ(entry.fingerprint, fingerprintPresetBytes(text));
    EXPECT_FALSE(entry.migrated);
    fixture::expectSamePreset(entry.preset, samplePreset());
    // Comparing the whole map, and not just the one file, makes a leftover temporary or backup
    // file fail the test.
    EXPECT_EQ(snapshot(), (std::map<std::string, std::string>{
                              {"Tonvik", "<folder>"},
                              {"Tonvik/FX Target Presets", "<folder>"},
                              {std::string("Tonvik/FX Target Presets/") + kSampleFile, text}}));
    // The listing must agree with the returned entry, so a caller can go on with that entry
    // without listing again.
    const FxPresetLibraryEntry listed = onlyEntry(library);
    EXPECT_EQ(listed.path, entry.path);
    EXPECT_EQ(listed.fingerprint, entry.fingerprint);
}

// A file the user named keeps its name; the old bytes are gone and no backup is left behind.
TEST_F(FxTargetPresetLibraryMutation, ReplaceRewritesTheEntrysOwnFile) {
    writePreset("mine.json", samplePreset());
    const FxPresetLibraryEntry entry = onlyEntry(library);
    FxTargetPreset changed = samplePreset();
    // Only the centre moves, from 0.5 to 0.625. Plugin and name stay the same, as replace
    // requires.
    changed.members[0].search.continuous->center = 0.625;

    const FxPresetLibraryMutationResult result = library.replace(entry, changed);
    ASSERT_EQ(result.status, Status::done) << result.message;
    const std::string text = serializeFxTargetPresetJson(changed);
    // The file keeps the user's name and does not move to the one derived from the preset.
    EXPECT_EQ(result.entry->path, folder / "mine.json");
    EXPECT_EQ(result.entry->fingerprint, fingerprintPresetBytes(text));
    const auto files = snapshot();
    // Two folders and one file; a backup or temporary file would be a fourth entry.
    EXPECT_EQ(files.size(), 3u);
    EXPECT_EQ(files.at("Tonvik/FX Target Presets/mine.json"), text);
}

TEST_F(FxTargetPresetLibraryMutation, RenameMovesThePresetIntoTheNewNamesFile) {
    const FxPresetLibraryEntry entry = saved();
    const FxPresetLibraryMutationResult result = library.rename(entry, "Vocal air 1000");
    ASSERT_EQ(result.status, Status::done) << result.message;
    // The new name leads to another file name, again spelled out so that a change in the
    // derivation shows.
    EXPECT_EQ(result.entry->path, folder / "preset-0f9bbc4e6ba160b3.json");
    EXPECT_EQ(result.entry->preset.name, "Vocal air 1000");
    // If the old file stayed, the preset would be listed under both names.
    EXPECT_FALSE(fs::exists(entry.path));
    const FxPresetLibraryEntry listed = onlyEntry(library);
    EXPECT_EQ(listed.path, result.entry->path);
    EXPECT_EQ(listed.fingerprint, result.entry->fingerprint);
}

// Renaming to the present name is nothing for a file the library named, and a move onto the
// library's name for a file the user named.
TEST_F(FxTargetPresetLibraryMutation, RenameToItsOwnName) {
    const FxPresetLibraryEntry entry = saved();
    const auto before = snapshot();
    const FxPresetLibraryMutationResult same = library.rename(entry, samplePreset().name);
    ASSERT_EQ(same.status, Status::done) << same.message;
    EXPECT_EQ(same.entry->path, entry.path);
    EXPECT_EQ(same.entry->fingerprint, entry.fingerprint);
    EXPECT_EQ(snapshot(), before);

    // Moves the file behind the library's back, which leaves the library's own name for it free.
    fs::rename(entry.path, folder / "My EQ.json");
    // The entry has to come from a new listing, since the path in the old one no longer exists.
    const FxPresetLibraryMutationResult moved =
        library.rename(onlyEntry(library), samplePreset().name);
    ASSERT_EQ(moved.status, Status::done) << moved.message;
    EXPECT_EQ(moved.entry->path, entry.path);
    // Equal to the first snapshot, so the bytes are the same, the file is back under its old name
    // and "My EQ.json" is gone.
    EXPECT_EQ(snapshot(), before);
}

TEST_F(FxTargetPresetLibraryMutation, EraseRemovesTheConfirmedEntrysFile) {
    const FxPresetLibraryEntry entry = saved();
    // A second preset with another plugin and name shows that only the entry's own file is
    // removed.
    writePreset("other.json", presetOf(samplePreset(), "VST3: Other", "Other"));
    const FxPresetLibraryMutationResult result = library.erase(entry, true);
    EXPECT_EQ(result.status, Status::done);
    EXPECT_TRUE(result.message.empty());
    EXPECT_FALSE(result.entry.has_value());
    EXPECT_EQ(onlyEntry(library).path, folder / "other.json");
}

// A file the user named up to the file system's limit on one name is replaced, renamed and
// deleted like any other: the names used while it is moved aside stay short.
TEST_F(FxTargetPresetLibraryMutation, AFileNamedToTheLimitCanBeReplacedRenamedAndDeleted) {
    // 250 letters and the 5 characters of ".json" make 255, so any name formed by adding to this
    // one would be too long.
    const std::string longName = std::string(255 - 5, 'n') + ".json";
    // Each operation lists the folder only when it is called, so its entry belongs to the file
    // written just before.
    const std::map<std::string, Operation> operations{
        {"replace", [&] { return library.replace(onlyEntry(library), samplePreset()); }},
        {"rename", [&] { return library.rename(onlyEntry(library), "Vocal air 1000"); }},
        {"erase", [&] { return library.erase(onlyEntry(library), true); }},
    };
    for (const auto& [label, operation] : operations) {
        writePreset(longName, samplePreset());
        const FxPresetLibraryMutationResult result = operation();
        EXPECT_EQ(result.status, Status::done) << label << ": " << result.message;
        // Replace keeps the long name, rename moves the preset to the name the library derives,
        // and erase leaves nothing.
        EXPECT_EQ(fs::exists(folder / longName), label == "replace") << label;
        std::error_code ignored;
        // Every round starts without the files of the one before; otherwise the preset a rename
        // left behind would be listed beside the new one.
        fs::remove_all(folder, ignored);
    }
}

TEST_F(FxTargetPresetLibraryMutation, AddFactoryPresetCreatesTheFolderAndTheFile) {
    const FxPresetLibraryMutationResult result = library.addFactoryPreset(samplePreset());
    ASSERT_EQ(result.status, Status::done) << result.message;
    // A factory preset gets the same file name and text as one stored through Save As.
    EXPECT_EQ(result.entry->path, folder / kSampleFile);
    EXPECT_EQ(read(folder / kSampleFile), serializeFxTargetPresetJson(samplePreset()));
    EXPECT_EQ(onlyEntry(library).path, folder / kSampleFile);
}

// The step that puts a new file in place never takes the place of one that is already there.
TEST_F(FxTargetPresetLibraryMutation, TheCreateOnlyStepLeavesAnExistingDestinationAlone) {
    write(folder / "taken.json", "theirs");
    // The contents are plain words, as this step does not ask whether they form a preset. A taken
    // name has its own outcome, separate from a successful creation.
    EXPECT_EQ(presetfiles::createNewFile(folder / "taken.json", "ours"),
              presetfiles::NewFileOutcome::nameTaken);
    EXPECT_EQ(presetfiles::createNewFile(folder / "free.json", "ours"),
              presetfiles::NewFileOutcome::created);
    // The existing file still holds "theirs", and neither call leaves a temporary file.
    EXPECT_EQ(snapshot(), (std::map<std::string, std::string>{
                              {"Tonvik", "<folder>"},
                              {"Tonvik/FX Target Presets", "<folder>"},
                              {"Tonvik/FX Target Presets/free.json", "ours"},
                              {"Tonvik/FX Target Presets/taken.json", "theirs"}}));
}

} // namespace
} // namespace tonvik
