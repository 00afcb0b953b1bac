// The texts and flags the panel makes of the run snapshot.

#include "tests/panel/RunPanelScene.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tonvik {
namespace {

using fixture::RunPanelScene;

// Checks how the panel turns a run snapshot into its status line, output text, button titles and
// comparison presentation. Some tests pass in a snapshot built by hand, which lets them vary one
// field at a time without a run; the others drive a scene through preparation, votes and result
// and compare the panel with what the run engine reports. The same snapshot can give different
// texts, because an open review, a blocked switch, the visual mode, the discard setting and the
// Norm Gain stages also decide what is shown. This sentence and the next are the two that the
// panel adds to a status.
constexpr const char* kDiscardWarning = "Sound-affecting REAPER edits discard this tournament.";
constexpr const char* kLoudnessNote =
    "Some audio has no measurable loudness; its level is unverified.";

// Snapshots given to the status text of a panel without a run, whose levels are unverified.
TEST(ReaperProbePanelRunStatus, TheStatusLineAddsWarningAndNoteExceptToTheCompletedIdleRun) {
    RunPanelScene scene;
    ReaperProbePanel& panel = scene.open();
    // The loudness note depends on this: it is expected below because the level of a panel without
    // a run is unverified.
    ASSERT_FALSE(scene.access().run().auditionLevelVerified());
    const auto snapshot = [](ListenRunDecisionKind kind, std::string status, bool output) {
        ListenRunSnapshot s;
        s.phase = ListenRunPhase::prepared;
        s.decisionKind = kind;
        s.preparedCandidateCount = 4;
        s.outputActive = output;
        s.presentation.runStatus = std::move(status);
        return s;
    };
    using Kind = ListenRunDecisionKind;
    struct Case {
        ListenRunSnapshot snapshot;
        std::string expected;
    };
    const std::string warning = kDiscardWarning;
    const std::string note = kLoudnessNote;
    // The warning goes in after the first line of the status and the note at the very end. An
    // empty status begins with the warning, and without active output the warning is left out. The
    // noContender case gets neither, even with its output active.
    const std::vector<Case> cases = {
        {snapshot(Kind::noContender, "Done", true), "Done"},
        {snapshot(Kind::firstPassMatch, "Match 1\nPlaying", true),
         "Match 1\n" + warning + "\nPlaying\n" + note},
        {snapshot(Kind::firstPassMatch, "Match 1", true), "Match 1\n" + warning + "\n" + note},
        {snapshot(Kind::firstPassMatch, "", true), warning + "\n" + note},
        {snapshot(Kind::firstPassMatch, "Paused", false), "Paused\n" + note},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(panel.productRunStatus(c.snapshot), c.expected) << c.expected;
    }
    scene.host.settings.auditionDiscardWarning = false;
    // Switching the setting off removes the warning from the same snapshot but leaves the note.
    EXPECT_EQ(panel.productRunStatus(cases[1].snapshot), "Match 1\nPlaying\n" + note);
}

TEST(ReaperProbePanelRunStatus, TheReviewShowsWhatWentWrong) {
    RunPanelScene scene;
    ReaperProbePanel& panel = scene.open();
    ASSERT_TRUE(panel.beginContextualCandidatePreparation());
    ListenRunSnapshot run;
    run.presentation.runStatus = "Ready";
    EXPECT_EQ(panel.productRunStatus(run), "") << "the review shows no run status";
    run.statusText = "Refused.";
    EXPECT_EQ(panel.productRunStatus(run), "") << "a message that did not fail is not shown";
    // The same message appears once it is marked as needing attention.
    run.statusIsAttention = true;
    EXPECT_EQ(panel.productRunStatus(run), "Refused.");
    // A recovery text takes the place of the attention message, which is still set.
    run.recoveryText = "Restore first.";
    EXPECT_EQ(panel.productRunStatus(run), "Restore first.");
    EXPECT_EQ(panel.comparisonPresentation(), ComparisonPresentation{}) << "review open";
}

TEST(ReaperProbePanelRunStatus, ABlockedSwitchShowsItsOwnTexts) {
    RunPanelScene blocked;
    blocked.open();
    blocked.blockInOther();
    EXPECT_EQ(blocked.panel->productRunStatus(),
              "Project changed while Tonvik restore state is active\n"
              "Recovery is available only in the owning project");
    EXPECT_EQ(blocked.panel->productOutputStatus(), "Output restoration needed");
    // Side 0 is a valid side, yet a blocked switch shows no values for it.
    EXPECT_EQ(blocked.panel->visualCandidateTargetValues(0), "");
}

TEST(ReaperProbePanelRunStatus, TheVisualModeLeadsWithTheLastDecisionAndShowsTheSides) {
    RunPanelScene scene;
    ReaperProbePanel& panel = scene.open();
    ASSERT_TRUE(panel.setVisualModeEnabled(true));
    EXPECT_TRUE(scene.host.settings.visualMode);
    scene.prepareFromReview();
    scene.beginAudition();
    // A vote is needed first, since without one there is no last decision to lead with.
    scene.voteForSide(1);
    const VisualAuditionPresentation visual = scene.access().run().visualAuditionPresentation(true);
    ASSERT_FALSE(visual.lastDecisionText.empty());
    const std::string status = panel.productRunStatus();
    // rfind with position 0 can match only at the very start, so this is a test for a prefix.
    EXPECT_EQ(status.rfind(visual.lastDecisionText + "\n", 0), 0u) << status;
    // Index 1 is side B. Index 2 lies past the two sides and gives an empty text.
    EXPECT_EQ(panel.visualCandidateTargetValues(1), visual.renderedValuesB);
    EXPECT_FALSE(panel.visualCandidateTargetValues(1).empty());
    EXPECT_EQ(panel.visualCandidateTargetValues(2), "");
    const ListenDecisionSnapshot decision = panel.listenDecisionSnapshot();
    EXPECT_TRUE(decision.visualMode);
    EXPECT_EQ(decision.candidateNumbers, visual.candidateNumbers);
    EXPECT_TRUE(decision.decisionsEnabled);
    EXPECT_EQ(decision.armedPosition, scene.snapshot().heardSide);

    ASSERT_TRUE(panel.setVisualModeEnabled(false));
    EXPECT_FALSE(scene.host.settings.visualMode);
    // The vote is still part of the run; only the panel stops showing it, along with the values of
    // the sides.
    EXPECT_EQ(panel.productRunStatus().find(visual.lastDecisionText), std::string::npos);
    EXPECT_EQ(panel.visualCandidateTargetValues(1), "");
}

// Visual mode on, the run voted to its winner and the winner's Baseline Match begun.
void startBaselineMatchInVisualMode(RunPanelScene& scene) {
    // The visual mode is switched on before the votes, so the run reaches its result with it in
    // force.
    ASSERT_TRUE(scene.panel->setVisualModeEnabled(true));
    scene.runToResult();
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    ASSERT_TRUE(scene.panel->startBaselineMatchAgainstBefore());
    scene.tickThrough();
}

// The Baseline Match is a match of its own: the vote that ended the tournament and its "Next
// match ready." do not stand above the line that names it.
TEST(ReaperProbePanelRunStatus, TheBaselineMatchLeadsWithItsOwnLine) {
    RunPanelScene scene;
    ReaperProbePanel& panel = scene.open();
    startBaselineMatchInVisualMode(scene);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    ASSERT_EQ(scene.snapshot().decisionKind, ListenRunDecisionKind::baselineMatch);
    // The run still holds the text of the deciding vote, so its absence below is the panel's
    // choice and not the lack of a text.
    ASSERT_FALSE(scene.access().run().visualAuditionPresentation(false).lastDecisionText.empty());
    const std::string status = panel.productRunStatus();
    EXPECT_EQ(status.find("Next match ready."), std::string::npos) << status;
    // The status begins directly with the run's own line, with no decision text above it.
    EXPECT_EQ(status.rfind(scene.snapshot().presentation.runStatus, 0), 0u) << status;
    EXPECT_NE(status.find(" vs. Before Match: Before vs Candidate #"), std::string::npos) << status;
}

// Contenders prepared from the Baseline Match begin a first pass of their own: no vote stands
// above its first match until one is cast in it.
TEST(ReaperProbePanelRunStatus, ANewFirstPassLeadsWithItsOwnVotesOnly) {
    RunPanelScene scene;
    ReaperProbePanel& panel = scene.open();
    startBaselineMatchInVisualMode(scene);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    ASSERT_TRUE(panel.renderSelectedPreparation());
    // The transport has to play and the timer has to tick before the first match of the new
    // contenders is under way.
    scene.playTransport();
    scene.tickThrough();
    ASSERT_EQ(scene.snapshot().decisionKind, ListenRunDecisionKind::firstPassMatch);
    std::string status = panel.productRunStatus();
    EXPECT_EQ(status.find("Voted for"), std::string::npos) << status;
    EXPECT_EQ(status.rfind(scene.snapshot().presentation.runStatus, 0), 0u) << status;
    // The first vote of the new pass brings the decision line back to the top.
    scene.voteForSide(1);
    status = panel.productRunStatus();
    EXPECT_EQ(status.rfind("Voted for #", 0), 0u) << status;
}

TEST(ReaperProbePanelRunStatus, TheComparisonPresentationOfAWinnerFollowsTheNormGainStage) {
    RunPanelScene scene;
    ReaperProbePanel& panel = scene.open();
    scene.runToResult();
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    scene.showAdjustKeepingTheRun();
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    EXPECT_EQ(panel.comparisonPresentation(), ComparisonPresentation{}) << "Adjust";
    ASSERT_TRUE(panel.setSelectedModeSegment(1));
    // Taken while the stage is enabled; the later presentations must repeat it, some with a
    // further line above.
    const std::string status = panel.productRunStatus();

    fake::FakeNormGainStage& stage = scene.host.activeProject().normGainStages.at(0);
    ComparisonPresentation shown = panel.comparisonPresentation();
    EXPECT_TRUE(shown.comparisonVisible);
    EXPECT_TRUE(shown.applyWinnerAvailable);
    EXPECT_TRUE(shown.applyWithLevelAvailable);
    EXPECT_EQ(shown.runStatus, status);
    EXPECT_EQ(shown.applyWithLevelLabel, "Apply winner with audition level");

    // A bypassed stage does not stop the apply with level. The label stays the same and only a
    // notice is put above the status.
    stage.state.enabled = false;
    shown = panel.comparisonPresentation();
    EXPECT_TRUE(shown.applyWithLevelAvailable);
    EXPECT_EQ(shown.applyWithLevelLabel, "Apply winner with audition level");
    EXPECT_EQ(shown.runStatus,
              "Norm Gain is bypassed. Applying stores the gain until you enable it.\r\n" + status);

    // Clearing the list destroys the stage that the reference names, so a copy is kept for the
    // next case. The copy is taken while the stage is bypassed.
    const fake::FakeNormGainStage kept = stage;
    scene.host.activeProject().normGainStages.clear();
    shown = panel.comparisonPresentation();
    EXPECT_EQ(shown.runStatus, status);
    // Without a stage the level can still be applied, and the label, not the status, says that one
    // will be added.
    EXPECT_EQ(shown.applyWithLevelLabel, "Apply winner with audition level\n"
                                         "(Norm Gain will be added to end of master chain)");

    // With two stages the apply with level is withdrawn. The label loses its second line, and the
    // run engine's reason stands above the status.
    scene.host.activeProject().normGainStages = {kept, kept};
    shown = panel.comparisonPresentation();
    EXPECT_FALSE(shown.applyWithLevelAvailable);
    EXPECT_EQ(shown.applyWithLevelLabel, "Apply winner with audition level");
    const WinnerAuditionLevelAvailability refused =
        scene.access().run().winnerAuditionLevelAvailability();
    // An empty reason would let the comparison below pass without showing anything to the user.
    ASSERT_FALSE(refused.reason.empty());
    EXPECT_EQ(shown.runStatus, refused.reason + "\r\n" + status);
}

TEST(ReaperProbePanelRunStatus, TitlesAndLabelsFollowTheMaskAndTheDecision) {
    RunPanelScene scene;
    ReaperProbePanel& panel = scene.open();
    ListenRunSnapshot run;
    EXPECT_EQ(panel.comparisonActionTitle(run), "Candidate vs. Before Match");
    // Three tournament candidates make the title speak of a winner instead of a candidate.
    run.tournamentCandidateCount = 3;
    EXPECT_EQ(panel.comparisonActionTitle(run), "Winner vs. Before Match");
    // The action to continue takes precedence: the tournament count is still 3, yet the title is
    // no longer about a winner.
    run.availableActions = kListenActionContinueBaselineMatch;
    EXPECT_EQ(panel.comparisonActionTitle(run), "Continue Match");
    EXPECT_EQ(panel.cancelRunButtonTitle(), "Cancel Run");
    EXPECT_EQ(panel.blindModeLabel(), "Blind");
    EXPECT_EQ(panel.productOutputStatus(), "Live output");
}

} // namespace
} // namespace tonvik
