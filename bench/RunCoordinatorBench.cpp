// The panel asks the run engine for a snapshot on every 1/30 s tick and again while it draws, so
// one snapshot of a large run must stay well under a millisecond: the goal is 0.2 ms.
#include "run/ListenRunCoordinator.h"

#include "tests/run/ListenRunCoordinatorFixtures.h"

#include <benchmark/benchmark.h>

#include <cstddef>
#include <functional>

namespace tonvik {
namespace {

constexpr std::size_t kTargets = 20;
constexpr std::int32_t kCandidates = 8;

// Snapshots of a 20-target run in the state the scene is brought to, with the fake host's call
// log off; the host calls one snapshot makes are reported beside the time.
void snapshotOf(benchmark::State& state,
                const std::function<void(fixture::CoordinatorScene&)>& arrange,
                std::int32_t candidates = kCandidates) {
    fixture::CoordinatorScene scene(kTargets);
    scene.prepare(candidates);
    arrange(scene);
    scene.host.calls.clear();
    benchmark::DoNotOptimize(scene.snapshot(false));
    state.counters["host calls"] = static_cast<double>(scene.host.calls.size());
    state.counters["decided matches"] = static_cast<double>(scene.run().history().size());
    scene.host.logCalls = false;
    for (auto _ : state) {
        benchmark::DoNotOptimize(scene.snapshot(false));
    }
}

void SnapshotInAudition(benchmark::State& state) {
    snapshotOf(state, [](fixture::CoordinatorScene& scene) { scene.beginAudition(); });
}

void SnapshotInLivePreview(benchmark::State& state) {
    snapshotOf(state, [](fixture::CoordinatorScene& scene) {
        fixture::require(scene.enterPreview().status == CandidatePreviewStatus::done,
                         "the preview is not entered");
    });
}

// Later in a run the per-target feedback grows with every decided match: 32 candidates heard
// through their first pass and tournament leave 34 matches in the history.
void SnapshotAfterManyVotes(benchmark::State& state) {
    snapshotOf(
        state,
        [](fixture::CoordinatorScene& scene) {
            scene.beginAudition();
            scene.finishFirstPass();
            PreparedListenRun& run = scene.run();
            while (run.tournamentActive()) {
                scene.voteFor(run.currentTournamentMatchIndexA());
            }
        },
        32);
}

BENCHMARK(SnapshotInAudition)->Unit(benchmark::kMicrosecond);
BENCHMARK(SnapshotInLivePreview)->Unit(benchmark::kMicrosecond);
BENCHMARK(SnapshotAfterManyVotes)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace tonvik
