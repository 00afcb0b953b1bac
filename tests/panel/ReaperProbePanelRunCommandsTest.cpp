// The run commands as the panel gates them, and what they change of the panel.

#include "panel/ReaperProbePanelTexts.h"
#include "tests/panel/RunPanelScene.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace tonvik {
namespace {

using fixture::RunPanelScene;

// Runs a table of panel commands against two gates, a blocked project switch and a pending gesture
// restoration, and then follows single commands through a prepared run. The table tests build a
// fresh scene for each command, because a command that is let through changes the run. The later
// tests cover an undo during playback, the audition level, a refused drop-both, and a vote
// followed by applying the winner. Results are read from the run snapshot, the panel's own texts
// and the calls the fake host has recorded. Several tests clear that record right before the step
// under test, so that opening and preparing do not count.
struct CommandCase {
    const char* name;
    std::function<bool(ReaperProbePanel&)> run;
    bool newWork;
};

// Built once and shared by both table tests, which pick up a new entry by themselves. newWork is
// true where a pending gesture restoration must hold the command back. The three false entries,
// stopAudition, endListenRun and restoreAuditionRoutingHandoff, hand the live output back and must
// get through.
const std::vector<CommandCase>& commandCases() {
    static const std::vector<CommandCase> cases = {
        {"stopAudition", [](ReaperProbePanel& p) { return p.stopAudition(); }, false},
        {"endListenRun", [](ReaperProbePanel& p) { return p.endListenRun(); }, false},
        {"resumeAuditionProbe", [](ReaperProbePanel& p) { return p.resumeAuditionProbe(); }, true},
        {"applyAuditionWinner",
         [](ReaperProbePanel& p) { return p.applyAuditionWinner(true, false); }, true},
        {"startBaselineMatchAgainstBefore",
         [](ReaperProbePanel& p) { return p.startBaselineMatchAgainstBefore(); }, true},
        {"continueBaselineMatch", [](ReaperProbePanel& p) { return p.continueBaselineMatch(); },
         true},
        {"keepBaselineAndEndRun", [](ReaperProbePanel& p) { return p.keepBaselineAndEndRun(); },
         true},
        {"prepareAuditionTransportStart",
         [](ReaperProbePanel& p) { return p.prepareAuditionTransportStart(); }, true},
        {"restoreAuditionRoutingHandoff",
         [](ReaperProbePanel& p) { return p.restoreAuditionRoutingHandoff(); }, false},
        {"switchAuditionCandidate", [](ReaperProbePanel& p) { return p.switchAuditionCandidate(); },
         true},
        {"saveCurrentAuditionRender",
         [](ReaperProbePanel& p) { return p.saveCurrentAuditionRender(); }, true},
        {"retryMutedAudition", [](ReaperProbePanel& p) { return p.retryMutedAudition(); }, true},
        {"setAuditionLevel", [](ReaperProbePanel& p) { return p.setAuditionLevel(-14.0, true); },
         true},
        {"voteCurrentCandidate", [](ReaperProbePanel& p) { return p.voteCurrentCandidate(); },
         true},
        {"dropBoth", [](ReaperProbePanel& p) { return p.dropBoth(); }, true},
        {"confirmTournamentDropBoth",
         [](ReaperProbePanel& p) { return p.confirmTournamentDropBoth(); }, true},
        {"cancelTournamentDropBoth",
         [](ReaperProbePanel& p) { return p.cancelTournamentDropBoth(); }, true},
    };
    return cases;
}

TEST(ReaperProbePanelRunCommands, ABlockedSwitchRefusesEveryCommandAndReloadsNothing) {
    for (const CommandCase& command : commandCases()) {
        RunPanelScene scene;
        ReaperProbePanel& panel = scene.open();
        scene.blockInOther();
        // A fatal assertion inside a scene helper returns only from that helper, so the test has
        // to ask for it here or it would go on with a half-built scene.
        ASSERT_FALSE(::testing::Test::HasFatalFailure());
        const ListenRunSnapshot before = scene.snapshot();
        scene.host.calls.clear();
        EXPECT_FALSE(command.run(panel)) << command.name;
        EXPECT_EQ(scene.host.callCount("loadAdjustTargets"), 0u) << command.name;
        // The gate answers before the run engine can write a refusal of its own, so the status
        // text stays as it was.
        EXPECT_EQ(scene.snapshot().statusText, before.statusText) << command.name;
    }
}

// A gesture restoration left pending refuses new work before the run engine; the commands that
// give things back still reach it.
TEST(ReaperProbePanelRunCommands, NewWorkWaitsForAPendingGestureRestoration) {
    for (const CommandCase& command : commandCases()) {
        RunPanelScene scene;
        ReaperProbePanel& panel = scene.open();
        scene.prepareFromReview();
        // With the audition playing, outputActive tells the outcomes apart: it stays true when the
        // command was held back and turns false when it got through.
        scene.beginAudition();
        ASSERT_FALSE(::testing::Test::HasFatalFailure());
        // The flag is set directly instead of making a real gesture restoration fail.
        scene.access().setGestureRestorePending(true);
        const bool answered = command.run(panel);
        const ListenRunSnapshot after = scene.snapshot();
        if (command.newWork) {
            EXPECT_FALSE(answered) << command.name;
            EXPECT_TRUE(after.outputActive) << command.name;
        } else {
            EXPECT_TRUE(answered) << command.name;
            EXPECT_FALSE(after.outputActive) << command.name << " gives the live output back";
        }
    }
}

// REAPER's undo while the run plays edits the owning project: the run keeps its own recovery
// and texts, nothing asks the user to return to a tab, and the list the undo brought back is
// taken in once the recovery is done.
TEST(ReaperProbePanelRunCommands, AnUndoWhileTheRunPlaysIsAnEditOfTheProjectNotATabChange) {
    RunPanelScene scene;
    ReaperProbePanel& panel = scene.open();
    scene.prepareFromReview();
    scene.beginAudition();
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    // The panel holds two targets and the project now stores only Mode, so the list sizes checked
    // below, 2 and then 1, tell which list the panel holds.
    scene.storeTargets({RunPanelScene::modeId()}); // what the undo state held
    panel.notifyProjectUndo();
    EXPECT_TRUE(panel.refreshProjectStateIfChanged(true));
    EXPECT_FALSE(panel.projectSwitchBlocked());
    EXPECT_EQ(panel.activeSafetyStatus(), scene.snapshot().presentation.safetyStatus);
    EXPECT_NE(panel.activeSafetyStatus(), paneltext::kProjectSwitchBlocked);
    EXPECT_EQ(scene.snapshot().recoveryText,
              "Project Undo reload blocked until active restoration completes.");
    EXPECT_EQ(panel.adjustTargets().targets.size(), 2u) << "the run still holds its list";
    // Ending the run finishes the restoration that held the reload back. Once the refresh below
    // has run as well, the panel must hold the stored list.
    EXPECT_TRUE(panel.endListenRun());
    (void)panel.refreshProjectStateIfChanged(true);
    EXPECT_EQ(panel.adjustTargets().targets.size(), 1u);
}

TEST(ReaperProbePanelRunCommands, TheAuditionLevelIsHeardInBlindAndBecomesTheLevelTarget) {
    RunPanelScene scene;
    ReaperProbePanel& panel = scene.open();
    scene.prepareFromReview();
    const CandidateAppliedGainRequest stored = panel.optimizerLevelTarget();
    // Counts from the start of the scene, since this test does not clear the calls.
    const auto storedCalls = [&] { return scene.host.callCount("saveOptimizerLevelTarget"); };

    scene.showAdjustKeepingTheRun();
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    EXPECT_FALSE(panel.setAuditionLevel(-14.0, true)) << "refused in Adjust";
    EXPECT_EQ(panel.auditionLevel(), -18.0) << "the run engine never saw it";
    EXPECT_EQ(panel.auditionLevelText(), "Audition clip target: -18.0 LUFS-I");
    EXPECT_EQ(panel.optimizerLevelTarget(), stored);

    // Segment 0 is Adjust, where the level was just refused; segment 1 takes the change with the
    // same run still prepared.
    ASSERT_TRUE(panel.setSelectedModeSegment(1));
    // The second argument tells a finished change from one still under way: with false the text
    // carries the adjusting mark, with true it does not.
    ASSERT_TRUE(panel.setAuditionLevel(-15.5, false));
    EXPECT_EQ(panel.auditionLevelText(), "Audition clip target: -15.5 LUFS-I (adjusting)");
    ASSERT_TRUE(panel.setAuditionLevel(-14.0, true));
    EXPECT_EQ(panel.auditionLevelText(), "Audition clip target: -14.0 LUFS-I");
    EXPECT_EQ(panel.optimizerLevelTarget(),
              (CandidateAppliedGainRequest{CandidateAppliedGainMode::lufsIExact, -14.0,
                                           std::nullopt, std::nullopt, std::nullopt}));
    EXPECT_EQ(storedCalls(), 0u) << "the heard level is not saved to the project";
}

TEST(ReaperProbePanelRunCommands, ConfirmingATournamentDropBothWithoutOneIsTheEnginesRefusal) {
    RunPanelScene scene;
    ReaperProbePanel& panel = scene.open();
    scene.prepareFromReview();
    scene.host.calls.clear();
    EXPECT_FALSE(panel.confirmTournamentDropBoth());
    // No drop-both waits for confirmation, so the panel's gate lets the command through and this
    // text is the run engine's own.
    EXPECT_EQ(scene.snapshot().statusText, "Tournament Drop Both confirmation is unavailable.");
    EXPECT_EQ(scene.host.callCount("loadAdjustTargets"), 0u) << "a refusal reloads nothing";
}

TEST(ReaperProbePanelRunCommands, AVoteReloadsTheTargetsAndApplyWinnerEndsInAdjust) {
    RunPanelScene scene;
    ReaperProbePanel& panel = scene.open();
    // The Gain row is automated and written over: the rows show the applied value.
    scene.host.control(RunPanelScene::gainId()).automated = true;
    // Row 0 is the Gain target, the same row whose identity is read back at the end of the test.
    ASSERT_TRUE(
        panel.setAdjustTargetAutomationPolicy(0, AutomationTargetPolicy::replaceAutomation));
    scene.prepareFromReview();
    scene.beginAudition();
    scene.host.calls.clear();
    scene.voteForSide(1);
    // Only the fact of a reload matters here, not how often it happens, so the count has just a
    // lower bound.
    EXPECT_GE(scene.host.callCount("loadAdjustTargets"), 1u);
    scene.voteToResult();
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    ASSERT_TRUE(panel.applyWinnerActionAvailable());

    // Plants an entry for Mode, which is not automated. Applying the winner must leave the map
    // with Gain alone, so an apply that only added its own entry would fail the size check below.
    scene.access().setAutomatedTargetAppliedValue(RunPanelScene::modeId(), 0.123);
    scene.host.calls.clear();
    ASSERT_TRUE(panel.applyAuditionWinner(true, false));
    EXPECT_EQ(panel.selectedModeSegment(), 0);
    EXPECT_GE(scene.host.callCount("loadAdjustTargets"), 1u);
    const auto& applied = scene.access().runSettings().automatedTargetAppliedValues;
    ASSERT_EQ(applied.size(), 1u) << "the unautomated Mode row has no entry";
    const CapturedTarget& gain = panel.adjustTargets().targets.at(0);
    // The recorded value must equal what the host reads back for the Gain target after the apply.
    EXPECT_EQ(applied.at(RunPanelScene::gainId()), scene.host.getTargetValue(gain.identity));
}

} // namespace
} // namespace tonvik
