// What a killed writer leaves beside a preset file, at each moment of a change, and what the
// next listing makes of it: the old or the new version listed, another writer's file kept as
// a listed file, and nothing hidden left. Files of a writer that still runs, or runs on
// another machine, are never touched.
#include "presets/FxPresetHiddenFile.h"
#include "presets/FxPresetLibrarySweep.h"
#include "presets/FxTargetPresetLibrary.h"
#include "tests/presets/PresetFixtures.h"
#include "tests/presets/PresetFolder.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace tonvik {
namespace {

namespace fs = std::filesystem;
using presetfiles::HiddenRole;
using Files = std::map<std::string, std::string>;

constexpr const char* kPlace = "preset-8469d03813dc6416.json"; // the sample's own file

FxTargetPreset version(double maximum) {
    FxTargetPreset preset = fixture::samplePreset();
    preset.members[0].search.continuous->maximum = maximum;
    return preset;
}

const std::string listedText = serializeFxTargetPresetJson(version(0.75));
const std::string newText = serializeFxTargetPresetJson(version(0.8));
const std::string theirText = serializeFxTargetPresetJson(version(0.7));

// A writer that ran on this machine and ended.
presetfiles::FileWriter endedWriter() {
    const pid_t child = ::fork();
    if (child == 0) {
        ::_exit(0);
    }
    ::waitpid(child, nullptr, 0);
    presetfiles::FileWriter writer = presetfiles::thisWriter();
    writer.pid = child;
    return writer;
}

std::uint64_t hashOf(const std::string& bytes) {
    return fingerprintPresetBytes(bytes).hash;
}

class PresetLibrarySweep : public fixture::PresetFolderTest {
  public:
    // A hidden file of a change that found the listed text and wrote the new one.
    void leftover(HiddenRole role, const std::string& content,
                  const presetfiles::FileWriter& writer, std::string place = kPlace) const {
        write(folder / presetfiles::hiddenFileText({std::move(place), role, hashOf(listedText),
                                                    hashOf(newText), writer, 0}),
              content);
    }
    Files files() const {
        Files seen;
        for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
            seen[entry.path().filename().string()] = read(entry.path());
        }
        return seen;
    }
};

struct Leftover {
    std::string moment;
    std::function<void(PresetLibrarySweep&, const presetfiles::FileWriter&)> leave;
    Files after; // the folder once listed
    // Another writer's version beside the one in place: both listed, the user chooses.
    std::size_t collisionFaults = 0;
};

const std::string kRecovered = "recovered-" + presetfiles::hex16(hashOf(theirText)) + ".json";

const Leftover leftovers[] = {
    {"a first save cut while it was written",
     [](PresetLibrarySweep& s, auto& w) { s.leftover(HiddenRole::part, newText.substr(0, 40), w); },
     {}},
    {"a replace whose new text was never exchanged",
     [](PresetLibrarySweep& s, auto& w) {
         s.write(s.folder / kPlace, listedText);
         s.leftover(HiddenRole::swap, newText, w);
     },
     {{kPlace, listedText}}},
    {"a replace exchanged but not yet proved",
     [](PresetLibrarySweep& s, auto& w) {
         s.write(s.folder / kPlace, newText);
         s.leftover(HiddenRole::swap, listedText, w);
     },
     {{kPlace, newText}}},
    {"a replace that exchanged another writer's version",
     [](PresetLibrarySweep& s, auto& w) {
         s.write(s.folder / kPlace, newText);
         s.leftover(HiddenRole::swap, theirText, w);
     },
     {{kPlace, newText}, {kRecovered, theirText}},
     2},
    {"a replace that moved the file aside and placed nothing",
     [](PresetLibrarySweep& s, auto& w) {
         s.leftover(HiddenRole::aside, listedText, w);
         s.leftover(HiddenRole::swap, newText, w, std::string(kPlace) + ".x");
     },
     {{kPlace, listedText}}},
    {"a replace that placed its file after moving the old aside",
     [](PresetLibrarySweep& s, auto& w) {
         s.write(s.folder / kPlace, newText);
         s.leftover(HiddenRole::aside, listedText, w);
     },
     {{kPlace, newText}}},
    {"a delete that took the listed file out",
     [](PresetLibrarySweep& s, auto& w) { s.leftover(HiddenRole::drop, listedText, w); },
     {}},
    {"a delete that took another writer's file out",
     [](PresetLibrarySweep& s, auto& w) { s.leftover(HiddenRole::drop, theirText, w); },
     {{kPlace, theirText}}},
    {"a file whose long name travelled as its hash",
     [](PresetLibrarySweep& s, auto& w) {
         s.leftover(HiddenRole::aside, listedText, w, "#" + presetfiles::hex16(hashOf(kPlace)));
     },
     {{kPlace, listedText}}},
};

TEST_F(PresetLibrarySweep, TheNextListingSettlesWhatAKilledWriterLeft) {
    const presetfiles::FileWriter ended = endedWriter();
    for (const Leftover& left : leftovers) {
        SCOPED_TRACE(left.moment);
        fs::remove_all(folder);
        fs::create_directories(folder);
        left.leave(*this, ended);
        const FxPresetLibraryScan scan = library.scan();
        EXPECT_EQ(scan.faults.size(), left.collisionFaults);
        EXPECT_EQ(files(), left.after);
        EXPECT_EQ(scan.entries.size(), left.after.size());
    }
}

TEST_F(PresetLibrarySweep, AWriterThatRunsHereOrElsewhereIsLeftAlone) {
    presetfiles::FileWriter elsewhere = endedWriter();
    elsewhere.host += 1;
    for (const presetfiles::FileWriter& writer : {presetfiles::thisWriter(), elsewhere}) {
        fs::remove_all(folder);
        write(folder / kPlace, newText);
        leftover(HiddenRole::aside, listedText, writer);
        const Files before = files();
        EXPECT_EQ(library.scan().entries.size(), 1u);
        EXPECT_EQ(files(), before);
    }
}

// Earlier versions named no writer: their backup goes back where its place is empty and goes
// where that is filled, their temporary file goes, once they have stood long enough.
TEST_F(PresetLibrarySweep, AnEarlierVersionsBackupIsPutBackOnceItStoodAMinute) {
    const std::string hash = presetfiles::hex16(hashOf(kPlace));
    const std::string backup = "." + hash + ".bak.123456.7";
    const std::string temporary = "." + hash + ".tmp.123456.8";
    write(folder / backup, listedText);
    write(folder / temporary, newText);
    EXPECT_TRUE(library.scan().entries.empty()); // just made: its writer may still hold it
    EXPECT_EQ(files().size(), 2u);
    presetfiles::settleLeftovers(folder, std::chrono::seconds(0));
    EXPECT_EQ(files(), (Files{{kPlace, listedText}}));

    write(folder / backup, theirText);
    presetfiles::settleLeftovers(folder, std::chrono::seconds(0));
    EXPECT_EQ(files(), (Files{{kPlace, listedText}}));
}

// A first save killed before its folder took its name leaves nothing beside the folder.
TEST_F(PresetLibrarySweep, AStagedFirstFolderOfAKilledWriterIsRemoved) {
    const presetfiles::FileWriter ended = endedWriter();
    const fs::path staged =
        folder.parent_path() /
        presetfiles::hiddenFileText(
            {folder.filename().string(), HiddenRole::folder, 0, hashOf(newText), ended, 0});
    write(staged / kPlace, newText);
    const fs::path running =
        folder.parent_path() /
        presetfiles::hiddenFileText(
            {folder.filename().string(), HiddenRole::folder, 0, 0, presetfiles::thisWriter(), 1});
    fs::create_directories(running);
    EXPECT_TRUE(library.scan().entries.empty());
    EXPECT_FALSE(fs::exists(staged));
    EXPECT_TRUE(fs::exists(running));
    EXPECT_FALSE(fs::exists(folder));
    ASSERT_EQ(library.saveAs(fixture::samplePreset()).status, FxPresetLibraryStatus::done);
    EXPECT_EQ(files(), (Files{{kPlace, serializeFxTargetPresetJson(fixture::samplePreset())}}));
}

} // namespace
} // namespace tonvik
