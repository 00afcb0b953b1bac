#pragma once

// A panel over the fake host that runs Listen Runs through its own commands: the owning project
// has a time selection of 2 to 6 s, and the views' timer is stood in for by ticks of 1/30 s that
// move the host's transport on alike.

#include "tests/panel/PanelScene.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace tonvik::fixture {

struct RunPanelScene : PanelScene {
    static constexpr std::chrono::nanoseconds kTick{33'333'333};
    std::chrono::steady_clock::time_point clock{std::chrono::seconds(100)};

    // With a Norm Gain stage on the master, enabled, so that a Level Target can be previewed.
    RunPanelScene() {
        host.activeProject().listenWindowCandidates.timeSelection = ListenTimeRange{2.0, 6.0};
        fake::FakeNormGainStage stage;
        stage.identity = {"MASTER", "Master", "{NG}", 0, 0};
        stage.state = {0.0, -24.0, 24.0, true, false};
        host.activeProject().normGainStages = {stage};
    }

    // Renders four candidates from the preparation review, as the prepare button does.
    void prepareFromReview() {
        ASSERT_TRUE(panel->beginContextualCandidatePreparation());
        ASSERT_TRUE(panel->renderBlindPreparationReview());
        ASSERT_EQ(snapshot().preparedCandidateCount, 4);
    }

    ListenRunSnapshot snapshot() { return access().run().snapshot(false); }

    void playTransport() {
        host.transport = {.readable = true,
                          .playing = true,
                          .position = 2.0,
                          .loopRange = ListenTimeRange{2.0, 6.0},
                          .repeat = true};
    }

    // One tick of the views' timer.
    bool tick() {
        clock += kTick;
        host.advanceTransport(std::chrono::duration<double>(kTick).count());
        return panel->tickMatchTransitionForNativePanel(clock);
    }

    // Ticks until the run has no fade left.
    void tickThrough() {
        for (std::int32_t n = 0; access().run().matchTransitionInProgress(); ++n) {
            ASSERT_LT(n, 1000) << "the fade does not end";
            tick();
        }
    }

    // Resumes the audition from the panel and hears the first fade-in through.
    void beginAudition() {
        ASSERT_TRUE(panel->resumeAuditionProbe());
        playTransport();
        tickThrough();
    }

    // Votes for the side heard after a switch to it, the fades played through.
    void voteForSide(std::int32_t side) {
        if (snapshot().heardSide != side) {
            ASSERT_TRUE(panel->switchAuditionCandidate());
        }
        ASSERT_TRUE(panel->voteCurrentCandidate());
        tickThrough();
    }

    // Votes for side B until the first pass or the tournament has a result.
    void voteToResult() {
        for (std::int32_t n = 0; n < 20; ++n) {
            const ListenRunDecisionKind kind = snapshot().decisionKind;
            if (kind == ListenRunDecisionKind::soleSelection ||
                kind == ListenRunDecisionKind::tournamentWinner) {
                return;
            }
            voteForSide(1);
            if (::testing::Test::HasFatalFailure()) {
                return;
            }
        }
        FAIL() << "no result after 20 votes";
    }

    // The panel opened and its run voted, from the review, to a winner or a sole candidate.
    void runToResult() {
        prepareFromReview();
        beginAudition();
        voteToResult();
    }

    // Selecting Adjust ends the run; a preview of the heard side, restored, leaves the run in
    // the Adjust segment.
    void showAdjustKeepingTheRun() {
        ASSERT_TRUE(panel->enterCurrentCandidatePreview()) << snapshot().statusText;
        ASSERT_TRUE(panel->restoreProbeCandidate()) << snapshot().statusText;
        ASSERT_EQ(panel->selectedModeSegment(), 0);
    }

    // The host's values of the panel's two targets, by stable id.
    std::map<std::string, std::optional<double>> hostValues() {
        return {{gainId(), host.control(gainId()).value}, {modeId(), host.control(modeId()).value}};
    }
};

// A run voted to its result and, from the preview button, the result tried in the project.
struct PreviewScene : RunPanelScene {
    std::map<std::string, std::optional<double>> before;
    std::map<std::string, std::optional<double>> previewed;

    void openAtResult() {
        open();
        before = hostValues();
        runToResult();
    }

    void openInPreview() {
        openAtResult();
        ASSERT_FALSE(::testing::Test::HasFatalFailure());
        ASSERT_TRUE(panel->performPreviewAction(NativePanelPreviewAction::previewWinner, false));
        ASSERT_TRUE(panel->probeCandidateActive());
        previewed = hostValues();
        ASSERT_NE(previewed, before);
    }
};

} // namespace tonvik::fixture
