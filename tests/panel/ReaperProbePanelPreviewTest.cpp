// Live Preview from the panel, the window's close and focus prompts, and the match-fade tick.

#include "tests/panel/RunPanelScene.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace tonvik {
namespace {

using fixture::RunPanelScene;
using Action = NativePanelPreviewAction;

using fixture::PreviewScene;

TEST(ReaperProbePanelPreview, EnteringSelectsAdjustClosesTheSectionAndIsNotCaptured) {
    PreviewScene scene;
    scene.openAtResult();
    ReaperProbePanel& panel = *scene.panel;
    // An open section and the Blind segment (1) are set up first, so that the Adjust segment (0)
    // and the closed section below can only come from entering the preview.
    ASSERT_TRUE(panel.togglePreflightSection(ListenPreflightSection::levelTarget));
    ASSERT_EQ(panel.selectedModeSegment(), 1);
    EXPECT_EQ(panel.previewActionsPresentation(), PreviewActionsPresentation{}) << "Blind";

    // 3 enters the selected candidate's preview, as 2 does.
    ASSERT_TRUE(panel.performPreviewAction(Action::previewWinner, false));
    EXPECT_EQ(panel.selectedModeSegment(), 0);
    EXPECT_FALSE(panel.openPreflightSection());
    EXPECT_TRUE(panel.activeStateFocusWarningRequired());
    // The written values are the panel's own: the next capture step takes none of them.
    scene.host.touch(stableTargetId(fixture::parameterOf("T2", "F2", 3)));
    // Two ticks, so that a capture which needs more than one would show as well; the list has to
    // stay at its two targets.
    panel.tickTargetCaptureForAdjust();
    panel.tickTargetCaptureForAdjust();
    EXPECT_EQ(panel.adjustTargets().targets.size(), 2u);
    EXPECT_EQ(panel.previewActionsPresentation(),
              (PreviewActionsPresentation{"Apply Preview Candidate", Action::applyPreviewCandidate,
                                          "Restore Baseline", Action::restoreBaseline}));
    // Going back to Blind hides the buttons but does not end the preview, as the last expectation
    // of the test confirms.
    ASSERT_TRUE(panel.setSelectedModeSegment(1));
    EXPECT_EQ(panel.previewActionsPresentation(), PreviewActionsPresentation{})
        << "none in Blind during a preview either";
    // Both the stray value 6 and none answer false and leave the live preview alone.
    EXPECT_FALSE(panel.performPreviewAction(static_cast<Action>(6), false));
    EXPECT_FALSE(panel.performPreviewAction(Action::none, false));
    EXPECT_TRUE(panel.probeCandidateActive());
}

TEST(ReaperProbePanelPreview, ThePreviewButtonsFollowTheDecision) {
    PreviewScene scene;
    scene.open();
    ReaperProbePanel& panel = *scene.panel;
    EXPECT_EQ(panel.previewActionsPresentation(), PreviewActionsPresentation{}) << "no run";
    scene.runToResult();
    // A fatal failure inside a helper returns from that helper only. Without this check the test
    // would go on with a half-prepared scene.
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    scene.showAdjustKeepingTheRun();
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    // The run may end with a tournament winner or with another decision, so the expected label is
    // derived from the snapshot. Either way there is one button, and the second stays empty with
    // Action::none.
    const bool winner = scene.snapshot().decisionKind == ListenRunDecisionKind::tournamentWinner;
    EXPECT_EQ(panel.previewActionsPresentation(),
              winner ? (PreviewActionsPresentation{"Preview Winner", Action::previewWinner, "",
                                                   Action::none})
                     : (PreviewActionsPresentation{"Preview Candidate", Action::previewCandidate,
                                                   "", Action::none}));
    ASSERT_TRUE(panel.startBaselineMatchAgainstBefore());
    // Adjust has to be shown again before the buttons are read, since they are empty in Blind
    // whatever the decision is.
    scene.showAdjustKeepingTheRun();
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    EXPECT_EQ(panel.previewActionsPresentation(),
              (PreviewActionsPresentation{"Preview Candidate", Action::previewCandidate,
                                          "Preview Before", Action::previewBefore}));
}

TEST(ReaperProbePanelPreview, TryingSideBWhileItIsHeardSkipsTheSwitch) {
    PreviewScene scene;
    scene.open();
    scene.prepareFromReview();
    scene.beginAudition();
    // The audition may begin on either side. Side B is index 1, so one switch is made only when
    // side A (0) is heard.
    if (scene.snapshot().heardSide == 0) {
        ASSERT_TRUE(scene.panel->switchAuditionCandidate());
    }
    ASSERT_EQ(scene.snapshot().heardSide, 1);
    // Read before the command, so that the expectation names the candidate that was on side B at
    // that moment and not one a switch would have brought in.
    const std::int32_t heardNumber =
        scene.access().run().visualAuditionPresentation(false).candidateNumbers[1];
    ASSERT_TRUE(scene.panel->applyProbeCandidateB());
    EXPECT_EQ(scene.snapshot().preview.candidateNumber, heardNumber)
        << "a switch would have gone back to A";
}

TEST(ReaperProbePanelPreview, TheSafetyTextPutsTheBlockedSwitchFirstThenTheGesture) {
    RunPanelScene scene;
    ReaperProbePanel& panel = scene.open();
    scene.access().setGestureRestorePending(true);
    EXPECT_EQ(panel.activeSafetyStatus(),
              "Target gesture restoration is incomplete. Press Escape in the target row or retry "
              "a restore action before continuing.");
    // The pending gesture stays set while the block is added, so both conditions hold and the
    // changed text shows which one takes precedence.
    scene.blockInOther();
    EXPECT_EQ(panel.activeSafetyStatus(),
              "Project changed while Tonvik restore state is active\n"
              "Return to the prior project tab before using recovery actions");
}

TEST(ReaperProbePanelPreview, WithoutASwitchOrGestureTheSafetyTextIsTheRunEngines) {
    RunPanelScene plain;
    plain.open();
    plain.prepareFromReview();
    // With neither condition present the panel passes on the run engine's own text, so the two are
    // compared with each other and not with a literal.
    EXPECT_EQ(plain.panel->activeSafetyStatus(), plain.snapshot().presentation.safetyStatus);
}

// The answers of the close prompt while a preview is live; anything else keeps everything.
TEST(ReaperProbePanelPreview, TheCloseAnswersRestoreApplyOrDiscard) {
    // decision is cast to the enum, answer is the expected return value, runLeft says whether the
    // run is still there afterwards, and previewedKept whether the host holds the previewed values
    // or those from before the preview.
    struct Case {
        std::int32_t decision;
        bool answer;
        bool runLeft;
        bool previewedKept;
    };
    // For example, Case{2, true, false, true}: the call returns true, the run is idle and the
    // previewed values stay in the project. Answers 1 and 3 both end the run with the earlier
    // values back, while 0 returns false and changes nothing.
    for (const Case c : {Case{0, false, true, true}, Case{1, true, false, false},
                         Case{2, true, false, true}, Case{3, true, false, false}}) {
        PreviewScene scene;
        scene.openInPreview();
        ASSERT_FALSE(::testing::Test::HasFatalFailure());
        EXPECT_EQ(scene.panel->handleCandidatePreviewCloseDecision(
                      static_cast<CandidatePreviewCloseDecision>(c.decision), true),
                  c.answer)
            << c.decision;
        EXPECT_EQ(scene.snapshot().phase != ListenRunPhase::idle, c.runLeft) << c.decision;
        EXPECT_EQ(scene.hostValues(), c.previewedKept ? scene.previewed : scene.before)
            << c.decision;
    }
    // These lie just outside 0 to 3. Only the effect is judged here, not the returned value: the
    // preview stays live and the host keeps the previewed values.
    for (const std::int32_t stray : {4, -1}) {
        PreviewScene scene;
        scene.openInPreview();
        ASSERT_FALSE(::testing::Test::HasFatalFailure());
        scene.panel->handleCandidatePreviewCloseDecision(
            static_cast<CandidatePreviewCloseDecision>(stray), true);
        EXPECT_TRUE(scene.panel->probeCandidateActive()) << stray;
        EXPECT_EQ(scene.hostValues(), scene.previewed) << stray;
    }
}

// A value that names no answer does nothing: it never stops, cancels or applies.
TEST(ReaperProbePanelPreview, TheFocusAnswersActOnlyForTheirOwnValues) {
    struct Case {
        std::int32_t decision;
        bool answer;
        bool outputActive;
        bool runLeft;
    };
    // 0 lets the audition play on, 1 stops the output but keeps the run, and 2 ends the run as
    // well. Unlike in the close prompt, 3 is no answer here, so it returns false with output and
    // run untouched, just as -1 does.
    for (const Case c :
         {Case{0, true, true, true}, Case{1, true, false, true}, Case{2, true, false, false},
          Case{3, false, true, true}, Case{-1, false, true, true}}) {
        PreviewScene scene;
        scene.open();
        scene.prepareFromReview();
        scene.beginAudition();
        EXPECT_EQ(scene.panel->handleAuditionFocusDecision(
                      static_cast<AuditionFocusDecision>(c.decision)),
                  c.answer)
            << c.decision;
        EXPECT_EQ(scene.snapshot().outputActive, c.outputActive) << c.decision;
        EXPECT_EQ(scene.snapshot().phase != ListenRunPhase::idle, c.runLeft) << c.decision;
    }
    struct PreviewCase {
        std::int32_t decision;
        bool answer;
        bool previewLeft;
        bool previewedKept;
    };
    // 0 keeps the preview, 1 ends it with the earlier values back, and 2 ends it with the
    // previewed values kept. 3 and -1 return false and leave it live.
    for (const PreviewCase c :
         {PreviewCase{0, true, true, true}, PreviewCase{1, true, false, false},
          PreviewCase{2, true, false, true}, PreviewCase{3, false, true, true},
          PreviewCase{-1, false, true, true}}) {
        PreviewScene scene;
        scene.openInPreview();
        ASSERT_FALSE(::testing::Test::HasFatalFailure());
        // Values alone cannot tell an apply from doing nothing, because both leave the previewed
        // values in place. An added undo block would give the apply away, so the count is taken
        // before the decision.
        const std::uint64_t undoBlocks = scene.host.activeProject().winnerUndo.size();
        EXPECT_EQ(scene.panel->handlePreviewFocusDecision(
                      static_cast<PreviewFocusDecision>(c.decision), true),
                  c.answer)
            << c.decision;
        EXPECT_EQ(scene.panel->probeCandidateActive(), c.previewLeft) << c.decision;
        EXPECT_EQ(scene.hostValues(), c.previewedKept ? scene.previewed : scene.before)
            << c.decision;
        if (!c.answer) {
            EXPECT_EQ(scene.host.activeProject().winnerUndo.size(), undoBlocks) << c.decision;
        }
    }
}

// The panel's ticks against the run engine ticked by hand, one scene after the other (one
// simulated REAPER at a time): the host's gain writes must agree.
using GainWrites = std::vector<std::pair<ProbeCandidateSide, double>>;
using std::chrono::milliseconds;

// A run at the start of a match fade: the audition heard through, then a vote.
void startFade(RunPanelScene& scene) {
    scene.open();
    scene.prepareFromReview();
    scene.beginAudition();
    // The vote is what starts the fade. Gain writes made up to that point are cleared below, so
    // the log a test compares holds only what its own steps write.
    ASSERT_TRUE(scene.panel->voteCurrentCandidate());
    ASSERT_TRUE(scene.access().run().matchTransitionInProgress());
    scene.host.audition.gainScaleWrites.clear();
}

void tickPanel(RunPanelScene& scene, milliseconds after) {
    // Clock and transport move by the same amount before the tick, so the tick sees both at the
    // new time. The transport takes seconds: 33 ms becomes 0.033.
    scene.clock += after;
    scene.host.advanceTransport(std::chrono::duration<double>(after).count());
    scene.panel->tickMatchTransitionForNativePanel(scene.clock);
}

// The writes of the run engine advanced by each (elapsed seconds, transport time) step.
GainWrites referenceWrites(const std::vector<std::pair<double, milliseconds>>& steps,
                           bool afterFirstFade = false) {
    // Builds a scene of its own, so a caller's scene must be gone before this is called.
    RunPanelScene scene;
    startFade(scene);
    // Plays the first fade to its end and votes again, so the steps below run on the second fade.
    // Its writes are dropped, as startFade drops those before the first.
    if (afterFirstFade) {
        scene.tickThrough();
        EXPECT_TRUE(scene.panel->voteCurrentCandidate());
        scene.host.audition.gainScaleWrites.clear();
    }
    // Elapsed time and transport time are separate because they can differ: on a fade's first tick
    // the transport has moved on, yet the fade advances by 0.
    for (const auto& [elapsed, transport] : steps) {
        scene.host.advanceTransport(std::chrono::duration<double>(transport).count());
        scene.access().advanceRunFade(elapsed);
    }
    // Guards the comparisons: two empty logs would be equal and prove nothing. It is an EXPECT
    // because an ASSERT cannot be used in a function that returns a value.
    EXPECT_FALSE(scene.host.audition.gainScaleWrites.empty());
    return scene.host.audition.gainScaleWrites;
}

TEST(ReaperProbePanelPreview, TicksAdvanceTheFadeByTheTimeBetweenThem) {
    GainWrites ticked;
    {
        // The inner block destroys this scene before referenceWrites opens another; only the
        // copied writes outlive it.
        RunPanelScene scene;
        startFade(scene);
        ASSERT_FALSE(::testing::Test::HasFatalFailure());
        tickPanel(scene, milliseconds(500));
        tickPanel(scene, milliseconds(33));
        // Called directly and not through tickPanel, so that neither clock nor transport moves. A
        // time 5 ms before the last tick would give a negative step, which has to count as 0.0,
        // the third reference step.
        scene.panel->tickMatchTransitionForNativePanel(scene.clock - milliseconds(5));
        ticked = scene.host.audition.gainScaleWrites;
    }
    EXPECT_EQ(ticked,
              referenceWrites(
                  {{0.0, milliseconds(500)}, {0.033, milliseconds(33)}, {0.0, milliseconds(0)}}))
        << "the first tick starts the clock; an earlier time advances 0";
}

TEST(ReaperProbePanelPreview, ATickDuringACommandOrADragDoesNothingAndStartsNoClock) {
    // Each entry sets its hold with true and releases it with false, so the loop runs the same
    // steps for a running command and for a row drag.
    const std::vector<std::pair<const char*, std::function<void(RunPanelScene&, bool)>>> holds = {
        {"operation depth", [](RunPanelScene& s, bool on) { s.host.operationDepth = on ? 1 : 0; }},
        {"row drag",
         [](RunPanelScene& s, bool on) {
             if (on) {
                 ASSERT_TRUE(s.access().holdRowDragOutsideAdjust(RunPanelScene::gainId(),
                                                                 ContinuousTargetGesture::Center));
             } else {
                 ASSERT_TRUE(s.panel->cancelAdjustTargetRowGesture());
             }
         }},
    };
    // Computed once before the loop, so that its scene is gone by the time the loop opens its own.
    const GainWrites expected =
        referenceWrites({{0.0, milliseconds(300)}, {0.033, milliseconds(33)}});
    for (const auto& [name, hold] : holds) {
        RunPanelScene scene;
        startFade(scene);
        ASSERT_FALSE(::testing::Test::HasFatalFailure());
        hold(scene, true);
        // Had the held tick started the clock here, the 300 ms tick after the release would
        // advance the fade by 0.3 s and not by 0.0, and the writes would differ from the expected
        // ones.
        scene.clock += milliseconds(200);
        EXPECT_FALSE(scene.panel->tickMatchTransitionForNativePanel(scene.clock)) << name;
        EXPECT_TRUE(scene.host.audition.gainScaleWrites.empty()) << name;
        hold(scene, false);
        // Drops anything the release itself may have written, leaving only the two ticks to
        // compare.
        scene.host.audition.gainScaleWrites.clear();
        tickPanel(scene, milliseconds(300));
        tickPanel(scene, milliseconds(33));
        EXPECT_EQ(scene.host.audition.gainScaleWrites, expected) << name;
    }
}

TEST(ReaperProbePanelPreview, TheClockStopsWhenTheFadeEnds) {
    GainWrites ticked;
    {
        RunPanelScene scene;
        startFade(scene);
        ASSERT_FALSE(::testing::Test::HasFatalFailure());
        // Ends the first fade, during which the clock was running, and the vote then starts a
        // second one.
        scene.tickThrough();
        ASSERT_TRUE(scene.panel->voteCurrentCandidate());
        scene.host.audition.gainScaleWrites.clear();
        // A clock left running from the first fade would advance the new one by 2 s on this tick.
        // A stopped clock makes it a first tick again, advancing 0.0, and only the next one counts
        // its 33 ms.
        tickPanel(scene, milliseconds(2000));
        tickPanel(scene, milliseconds(33));
        ticked = scene.host.audition.gainScaleWrites;
    }
    // The true makes the reference go through a first fade and a second vote too, so both logs
    // start at the same point of the run.
    EXPECT_EQ(ticked, referenceWrites({{0.0, milliseconds(2000)}, {0.033, milliseconds(33)}}, true))
        << "the next fade starts its own clock";
}

} // namespace
} // namespace tonvik
