// The rows view lays out every row at each refresh, 30 times a second on the host's UI thread,
// and hit-tests presses against the result: a frame of 200 rows with its hit tests should stay
// within 0.2 ms, and the cost per row flat to 3,200 rows. A vote wave rendered afresh should take
// at most 1 ms, its cached path far less.
#include "rows/TargetOutcomeWave.h"
#include "rows/TargetRowHitTest.h"
#include "rows/TargetRowLayout.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace tonvik {
namespace {

ResolvedTargetValue value(double coordinate, std::string label) {
    return {coordinate, coordinate, std::nullopt, std::move(label), std::nullopt};
}

// Stable ids as long as the host's.
std::string rowId(int index) {
    return "fx:{0F2C6E1A-5B7D-4C3E-9A8B-" + std::to_string(100000000000 + index) +
           "}:{FX-7A1E}:" + std::to_string(index);
}

TargetRowSnapshot continuousRow(int index) {
    TargetRowSnapshot row;
    row.stableId = rowId(index);
    row.primaryLabel = "Cutoff frequency";
    row.searchSetup.activeMode = TargetSearchMode::continuous;
    row.continuous = ContinuousTargetRowSnapshot{value(0.2, "200 Hz"), value(0.45, "1.2 kHz"),
                                                 value(0.8, "8 kHz")};
    row.minimumDraggable = row.centerDraggable = row.maximumDraggable = true;
    return row;
}

TargetRowSnapshot discreteRow(int index) {
    TargetRowSnapshot row;
    row.stableId = rowId(index);
    row.primaryLabel = "Filter type";
    row.searchSetup.activeMode = TargetSearchMode::discrete;
    DiscreteTargetRowSnapshot part;
    for (int k = 0; k < 5; ++k) {
        DiscreteTargetPillSnapshot pill;
        pill.pillId = "pill-" + std::to_string(k + 1);
        pill.value = value(0.1 + 0.2 * k, "Type " + std::to_string(k + 1));
        pill.weight = 1.0 + k;
        pill.current = k == 2;
        pill.valueEditable = pill.weightEditable = pill.removable = true;
        part.pills.push_back(pill);
    }
    part.currentValue = part.pills[2].value;
    part.pillActionsEnabled = part.weightsEditable = true;
    row.discrete = part;
    if (index % 10 == 1) {
        row.hoveredPillId = "pill-3";
    }
    return row;
}

std::vector<TargetRowSnapshot> frameOfRows(int count) {
    std::vector<TargetRowSnapshot> rows;
    for (int i = 0; i < count; ++i) {
        TargetRowSnapshot row = i % 2 == 0 ? continuousRow(i) : discreteRow(i);
        if (i % 3 == 0) {
            row.outcomeSites = {
                {0.2, 3, 1, 0, std::nullopt}, {0.5, 1, 2, 1, 0.5}, {0.7, 0, 1, 4, std::nullopt}};
        }
        row.expanded = i % 7 == 0;
        rows.push_back(row);
    }
    return rows;
}

int hitTestFrame(const std::vector<TargetRowGeometry>& rows,
                 const std::vector<TargetRowSnapshot>& snapshots) {
    int hits = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const TargetRowGeometry& row = rows[i];
        const TargetRowPoint press{row.bounds.width * 0.37, row.bounds.y + 52.0};
        hits += hitTestPillSuggestion(row, snapshots[i], press).has_value();
        if (row.discrete) {
            hits += hitTestDiscreteTargetRow(*row.discrete, press).has_value();
        } else if (row.continuous) {
            hits += beginContinuousTargetGesture(*row.continuous, press).has_value();
        }
    }
    return hits;
}

// The view's refresh: the frame laid out over the one it shows, then hit-tested. The cost per
// row should stay flat as the list grows.
void BM_LayoutAndHitTestFrame(benchmark::State& state) {
    const std::vector<TargetRowSnapshot> snapshots = frameOfRows(static_cast<int>(state.range(0)));
    std::vector<TargetRowGeometry> rows = layoutTargetRows(snapshots, 760.0, 8.0, 8.0, nullptr);
    TargetRowFrameMemory memory;
    for (auto _ : state) {
        layoutTargetRowsOver(rows, snapshots, 760.0, 8.0, 8.0, memory);
        benchmark::DoNotOptimize(hitTestFrame(rows, snapshots));
    }
    state.counters["per_row"] =
        benchmark::Counter(static_cast<double>(state.iterations() * state.range(0)),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_LayoutAndHitTestFrame)->Arg(200)->Arg(800)->Arg(3200)->Unit(benchmark::kMicrosecond);

// The same with every frame in fresh storage.
void BM_LayoutAndHitTestFreshFrame(benchmark::State& state) {
    const std::vector<TargetRowSnapshot> snapshots = frameOfRows(static_cast<int>(state.range(0)));
    std::vector<TargetRowGeometry> previous = layoutTargetRows(snapshots, 760.0, 8.0, 8.0, nullptr);
    for (auto _ : state) {
        std::vector<TargetRowGeometry> rows =
            layoutTargetRows(snapshots, 760.0, 8.0, 8.0, &previous);
        benchmark::DoNotOptimize(hitTestFrame(rows, snapshots));
        previous.swap(rows);
    }
    state.counters["per_row"] =
        benchmark::Counter(static_cast<double>(state.iterations() * state.range(0)),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_LayoutAndHitTestFreshFrame)
    ->Arg(200)
    ->Arg(800)
    ->Arg(3200)
    ->Unit(benchmark::kMicrosecond);

// A 700-point discrete track with 20 sites whose equal green and amber votes tie along it.
struct WaveCase {
    TargetRowSnapshot snapshot;
    TargetRowGeometry geometry;

    WaveCase() {
        snapshot = discreteRow(1);
        snapshot.hoveredPillId.reset();
        for (int k = 0; k < 20; ++k) {
            snapshot.outcomeSites.push_back({0.025 + 0.05 * k, 4, 4, k % 3, std::nullopt});
        }
        snapshot.expanded = true;
        geometry = layoutTargetRow(snapshot, 740.0, 8.0, nullptr);
    }
};

void BM_OutcomeWaveRendered(benchmark::State& state) {
    WaveCase c;
    for (auto _ : state) {
        c.geometry.outcomeWave.reset();
        benchmark::DoNotOptimize(targetOutcomeWave(c.snapshot, c.geometry, {27, 32, 37}));
    }
    state.counters["marks"] = targetOutcomeWave(c.snapshot, c.geometry, {27, 32, 37})->hasMarks;
}
BENCHMARK(BM_OutcomeWaveRendered)->Unit(benchmark::kMicrosecond);

void BM_OutcomeWaveCached(benchmark::State& state) {
    WaveCase c;
    targetOutcomeWave(c.snapshot, c.geometry, {27, 32, 37});
    for (auto _ : state) {
        benchmark::DoNotOptimize(targetOutcomeWave(c.snapshot, c.geometry, {27, 32, 37}));
    }
}
BENCHMARK(BM_OutcomeWaveCached)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace tonvik
