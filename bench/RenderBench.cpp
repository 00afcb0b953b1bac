// A probe render of a 30 s stereo window at 48 kHz over eight WAV tracks: the adapter's whole
// round (snapshot, configure, render action, lookup, verified restore) against the simulated
// host's mix and write alone, a batch of eight candidates against the host's nine renders, the
// render context read afresh and from its cache, and the cold loudness measure of the render in
// every mode.
//
// The measured render lies in a folder of its own: the batch clears the probe's folder.

#include "bench/RenderBenchTracks.h"
#include "reaper/ReaperHostAdapter.h"
#include "reaper/render/ReaperRenderFiles.h"
#include "reaper/render/ReaperRenderSettings.h"
#include "standin/reaper/ReaperStandin.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

namespace {

using namespace tonvik;
using namespace tonvik::bench;

// One host for the program: its C functions carry no context.
struct RenderScene {
    standin::ReaperStandin host;
    ReaProject* project = host.addProject("/Users/mix/Songs/Bench.rpp");
    std::unique_ptr<HostAdapter> adapter = makeReaperHostAdapter(*host.api());
    std::filesystem::path folder = probeRenderDir(*host.api());
    std::filesystem::path measureFolder = folder.parent_path() / "TonvikBenchMeasure";
    ResolvedListenWindow window{.start = 1.0, .end = 1.0 + kWindowSeconds};
    std::string measured;
    TargetIdentity gain;

    RenderScene() {
        host.removeFunction("ShowMessageBox"); // no settling check
        std::filesystem::create_directories(folder);
        std::filesystem::create_directories(measureFolder);
        for (int i = 0; i < kTracks; ++i) {
            MediaTrack* track =
                addToneTrack(host, project, folder, i, "Track", kWindowSeconds + 2.0, kRate);
            track->info["D_PAN"] = -0.5 + 0.125 * i;
        }
        MediaTrack* first = project->tracks.front();
        const int fx =
            host.addFx(first, "Gain", {{"Gain", "gain", 0.5}}, standin::kTestGainFxIdent);
        gain.kind = TargetKind::fxParameter;
        gain.fxParameter =
            FxParameterAddress{host.trackGuidText(first), host.fxGuidText(first, fx), fx, 0, 0};
        measured = adapterRender(measureFolder);
    }

    // Eight candidates of one gain, each with the baseline rendered afresh for the first.
    CandidateRenderBatchResult batch() {
        std::vector<std::uint64_t> handles;
        LiveCandidateValueLists candidates;
        for (int i = 0; i < kCandidates; ++i) {
            handles.push_back(static_cast<std::uint64_t>(10 + i));
            candidates.push_back(
                {{.target = gain, .value = 0.1 * (i + 1), .automationPolicy = {}}});
        }
        return adapter->renderPreparedCandidateBatch(handles, candidates,
                                                     RenderBaselineMode::renderFresh, {}, window);
    }

    std::string adapterRender(const std::filesystem::path& into) {
        const RenderOperation operation = RenderOperation::of(*adapter);
        const std::optional<RenderSettingsSnapshot> saved =
            snapshotRenderSettings(*host.api(), operation, false);
        const std::string pattern = renderPattern("bench");
        configureRenderSettings(*host.api(), operation, window, into.string(), pattern, false);
        reaperapi::fetch<reaperapi::Main_OnCommand> (*host.api())(
            reaperapi::kRenderWithLastSettings, 0);
        const std::optional<std::filesystem::path> file = findRenderedWav(into, pattern);
        restoreRenderSettings(*host.api(), *saved, operation);
        return file ? file->string() : std::string();
    }

    static RenderScene& get() {
        static RenderScene scene;
        return scene;
    }
};

void BM_AdapterRender(benchmark::State& state) {
    RenderScene& scene = RenderScene::get();
    for (auto _ : state) {
        const std::string path = scene.adapterRender(scene.folder);
        state.PauseTiming();
        removeRender(path);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_AdapterRender)->Unit(benchmark::kMillisecond);

// The argument is the number of renders a round: 9 is what a batch of eight candidates makes.
void BM_StandinMixAndWrite(benchmark::State& state) {
    RenderScene& scene = RenderScene::get();
    renderStraightFromHost(state, scene.host, *scene.adapter, scene.project, scene.window,
                           scene.folder, state.range(0));
}
BENCHMARK(BM_StandinMixAndWrite)->Arg(1)->Arg(9)->Unit(benchmark::kMillisecond);

// Level Target off and no settling check: the batch's own cost beside its nine renders.
void BM_CandidateBatch(benchmark::State& state) {
    RenderScene& scene = RenderScene::get();
    for (auto _ : state) {
        if (!scene.batch().rendered) {
            state.SkipWithError("the batch did not render");
            break;
        }
        state.PauseTiming();
        scene.adapter->clearAuditionRenderMedia();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CandidateBatch)->Unit(benchmark::kMillisecond);

// The argument selects a refresh: 1 builds the text afresh, 0 answers from the cache.
void BM_RenderContext(benchmark::State& state) {
    RenderScene& scene = RenderScene::get();
    const bool refresh = state.range(0) != 0;
    if (!scene.adapter->renderRelevantProjectContext(scene.window, true)) {
        state.SkipWithError("no render context");
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            scene.adapter->renderRelevantProjectContext(scene.window, refresh));
    }
}
BENCHMARK(BM_RenderContext)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Cold: every measure opens and reads the file afresh.
void BM_MeasureRenderGain(benchmark::State& state) {
    RenderScene& scene = RenderScene::get();
    CandidateAppliedGainRequest target;
    target.mode = static_cast<CandidateAppliedGainMode>(state.range(0));
    target.lufsIExactTarget = -18.0;
    target.lufsIRangeMinimum = -20.0;
    target.lufsIRangeMaximum = -14.0;
    target.truePeakCeiling = -1.0;
    auto& reaper = static_cast<ReaperHostAdapter&>(*scene.adapter);
    for (auto _ : state) {
        std::optional<double> gainDb = reaper.measureRenderedSourceGainDb(scene.measured, target);
        if (!gainDb) {
            state.SkipWithError("the measure answered none");
            break;
        }
        benchmark::DoNotOptimize(gainDb);
    }
}
BENCHMARK(BM_MeasureRenderGain)->DenseRange(1, 3)->Unit(benchmark::kMillisecond);

} // namespace
