// The adjust-target list and the vote histograms are written on every edit and read on every
// project load, on the host's UI thread: both must stay well under a couple of milliseconds
// for a large project.
#include "model/AdjustTargetText.h"
#include "model/VoteHistogramText.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

namespace tonvik {
namespace {

// Maps a coordinate linearly to a value from -12 to +12, so the labels passed for the continuous
// setup agree with it: 0.25 gives -6, 0.5 gives 0 and 0.75 gives +6.
ResolvedTargetValue resolved(double coordinate, const std::string& label) {
    return {coordinate * 24.0 - 12.0, coordinate, std::nullopt, label, std::nullopt};
}

// Builds one target purely from its index, so every run measures the same data. The kind repeats
// every three indexes and the search mode every two, so six consecutive targets cover each
// pairing: 0 is an effect parameter with discrete search, 3 the same kind without it.
CapturedTarget benchTarget(int index) {
    CapturedTarget target;
    // Adding the index to a twelve-digit base keeps the last group at twelve digits, so every
    // track id has the same length while differing per target.
    const std::string track =
        "{0F2C6E1A-5B7D-4C3E-9A8B-" + std::to_string(100000000000 + index) + "}";
    switch (index % 3) {
    case 0:
        target.identity.kind = TargetKind::fxParameter;
        target.identity.fxParameter = FxParameterAddress{
            track, "{FX-" + std::to_string(index) + "}", index % 8, index % 40, 0};
        target.controlName = "Band " + std::to_string(index % 8) + " Gain";
        target.controlDetail = "ReaEQ / " + target.controlName;
        break;
    case 1:
        target.identity.kind = TargetKind::trackVolume;
        target.identity.trackGuid = track;
        target.controlName = "Track volume";
        target.controlDetail = "Track volume";
        break;
    default:
        target.identity.kind = TargetKind::sendPan;
        target.identity.send = SendAddress{{track, "{DEST-" + std::to_string(index) + "}", 0}};
        target.controlName = "Send pan";
        target.controlDetail = "Send 1 / Reverb";
        break;
    }
    // Has to follow the switch, because the id is computed from the identity filled in there.
    target.stableId = stableTargetId(target.identity);
    target.trackName = "Track " + std::to_string(index);
    TargetSearchSetup setup;
    // Every target gets a continuous setup, so the even ones carry both setups and make longer
    // records.
    setup.continuous = ContinuousSearchSetup{resolved(0.25, "-6.0 dB"), resolved(0.75, "+6.0 dB"),
                                             resolved(0.5, "0.0 dB")};
    if (index % 2 == 0) {
        setup.activeMode = TargetSearchMode::discrete;
        DiscreteSearchSetup discrete;
        for (int pill = 0; pill < 4; ++pill) {
            // The four pills sit at coordinates 0.1, 0.3, 0.5 and 0.7, and only the third has its
            // last flag set.
            discrete.pills.push_back({"pill-" + std::to_string(pill + 1),
                                      resolved(0.2 * pill + 0.1, "p"), 1.0 + pill, pill == 2});
        }
        // Needs the pills already pushed, since front() on an empty list is undefined.
        discrete.current = discrete.pills.front().value;
        setup.discrete = discrete;
    }
    target.searchSetup = setup;
    return target;
}

AdjustTargetList benchList(std::int64_t count) {
    AdjustTargetList list;
    for (int i = 0; i < count; ++i) {
        list.targets.push_back(benchTarget(i));
    }
    return list;
}

// The list is built before the timed loop, so only serialization is measured; DoNotOptimize keeps
// the unused result from being optimized away.
void BM_AdjustTargetListWrite(benchmark::State& state) {
    const AdjustTargetList list = benchList(state.range(0));
    for (auto _ : state) {
        benchmark::DoNotOptimize(serializeAdjustTargets(list));
    }
}
BENCHMARK(BM_AdjustTargetListWrite)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// What a save does: the check that the reader takes the text back, then the write.
void BM_AdjustTargetListCheckedWrite(benchmark::State& state) {
    // Uses the same list as the plain write, so the difference between the two timings is the cost
    // of the check, provided the list passes it.
    const AdjustTargetList list = benchList(state.range(0));
    for (auto _ : state) {
        if (adjustTargetsStorable(list)) {
            benchmark::DoNotOptimize(serializeAdjustTargets(list));
        }
    }
}
BENCHMARK(BM_AdjustTargetListCheckedWrite)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_AdjustTargetListRead(benchmark::State& state) {
    const std::string text = serializeAdjustTargets(benchList(state.range(0)));
    // A plain counter, reported as the size of the one text and not divided by iterations.
    state.counters["bytes"] = static_cast<double>(text.size());
    for (auto _ : state) {
        benchmark::DoNotOptimize(deserializeAdjustTargetsChecked(text));
    }
}
BENCHMARK(BM_AdjustTargetListRead)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_AdjustTargetListRoundTrip(benchmark::State& state) {
    const AdjustTargetList list = benchList(state.range(0));
    for (auto _ : state) {
        // Text and parsed result are both local to the iteration, so destroying them is timed too.
        const std::string text = serializeAdjustTargets(list);
        auto readBack = deserializeAdjustTargetsChecked(text);
        benchmark::DoNotOptimize(readBack);
    }
}
BENCHMARK(BM_AdjustTargetListRoundTrip)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// Yields 200 distinct keys with 20 sites each, 4,000 sites in all. The size is fixed, so the
// histogram benchmarks take no argument.
VoteHistogramMap benchHistograms() {
    VoteHistogramMap map;
    for (int target = 0; target < 200; ++target) {
        auto& sites = map["0:{TRACK-" + std::to_string(target) + "}:fx:{FX}:param=3"];
        for (int bin = 0; bin < 20; ++bin) {
            // For example, bin 7 gives 0.36, 3, 1, 1.
            TargetRowOutcomeSite site{0.05 * bin + 0.01, bin % 5 + 1, bin % 3, bin % 2,
                                      std::nullopt};
            // Bins 0, 7 and 14 get a winner, so both the set and unset forms occur. Bin 0 stores a
            // zero, which differs from unset; bin 7 stores 0.864197523, a value with many digits
            // to write.
            if (bin % 7 == 0) {
                site.winner = 0.123456789 * bin;
            }
            sites.push_back(site);
        }
    }
    return map;
}

void BM_VoteHistogramWrite(benchmark::State& state) {
    const VoteHistogramMap map = benchHistograms();
    for (auto _ : state) {
        benchmark::DoNotOptimize(serializeVoteHistograms(map));
    }
}
BENCHMARK(BM_VoteHistogramWrite)->Unit(benchmark::kMillisecond);

void BM_VoteHistogramCheckedWrite(benchmark::State& state) {
    const VoteHistogramMap map = benchHistograms();
    for (auto _ : state) {
        // The map never changes between iterations, so the check gives the same answer each time.
        if (voteHistogramsStorable(map)) {
            benchmark::DoNotOptimize(serializeVoteHistograms(map));
        }
    }
}
BENCHMARK(BM_VoteHistogramCheckedWrite)->Unit(benchmark::kMillisecond);

void BM_VoteHistogramRead(benchmark::State& state) {
    // Serialized once up front, so the loop times parsing alone.
    const std::string text = serializeVoteHistograms(benchHistograms());
    state.counters["bytes"] = static_cast<double>(text.size());
    for (auto _ : state) {
        benchmark::DoNotOptimize(deserializeVoteHistograms(text));
    }
}
BENCHMARK(BM_VoteHistogramRead)->Unit(benchmark::kMillisecond);

void BM_VoteHistogramRoundTrip(benchmark::State& state) {
    const VoteHistogramMap map = benchHistograms();
    for (auto _ : state) {
        const std::string text = serializeVoteHistograms(map);
        auto readBack = deserializeVoteHistograms(text);
        benchmark::DoNotOptimize(readBack);
    }
}
BENCHMARK(BM_VoteHistogramRoundTrip)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace tonvik
