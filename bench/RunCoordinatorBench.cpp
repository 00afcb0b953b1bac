// The panel asks the run engine for a snapshot on every 1/30 s tick and again while it draws, and
// moves a match fade on with every tick, so one snapshot or one fade tick (with the snapshot of
// its result) of a large run must stay well under a millisecond: the goal is 0.2 ms.
#include "run/ListenRunCoordinator.h"

#include "tests/run/ListenRunCoordinatorFixtures.h"
#include "tests/run/ListenRunPreparationFixtures.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>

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
    snapshotOf(state, [](fixture::CoordinatorScene& scene) { scene.enterLivePreview(); });
}

// Later in a run the per-target feedback grows with every decided match: 32 candidates heard
// through their first pass and tournament leave 34 matches in the history.
void SnapshotAfterManyVotes(benchmark::State& state) {
    snapshotOf(
        state,
        [](fixture::CoordinatorScene& scene) {
            scene.beginAudition();
            scene.finishFirstPass();
            const PreparedListenRun& run = scene.run();
            while (run.tournamentActive()) {
                scene.voteFor(run.currentTournamentMatchIndexA());
            }
        },
        32);
}

// One tick of a fade that is under way, each time: the routing validation, the transport read,
// the gain write and the result's snapshot, with the call log off. The ticks take no time, so
// the fade stays where it is.
void fadeTicksOf(benchmark::State& state, fixture::PreparedRunScene& scene) {
    const auto tick = [&] { return scene.coordinator->advanceMatchTransition(0.0); };
    scene.host.calls.clear();
    const ListenRunCommandResult first = tick();
    fixture::require(first.status == ListenRunCommandStatus::applied &&
                         first.message == "Next match...",
                     "the fade does not advance");
    state.counters["host calls"] = static_cast<double>(scene.host.calls.size());
    scene.host.logCalls = false;
    for (auto _ : state) {
        benchmark::DoNotOptimize(tick());
    }
}

void FadeInTickInAudition(benchmark::State& state) {
    fixture::PreparedRunScene scene(kTargets);
    scene.playAudition(0.5, kCandidates);
    scene.coordinator->voteCurrentCandidate(nullptr);
    while (scene.snapshot().transitionPhase != ListenRunTransitionPhase::fadeIn) {
        scene.tick();
    }
    fadeTicksOf(state, scene);
}

void InitialFadeTickInAudition(benchmark::State& state) {
    fixture::PreparedRunScene scene(kTargets);
    scene.host.settings.matchFadeDurationSeconds = 0.5;
    scene.prepare(kCandidates);
    fixture::require(scene.coordinator->resumeAudition().status == ListenRunCommandStatus::applied,
                     "the audition does not resume");
    scene.host.transport.playing = true;
    scene.tick();
    fixture::require(scene.access().initialFadeRunning(), "the first fade-in does not run");
    fadeTicksOf(state, scene);
}

// --- A large run: 200 targets, 16 matches decided through the coordinator's commands ---

constexpr std::size_t kLargeTargets = 200;
constexpr std::int32_t kLargeCandidates = 64;
constexpr std::int32_t kDecidedMatches = 16;
constexpr std::int32_t kTimedVotes = 12;

// A 200-target run heard with fades of `fadeSeconds`, 16 matches decided by votes.
void arrangeLargeRun(fixture::PreparedRunScene& scene, double fadeSeconds) {
    scene.playAudition(fadeSeconds, kLargeCandidates);
    for (std::int32_t k = 0; k < kDecidedMatches; ++k) {
        fixture::require(scene.coordinator->voteCurrentCandidate(nullptr).status ==
                             ListenRunCommandStatus::applied,
                         "the vote is refused");
        scene.tickThrough();
    }
}

// The panel's first snapshot after a vote (the vote itself untimed): the history has grown.
void FirstSnapshotAfterVoteAt200Targets(benchmark::State& state) {
    fixture::PreparedRunScene scene(kLargeTargets);
    arrangeLargeRun(scene, 0.0);
    scene.host.logCalls = false;
    for (auto _ : state) {
        fixture::require(scene.coordinator->voteCurrentCandidate(nullptr).status ==
                             ListenRunCommandStatus::applied,
                         "the vote is refused");
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(scene.coordinator->snapshot(false));
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}

// A whole vote command, with the one snapshot of its result.
void VoteAt200Targets(benchmark::State& state) {
    fixture::PreparedRunScene scene(kLargeTargets);
    arrangeLargeRun(scene, 0.0);
    scene.host.logCalls = false;
    for (auto _ : state) {
        benchmark::DoNotOptimize(scene.coordinator->voteCurrentCandidate(nullptr));
    }
}

void SnapshotAt200Targets(benchmark::State& state) {
    fixture::PreparedRunScene scene(kLargeTargets);
    arrangeLargeRun(scene, 0.0);
    scene.host.logCalls = false;
    for (auto _ : state) {
        benchmark::DoNotOptimize(scene.coordinator->snapshot(false));
    }
}

// Snapshots of the scene's run with its heard candidate live in the project.
void livePreviewSnapshotsOf(benchmark::State& state, fixture::PreparedRunScene& scene) {
    scene.enterLivePreview();
    fixture::require(scene.coordinator->snapshot(false).preview.liveApplyActive,
                     "the preview is not live");
    scene.host.logCalls = false;
    for (auto _ : state) {
        benchmark::DoNotOptimize(scene.coordinator->snapshot(false));
    }
}

void LivePreviewSnapshotAt200Targets(benchmark::State& state) {
    fixture::PreparedRunScene scene(kLargeTargets);
    arrangeLargeRun(scene, 0.0);
    livePreviewSnapshotsOf(state, scene);
}

void FadeTickAt200Targets(benchmark::State& state) {
    fixture::PreparedRunScene scene(kLargeTargets);
    arrangeLargeRun(scene, 0.5);
    scene.coordinator->voteCurrentCandidate(nullptr);
    while (scene.snapshot().transitionPhase != ListenRunTransitionPhase::fadeIn) {
        scene.tick();
    }
    fadeTicksOf(state, scene);
}

// 20 targets late in a long run: 130 matches decided.
void SnapshotAt20TargetsAfter130Matches(benchmark::State& state) {
    fixture::PreparedRunScene scene(kTargets);
    scene.playAudition(0.0, 160);
    while (scene.run().history().size() < 130) {
        if (scene.coordinator->voteCurrentCandidate(nullptr).status !=
            ListenRunCommandStatus::applied) {
            break;
        }
        scene.tickThrough();
    }
    state.counters["decided matches"] = static_cast<double>(scene.run().history().size());
    scene.host.logCalls = false;
    for (auto _ : state) {
        benchmark::DoNotOptimize(scene.coordinator->snapshot(false));
    }
}

// --- Long runs and 1,000 targets ---

// A whole preparation of twenty candidates at 1,000 targets on the fake host, whose renders cost
// next to nothing: what is measured is the preparation's own work (goal 100 ms) beside the fake
// host's own bookkeeping, kept small a call. Under callgrind, the fake's share is the inclusive
// cost of the calls into tonvik::fake:: made from outside it; the rest is the product's.
void PreparationAt1000Targets(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto scene = std::make_unique<fixture::PreparedRunScene>(1000);
        scene->host.logCalls = false;
        state.ResumeTiming();
        scene->prepare(20);
        state.PauseTiming();
        scene.reset();
        state.ResumeTiming();
    }
}

// One scene a history length for every repetition: bringing a run to 1,000 decided matches
// takes many votes. Seven candidates to every five matches put a long run inside its tournament,
// and 120 more leave every repetition's votes a match to decide.
fixture::PreparedRunScene& sceneAfterMatches(std::size_t matches) {
    static std::map<std::size_t, std::unique_ptr<fixture::PreparedRunScene>> scenes;
    std::unique_ptr<fixture::PreparedRunScene>& scene = scenes[matches];
    if (!scene) {
        scene = std::make_unique<fixture::PreparedRunScene>(kTargets);
        scene->playAudition(0.0, static_cast<std::int32_t>(matches * 7 / 5 + 120));
        scene->host.logCalls = false;
        while (scene->run().history().size() < matches) {
            fixture::require(scene->coordinator->voteCurrentCandidate(nullptr).status ==
                                 ListenRunCommandStatus::applied,
                             "the vote is refused");
            scene->tickThrough();
        }
    }
    return *scene;
}

// A whole vote command at 20 targets after 10 to 1,000 decided matches (goal 5 ms at 1,000, and
// no more than linear in the history), with the host calls of one vote beside it
// (tonvik_reaper_vote_store_bench times the one among them that grows with the run on REAPER).
void VoteAfterMatches(benchmark::State& state) {
    fixture::PreparedRunScene& scene = sceneAfterMatches(static_cast<std::size_t>(state.range(0)));
    scene.host.logCalls = true;
    scene.host.calls.clear();
    fixture::require(scene.coordinator->voteCurrentCandidate(nullptr).status ==
                         ListenRunCommandStatus::applied,
                     "the vote is refused");
    state.counters["host calls"] = static_cast<double>(scene.host.calls.size());
    scene.host.logCalls = false;
    scene.tickThrough();
    for (auto _ : state) {
        fixture::require(scene.coordinator->voteCurrentCandidate(nullptr).status ==
                             ListenRunCommandStatus::applied,
                         "the vote is refused");
        state.PauseTiming();
        scene.tickThrough();
        state.ResumeTiming();
    }
    state.counters["decided matches"] = static_cast<double>(scene.run().history().size());
}

// The vote that closes a first pass of 10 to 1,000 matches at 20 targets, timed alone: it takes
// in the pass's adaptation checkpoint, and the search adaptation weighs all of that evidence
// around every winner. Each repetition hears a run of its own, its other votes untimed.
void CheckpointVoteAfterMatches(benchmark::State& state) {
    const auto matches = static_cast<std::int32_t>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        fixture::PreparedRunScene scene(kTargets);
        scene.playAudition(0.0, 2 * matches);
        scene.host.logCalls = false;
        const std::size_t checkpoints = scene.run().adaptationCheckpoints().size();
        double seconds = 0.0;
        while (scene.run().adaptationCheckpoints().size() == checkpoints) {
            const auto start = std::chrono::steady_clock::now();
            fixture::require(scene.coordinator->voteCurrentCandidate(nullptr).status ==
                                 ListenRunCommandStatus::applied,
                             "the vote is refused");
            seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            scene.tickThrough();
        }
        state.counters["decided matches"] = static_cast<double>(scene.run().history().size());
        state.SetIterationTime(seconds);
        state.ResumeTiming();
    }
}

constexpr std::size_t kHugeTargets = 1000;

// The Live Preview snapshot and a fade tick at 1,000 targets (goal 0.2 ms each).
void LivePreviewSnapshotAt1000Targets(benchmark::State& state) {
    fixture::PreparedRunScene scene(kHugeTargets);
    scene.playAudition(0.0, 8);
    livePreviewSnapshotsOf(state, scene);
}

void FadeTickAt1000Targets(benchmark::State& state) {
    fixture::PreparedRunScene scene(kHugeTargets);
    scene.playAudition(0.5, 8);
    scene.coordinator->voteCurrentCandidate(nullptr);
    while (scene.snapshot().transitionPhase != ListenRunTransitionPhase::fadeIn) {
        scene.tick();
    }
    fadeTicksOf(state, scene);
}

BENCHMARK(PreparationAt1000Targets)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(VoteAfterMatches)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10)
    ->Arg(10)
    ->Arg(30)
    ->Arg(100)
    ->Arg(300)
    ->Arg(1000);
BENCHMARK(CheckpointVoteAfterMatches)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseManualTime()
    ->Arg(10)
    ->Arg(100)
    ->Arg(300)
    ->Arg(1000);
BENCHMARK(LivePreviewSnapshotAt1000Targets)->Unit(benchmark::kMicrosecond);
BENCHMARK(FadeTickAt1000Targets)->Unit(benchmark::kMicrosecond);

BENCHMARK(FirstSnapshotAfterVoteAt200Targets)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(kTimedVotes)
    ->UseManualTime();
BENCHMARK(VoteAt200Targets)->Unit(benchmark::kMicrosecond)->Iterations(kTimedVotes);
BENCHMARK(SnapshotAt200Targets)->Unit(benchmark::kMicrosecond);
BENCHMARK(LivePreviewSnapshotAt200Targets)->Unit(benchmark::kMicrosecond);
BENCHMARK(FadeTickAt200Targets)->Unit(benchmark::kMicrosecond);
BENCHMARK(SnapshotAt20TargetsAfter130Matches)->Unit(benchmark::kMicrosecond);
BENCHMARK(SnapshotInAudition)->Unit(benchmark::kMicrosecond);
BENCHMARK(FadeInTickInAudition)->Unit(benchmark::kMicrosecond);
BENCHMARK(InitialFadeTickInAudition)->Unit(benchmark::kMicrosecond);
BENCHMARK(SnapshotInLivePreview)->Unit(benchmark::kMicrosecond);
BENCHMARK(SnapshotAfterManyVotes)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace tonvik
