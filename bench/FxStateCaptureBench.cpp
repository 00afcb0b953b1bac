// Capturing an FX's processor state over the simulated REAPER, with the state under each kind
// and under none: the kinds a plug-in lacks should cost next to nothing. REAPER calls counted.

#include "reaper/ReaperHostAdapter.h"
#include "standin/reaper/ReaperStandin.h"

#include <benchmark/benchmark.h>

namespace {

using namespace tonvik;

// The argument: 0 to 2 the kind the state is kept under, 3 none.
void BM_CaptureFxProcessorState(benchmark::State& state) {
    standin::ReaperStandin host;
    ReaProject* project = host.addProject("/Users/mix/Songs/States.rpp");
    MediaTrack* track = host.addTrack(project, "Bass");
    const int fx = host.addFx(track, "Compressor", {{"Threshold", "threshold", 0.5}}, "bench-comp");
    constexpr const char* kKinds[] = {"vst_chunk_program", "vst_chunk", "clap_chunk"};
    if (state.range(0) < 3) {
        track->fx[static_cast<std::size_t>(fx)].states[kKinds[state.range(0)]] =
            std::string(3998, 'A') + "==";
    }
    const std::unique_ptr<HostAdapter> adapter = makeReaperHostAdapter(*host.api());
    const FxInstanceReference reference{.trackGuid = host.trackGuidText(track),
                                        .fxGuid = host.fxGuidText(track, fx),
                                        .fxIndex = fx,
                                        .location = FxInstanceLocation::track,
                                        .trackName = "Bass",
                                        .trackNumber = 1};
    host.clearCallLog();
    for (auto _ : state) {
        std::optional<FxProcessorState> captured = adapter->captureFxProcessorState(reference);
        if (captured.has_value() != (state.range(0) < 3)) {
            state.SkipWithError("the state was not captured as kept");
            break;
        }
        benchmark::DoNotOptimize(captured);
    }
    state.counters["calls"] = benchmark::Counter(static_cast<double>(host.callLogSize()),
                                                 benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_CaptureFxProcessorState)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

} // namespace
