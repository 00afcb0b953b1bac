// What the panel takes of REAPER's UI thread, over REAPER's own adapter on the simulated REAPER:
// the 30 Hz tick of Adjust with nothing moved (stopped, and playing), the tick with the views'
// refresh (the panel's state and the rows' snapshots) with nothing moved, after one target's value
// moved and after a change elsewhere in the project, and the tick during a match fade of a blind
// audition, at 20, 200 and 1,000 targets. Each reports the REAPER calls one pass made. The goals at
// 200 targets: the idle tick within 0.1 ms and a few dozen calls, the tick with its refresh within
// 0.3 ms with nothing moved, 2 ms after one target moved and 5 ms after a project change; at
// 1,000 targets no more than linear from 200. Over larger projects (200 targets beside up to
// 1,000 tracks without any, each with a send): one target moved within 5 ms and the idle tick
// while playing within 0.1 ms, their calls independent of the other tracks; a quiet refresh
// with 200 automated targets within 0.3 ms and calls that do not grow with them; with every
// target on one FX, a project change no more than linear from 200 to 1,000 targets; the fade
// tick beside 100 to 1,000 other tracks with calls independent of them. The large projects again
// with "Capture touched" off, when no mixer control is watched. A whole preparation from the
// review, its renders included, at 200 and 1,000 targets.

#include "bench/ReaperPanelScene.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <ctime>
#include <functional>

namespace tonvik::bench {
namespace {

enum class Moved { nothing, oneTarget, project };

// The CPU time this thread has taken so far, in milliseconds.
double threadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) * 1e-6;
}

// Times each pass alone, its wall time as the iteration's and its CPU time beside it; the call
// log is cleared between passes, outside the time.
void timePasses(benchmark::State& state, ReaperPanelScene& scene,
                const std::function<void()>& before, const std::function<void()>& pass) {
    double calls = 0.0;
    double cpuMs = 0.0;
    std::int64_t passes = 0;
    for (auto _ : state) {
        before();
        scene.host.clearCallLog();
        const double cpuStart = threadCpuMs();
        const auto start = std::chrono::steady_clock::now();
        pass();
        const auto end = std::chrono::steady_clock::now();
        cpuMs += threadCpuMs() - cpuStart;
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        calls += static_cast<double>(scene.host.callLogSize());
        ++passes;
    }
    const double count = passes == 0 ? 1.0 : static_cast<double>(passes);
    state.counters["REAPER calls"] = passes == 0 ? 0.0 : calls / count;
    state.counters["pass CPU ms"] = cpuMs / count;
}

ReaperPanelScene::Shape shapeOf(const benchmark::State& state, bool capturing = true) {
    return {.otherTracks = static_cast<int>(state.range(1)),
            .automated = state.range(2) != 0,
            .parametersPerFx =
                state.range(3) != 0 ? static_cast<int>(state.range(0)) : kParametersPerFx,
            .capturing = capturing};
}

void IdleTick(benchmark::State& state) {
    ReaperPanelScene scene(static_cast<int>(state.range(0)), shapeOf(state));
    timePasses(
        state, scene, [] {},
        [&] { benchmark::DoNotOptimize(scene.panel->tickTargetCaptureForAdjust()); });
}

// The same tick while the transport plays through the project, nothing edited: automation could
// move a fader meanwhile, so the mixer's values are looked at again (while capture is on).
void IdleTickPlaying(benchmark::State& state, bool capturing) {
    ReaperPanelScene scene(static_cast<int>(state.range(0)), shapeOf(state, capturing));
    scene.host.playState = 1;
    scene.panel->tickTargetCaptureForAdjust();
    timePasses(
        state, scene, [&] { scene.host.advancePlayback(1.0 / 30.0); },
        [&] { benchmark::DoNotOptimize(scene.panel->tickTargetCaptureForAdjust()); });
}

void IdleTickPlaying(benchmark::State& state) {
    IdleTickPlaying(state, true);
}

void TickWithRefresh(benchmark::State& state, Moved moved, bool capturing) {
    ReaperPanelScene scene(static_cast<int>(state.range(0)), shapeOf(state, capturing));
    standin::Parameter& first = scene.tracks.front()->fx.front().parameters[2];
    int step = 0;
    const std::function<void()> move = [&] {
        ++step;
        if (moved == Moved::oneTarget) {
            // The user turns one of the targets' knobs in the plug-in's window.
            first.value = 0.25 + 0.5 * static_cast<double>(step % 2);
            scene.host.touch(scene.project);
        } else if (moved == Moved::project) {
            // An edit elsewhere in the project: every target must be looked at again.
            scene.host.renameTrack(scene.tracks.back(), "Track " + std::to_string(step));
        }
    };
    timePasses(state, scene, move, [&] {
        benchmark::DoNotOptimize(scene.panel->tickTargetCaptureForAdjust());
        benchmark::DoNotOptimize(scene.refresh());
    });
}

// A blind audition of candidates prepared over the targets, heard on a playing transport with
// the views' timer ticking; every pass is one tick of that timer during the match fade after a
// vote (two seconds, the longest, so that every pass falls inside it): the fade tick, the
// capture tick and the refresh of what the Listen segment shows.
void FadeTick(benchmark::State& state) {
    ReaperPanelScene scene(static_cast<int>(state.range(0)), shapeOf(state));
    requireThat(scene.panel->setMatchFadeDurationSeconds(2.0), "the fade is not set");
    scene.beginAudition();
    requireThat(scene.panel->voteCurrentCandidate(), "the vote is not taken");
    bool fading = true;
    timePasses(
        state, scene, [&] { scene.passTick(); },
        [&] {
            fading = scene.fadeTick() && fading;
            benchmark::DoNotOptimize(scene.listenRefresh());
        });
    if (!fading) {
        state.SkipWithError("the fade ended before the passes did");
    }
}

// The preparation a press of the review's render makes, from the review to rendered candidates,
// each pass on a scene of its own.
void WholePreparation(benchmark::State& state) {
    double calls = 0.0;
    std::int64_t passes = 0;
    for (auto _ : state) {
        ReaperPanelScene scene(static_cast<int>(state.range(0)), shapeOf(state));
        scene.placeListenWindow();
        scene.host.clearCallLog();
        const auto start = std::chrono::steady_clock::now();
        scene.prepareCandidates();
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        calls += static_cast<double>(scene.host.callLogSize());
        ++passes;
    }
    state.counters["REAPER calls"] = passes == 0 ? 0.0 : calls / static_cast<double>(passes);
}

// The arguments: targets, tracks without targets, automated (1) or not, all on one FX (1) or
// twenty a track.
void targetCounts(benchmark::internal::Benchmark* bench) {
    for (const std::int64_t targets : {20, 200, 1000}) {
        bench->Args({targets, 0, 0, 0});
    }
}

void largeProjects(benchmark::internal::Benchmark* bench) {
    for (const std::int64_t others : {100, 300, 1000}) {
        bench->Args({200, others, 0, 0});
    }
}

void automatedTargets(benchmark::internal::Benchmark* bench) {
    bench->Args({20, 0, 1, 0})->Args({200, 0, 1, 0});
}

void oneFx(benchmark::internal::Benchmark* bench) {
    bench->Args({200, 0, 0, 1})->Args({1000, 0, 0, 1});
}

BENCHMARK(IdleTick)->Apply(targetCounts)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(IdleTickPlaying)
    ->Apply(targetCounts)
    ->Apply(largeProjects)
    ->Apply(automatedTargets)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(TickWithRefresh, nothingMoved, Moved::nothing, true)
    ->Apply(targetCounts)
    ->Apply(largeProjects)
    ->Apply(automatedTargets)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(TickWithRefresh, oneTargetMoved, Moved::oneTarget, true)
    ->Apply(targetCounts)
    ->Apply(largeProjects)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(TickWithRefresh, projectChanged, Moved::project, true)
    ->Apply(targetCounts)
    ->Apply(largeProjects)
    ->Apply(oneFx)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
// The same with "Capture touched" off, as a panel opens: no mixer control is watched.
BENCHMARK_CAPTURE(IdleTickPlaying, captureOff, false)
    ->Apply(largeProjects)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(TickWithRefresh, oneTargetMovedCaptureOff, Moved::oneTarget, false)
    ->Apply(largeProjects)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(TickWithRefresh, projectChangedCaptureOff, Moved::project, false)
    ->Apply(largeProjects)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

BENCHMARK(WholePreparation)
    ->Args({200, 0, 0, 0})
    ->Args({1000, 0, 0, 0})
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

BENCHMARK(FadeTick)
    ->Apply(targetCounts)
    ->Args({200, 100, 0, 0})
    ->Args({200, 300, 0, 0})
    ->Args({200, 1000, 0, 0})
    ->Iterations(48)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
} // namespace tonvik::bench
