// Another writer in the preset folder while the library works: a sync tool or a second
// REAPER putting a new version of a preset in place, a second library replacing the same
// preset, and FIFOs, links and folders standing where a preset file was listed.
#include "presets/FxPresetLibraryFiles.h"
#include "presets/FxTargetPresetLibrary.h"
#include "tests/presets/HostileFiles.h"
#include "tests/presets/PresetFixtures.h"
#include "tests/presets/PresetFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <map>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace tonvik {
namespace {

namespace fs = std::filesystem;
using fixture::samplePreset;
using Status = FxPresetLibraryStatus;

// The sample preset with its range moved: one more version of the same preset.
FxTargetPreset version(double maximum) {
    FxTargetPreset preset = samplePreset();
    preset.members[0].search.continuous->maximum = maximum;
    return preset;
}

class PresetLibraryRace : public fixture::PresetFolderTest {
  public:
    // The folder holding only the listed version of the sample under the library's name.
    FxPresetLibraryEntry listedSample() {
        fs::remove_all(folder);
        writePreset("preset-8469d03813dc6416.json", samplePreset());
        return onlyEntry(library);
    }
    // Puts the text in place of the file in one step, as a sync tool does.
    void swapIn(const fs::path& path, const std::string& text) const {
        const fs::path side = folder / "incoming.part";
        write(side, text);
        fs::rename(side, path);
    }
    std::map<std::string, std::string> files() const {
        std::map<std::string, std::string> seen;
        for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
            seen[entry.path().filename().string()] = read(entry.path());
        }
        return seen;
    }
};

using EntryOperation = std::function<FxPresetLibraryMutationResult(const FxTargetPresetLibrary&,
                                                                   const FxPresetLibraryEntry&)>;

struct RacedOperation {
    std::string name;
    EntryOperation run;
    // The file the operation leaves beside the raced one when it is done, if any.
    std::string createdFile;
};

const RacedOperation racedOperations[] = {
    {"replace",
     [](const FxTargetPresetLibrary& library, const FxPresetLibraryEntry& entry) {
         return library.replace(entry, version(0.8));
     },
     ""},
    {"rename",
     [](const FxTargetPresetLibrary& library, const FxPresetLibraryEntry& entry) {
         return library.rename(entry, "Renamed");
     },
     "preset-b84e070b95e95cbd.json"},
    {"erase",
     [](const FxTargetPresetLibrary& library, const FxPresetLibraryEntry& entry) {
         return library.erase(entry, true);
     },
     ""},
};

constexpr int kRounds = 300;

// The other writer's version lands before the operation, right after each step of it that
// changes the folder, or after it: the seam after every step puts it there. Whatever the
// library answers, that version is in place afterwards, nothing of the library's own is left
// beside it, and a refusal says why.
TEST_F(PresetLibraryRace, ANewVersionPutInPlaceMeanwhileIsNeverLost) {
    const std::string theirs = serializeFxTargetPresetJson(version(0.7));
    for (const RacedOperation& operation : racedOperations) {
        std::map<std::string, int> outcomes;
        bool landedAfter = false;
        for (int step = 0; !landedAfter; ++step) {
            const FxPresetLibraryEntry entry = listedSample();
            if (step == 0) {
                swapIn(entry.path, theirs);
            }
            int steps = 0;
            FxPresetLibraryMutationResult result;
            {
                const presetfiles::ChangeSeam seam([&] {
                    if (++steps == step) {
                        swapIn(entry.path, theirs);
                    }
                });
                result = operation.run(library, entry);
            }
            if (step > steps) {
                swapIn(entry.path, theirs);
                landedAfter = true;
            }
            ++outcomes[result.message.empty() ? "done" : result.message];
            const std::string trace =
                operation.name + ", after step " + std::to_string(step) + ": " + result.message;
            std::map<std::string, std::string> expected{{entry.path.filename().string(), theirs}};
            if (result.status == Status::done && !operation.createdFile.empty()) {
                expected[operation.createdFile] = serializeFxTargetPresetJson(
                    fixture::presetOf(samplePreset(), samplePreset().plugin.fxIdent, "Renamed"));
            }
            EXPECT_EQ(files(), expected) << trace;
            if (result.status != Status::done) {
                EXPECT_EQ(result.status, Status::refused) << trace;
                EXPECT_EQ(result.message, "preset changed externally") << trace;
            }
            ASSERT_LT(step, 40) << trace;
        }
        EXPECT_GT(outcomes["done"], 0) << operation.name;
        EXPECT_GT(outcomes["preset changed externally"], 0) << operation.name;
        for (const auto& [outcome, count] : outcomes) {
            std::printf("%s: %d x %s\n", operation.name.c_str(), count, outcome.c_str());
        }
    }
}

// Two libraries (two REAPERs) replacing one listed preset at once: one wins, and the file
// holds its version.
TEST_F(PresetLibraryRace, TwoReplacesOfOneListedPresetNeverBothSucceed) {
    const FxTargetPreset ours = version(0.8);
    const FxTargetPreset theirs = version(0.7);
    int firstWon = 0;
    int secondWon = 0;
    for (int round = 0; round < kRounds; ++round) {
        const FxPresetLibraryEntry entry = listedSample();
        const FxTargetPresetLibrary second(folder);
        std::atomic<bool> go{false};
        FxPresetLibraryMutationResult theirResult;
        std::thread other([&] {
            while (!go) {
            }
            theirResult = second.replace(entry, theirs);
        });
        go = true;
        const FxPresetLibraryMutationResult ourResult = library.replace(entry, ours);
        other.join();
        const bool weWon = ourResult.status == Status::done;
        const bool theyWon = theirResult.status == Status::done;
        ASSERT_NE(weWon, theyWon) << "round " << round << ": " << ourResult.message << " / "
                                  << theirResult.message;
        firstWon += weWon ? 1 : 0;
        secondWon += theyWon ? 1 : 0;
        EXPECT_EQ(files(), (std::map<std::string, std::string>{
                               {entry.path.filename().string(),
                                serializeFxTargetPresetJson(weWon ? ours : theirs)}}))
            << "round " << round;
    }
    std::printf("first won %d, second won %d of %d\n", firstWon, secondWon, kRounds);
}

// The step behind every change of a listed file: what it moved aside is not what was listed,
// so it goes back under its name, and nothing is written.
TEST_F(PresetLibraryRace, AReplacementOfAnotherFileThanTheListedOnePutsItBack) {
    const FxPresetLibraryEntry entry = listedSample();
    swapIn(entry.path, "theirs");
    EXPECT_EQ(presetfiles::replaceListedFile(entry.path, "ours", entry.fingerprint),
              presetfiles::ListedFileOutcome::changed);
    EXPECT_EQ(files(),
              (std::map<std::string, std::string>{{entry.path.filename().string(), "theirs"}}));
    fs::remove(entry.path);
    EXPECT_EQ(presetfiles::replaceListedFile(entry.path, "ours", entry.fingerprint),
              presetfiles::ListedFileOutcome::vanished);
    EXPECT_TRUE(files().empty());
}

// What may stand at a preset's name instead of a file; a read of it must never wait.
struct HostileEntry {
    std::string name;
    std::function<void(const fs::path& at, const fs::path& fifo)> make;
};

const HostileEntry hostileEntries[] = {
    {"a FIFO",
     [](const fs::path& at, const fs::path&) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); }},
    {"a link to a FIFO",
     [](const fs::path& at, const fs::path& fifo) { fs::create_symlink(fifo, at); }},
    {"a folder", [](const fs::path& at, const fs::path&) { fs::create_directory(at); }},
};

TEST_F(PresetLibraryRace, AFifoALinkToOneOrAFolderAtAListedNameIsRefusedAtOnce) {
    for (const HostileEntry& hostile : hostileEntries) {
        SCOPED_TRACE(hostile.name);
        const FxPresetLibraryEntry entry = listedSample();
        const fs::path fifo = root / "fifo";
        fs::remove(fifo);
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        fs::remove(entry.path);
        hostile.make(entry.path, fifo);
        presetfiles::FileRead read;
        FxPresetLibraryMutationResult replaced;
        ASSERT_TRUE(fixture::returnsInTime(
            [&] {
                read = presetfiles::readFile(entry.path);
                replaced = library.replace(entry, version(0.8));
            },
            {entry.path, fifo}));
        EXPECT_EQ(read.status, presetfiles::FileReadStatus::unreadable);
        EXPECT_EQ(replaced.status, Status::refused);
        EXPECT_EQ(replaced.message, "preset disappeared or became unreadable");
    }
}

// The listing sees a preset file; by the time it is read, a FIFO, a link to one or a folder
// stands there instead: the seam between the two steps puts it there. The scan returns, lists
// every other preset, and faults the raced name as unreadable, telling where it is.
TEST_F(PresetLibraryRace, ASwapAtReadTimeNeverHoldsTheScan) {
    for (const HostileEntry& hostile : hostileEntries) {
        SCOPED_TRACE(hostile.name);
        fs::remove_all(folder);
        for (int i = 0; i < 40; ++i) {
            writePreset("other-" + std::to_string(i) + ".json",
                        fixture::presetOf(samplePreset(), "VST3: Other", std::to_string(i)));
        }
        writePreset("raced.json", samplePreset());
        const fs::path raced = folder / "raced.json";
        const fs::path side = folder / "raced.side";
        const fs::path fifo = root / "fifo";
        fs::remove(fifo);
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        hostile.make(side, fifo);

        int swaps = 0;
        const presetfiles::ReadSeam seam([&](const fs::path& path) {
            if (path == raced) {
                fixture::exchangeEntries(raced, side);
                ++swaps;
            }
        });
        FxPresetLibraryScan scan;
        ASSERT_TRUE(fixture::returnsInTime([&] { scan = library.scan(); }, {raced, side, fifo}));
        EXPECT_EQ(swaps, 1);
        EXPECT_EQ(scan.entries.size(), 40u);
        EXPECT_FALSE(std::ranges::any_of(
            scan.entries, [&](const FxPresetLibraryEntry& e) { return e.path == raced; }));
        ASSERT_EQ(scan.faults.size(), 1u);
        EXPECT_EQ(scan.faults[0].subject, raced.string());
        EXPECT_EQ(scan.faults[0].message,
                  "file could not be read. The file is kept unchanged at " + raced.string() +
                      "; move that file out of the folder to clear this fault.");
    }
}

} // namespace
} // namespace tonvik
