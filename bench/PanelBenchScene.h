/*
 * Builds a panel over a fake host, ready to be measured. The constructor writes a target list into
 * the active project as text, opens the panel on it, prepares a run and switches capture on, in
 * that order. It ends by emptying the host's call log, so a benchmark that then makes one panel
 * call can read that call's host calls from the log's size. A setup step that fails its check
 * throws.
 */
#pragma once

// The scene of the panel and view benchmarks: 20 parameters of one EQ on the fake host, the
// even ones searched over a range and the odd ones over three pills, with four candidates
// prepared over them; capture is on and the watch has begun.

#include "model/AdjustTargetText.h"
#include "panel/ReaperProbePanel.h"
#include "standin/reaper/ReaperStandin.h"
#include "tests/panel/PanelPreparationCommand.h"
#include "tests/panel/ReaperProbePanelTestAccess.h"
#include "tests/support/FakeHostAdapter.h"

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

namespace tonvik::bench {

inline constexpr std::int32_t kTargets = 20;

inline void require(bool holds, const char* what) {
    if (!holds) {
        throw std::runtime_error(what);
    }
}

inline ResolvedTargetValue resolved(fake::FakeHostAdapter& host, const CapturedTarget& target,
                                    double value) {
    return host.resolveTargetSearchValue(target.identity, value).value();
}

struct PanelBenchScene {
    // Declared before the panel, which is built on its API, so it is destroyed after it.
    standin::ReaperStandin reaper;
    // Not owning: the adapter belongs to the panel, so this pointer is good only while the panel
    // lives.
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
            // A copy: the search setup added below leaves the fake control's own capture as it
            // was.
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
                    // Numbered by the size before the push: 0.3 becomes pill-1, 0.5 pill-2, 0.7
                    // pill-3.
                    id += std::to_string(discrete.pills.size() + 1);
                    discrete.pills.push_back({id, resolved(*host, target, value), 1.0, false});
                }
                // Equals the control's value and the middle pill.
                discrete.current = resolved(*host, target, 0.5);
                setup.discrete = discrete;
            }
            target.searchSetup = setup;
            list.targets.push_back(std::move(target));
        }
        // The panel is handed no list directly, so the text must be stored before it is built and
        // shown.
        host->activeProject().storedTargetsText = serializeAdjustTargets(list);
        panel =
            std::make_unique<ReaperProbePanel>(*reaper.api(), nullptr, std::move(owned), 0x5eedu);
        panel->showOrRaise(TonvikPanelSurface::product);
        prepareRun();
        require(panel->setTouchedTargetCaptureEnabled(true), "capture does not switch on");
        // Takes the first tick after switching on, so that a benchmark's own tick finds nothing
        // touched.
        panel->tickTargetCaptureForAdjust();
        host->calls.clear();
    }

    void prepareRun() {
        const std::optional<ListenRunPreparationCommand> command =
            fixture::fourCandidatePreparation(*panel);
        require(command.has_value(), "a target has no plan");
        ReaperProbePanelTestAccess access(*panel);
        require(access.prepareRunBehindThePanel(*command).status == ListenRunCommandStatus::applied,
                "the run is not prepared");
    }
};

} // namespace tonvik::bench
