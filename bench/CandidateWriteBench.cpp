// Candidates of 1, 200 and 1,000 targets written into the simulated REAPER: a batch of eight
// rendered through the probe (the renders beside it, alone, for the adapter's share), and the
// same eight realised (written, read back and put back). REAPER calls are counted a round.
//
// The targets are parameters of FX that pass the sound through, 125 on each of eight tracks.

#include "bench/RenderBenchTracks.h"
#include "candidates/CandidateRealization.h"
#include "reaper/ReaperHostAdapter.h"
#include "reaper/render/ReaperRenderFiles.h"
#include "reaper/render/ReaperRenderSettings.h"
#include "standin/reaper/ReaperStandin.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>

namespace {

using namespace tonvik;
using namespace tonvik::bench;

constexpr int kParametersPerTrack = 125;

// One host for the program: its C functions carry no context.
struct WriteScene {
    standin::ReaperStandin host;
    ReaProject* project = host.addProject("/Users/mix/Songs/Targets.rpp");
    std::unique_ptr<HostAdapter> adapter = makeReaperHostAdapter(*host.api());
    std::filesystem::path folder = probeRenderDir(*host.api());
    ResolvedListenWindow window{.start = 1.0, .end = 1.0 + kWindowSeconds};
    std::vector<TargetIdentity> targets;
    std::map<std::int64_t, LiveCandidateValueLists> candidates; // by targets a candidate

    WriteScene() {
        host.removeFunction("ShowMessageBox"); // no settling check
        std::filesystem::create_directories(folder);
        for (int i = 0; i < kTracks; ++i) {
            MediaTrack* track =
                addToneTrack(host, project, folder, i, "Track " + std::to_string(i + 1),
                             kWindowSeconds + 2.0, kRate);
            std::vector<standin::Parameter> parameters;
            for (int p = 0; p < kParametersPerTrack; ++p) {
                parameters.push_back({.name = "Band " + std::to_string(p + 1),
                                      .ident = std::to_string(p),
                                      .value = 0.5});
            }
            const int fx = host.addFx(track, "Equalizer", parameters, "bench-equalizer");
            for (int p = 0; p < kParametersPerTrack; ++p) {
                TargetIdentity target;
                target.kind = TargetKind::fxParameter;
                target.fxParameter = FxParameterAddress{host.trackGuidText(track),
                                                        host.fxGuidText(track, fx), fx, p, 0};
                targets.push_back(target);
            }
        }
        // Spread over the tracks: target k of a candidate sits on track k mod 8.
        for (const std::int64_t count : {1, 200, 1000}) {
            LiveCandidateValueLists lists;
            for (int c = 0; c < kCandidates; ++c) {
                std::vector<LiveCandidateValue> values;
                for (std::int64_t k = 0; k < count; ++k) {
                    const std::size_t index =
                        static_cast<std::size_t>((k % kTracks) * kParametersPerTrack + k / kTracks);
                    values.push_back({.target = targets[index],
                                      .value = 0.1 + 0.1 * c + 0.0001 * static_cast<double>(k),
                                      .automationPolicy = {}});
                }
                lists.push_back(std::move(values));
            }
            candidates[count] = std::move(lists);
        }
    }

    static WriteScene& get() {
        static WriteScene scene;
        return scene;
    }
};

void countCalls(benchmark::State& state, std::size_t calls) {
    state.counters["calls"] =
        benchmark::Counter(static_cast<double>(calls), benchmark::Counter::kAvgIterations);
}

// The argument is the number of targets a candidate; Level Target off, no settling check.
void BM_CandidateBatchTargets(benchmark::State& state) {
    WriteScene& scene = WriteScene::get();
    const LiveCandidateValueLists& candidates = scene.candidates.at(state.range(0));
    std::vector<std::uint64_t> handles;
    for (int i = 0; i < kCandidates; ++i) {
        handles.push_back(static_cast<std::uint64_t>(10 + i));
    }
    std::size_t calls = 0;
    for (auto _ : state) {
        const std::size_t before = scene.host.callLogSize();
        const CandidateRenderBatchResult result = scene.adapter->renderPreparedCandidateBatch(
            handles, candidates, RenderBaselineMode::renderFresh, {}, scene.window);
        calls += scene.host.callLogSize() - before;
        if (!result.accepted || result.outcomes.size() != handles.size() ||
            std::any_of(result.outcomes.begin(), result.outcomes.end(),
                        [](const CandidateRenderOutcome& outcome) {
                            return outcome.renderStatus != kCandidateRenderSucceeded;
                        })) {
            state.SkipWithError("the batch did not render every candidate");
            break;
        }
        state.PauseTiming();
        scene.adapter->clearAuditionRenderMedia();
        scene.host.clearCallLog();
        state.ResumeTiming();
    }
    countCalls(state, calls);
}
BENCHMARK(BM_CandidateBatchTargets)->Arg(1)->Arg(200)->Arg(1000)->Unit(benchmark::kMillisecond);

// The nine renders such a batch makes, straight from the host: the batch less these is the
// adapter's share.
void BM_CandidateBatchRenders(benchmark::State& state) {
    WriteScene& scene = WriteScene::get();
    renderStraightFromHost(state, scene.host, *scene.adapter, scene.project, scene.window,
                           scene.folder, kCandidates + 1);
}
BENCHMARK(BM_CandidateBatchRenders)->Unit(benchmark::kMillisecond);

// Eight candidates realised one after the other, as a preparation realises them.
void BM_CandidateRealizationTargets(benchmark::State& state) {
    WriteScene& scene = WriteScene::get();
    const LiveCandidateValueLists& candidates = scene.candidates.at(state.range(0));
    std::size_t calls = 0;
    for (auto _ : state) {
        const std::size_t before = scene.host.callLogSize();
        CandidateValueResolutions resolutions; // as one preparation shares them
        for (const std::vector<LiveCandidateValue>& values : candidates) {
            const CandidateHostRealization realization =
                safelyRealizeCandidate(*scene.adapter, values, scene.window, resolutions);
            if (realization.status != CandidateHostRealizationStatus::realized) {
                state.SkipWithError("a candidate was not realised");
                break;
            }
        }
        calls += scene.host.callLogSize() - before;
        state.PauseTiming();
        scene.host.clearCallLog();
        state.ResumeTiming();
    }
    countCalls(state, calls);
}
BENCHMARK(BM_CandidateRealizationTargets)
    ->Arg(1)
    ->Arg(200)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond);

} // namespace
