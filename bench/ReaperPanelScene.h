#pragma once

// A panel over REAPER's own adapter on the simulated REAPER, for the benchmarks of what the
// panel costs REAPER's UI thread: the given number of FX parameters captured as adjust targets
// (the even ones searched over a range, the odd ones over three pills), on tracks of one FX of
// twenty parameters each, stored in the project and loaded by the panel; the panel is shown in
// Adjust with capture on (or left off), and a first tick has run. A scene can hold besides as many
// tracks without targets (each with a send to the first), and an envelope over each of its targets.
// A blind audition over the targets can be begun, its timer ticked on a clock of the scene's own.

#include "mac/logic/ProductPanelState.h"
#include "model/AdjustTargetList.h"
#include "model/HostAdapter.h"
#include "panel/ReaperProbePanel.h"
#include "reaper/ReaperHostAdapter.h"
#include "standin/reaper/ReaperStandin.h"
#include "standin/reaper/StandinPcmSource.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace tonvik::bench {

inline constexpr int kParametersPerFx = 20;

inline void requireThat(bool holds, const char* what) {
    if (!holds) {
        throw std::runtime_error(what);
    }
}

struct ReaperPanelScene {
    standin::ReaperStandin host;
    ReaProject* project = host.addProject("/Users/mix/Songs/Bench.rpp");
    ReaProject* other = host.addProject("/Users/mix/Songs/Other.rpp");
    std::vector<MediaTrack*> tracks;
    std::unique_ptr<ReaperProbePanel> panel;
    std::chrono::steady_clock::time_point clock{std::chrono::seconds(100)};

    struct Shape {
        int otherTracks = 0;    // tracks without targets, after those with
        bool automated = false; // every target follows an envelope of two points
        int parametersPerFx = kParametersPerFx;
        bool capturing = true; // "Capture touched" on
    };

    explicit ReaperPanelScene(int targets) : ReaperPanelScene(targets, Shape{}) {}

    ReaperPanelScene(int targets, Shape shape) {
        host.selectProject(project);
        std::unique_ptr<HostAdapter> adapter = makeReaperHostAdapter(*host.api());
        AdjustTargetList list;
        for (int k = 0; k < targets; ++k) {
            const int parameter = k % shape.parametersPerFx;
            if (parameter == 0) {
                tracks.push_back(host.addTrack(project, "Track " + std::to_string(tracks.size())));
                std::vector<standin::Parameter> parameters;
                for (int p = 0; p < shape.parametersPerFx; ++p) {
                    parameters.push_back({.name = "P" + std::to_string(p),
                                          .ident = std::to_string(p),
                                          .value = 0.5});
                }
                host.addFx(tracks.back(), "EQ", std::move(parameters));
            }
            if (shape.automated) {
                TrackEnvelope* envelope = host.addFxEnvelope(tracks.back(), 0, parameter);
                envelope->points = {{.time = 0.0, .value = 0.25}, {.time = 600.0, .value = 0.75}};
            }
            host.touchParameter(tracks.back(), 0, parameter);
            std::optional<CapturedTarget> target = adapter->captureLastTouchedTarget();
            requireThat(target.has_value(), "a touched parameter is not captured");
            target->searchSetup = setupOf(*adapter, *target, k % 2 == 0);
            list.targets.push_back(std::move(*target));
        }
        for (int k = 0; k < shape.otherTracks; ++k) {
            MediaTrack* other = host.addTrack(project, "Other " + std::to_string(k));
            host.addSend(other, tracks.empty() ? project->master : tracks.front());
        }
        requireThat(adapter->saveAdjustTargets(list), "the targets are not stored");
        adapter.reset();
        host.lastTouched.reset();
        panel = std::make_unique<ReaperProbePanel>(*host.api(), nullptr,
                                                   makeReaperHostAdapter(*host.api()));
        panel->showOrRaise(TonvikPanelSurface::product);
        requireThat(panel->adjustTargets().targets.size() == static_cast<std::size_t>(targets),
                    "the panel did not load every target");
        if (shape.capturing) {
            requireThat(panel->setTouchedTargetCaptureEnabled(true), "capture does not switch on");
        }
        panel->tickTargetCaptureForAdjust();
        refresh();
    }

    static TargetSearchSetup setupOf(HostAdapter& adapter, const CapturedTarget& target,
                                     bool continuous) {
        auto value = [&](double normalized) {
            return adapter.resolveTargetSearchValue(target.identity, normalized).value();
        };
        TargetSearchSetup setup;
        if (continuous) {
            setup.continuous = ContinuousSearchSetup{value(0.2), value(0.8), value(0.5)};
            return setup;
        }
        setup.activeMode = TargetSearchMode::discrete;
        DiscreteSearchSetup discrete;
        for (const double normalized : {0.3, 0.5, 0.7}) {
            discrete.pills.push_back({"pill-" + std::to_string(discrete.pills.size() + 1),
                                      value(normalized), 1.0, false});
        }
        discrete.current = value(0.5);
        setup.discrete = discrete;
        return setup;
    }

    // A time selection of 2 to 6 s of a tone on the first track, looped, heard on an output.
    void placeListenWindow() {
        project->timeSelectionStart = project->loopStart = 2.0;
        project->timeSelectionEnd = project->loopEnd = 6.0;
        project->repeat = true;
        host.addHardwareOutput(project->master, "Output 1/2");
        host.addSourceItem(tracks.front(),
                           standin::StandinPcmSource::tone(220.0, 0.1, 48000.0, 8.0));
    }

    // Candidates prepared from the review over the listen window, and rendered.
    void prepareCandidates() {
        requireThat(panel->beginContextualCandidatePreparation(), "no preparation review");
        requireThat(panel->renderBlindPreparationReview(), "the candidates do not render");
    }

    // Candidates prepared over the listen window, the audition resumed on a playing, looping
    // transport and its first fade heard through.
    void beginAudition() {
        placeListenWindow();
        prepareCandidates();
        requireThat(panel->resumeAuditionProbe(), "the audition does not start");
        host.playState = 1;
        host.playPosition = 2.0;
        for (int n = 0; fadeTick(); ++n) {
            requireThat(n < 1000, "the fade does not end");
            passTick();
        }
    }

    // The time between two ticks of the views' timer passes on the host and the panel's clock.
    void passTick() {
        clock += std::chrono::nanoseconds(33'333'333);
        host.advancePlayback(1.0 / 30.0);
    }

    // The views' timer: the fade's tick, then capture's; true while a fade went on.
    bool fadeTick() {
        const bool faded = panel->tickMatchTransitionForNativePanel(clock);
        panel->tickTargetCaptureForAdjust();
        return faded;
    }

    // What the views read at a refresh of Listen: the panel's state and the decision strip.
    std::size_t listenRefresh() {
        const mac::ProductPanelState state =
            mac::gatherProductPanelState(*panel, mac::ProductViewFacts{});
        return static_cast<std::size_t>(panel->listenDecisionSnapshot().armedPosition) +
               state.statusText.size();
    }

    // What the views read at a refresh of Adjust: the panel's state and the rows' snapshots,
    // taken by reference as the rows view takes them.
    std::size_t refresh() {
        const mac::ProductPanelState state =
            mac::gatherProductPanelState(*panel, mac::ProductViewFacts{});
        const std::vector<TargetRowSnapshot>& rows = panel->adjustTargetRowSnapshots();
        requireThat(rows.size() == panel->adjustTargets().targets.size(), "a row is missing");
        return rows.size() + state.statusText.size();
    }
};

} // namespace tonvik::bench
