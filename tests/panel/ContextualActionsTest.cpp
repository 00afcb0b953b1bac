// The contextual action sheet: what each situation offers, its key, and the panel's dispatch.

#include "panel/ContextualActions.h"

#include "tests/panel/RunPanelScene.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace tonvik {
namespace {

using Command = ContextualActionCommand;
using Kind = ListenRunDecisionKind;
using fixture::RunPanelScene;

// One row of the table: a change to a default snapshot and environment, and the sheet expected
// from it. Whatever setUp leaves alone keeps its default, so a case shows exactly which fields
// bring about its situation.
struct SheetCase {
    const char* name;
    std::function<void(ListenRunSnapshot&, ContextualActionEnvironment&)> setUp;
    // In the table, 0 is no sheet, 1 a recovery, 2 a live preview, 3 an audition still holding the
    // output, 4 a choice made against Before, 5 a winner or sole candidate, and 6 a prepared
    // comparison.
    std::int32_t situation;
    std::string heading;
    // The command's numeric value and its label, in the order shown. The numbers pin the
    // enumerators' values, so renumbering the commands fails here.
    std::vector<std::pair<std::int32_t, std::string>> rows; // Back is left out
    Command defaultCommand = Command::back;
};

// Besides the wording, the table fixes which condition wins when several hold. Cases that set two
// conditions are there for that precedence, so keep both when changing one of them.
std::vector<SheetCase> sheetCases() {
    const std::string discard = "Discard candidates & hear my project";
    const std::string more = "Make more candidates…";
    return {
        {"preset recovery hides a paused audition",
         [](ListenRunSnapshot& s, ContextualActionEnvironment& e) {
             // An active output alone would give situation 3, as the held output case shows;
             // preset recovery suppresses it.
             e.fxPresetRecoveryActive = true;
             s.outputActive = true;
         },
         0,
         "",
         {}},
        {"winner rollback",
         [](ListenRunSnapshot& s, auto&) {
             s.recoveryKind = ListenRunRecoveryKind::winnerRollbackPending;
         },
         1,
         "Restore settings before continuing",
         {{17, "Restore settings from before apply"}}},
        {"project change, even during preset recovery",
         [](ListenRunSnapshot& s, ContextualActionEnvironment& e) {
             s.recoveryKind = ListenRunRecoveryKind::projectChangePending;
             // Preset recovery hides a paused audition but not this: a pending project change
             // still has to offer the way back.
             e.fxPresetRecoveryActive = true;
             e.owningProjectName = "Mix";
         },
         1,
         "Go back to the original project",
         {{18, "Go back to Mix"}}},
        {"project change without a name",
         [](ListenRunSnapshot& s, auto&) {
             s.recoveryKind = ListenRunRecoveryKind::projectChangePending;
         },
         1,
         "Go back to the original project",
         {{18, "Go back to source project"}}},
        {"restoration of a live preview",
         [](ListenRunSnapshot& s, auto&) {
             s.recoveryKind = ListenRunRecoveryKind::restoration;
             // The live preview would otherwise give situation 2. The restoration wins, and
             // because a preview is live it offers command 19 where a plain restoration offers 15.
             s.preview.liveApplyActive = true;
         },
         1,
         "Finish restoring the preview",
         {{19, "Retry restore baseline"}}},
        {"stale routing",
         [](ListenRunSnapshot& s, auto&) { s.recoveryKind = ListenRunRecoveryKind::staleRouting; },
         1,
         "Restore my project sound",
         {{16, "Restore my project sound"}}},
        {"stale audition",
         [](ListenRunSnapshot& s, auto&) { s.staleAuditionRecovery = true; },
         1,
         "Restore my project sound",
         {{16, "Restore my project sound"}}},
        {"restoration",
         [](ListenRunSnapshot& s, auto&) {
             // Here the safety state alone asks for restoration; the recovery kind keeps its
             // default.
             s.recoverySafety = ListenRunSafety::restorationRequired;
         },
         1,
         "Restore before continuing",
         {{15, "Try restoring again"}}},
        {"stale prepared set",
         [](ListenRunSnapshot& s, auto&) { s.preparedSetStale = true; },
         1,
         "End changed comparison",
         {{3, "End comparison"}}},
        {"recovery phase alone",
         [](ListenRunSnapshot& s, auto&) { s.phase = ListenRunPhase::recoveryPending; },
         1,
         "Restore before continuing",
         {{15, "Try restoring again"}, {3, discard}}},
        {"the review hides the run",
         [](ListenRunSnapshot& s, ContextualActionEnvironment& e) {
             // The review takes precedence over the active output in the same way as preset
             // recovery does.
             e.blindPreparationReviewVisible = true;
             s.outputActive = true;
         },
         0,
         "",
         {}},
        {"preview of Before, resume unavailable",
         [](ListenRunSnapshot& s, auto&) {
             // No available action is set, yet the resume row is still listed. Whether it is
             // enabled is checked in a test of its own.
             s.preview.liveApplyActive = true;
             s.preview.kind = PreviewKind::before;
         },
         2,
         "Trying Before in project context",
         {{8, "Restore baseline"},
          {9, "Keep preview changes & finish"},
          {5, "Resume blind audition"},
          {3, "Discard run & enable live output"}}},
        {"preview of #3 with further candidates",
         [](ListenRunSnapshot& s, auto&) {
             s.preview.liveApplyActive = true;
             s.preview.candidateNumber = 3;
             // The extend action is what adds the row for further candidates, which the case
             // before this one lacks. It goes in before the discard row, which stays last ahead of
             // Back.
             s.availableActions = kListenActionResumeAudition | kListenActionExtendIteration;
         },
         2,
         "Trying #3 in project context",
         {{8, "Restore baseline"},
          {9, "Keep preview changes & finish"},
          {5, "Resume blind audition"},
          {10, "Prepare further candidates"},
          {3, "Discard run & enable live output"}}},
        {"held output",
         [](ListenRunSnapshot& s, auto&) {
             s.outputActive = true;
             // A decision is already there, but the active output comes first: situation 3, not 5.
             // This is also the only case whose default is not Back; the default is the second
             // row, not the first.
             s.decisionKind = Kind::tournamentWinner;
         },
         3,
         "Continue audition or stop?",
         {{2, "Listen to original project output (keep candidates)"},
          {1, "Continue audition"},
          {3, discard}},
         Command::continueAudition},
        {"winner #3",
         [](ListenRunSnapshot& s, auto&) {
             s.decisionKind = Kind::tournamentWinner;
             // The number goes into both the heading and the label of command 7. The next case
             // leaves it out and expects wording without a number.
             s.decisionCandidateNumber = 3;
         },
         5,
         "Your winner is #3",
         {{11, "Keep winner & finish"},
          {12, "Hear winner against Before"},
          {7, "Try winner #3 in my mix (temporary apply)"},
          {10, more},
          {3, discard}}},
        {"winner without a number",
         [](ListenRunSnapshot& s, auto&) { s.decisionKind = Kind::tournamentWinner; },
         5,
         "Your winner is ready",
         {{11, "Keep winner & finish"},
          {12, "Hear winner against Before"},
          {7, "Try this winner in my mix (temporary apply)"},
          {10, more},
          {3, discard}}},
        {"candidate without a number",
         [](ListenRunSnapshot& s, auto&) { s.decisionKind = Kind::soleSelection; },
         5,
         "Your candidate is ready",
         {{11, "Keep winner & finish"},
          {12, "Hear winner against Before"},
          {7, "Try this candidate in my mix (temporary apply)"},
          {10, more},
          {3, discard}}},
        {"candidate #2",
         [](ListenRunSnapshot& s, auto&) {
             // A sole selection shares situation 5 and its five commands with a tournament winner;
             // only the heading and the label of command 7 differ.
             s.decisionKind = Kind::soleSelection;
             s.decisionCandidateNumber = 2;
         },
         5,
         "Candidate #2 is ready",
         {{11, "Keep winner & finish"},
          {12, "Hear winner against Before"},
          {7, "Try #2 in my mix (temporary apply)"},
          {10, more},
          {3, discard}}},
        {"the candidate chosen over Before",
         [](ListenRunSnapshot& s, auto&) {
             s.decisionKind = Kind::baselineCandidateSelected;
             // The choice was made against Before, so the offer is to keep comparing instead of to
             // hear the winner against Before again.
             s.decisionCandidateNumber = 2;
         },
         4,
         "You chose candidate #2",
         {{11, "Keep winner & finish"}, {13, "Keep comparing"}, {3, discard}}},
        {"Before chosen",
         [](ListenRunSnapshot& s, auto&) { s.decisionKind = Kind::baselineBeforeSelected; },
         4,
         "You chose Before",
         {{14, "Keep Before & finish"}, {13, "Keep comparing"}, {3, discard}}},
        {"a prepared comparison with everything",
         [](ListenRunSnapshot& s, auto&) {
             s.phase = ListenRunPhase::prepared;
             // With all four actions available, all four rows appear. The next case has only
             // cancel and extend and gets the discard row alone, so extending does not by itself
             // bring the row for more candidates here.
             s.availableActions = kListenActionCancelRun | kListenActionResumeAudition |
                                  kListenActionPreviewDecisionCandidate | kListenActionTournament;
         },
         6,
         "Continue comparing?",
         {{5, "Continue comparing"},
          {6, "Try this candidate in my mix (temporary apply)"},
          {10, more},
          {3, discard}}},
        {"a prepared comparison to discard only",
         [](ListenRunSnapshot& s, auto&) {
             s.phase = ListenRunPhase::prepared;
             // Cancelling is what makes the sheet appear at all: the last case has the same phase
             // without it and gets no sheet.
             s.availableActions = kListenActionCancelRun | kListenActionExtendIteration;
         },
         6,
         "Continue comparing?",
         {{3, discard}}},
        {"prepared without cancelling",
         [](ListenRunSnapshot& s, auto&) { s.phase = ListenRunPhase::prepared; },
         0,
         "",
         {}},
    };
}

TEST(ContextualActions, EachSituationOffersItsRowsInOrder) {
    for (const SheetCase& c : sheetCases()) {
        // Fresh objects for each case, so nothing set by an earlier one can leak into the next.
        ListenRunSnapshot snapshot;
        ContextualActionEnvironment environment;
        c.setUp(snapshot, environment);
        const ContextualActionsPresentation sheet =
            contextualActionsPresentation(snapshot, environment);
        EXPECT_EQ(sheet.situation, c.situation) << c.name;
        EXPECT_EQ(sheet.heading, c.heading) << c.name;
        EXPECT_EQ(sheet.defaultCommand, c.defaultCommand) << c.name;
        if (c.situation == 0) {
            // Compares the whole presentation with a default one, so a leftover key, row or detail
            // fails too. The row checks below do not apply then.
            EXPECT_EQ(sheet, ContextualActionsPresentation{}) << c.name;
            continue;
        }
        std::vector<std::pair<std::int32_t, std::string>> rows;
        for (const ContextualActionRow& row : sheet.rows) {
            rows.emplace_back(static_cast<std::int32_t>(row.command), row.label);
            EXPECT_TRUE(row.detail.empty()) << c.name;
        }
        auto expected = c.rows;
        // Back has the value 0 and closes every sheet, which is why the table leaves it out.
        expected.emplace_back(0, "Back");
        EXPECT_EQ(rows, expected) << c.name;
        // Only the two situations that follow a decision carry an automatic key; recoveries,
        // previews and held auditions do not.
        EXPECT_EQ(sheet.automaticKey.has_value(), c.situation == 4 || c.situation == 5) << c.name;
        // The cases leave the recovery text at its default, so this shows that the sheet puts no
        // detail of its own in its place.
        EXPECT_EQ(sheet.detail, snapshot.recoveryText) << c.name;
    }
}

// Only the live preview is set, with no resume action, so the row is present but disabled. Without
// a reason from the environment a standard sentence stands in, and a given reason replaces it.
TEST(ContextualActions, AnUnavailableResumeIsDisabledWithItsReason) {
    ListenRunSnapshot snapshot;
    snapshot.preview.liveApplyActive = true;
    ContextualActionEnvironment environment;
    std::optional<ContextualActionRow> resume = contextualActionRow(
        contextualActionsPresentation(snapshot, environment), Command::resumeAudition);
    ASSERT_TRUE(resume);
    EXPECT_FALSE(resume->enabled);
    EXPECT_EQ(resume->disabledReason, "The exact originating audition is unavailable.");
    environment.resumeUnavailableReason = "Busy.";
    resume = contextualActionRow(contextualActionsPresentation(snapshot, environment),
                                 Command::resumeAudition);
    EXPECT_EQ(resume->disabledReason, "Busy.");
    // Looking up a command that the sheet does not list gives an empty optional, not a disabled
    // row.
    EXPECT_FALSE(contextualActionRow(contextualActionsPresentation(snapshot, environment),
                                     Command::keepWinnerAndFinish));
}

// Gives the fields distinct values so that a lost or swapped one changes the expected text. A
// change to the key's format has to be made here as well.
TEST(ContextualActions, TheKeyFingerprintsTheSituationAndTheEnvironment) {
    ListenRunSnapshot snapshot;
    snapshot.phase = ListenRunPhase::prepared;
    snapshot.decisionKind = Kind::tournamentWinner;
    // The top bit is set on purpose: the key must print the mask as an unsigned decimal,
    // 9223372036855301120, where a signed conversion would give a negative number.
    snapshot.availableActions = 0x8000000000080400u;
    snapshot.targetBrowserRevision = 7;
    // From here to the candidate id, the values appear in the key in the order they are set:
    // 1:2:5:2:1:42.
    snapshot.heardSide = 1;
    snapshot.completedIterationCount = 2;
    snapshot.currentMatchNumber = 5;
    snapshot.tournamentRoundNumber = 2;
    snapshot.tournamentMatchNumber = 1;
    snapshot.decisionCandidateId = 42;
    snapshot.decisionCandidateNumber = 3;
    // The name holds a colon, the key's own separator. Texts are written with their length in
    // front, so Mix:1 becomes 5:Mix:1 and r becomes 1:r, and a colon inside a text cannot pass for
    // the end of a field.
    const ContextualActionEnvironment environment{false, false, -9, "Mix:1", "r"};
    const ContextualActionsPresentation sheet =
        contextualActionsPresentation(snapshot, environment);
    EXPECT_EQ(sheet.contextKey,
              "5:1:0:0:5:9223372036855301120:0:0:7:0:0:1:2:5:2:1:42:::-9:5:Mix:1:1:r");
    EXPECT_EQ(sheet.automaticKey, "automatic:" + sheet.contextKey);
    // A missing revision is written as -1, so it cannot be mistaken for revision 0. The key above
    // has no other -1, so the search can only find this one.
    snapshot.targetBrowserRevision.reset();
    EXPECT_NE(contextualActionsPresentation(snapshot, environment).contextKey.find(":-1:"),
              std::string::npos);
}

// --- The panel's sheet ---

TEST(ContextualActions, ASheetFromBeforeAVoteIsStale) {
    RunPanelScene scene;
    ReaperProbePanel& panel = scene.open();
    scene.prepareFromReview();
    scene.beginAudition();
    // Kept across the vote, so that its key describes a situation that has passed by the time it
    // is used.
    const ContextualActionsPresentation held = panel.contextualActionsPresentation();
    ASSERT_EQ(held.situation, 3);
    scene.voteForSide(1);
    // The command would still be valid; only the old key makes the panel refuse it.
    EXPECT_FALSE(panel.dispatchContextualAction(Command::stopAuditionKeepCandidates,
                                                held.contextKey, false));
    EXPECT_TRUE(scene.snapshot().outputActive) << "the stale choice stopped nothing";
    // The current key does not help a command number that the sheet does not offer.
    EXPECT_FALSE(panel.dispatchContextualAction(
        static_cast<Command>(21), panel.contextualActionsPresentation().contextKey, false));
    // The same command as the one refused above, now with a key read after the vote, goes through
    // and stops the output.
    EXPECT_TRUE(panel.dispatchContextualAction(Command::stopAuditionKeepCandidates,
                                               panel.contextualActionsPresentation().contextKey,
                                               false));
    EXPECT_FALSE(scene.snapshot().outputActive);
}

TEST(ContextualActions, ADisabledRowIsRefusedWithTheRightKey) {
    RunPanelScene scene;
    ReaperProbePanel& panel = scene.open();
    scene.runToResult();
    // Later steps need a live preview, so a failure here ends the test and shows the run's status
    // text.
    ASSERT_TRUE(panel.performPreviewAction(NativePanelPreviewAction::previewWinner, false))
        << scene.snapshot().statusText;
    // Before's render is gone: the blind audition cannot be taken up again from the preview.
    scene.host.failing.insert("baselineAuditionAvailable");
    scene.host.failing.insert("candidateAuditionAvailable");
    // Read after the failures are set, so the sheet and its key already reflect the missing
    // audition.
    const ContextualActionsPresentation sheet = panel.contextualActionsPresentation();
    ASSERT_EQ(sheet.situation, 2);
    const std::optional<ContextualActionRow> resume =
        contextualActionRow(sheet, Command::resumeAudition);
    ASSERT_TRUE(resume);
    ASSERT_FALSE(resume->enabled) << "no audition to go back to";
    // The key is current and the command is on the sheet, so the refusal can only come from the
    // row being disabled.
    EXPECT_FALSE(panel.dispatchContextualAction(Command::resumeAudition, sheet.contextKey, false));
    // The refused command must leave the temporary preview applied.
    EXPECT_TRUE(panel.probeCandidateActive());
    scene.host.failing.clear();
    // Read anew because the failures were cleared, and the key covers the environment as well as
    // the run.
    const ContextualActionsPresentation current = panel.contextualActionsPresentation();
    EXPECT_TRUE(
        panel.dispatchContextualAction(Command::restoreBaseline, current.contextKey, false));
    EXPECT_FALSE(panel.probeCandidateActive());
}

TEST(ContextualActions, ABlockedSwitchOffersOnlyTheWayBack) {
    RunPanelScene scene;
    ReaperProbePanel& panel = scene.open();
    scene.blockInOther();
    // Without a display name the label falls back to the words source project.
    scene.host.failing.insert("projectDisplayName");
    ContextualActionsPresentation sheet = panel.contextualActionsPresentation();
    EXPECT_EQ(sheet.heading, "Go back to the original project");
    // One row for the way back, plus Back.
    ASSERT_EQ(sheet.rows.size(), 2u);
    EXPECT_EQ(sheet.rows[0].label, "Go back to source project");
    // Discarding is not on this sheet, so it is refused even with the right key.
    EXPECT_FALSE(
        panel.dispatchContextualAction(Command::discardComparison, sheet.contextKey, false));
}

TEST(ContextualActions, APresetRecoveryShowsNoSheet) {
    RunPanelScene scene;
    ReaperProbePanel& panel = scene.open();
    scene.prepareFromReview();
    // Shows that there was a sheet before, so the empty one afterwards comes from the preset
    // recovery.
    ASSERT_NE(panel.contextualActionsPresentation().situation, 0);
    scene.enterPresetRecovery();
    EXPECT_EQ(panel.contextualActionsPresentation(), ContextualActionsPresentation{});
}

TEST(ContextualActions, OnlyTheCurrentAutomaticKeyDismissesTheCompletionPrompt) {
    RunPanelScene scene;
    ReaperProbePanel& panel = scene.open();
    scene.runToResult();
    // A fatal failure inside a helper only returns from that helper, so the test has to look for
    // it and stop by itself.
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    const ContextualActionsPresentation sheet = panel.contextualActionsPresentation();
    ASSERT_TRUE(sheet.automaticKey);
    const ListenRunPromptKind prompt = scene.snapshot().promptKind;
    // Neither the context key without its prefix nor the automatic key with one more character is
    // accepted: the match has to be exact.
    EXPECT_FALSE(panel.dismissAutomaticContextualAction(sheet.contextKey));
    EXPECT_FALSE(panel.dismissAutomaticContextualAction("automatic:" + sheet.contextKey + "x"));
    // The refused attempts must leave the prompt in place, or the last check would prove nothing.
    EXPECT_EQ(scene.snapshot().promptKind, prompt);
    EXPECT_TRUE(panel.dismissAutomaticContextualAction(*sheet.automaticKey));
    EXPECT_EQ(scene.snapshot().promptKind, ListenRunPromptKind::none);
}

} // namespace
} // namespace tonvik
