// The views tick touched-target capture and the match fades 30 times a second and rebuild the
// target rows and the run's texts at every refresh, so one capture tick with nothing touched, one
// build of the rows of a 20-target list with a prepared run, one fade tick during a fade-in and
// one refresh of the run's texts must each stay well inside a frame: the goal is 0.2 ms.
#include "model/AdjustTargetText.h"
#include "panel/ReaperProbePanel.h"
#include "standin/reaper/ReaperStandin.h"
#include "tests/panel/PanelPreparationCommand.h"
#include "tests/panel/ReaperProbePanelTestAccess.h"
#include "tests/support/FakeHostAdapter.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

namespace tonvik {
namespace {

constexpr std::int32_t kTargets = 20;

void require(bool holds, const char* what) {
    if (!holds) {
        throw std::runtime_error(what);
    }
}

ResolvedTargetValue resolved(fake::FakeHostAdapter& host, const CapturedTarget& target,
                             double value) {
    return host.resolveTargetSearchValue(target.identity, value).value();
}

// 20 parameters of one EQ, the even ones searched over a range and the odd ones over three
// pills, with four candidates prepared over them; capture is on and the watch has begun.
struct PanelBenchScene {
    standin::ReaperStandin reaper;
    fake::FakeHostAdapter* host = nullptr;
    std::unique_ptr<ReaperProbePanel> panel;

    PanelBenchScene() {
        auto owned = std::make_unique<fake::FakeHostAdapter>();
        host = owned.get();
        host->renderEachHandle();
        host->rendering.gain = CandidateAppliedGain{0.0, true};
        host->addTrack("T1", "Vocals");
        AdjustTargetList list;
        for (std::int32_t k = 0; k < kTargets; ++k) {
            std::string name = "P";
            name += std::to_string(k);
            fake::FakeControl& control = host->addFxParameter("T1", "F1", k, name, "EQ");
            control.value = 0.5;
            CapturedTarget target = control.capture;
            TargetSearchSetup setup;
            if (k % 2 == 0) {
                setup.continuous = ContinuousSearchSetup{resolved(*host, target, 0.2),
                                                         resolved(*host, target, 0.8),
                                                         resolved(*host, target, 0.5)};
            } else {
                setup.activeMode = TargetSearchMode::discrete;
                DiscreteSearchSetup discrete;
                for (const double value : {0.3, 0.5, 0.7}) {
                    std::string id = "pill-";
                    id += std::to_string(discrete.pills.size() + 1);
                    discrete.pills.push_back({id, resolved(*host, target, value), 1.0, false});
                }
                discrete.current = resolved(*host, target, 0.5);
                setup.discrete = discrete;
            }
            target.searchSetup = setup;
            list.targets.push_back(std::move(target));
        }
        host->activeProject().storedTargetsText = serializeAdjustTargets(list);
        panel =
            std::make_unique<ReaperProbePanel>(*reaper.api(), nullptr, std::move(owned), 0x5eedu);
        panel->showOrRaise(TonvikPanelSurface::product);
        prepareRun();
        require(panel->setTouchedTargetCaptureEnabled(true), "capture does not switch on");
        panel->tickTargetCaptureForAdjust();
        host->calls.clear();
    }

    void prepareRun() {
        const std::optional<ListenRunPreparationCommand> command =
            fixture::fourCandidatePreparation(*panel);
        require(command.has_value(), "a target has no plan");
        ReaperProbePanelTestAccess access(*panel);
        require(access.run().prepareCandidates(*command).status == ListenRunCommandStatus::applied,
                "the run is not prepared");
    }
};

void CaptureTickWithNothingTouched(benchmark::State& state) {
    PanelBenchScene scene;
    require(!scene.panel->tickTargetCaptureForAdjust(), "the tick reports a change");
    state.counters["host calls"] = static_cast<double>(scene.host->calls.size());
    scene.host->logCalls = false;
    for (auto _ : state) {
        benchmark::DoNotOptimize(scene.panel->tickTargetCaptureForAdjust());
    }
}

void TargetRowSnapshots(benchmark::State& state) {
    PanelBenchScene scene;
    require(scene.panel->adjustTargetRowSnapshots().size() == kTargets, "a row is missing");
    state.counters["host calls"] = static_cast<double>(scene.host->calls.size());
    scene.host->logCalls = false;
    for (auto _ : state) {
        benchmark::DoNotOptimize(scene.panel->adjustTargetRowSnapshots());
    }
}

// The audition resumed from the panel with the transport playing, and the first fade-in begun by
// one tick; later ticks at the same time point hold the fade where it is.
std::chrono::steady_clock::time_point beginFadeIn(PanelBenchScene& scene) {
    require(scene.panel->resumeAuditionProbe(), "the audition does not resume");
    scene.host->transport = {.readable = true,
                             .playing = true,
                             .position = 2.0,
                             .loopRange = ListenTimeRange{2.0, 6.0},
                             .repeat = true};
    const std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now();
    scene.panel->tickMatchTransitionForNativePanel(now);
    ReaperProbePanelTestAccess access(*scene.panel);
    require(access.run().matchTransitionInProgress(), "no fade-in runs");
    scene.host->calls.clear();
    return now;
}

void FadeTickDuringFadeIn(benchmark::State& state) {
    PanelBenchScene scene;
    const std::chrono::steady_clock::time_point now = beginFadeIn(scene);
    require(scene.panel->tickMatchTransitionForNativePanel(now), "the tick is refused");
    state.counters["host calls"] = static_cast<double>(scene.host->calls.size());
    scene.host->logCalls = false;
    for (auto _ : state) {
        benchmark::DoNotOptimize(scene.panel->tickMatchTransitionForNativePanel(now));
    }
}

void RunTextsRefresh(benchmark::State& state) {
    PanelBenchScene scene;
    beginFadeIn(scene);
    require(scene.panel->comparisonPresentation().comparisonVisible, "no comparison is shown");
    scene.panel->listenDecisionSnapshot();
    scene.panel->productRunStatus();
    state.counters["host calls"] = static_cast<double>(scene.host->calls.size());
    scene.host->logCalls = false;
    for (auto _ : state) {
        benchmark::DoNotOptimize(scene.panel->comparisonPresentation());
        benchmark::DoNotOptimize(scene.panel->listenDecisionSnapshot());
        benchmark::DoNotOptimize(scene.panel->productRunStatus());
    }
}

BENCHMARK(CaptureTickWithNothingTouched)->Unit(benchmark::kMicrosecond);
BENCHMARK(FadeTickDuringFadeIn)->Unit(benchmark::kMicrosecond);
BENCHMARK(RunTextsRefresh)->Unit(benchmark::kMicrosecond);
BENCHMARK(TargetRowSnapshots)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace tonvik
