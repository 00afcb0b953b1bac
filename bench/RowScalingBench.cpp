// Rows as long as the stored texts admit: a row snapshot over many pills, pill suggestions over
// many outcome sites, an expanded row with a hovered pill among many pills, and revealing many
// rows at once. Each should grow no faster than what it holds.
#include "model/NumberText.h"
#include "rows/PillSuggestions.h"
#include "rows/TargetRowLayout.h"
#include "rows/TargetRowScrolling.h"
#include "rows/TargetRowSnapshot.h"
#include "tests/support/FakeHostAdapter.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace tonvik {
namespace {

ResolvedTargetValue hostValue(double coordinate) {
    return {coordinate, coordinate, std::nullopt, formatDouble(coordinate), coordinate};
}

// Pills spread evenly over the axis, one of them at the current value 0.5.
std::vector<DiscreteValuePill> spreadPills(int count) {
    std::vector<DiscreteValuePill> pills;
    for (int k = 0; k < count; ++k) {
        const double coordinate = k == count / 2 ? 0.5 : (k + 0.25) / count;
        pills.push_back({"pill-" + std::to_string(k + 1), hostValue(coordinate), 1.0, false});
    }
    return pills;
}

void BM_RowSnapshotPills(benchmark::State& state) {
    fake::FakeHostAdapter host;
    fake::FakeControl& volume = host.addTrackControl(TargetKind::trackVolume, "T", "Drums");
    volume.value = 0.5;
    CapturedTarget target = volume.capture;
    target.searchSetup = TargetSearchSetup{
        TargetSearchMode::discrete, std::nullopt,
        DiscreteSearchSetup{spreadPills(static_cast<int>(state.range(0))), hostValue(0.5)}};
    if (!makeTargetRowSnapshot(target, host)) {
        state.SkipWithError("no row");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(makeTargetRowSnapshot(target, host));
    }
}
BENCHMARK(BM_RowSnapshotPills)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// Sites over a continuous range, green, amber and red in turn, the middle one a winner.
void BM_PillSuggestionSites(benchmark::State& state) {
    const auto count = static_cast<int>(state.range(0));
    TargetSearchSetup setup;
    setup.activeMode = TargetSearchMode::continuous;
    setup.continuous = ContinuousSearchSetup{hostValue(0.0), hostValue(1.0), hostValue(0.5)};
    std::vector<TargetRowOutcomeSite> sites;
    for (int k = 0; k < count; ++k) {
        const double position = (k + 0.5) / count;
        sites.push_back({position, k % 3 == 0 ? 3 : 0, k % 3 == 1 ? 2 : 0, k % 3 == 2 ? 1 : 0,
                         k == count / 2 ? std::optional<double>(position) : std::nullopt});
    }
    const TargetSearchCoordinateResolver resolve = [](double coordinate) {
        return std::optional<ResolvedTargetValue>(hostValue(coordinate));
    };
    if (!suggestPills(setup, hostValue(0.5), sites, resolve, false)) {
        state.SkipWithError("no suggestion");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(suggestPills(setup, hostValue(0.5), sites, resolve, false));
    }
}
BENCHMARK(BM_PillSuggestionSites)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

TargetRowSnapshot discreteRow(int pills) {
    TargetRowSnapshot row;
    row.stableId = "fx:{0F2C6E1A}:{FX-7A1E}:1";
    row.primaryLabel = "Filter type";
    row.searchSetup.activeMode = TargetSearchMode::discrete;
    DiscreteTargetRowSnapshot part;
    for (const DiscreteValuePill& pill : spreadPills(pills)) {
        DiscreteTargetPillSnapshot& shown = part.pills.emplace_back();
        shown.pillId = pill.id;
        shown.value = pill.value;
        shown.weight = pill.weight;
        shown.current = pill.value.normalizedCoordinate == 0.5;
        shown.valueEditable = shown.weightEditable = shown.removable = true;
    }
    part.currentValue = hostValue(0.5);
    part.pillActionsEnabled = part.weightsEditable = true;
    row.discrete = part;
    return row;
}

// The hovered pill in the middle of the row, its action bar over many neighbours.
void BM_HoveredExpandedRow(benchmark::State& state) {
    TargetRowSnapshot row = discreteRow(static_cast<int>(state.range(0)));
    row.expanded = true;
    row.hoveredPillId = row.discrete->pills[row.discrete->pills.size() / 2].pillId;
    const TargetRowGeometry previous = layoutTargetRow(row, 760.0, 8.0, nullptr);
    if (!previous.discrete) {
        state.SkipWithError("no discrete geometry");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(layoutTargetRow(row, 760.0, 8.0, &previous));
    }
}
BENCHMARK(BM_HoveredExpandedRow)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Every other row of a long list revealed at once.
void BM_RevealRows(benchmark::State& state) {
    const auto count = static_cast<int>(state.range(0));
    std::vector<TargetRowSnapshot> snapshots;
    std::vector<std::string> ids;
    for (int i = 0; i < count; ++i) {
        TargetRowSnapshot row = discreteRow(3);
        row.stableId = "fx:{0F2C6E1A}:{FX-7A1E}:" + std::to_string(i);
        if (i % 2 == 1) {
            ids.push_back(row.stableId);
        }
        snapshots.push_back(std::move(row));
    }
    const std::vector<TargetRowGeometry> rows =
        layoutTargetRows(snapshots, 760.0, 8.0, 8.0, nullptr);
    for (auto _ : state) {
        benchmark::DoNotOptimize(scrollTargetRowsToReveal(rows, ids, 0.0, 600.0));
    }
}
BENCHMARK(BM_RevealRows)->Arg(200)->Arg(3200)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace tonvik
