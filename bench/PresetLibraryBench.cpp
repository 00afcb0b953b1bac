// The preset sheet lists the library folder on REAPER's main thread each time it opens and
// after every change: a folder of a thousand presets must list well within a frame or two.
#include "presets/FxTargetPresetController.h"
#include "presets/FxTargetPresetJson.h"
#include "presets/FxTargetPresetLibrary.h"
#include "tests/support/FakeHostAdapter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

namespace tonvik {
namespace {

constexpr int kPresetCount = 1000;

// Six members, half continuous and half discrete with three pills, and a 1 KiB state: about
// 5 KB of text, the size of a typical preset.
FxTargetPreset benchPreset(int index) {
    FxTargetPreset preset;
    preset.name = "Bench preset " + std::to_string(index);
    preset.plugin = {"VST3: Channel EQ (Bench Audio)", "Channel EQ", "Bench Audio",
                     "Channel EQ Suite"};
    std::string state;
    for (int i = 0; i < 1368 / 4; ++i) {
        state += "QUJD";
    }
    preset.processorState = FxProcessorState{FxProcessorStateKind::VstChunk, state};
    for (int m = 0; m < 6; ++m) {
        FxTargetPresetMember member;
        member.parameterIdent = std::to_string(m) + ":band" + std::to_string(m) + "_gain";
        member.parameterName = "Band " + std::to_string(m) + " Gain";
        member.search.continuous = PortableContinuousSearchSetup{0.2 + 0.01 * m, 0.8, 0.5};
        if (m % 2 == 1) {
            member.search.activeMode = TargetSearchMode::discrete;
            member.search.discrete = PortableDiscreteSearchSetup{
                {{0.25, 1.0, "-6.0 dB"}, {0.5, 2.0, "0.0 dB"}, {0.75, 1.0, "+6.0 dB"}},
                0.5,
                "0.0 dB"};
        }
        preset.members.push_back(member);
    }
    return preset;
}

void BM_ReadPresetTexts(benchmark::State& state) {
    std::vector<std::string> texts;
    for (int i = 0; i < kPresetCount; ++i) {
        texts.push_back(serializeFxTargetPresetJson(benchPreset(i)));
    }
    state.counters["bytes_per_file"] = static_cast<double>(texts.front().size());
    for (auto _ : state) {
        for (const std::string& text : texts) {
            std::string error;
            bool migrated = false;
            benchmark::DoNotOptimize(deserializeFxTargetPresetJson(text, error, migrated));
        }
    }
}
BENCHMARK(BM_ReadPresetTexts)->Unit(benchmark::kMillisecond);

// A library folder of its own under the system's temporary folder, removed afterwards.
class BenchFolder {
  public:
    BenchFolder() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "tonvik-preset-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr) {
            path_ = pattern;
        }
    }
    ~BenchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    BenchFolder(const BenchFolder&) = delete;
    BenchFolder& operator=(const BenchFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

// Fills the folder with the bench presets under names of their own; false when it cannot.
bool fillFolder(const std::filesystem::path& folder, benchmark::State& state) {
    if (folder.empty()) {
        state.SkipWithError("no temporary folder");
        return false;
    }
    std::filesystem::create_directories(folder);
    for (int i = 0; i < kPresetCount; ++i) {
        const std::string text = serializeFxTargetPresetJson(benchPreset(i));
        std::ofstream out(folder / ("bench-" + std::to_string(i) + ".json"), std::ios::binary);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
    }
    return true;
}

// The whole listing as the preset sheet asks for it: list, read, fingerprint, parse, sort.
void BM_ScanLibrary(benchmark::State& state) {
    const BenchFolder folder;
    if (!fillFolder(folder.path(), state)) {
        return;
    }
    const FxTargetPresetLibrary library(folder.path());
    for (auto _ : state) {
        FxPresetLibraryScan scan = library.scan();
        if (scan.entries.size() != kPresetCount || !scan.faults.empty()) {
            state.SkipWithError("the scan did not list every preset");
        }
        benchmark::DoNotOptimize(scan);
    }
}
BENCHMARK(BM_ScanLibrary)->Unit(benchmark::kMillisecond);

// One preset of the full folder replaced by a new version of itself, as the library does it:
// the checks, the listing for a same-name file, and the write.
void BM_ReplaceInLibrary(benchmark::State& state) {
    const BenchFolder folder;
    if (!fillFolder(folder.path(), state)) {
        return;
    }
    const FxTargetPresetLibrary library(folder.path());
    FxPresetLibraryEntry entry = library.scan().entries.front();
    for (auto _ : state) {
        FxTargetPreset next = entry.preset;
        next.members.front().search.continuous->maximum =
            next.members.front().search.continuous->maximum == 0.8 ? 0.9 : 0.8;
        FxPresetLibraryMutationResult result = library.replace(entry, next);
        if (result.status != FxPresetLibraryStatus::done || !result.entry) {
            state.SkipWithError(result.message.c_str());
            break;
        }
        entry = std::move(*result.entry);
    }
}
BENCHMARK(BM_ReplaceInLibrary)->Unit(benchmark::kMillisecond);

// A rename through the preset controller, as the preset sheet makes it, with the listing the
// sheet shows afterwards: everything one press of Rename costs.
void BM_RenameThroughController(benchmark::State& state) {
    const BenchFolder folder;
    if (!fillFolder(folder.path() / "Tonvik" / "FX Target Presets", state)) {
        return;
    }
    fake::FakeHostAdapter host;
    host.logCalls = false;
    host.resourcePath = folder.path().string();
    FxTargetPresetController controller(host);
    controller.refresh();
    std::string name = "Bench preset 0";
    for (auto _ : state) {
        const std::string next = name == "Bench preset 0" ? "Renamed preset" : "Bench preset 0";
        const auto& entries = controller.lastScan().entries;
        const auto found = std::ranges::find_if(
            entries, [&](const FxPresetLibraryEntry& entry) { return entry.preset.name == name; });
        if (found == entries.end()) {
            state.SkipWithError("the preset to rename is not listed");
            break;
        }
        const FxPresetLibraryMutationResult result = controller.rename(*found, next);
        if (result.status != FxPresetLibraryStatus::done) {
            state.SkipWithError(result.message.c_str());
            break;
        }
        name = next;
    }
}
BENCHMARK(BM_RenameThroughController)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace tonvik
