// What a vote of a long run asks of REAPER that grows with the run: the project's vote
// histograms stored again, through REAPER's own adapter over the simulated REAPER, with the
// REAPER calls one store makes. The map is the size a run reaches after 10 to 1,000 decided
// matches at 20 targets (about 1.5 sites a target for every match, one winner a target); each
// store follows a vote, which moves the counts at two sites of every target. Beside it, the
// same store on the fake host, which must answer as REAPER does and cost no more.
#include "model/VoteHistogramText.h"
#include "reaper/ReaperHostAdapter.h"
#include "standin/reaper/ReaperStandin.h"
#include "tests/support/FakeHostAdapter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>

namespace tonvik {
namespace {

constexpr int kTargets = 20;

VoteHistogramMap histogramsAfter(std::int64_t matches) {
    std::mt19937_64 random(85);
    std::uniform_real_distribution<double> position(0.0, 1.0);
    VoteHistogramMap map;
    const auto sites = static_cast<std::size_t>(matches * 3 / 2 + 12);
    for (int t = 0; t < kTargets; ++t) {
        std::vector<double> positions(sites);
        std::generate(positions.begin(), positions.end(), [&] { return position(random); });
        std::sort(positions.begin(), positions.end());
        positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
        std::vector<TargetRowOutcomeSite>& target =
            map["0:{TRACK-" + std::to_string(t) + "}:fx:{FX-EQ}:param=" + std::to_string(t)];
        for (const double at : positions) {
            target.push_back({at, 1, 1, 0, std::nullopt});
        }
        target[target.size() / 3].winner = -12.0 + position(random);
    }
    return map;
}

// The two sites of each target that the k-th vote counts.
void vote(VoteHistogramMap& map, std::size_t k) {
    for (auto& [id, sites] : map) {
        ++sites[(k * 7919) % sites.size()].green;
        ++sites[(k * 104729 + 1) % sites.size()].amber;
    }
}

void require(bool condition, const char* what) {
    if (!condition) {
        throw std::runtime_error(what);
    }
}

void VoteStoreOverReaper(benchmark::State& state) {
    standin::ReaperStandin reaper;
    reaper.addProject("/Users/mix/Songs/Bench.rpp");
    reaper.setCallLogWindow(0);
    const std::unique_ptr<HostAdapter> adapter = makeReaperHostAdapter(*reaper.api());
    VoteHistogramMap map = histogramsAfter(state.range(0));
    require(adapter->saveVoteHistograms(map), "the store is refused");
    std::size_t k = 0;
    vote(map, k++);
    reaper.clearCallLog();
    require(adapter->saveVoteHistograms(map), "the store is refused");
    state.counters["REAPER calls"] = static_cast<double>(reaper.callLogSize());
    state.counters["bytes"] =
        static_cast<double>(adapter->storedVoteHistogramsText().value_or("").size());
    for (auto _ : state) {
        state.PauseTiming();
        vote(map, k++);
        state.ResumeTiming();
        benchmark::DoNotOptimize(adapter->saveVoteHistograms(map));
    }
    require(adapter->loadVoteHistograms() == map, "the stored text does not read back");
}

void VoteStoreOnTheFakeHost(benchmark::State& state) {
    fake::FakeHostAdapter host;
    host.logCalls = false;
    VoteHistogramMap map = histogramsAfter(state.range(0));
    require(host.saveVoteHistograms(map), "the store is refused");
    std::size_t k = 0;
    for (auto _ : state) {
        state.PauseTiming();
        vote(map, k++);
        state.ResumeTiming();
        benchmark::DoNotOptimize(host.saveVoteHistograms(map));
    }
    require(host.loadVoteHistograms() == map, "the stored text does not read back");
}

BENCHMARK(VoteStoreOverReaper)
    ->Arg(10)
    ->Arg(100)
    ->Arg(300)
    ->Arg(1000)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(VoteStoreOnTheFakeHost)->Arg(1000)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace tonvik
