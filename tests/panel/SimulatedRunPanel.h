#pragma once

// The simulated REAPER's panel scene with a Listen Run over it: the owning tab has a time
// selection of 2 to 6 s, the panel prepares four candidates from its review, and the views'
// timer is stood in for by REAPER's main loop turning, the transport playing.

#include "tests/panel/ReaperProbePanelTestAccess.h"
#include "tests/reaper/ManualReaperClock.h"
#include "tests/support/SimulatedReaperPanel.h"

#include <chrono>
#include <memory>
#include <string>

namespace tonvik::fixture {

struct SimulatedRunPanel : SimulatedReaperPanel {
    std::chrono::steady_clock::time_point clock{std::chrono::seconds(100)};

    SimulatedRunPanel() {
        owning->timeSelectionStart = 2.0;
        owning->timeSelectionEnd = 2.5;
        // The master plays on the audio device's first pair of outputs, as in a new project.
        reaper.addHardwareOutput(owning->master, "Out 1/2");
    }

    // The panel opened, the adapter's waits passing on a clock of the scene's own, which the
    // simulated REAPER shares.
    ReaperProbePanel& openOnManualClock() {
        ReaperProbePanel& opened = open();
        auto owned = std::make_unique<test::ManualReaperClock>();
        test::ManualReaperClock* manual = owned.get();
        static_cast<ReaperHostAdapter&>(opened.hostAdapter()).setClock(std::move(owned));
        reaper.clock = [manual] { return manual->now(); };
        return opened;
    }

    ListenRunSnapshot snapshot() {
        return ReaperProbePanelTestAccess(*panel).run().snapshot(false);
    }

    // What the panel's preparation review renders, as the prepare button does.
    bool prepare() {
        return panel->beginContextualCandidatePreparation() &&
               panel->renderBlindPreparationReview() && snapshot().preparedCandidateCount == 4;
    }

    // One turn of the views' timer, the transport moving on alike.
    void tick() {
        clock += std::chrono::milliseconds(33);
        reaper.advancePlayback(0.033);
        (void)panel->tickMatchTransitionForNativePanel(clock);
    }

    bool tickThrough() {
        for (int n = 0; n < 1000; ++n) {
            if (!ReaperProbePanelTestAccess(*panel).run().matchTransitionInProgress()) {
                return true;
            }
            tick();
        }
        return false;
    }

    // The audition resumed and heard, then side B voted until the run has a result.
    bool voteToResult() {
        if (!panel->resumeAuditionProbe()) {
            return false;
        }
        reaper.playState = 1;
        reaper.playPosition = 2.0;
        if (!tickThrough()) {
            return false;
        }
        for (int n = 0; n < 20; ++n) {
            const ListenRunDecisionKind kind = snapshot().decisionKind;
            if (kind == ListenRunDecisionKind::soleSelection ||
                kind == ListenRunDecisionKind::tournamentWinner) {
                return panel->applyWinnerActionAvailable();
            }
            if (snapshot().heardSide != 1 && !panel->switchAuditionCandidate()) {
                return false;
            }
            if (!tickThrough() || !panel->voteCurrentCandidate() || !tickThrough()) {
                return false;
            }
        }
        return false;
    }
};

} // namespace tonvik::fixture
