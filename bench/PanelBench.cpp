// The views tick touched-target capture and the match fades 30 times a second and rebuild the
// target rows and the run's texts at every refresh, so one capture tick with nothing touched, one
// build of the rows of a 20-target list with a prepared run, one fade tick during a fade-in and
// one refresh of the run's texts must each stay well inside a frame: the goal is 0.2 ms.
#include "bench/PanelBenchScene.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

namespace tonvik {
namespace {

using bench::kTargets;
using bench::PanelBenchScene;
using bench::require;

void CaptureTickWithNothingTouched(benchmark::State& state) {
    PanelBenchScene scene;
    require(!scene.panel->tickTargetCaptureForAdjust(), "the tick reports a change");
    state.counters["host calls"] = static_cast<double>(scene.host->calls.size());
    scene.host->logCalls = false;
    for (auto _ : state) {
        benchmark::DoNotOptimize(scene.panel->tickTargetCaptureForAdjust());
    }
}

void TargetRowSnapshots(benchmark::State& state) {
    PanelBenchScene scene;
    require(scene.panel->adjustTargetRowSnapshots().size() == kTargets, "a row is missing");
    state.counters["host calls"] = static_cast<double>(scene.host->calls.size());
    scene.host->logCalls = false;
    for (auto _ : state) {
        auto snapshots = scene.panel->adjustTargetRowSnapshots();
        benchmark::DoNotOptimize(snapshots);
    }
}

// The audition resumed from the panel with the transport playing, and the first fade-in begun by
// one tick; later ticks at the same time point hold the fade where it is.
std::chrono::steady_clock::time_point beginFadeIn(PanelBenchScene& scene) {
    require(scene.panel->resumeAuditionProbe(), "the audition does not resume");
    scene.host->transport = {.readable = true,
                             .playing = true,
                             .position = 2.0,
                             .loopRange = ListenTimeRange{2.0, 6.0},
                             .repeat = true};
    const std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now();
    scene.panel->tickMatchTransitionForNativePanel(now);
    ReaperProbePanelTestAccess access(*scene.panel);
    require(access.run().matchTransitionInProgress(), "no fade-in runs");
    scene.host->calls.clear();
    return now;
}

void FadeTickDuringFadeIn(benchmark::State& state) {
    PanelBenchScene scene;
    const std::chrono::steady_clock::time_point now = beginFadeIn(scene);
    require(scene.panel->tickMatchTransitionForNativePanel(now), "the tick is refused");
    state.counters["host calls"] = static_cast<double>(scene.host->calls.size());
    scene.host->logCalls = false;
    for (auto _ : state) {
        benchmark::DoNotOptimize(scene.panel->tickMatchTransitionForNativePanel(now));
    }
}

void RunTextsRefresh(benchmark::State& state) {
    PanelBenchScene scene;
    beginFadeIn(scene);
    require(scene.panel->comparisonPresentation().comparisonVisible, "no comparison is shown");
    scene.panel->listenDecisionSnapshot();
    scene.panel->productRunStatus();
    state.counters["host calls"] = static_cast<double>(scene.host->calls.size());
    scene.host->logCalls = false;
    for (auto _ : state) {
        benchmark::DoNotOptimize(scene.panel->comparisonPresentation());
        benchmark::DoNotOptimize(scene.panel->listenDecisionSnapshot());
        benchmark::DoNotOptimize(scene.panel->productRunStatus());
    }
}

BENCHMARK(CaptureTickWithNothingTouched)->Unit(benchmark::kMicrosecond);
BENCHMARK(FadeTickDuringFadeIn)->Unit(benchmark::kMicrosecond);
BENCHMARK(RunTextsRefresh)->Unit(benchmark::kMicrosecond);
BENCHMARK(TargetRowSnapshots)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace tonvik
