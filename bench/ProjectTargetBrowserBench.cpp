// The project target browser is rebuilt on the host's UI thread whenever the project changes:
// a refresh of a big session must stay well under a frame's worth of waiting.
#include "model/ProjectTargetBrowserModel.h"
#include "model/TargetIdentity.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace tonvik {
namespace {

// Tracks with one FX each; every leaf is an FX parameter below its track and its FX.
ProjectTargetBrowserTopology benchTopology(int tracks, int leavesPerTrack) {
    ProjectTargetBrowserTopology topology;
    topology.leaves.reserve(static_cast<std::size_t>(tracks) *
                            static_cast<std::size_t>(leavesPerTrack));
    for (int track = 0; track < tracks; ++track) {
        const std::string trackGuid = "{7D1C6E1A-5B7D-4C3E-9A8B-" + std::to_string(track) + "}";
        const std::string fxGuid = "{FX-" + std::to_string(track) + "}";
        for (int parameter = 0; parameter < leavesPerTrack; ++parameter) {
            ProjectTargetBrowserLeaf leaf;
            leaf.ancestors = {{"browser:track:" + trackGuid, "Track " + std::to_string(track), 0},
                              {"browser:fx:" + trackGuid + fxGuid, "ReaEQ", 1}};
            leaf.target.identity.kind = TargetKind::fxParameter;
            leaf.target.identity.fxParameter =
                FxParameterAddress{trackGuid, fxGuid, 0, parameter, kTrackFxChain};
            leaf.target.stableId = stableTargetId(leaf.target.identity);
            leaf.target.trackName = "Track " + std::to_string(track);
            leaf.target.controlName = "Band " + std::to_string(parameter) + " Gain";
            leaf.target.controlDetail = "ReaEQ / " + leaf.target.controlName;
            topology.leaves.push_back(std::move(leaf));
        }
    }
    return topology;
}

// A later refresh: the model already holds the tree, as it does after the panel's first look.
void BM_BrowserRefresh(benchmark::State& state) {
    const ProjectTargetBrowserTopology topology =
        benchTopology(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    AdjustTargetList adjustTargets;
    for (std::size_t i = 0; i < topology.leaves.size(); i += 97) {
        adjustTargets.targets.push_back(topology.leaves[i].target);
    }
    ProjectTargetBrowserModel model;
    model.refresh(topology, adjustTargets);
    for (auto _ : state) {
        model.refresh(topology, adjustTargets);
        benchmark::DoNotOptimize(model);
    }
    state.counters["leaves"] = static_cast<double>(topology.leaves.size());
}
BENCHMARK(BM_BrowserRefresh)
    ->Args({1000, 1})
    ->Args({1000, 20})
    ->Args({10000, 20})
    ->Unit(benchmark::kMillisecond);

// The floor under any refresh that builds its tree anew: every leaf's target copied once.
void BM_LeafTargetCopy(benchmark::State& state) {
    const ProjectTargetBrowserTopology topology =
        benchTopology(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    std::vector<CapturedTarget> targets;
    for (auto _ : state) {
        targets.clear();
        for (const ProjectTargetBrowserLeaf& leaf : topology.leaves) {
            targets.push_back(leaf.target);
        }
        benchmark::DoNotOptimize(targets);
    }
}
BENCHMARK(BM_LeafTargetCopy)->Args({1000, 1})->Args({10000, 20})->Unit(benchmark::kMillisecond);

} // namespace
} // namespace tonvik
