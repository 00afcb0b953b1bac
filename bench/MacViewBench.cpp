// The rows view's light refresh runs 30 times a second and on every pointer move: the layout
// pass over the panel's snapshots with the last frame passed in, then the check whether the
// native controls may stay; after one row's value moved, the relayout of that row alone. For
// 200 rows it should take at most 1 ms. The product surface's
// refresh, one gathering of the panel's state and its placement, runs after every command and
// at least four times a second: with 20 targets and a prepared run, at most 1 ms too.
#include "bench/PanelBenchScene.h"
#include "mac/logic/ProductPanelPlacement.h"
#include "mac/logic/ProductPanelState.h"
#include "mac/logic/TargetRowsControlKeep.h"
#include "mac/logic/TargetRowsLayoutPass.h"
#include "panel/ReaperProbePanel.h"
#include "standin/reaper/ReaperStandin.h"
#include "tests/support/FakeHostAdapter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tonvik::mac {
namespace {

ResolvedTargetValue at(double coordinate, const std::string& label) {
    return {coordinate, coordinate, std::nullopt, label, std::nullopt};
}

// Row i: continuous when even, else discrete over five pills; every third row has votes.
TargetRowSnapshot benchRow(int i) {
    TargetRowSnapshot row;
    row.stableId = "fx:{5A1C0E7B-2D44-4F0A-8C39-" + std::to_string(700000000000 + i) +
                   "}:" + std::to_string(i);
    row.primaryLabel = i % 2 == 0 ? "Release time" : "Oversampling";
    row.secondaryLabel = "Bus " + std::to_string(i / 8) + " / Compressor";
    row.participates = row.effectivelyParticipates = true;
    row.varyControlShown = row.varyEnabled = row.hideEnabled = row.setupEnabled = true;
    if (i % 2 == 0) {
        row.searchSetup.activeMode = TargetSearchMode::continuous;
        row.continuous =
            ContinuousTargetRowSnapshot{at(0.15, "40 ms"), at(0.5, "120 ms"), at(0.85, "400 ms")};
        row.minimumDraggable = row.centerDraggable = row.maximumDraggable = true;
    } else {
        row.searchSetup.activeMode = TargetSearchMode::discrete;
        DiscreteTargetRowSnapshot part;
        for (int k = 0; k < 5; ++k) {
            DiscreteTargetPillSnapshot pill;
            pill.pillId = "pill-" + std::to_string(k + 1);
            pill.value = at(0.05 + 0.22 * k, std::to_string(1 << k) + "x");
            pill.weight = 1.0 + (k % 3);
            pill.eligible = true;
            pill.current = k == 1;
            pill.valueEditable = pill.weightEditable = pill.removable = true;
            part.pills.push_back(pill);
        }
        part.currentValue = part.pills[1].value;
        part.pillActionsEnabled = part.weightsEditable = true;
        row.discrete = part;
    }
    if (i % 3 == 0) {
        row.outcomeSites = {{0.25, 2, 1, 0, std::nullopt}, {0.6, 1, 3, 1, 0.6}};
    }
    return row;
}

struct RowsBenchScene {
    standin::ReaperStandin reaper;
    std::unique_ptr<ReaperProbePanel> panel;
    std::vector<TargetRowSnapshot> snapshots;
    TargetRowsViewState state;

    explicit RowsBenchScene(int rows) {
        panel = std::make_unique<ReaperProbePanel>(
            *reaper.api(), nullptr, std::make_unique<fake::FakeHostAdapter>(), 0x5eedu);
        for (int i = 0; i < rows; ++i) {
            snapshots.push_back(benchRow(i));
        }
        // Two frames, so that the second is laid out over the first.
        for (int k = 0; k < 2; ++k) {
            adoptTargetRowsFrame(state, layoutTargetRowsPass(*panel, state, snapshots, 760.0));
        }
    }
};

void lightRefresh(benchmark::State& state, RowsBenchScene& scene) {
    for (auto _ : state) {
        TargetRowsFrame frame =
            layoutTargetRowsPass(*scene.panel, scene.state, scene.snapshots, 760.0);
        bool kept = targetRowsKeepControls(scene.state.snapshots, scene.state.previousRows,
                                           frame.snapshots, frame.rows, true);
        benchmark::DoNotOptimize(kept);
        adoptTargetRowsFrame(scene.state, std::move(frame));
    }
}

void BM_RowsLightRefresh(benchmark::State& state) {
    RowsBenchScene scene(static_cast<int>(state.range(0)));
    lightRefresh(state, scene);
}
BENCHMARK(BM_RowsLightRefresh)->Arg(200)->Unit(benchmark::kMicrosecond);

// With the pointer on a pill of a discrete row: hovered and focused, no preview asked.
void BM_RowsLightRefreshHovering(benchmark::State& state) {
    RowsBenchScene scene(static_cast<int>(state.range(0)));
    const TargetRowGeometry& row = scene.state.rows[1];
    const TargetRowRect& pill = row.discrete->pills[2].rect;
    scene.state.pointer = TargetRowPoint{pill.x + 7, pill.y + 7};
    scene.state.hoveredPill =
        DiscreteTargetRowHit{row.stableId, "pill-3", DiscreteTargetRowRegion::Pill};
    scene.state.focusedPill =
        DiscreteTargetRowHit{row.stableId, "pill-2", DiscreteTargetRowRegion::Pill};
    lightRefresh(state, scene);
}
BENCHMARK(BM_RowsLightRefreshHovering)->Arg(200)->Unit(benchmark::kMicrosecond);

// After one row's value moved: only that row is laid out again over the frame held.
void BM_RowsRelayoutOneMoved(benchmark::State& state) {
    RowsBenchScene scene(static_cast<int>(state.range(0)));
    ContinuousTargetRowSnapshot& moved = *scene.snapshots[2].continuous;
    int step = 0;
    for (auto _ : state) {
        const bool up = ++step % 2 == 0;
        moved.center = up ? at(0.5, "120 ms") : at(0.3, "90 ms");
        const std::optional<TargetRowsRelayout> relayout =
            relayoutChangedTargetRows(*scene.panel, scene.state, scene.snapshots, 760.0);
        bench::require(relayout && relayout->changed.size() == 1, "the row is not laid out alone");
    }
}
BENCHMARK(BM_RowsRelayoutOneMoved)->Arg(200)->Unit(benchmark::kMicrosecond);

// A measurer about as dear as a real one: it walks the text.
ProductTextExtent characterWidths(std::string_view text, const ProductFont& font,
                                  double wrapWidth) {
    double width = 0;
    for (const char c : text) {
        width += (c == ' ' ? 0.3 : 0.55) * font.size;
    }
    const double lines = wrapWidth > 0 && width > wrapWidth ? std::ceil(width / wrapWidth) : 1;
    return {wrapWidth > 0 ? std::min(width, wrapWidth) : width, lines * font.size * 1.25};
}

void BM_ProductSurfaceRefresh(benchmark::State& state) {
    bench::PanelBenchScene scene;
    bench::require(scene.panel->setSelectedModeSegment(1), "the Blind segment is refused");
    ProductPanelState gathered = gatherProductPanelState(*scene.panel, {});
    bench::require(gathered.varyingTargetCount == bench::kTargets, "a target does not vary");
    bench::require(deriveProductState(gathered).runLive, "the run is not shown");
    state.counters["host calls"] = static_cast<double>(scene.host->calls.size());
    scene.host->logCalls = false;
    for (auto _ : state) {
        const ProductPanelState panelState = gatherProductPanelState(*scene.panel, {});
        benchmark::DoNotOptimize(placeProductPanel(panelState, 620, 586, characterWidths));
    }
}
BENCHMARK(BM_ProductSurfaceRefresh)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace tonvik::mac
