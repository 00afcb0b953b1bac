// The simulated REAPER's Envelope_Evaluate over envelopes of 1,000 to 100,000 points, so that
// a bench reading automated targets measures the product, not the stand-in. One REAPER call
// a read.

#include "reaper/ReaperExtensionApi.h"
#include "standin/reaper/ReaperStandin.h"

#include <benchmark/benchmark.h>

namespace {

using namespace tonvik;

void BM_StandinEnvelopeEvaluate(benchmark::State& state) {
    standin::ReaperStandin host;
    host.setCallLogWindow(0);
    ReaProject* project = host.addProject("/Users/mix/Songs/Automation.rpp");
    MediaTrack* track = host.addTrack(project, "Vocal");
    TrackEnvelope* envelope = host.addTrackEnvelope(track, "<VOLENV2");
    const auto points = static_cast<int>(state.range(0));
    for (int k = 0; k < points; ++k) {
        envelope->points.push_back({.time = 0.01 * k, .value = 0.5 + 0.25 * (k % 3)});
    }
    const auto evaluate = reaperapi::fetch<reaperapi::Envelope_Evaluate>(*host.api());
    double time = 0.0;
    for (auto _ : state) {
        double value = 0.0;
        evaluate(envelope, time, 48000.0, 1, &value, nullptr, nullptr, nullptr);
        benchmark::DoNotOptimize(value);
        time = time > 0.01 * points ? 0.0 : time + 0.37;
    }
    state.counters["calls"] = benchmark::Counter(static_cast<double>(host.callLogSize()),
                                                 benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_StandinEnvelopeEvaluate)->Arg(1000)->Arg(10000)->Arg(100000);

} // namespace
