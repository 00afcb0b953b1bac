// What the panel's views cost REAPER's UI thread in a real window, over REAPER's own adapter on
// the simulated REAPER: the main view's refresh from the panel (its state, the rows' snapshots
// and their layout) and the drawing of the whole window that follows, with 20 and 200 targets
// shown in Adjust, nothing moved and after one target's value moved. Each reports the refresh
// part and the REAPER calls apart. The goal at 200 rows: refresh and draw within 8 ms, the
// refresh within 1 ms. The "apart" cases split the refresh: the panel reads first (its state
// and the rows' snapshots, as the refresh asks them: "panel ms"), then the views refresh with
// the panel answering from what it just read ("views ms"); "views own ms" leaves out what those
// answers cost, timed once more after the drawing. Runs on a display (tests/mac/with-display.sh
// provides one). The pointer's moves over 200 rows: below.

#import "mac/TonvikAdjustTargetRowsView.h"
#import "mac/TonvikProbeView.h"
#import "standin/appkit/TonvikSyntheticEvents.h"

#include "bench/ReaperPanelScene.h"
#include "mac/logic/ProductPanelState.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <ctime>

namespace tonvik::bench {
namespace {

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

enum class Refresh { whole, apart };

// The panel's main view in a window of the size it first opens at, shown, then closed.
struct PanelWindow {
    NSWindow* window = nil;
    TonvikProbeView* view = nil;

    explicit PanelWindow(ReaperProbePanel& panel) {
        window = [[NSWindow alloc] initWithContentRect:NSMakeRect(100, 100, 620, 586)
                                             styleMask:NSWindowStyleMaskTitled
                                               backing:NSBackingStoreBuffered
                                                 defer:NO];
        [window setReleasedWhenClosed:NO];
        view = [[TonvikProbeView alloc] initWithPanel:&panel];
        [window setContentView:view];
        [view setFrameSize:NSMakeSize(620, 586)];
        [window makeKeyAndOrderFront:nil];
        // The window server maps the window meanwhile.
        [[NSRunLoop currentRunLoop] runUntilDate:[NSDate dateWithTimeIntervalSinceNow:0.3]];
    }
    ~PanelWindow() {
        [view shutdown];
        [window close];
        [view release];
        [window release];
    }
    PanelWindow(const PanelWindow&) = delete;
    PanelWindow& operator=(const PanelWindow&) = delete;
};

// What the refresh asks of the panel: its state for the surface and the rows' snapshots.
void readPanel(ReaperProbePanel& panel) {
    benchmark::DoNotOptimize(mac::gatherProductPanelState(panel, {}));
    benchmark::DoNotOptimize(panel.adjustTargetRowSnapshots().data());
}

void RefreshAndDraw(benchmark::State& state, bool oneTargetMoved, Refresh refresh) {
    NSAutoreleasePool* pool = [[NSAutoreleasePool alloc] init];
    {
        ReaperPanelScene scene(static_cast<int>(state.range(0)));
        const PanelWindow shown(*scene.panel);
        NSWindow* window = shown.window;
        TonvikProbeView* view = shown.view;
        standin::Parameter& first = scene.tracks.front()->fx.front().parameters[2];
        int step = 0;
        double refreshSeconds = 0.0;
        double panelSeconds = 0.0;
        double calls = 0.0;
        double panelCalls = 0.0;
        double warmPanelSeconds = 0.0;
        std::int64_t passes = 0;
        for (auto _ : state) {
            if (oneTargetMoved) {
                // The user turns one of the targets' knobs in the plug-in's window.
                first.value = 0.25 + 0.5 * static_cast<double>(++step % 2);
                scene.host.touch(scene.project);
            }
            scene.host.clearCallLog();
            const auto start = std::chrono::steady_clock::now();
            if (refresh == Refresh::apart) {
                readPanel(*scene.panel);
                panelSeconds += secondsSince(start);
                panelCalls += static_cast<double>(scene.host.callLogSize());
            }
            [view refreshFromPanel];
            const double refreshed = secondsSince(start);
            calls += static_cast<double>(scene.host.callLogSize());
            [window display];
            state.SetIterationTime(secondsSince(start));
            refreshSeconds += refreshed;
            ++passes;
            if (refresh == Refresh::apart) {
                // What the panel's answers cost the refresh when it has just read: the views' own
                // part is the rest.
                const auto again = std::chrono::steady_clock::now();
                readPanel(*scene.panel);
                warmPanelSeconds += secondsSince(again);
            }
        }
        const double count = passes == 0 ? 1.0 : static_cast<double>(passes);
        state.counters["refresh ms"] = 1000.0 * refreshSeconds / count;
        state.counters["REAPER calls"] = calls / count;
        if (refresh == Refresh::apart) {
            state.counters["panel ms"] = 1000.0 * panelSeconds / count;
            state.counters["views ms"] = 1000.0 * (refreshSeconds - panelSeconds) / count;
            state.counters["views own ms"] =
                1000.0 * (refreshSeconds - panelSeconds - warmPanelSeconds) / count;
            state.counters["panel calls"] = panelCalls / count;
            state.counters["views calls"] = (calls - panelCalls) / count;
        }
    } // the window closes before the pool goes
    [pool release];
}

BENCHMARK_CAPTURE(RefreshAndDraw, nothingMoved, false, Refresh::whole)
    ->Arg(20)
    ->Arg(200)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RefreshAndDraw, oneTargetMoved, true, Refresh::whole)
    ->Arg(20)
    ->Arg(200)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RefreshAndDraw, nothingMovedApart, false, Refresh::apart)
    ->Arg(20)
    ->Arg(200)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RefreshAndDraw, oneTargetMovedApart, true, Refresh::apart)
    ->Arg(20)
    ->Arg(200)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// What a pointer move over the rows costs: the rows view's answer to the move and the window's
// redrawing of what it marked. "hoverChanges" moves between a pill of one row and a pill of the
// next, each move changing the look of both; "nothingChanges" moves within one pill. Real time
// and CPU time per move with its redrawing, the CPU time of the rows view's answer alone ("move
// CPU us"), and the REAPER calls a move makes.
enum class PointerMove { hoverChanges, nothingChanges };

double threadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

NSPoint centreOf(const TargetRowRect& rect, double dx) {
    return NSMakePoint(rect.x + rect.width / 2 + dx, rect.y + rect.height / 2);
}

void PointerMoves(benchmark::State& state, PointerMove kind) {
    NSAutoreleasePool* pool = [[NSAutoreleasePool alloc] init];
    {
        ReaperPanelScene scene(static_cast<int>(state.range(0)));
        const PanelWindow shown(*scene.panel);
        NSWindow* window = shown.window;
        TonvikProbeView* view = shown.view;
        [view refreshFromPanel];
        [window display];
        TonvikAdjustTargetRowsView* rows = [view valueForKey:@"adjustTargetRowsView"];
        const mac::TargetRowsViewState& rowsState = [rows state];
        requireThat(rowsState.rows.size() == static_cast<std::size_t>(state.range(0)),
                    "the rows view does not show every target");
        requireThat(rowsState.rows[1].discrete && rowsState.rows[3].discrete,
                    "the odd rows have no pills");
        const NSPoint first = centreOf(rowsState.rows[1].discrete->pills[0].rect, 0);
        const NSPoint second = kind == PointerMove::hoverChanges
                                   ? centreOf(rowsState.rows[3].discrete->pills[0].rect, 0)
                                   : centreOf(rowsState.rows[1].discrete->pills[0].rect, 1);
        NSEvent* events[] = {tonvikMouseEvent(NSMouseMoved, rows, first),
                             tonvikMouseEvent(NSMouseMoved, rows, second)};
        [rows mouseMoved:events[1]];
        [window displayIfNeeded];
        scene.host.clearCallLog();
        std::size_t step = 0;
        double calls = 0.0;
        double moveSeconds = 0.0;
        for (auto _ : state) {
            const double before = threadCpuSeconds();
            [rows mouseMoved:events[++step % 2]];
            moveSeconds += threadCpuSeconds() - before;
            [window displayIfNeeded];
            calls += static_cast<double>(scene.host.callLogSize());
            scene.host.clearCallLog();
        }
        requireThat(rowsState.snapshots[1].hoveredPillId.has_value() ==
                        (kind == PointerMove::nothingChanges || step % 2 == 0),
                    "the pointer does not hover the pill it is over");
        const double moves = static_cast<double>(std::max<std::size_t>(step, 1));
        state.counters["REAPER calls"] = calls / moves;
        state.counters["move CPU us"] = 1e6 * moveSeconds / moves;
    } // the window closes before the pool goes
    [pool release];
}

BENCHMARK_CAPTURE(PointerMoves, hoverChanges, PointerMove::hoverChanges)
    ->Arg(200)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(PointerMoves, nothingChanges, PointerMove::nothingChanges)
    ->Arg(200)
    ->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace tonvik::bench

int main(int argc, char** argv) {
    NSAutoreleasePool* pool = [[NSAutoreleasePool alloc] init];
    [NSApplication sharedApplication];
    [NSApp finishLaunching];
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    [pool release];
    return 0;
}
