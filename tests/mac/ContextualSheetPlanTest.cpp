// The contextual actions sheet: its buttons from the panel's presentation, and what each answer
// leads to.

#include "mac/logic/ContextualSheetPlan.h"
#include "mac/logic/ReplaceAutomationConfirmation.h"
#include "tests/mac/PanelWindowScene.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace tonvik {
namespace {

using Command = ContextualActionCommand;
using mac::ContextualSheetStep;

// A winner ready to keep: Back, Continue, a disabled row with its reason, keeping the preview
// and the winner; Return answers keep the winner.
ContextualActionsPresentation winnerReady(std::optional<std::string> automaticKey) {
    // The order of the rows matters to the tests below: answers count from 1000, so Back is 1000,
    // the disabled row 1002 and keeping the winner 1004.
    return {
        .situation = 5,
        .heading = "Winner ready",
        .detail = "Keep it or continue.",
        .contextKey = "key-7",
        .automaticKey = std::move(automaticKey),
        .defaultCommand = Command::keepWinnerAndFinish,
        .rows = {
            {Command::back, "Back", "", true, ""},
            {Command::continueAudition, "Continue audition", "Hear more pairs", true, ""},
            {Command::prepareFurtherCandidates, "Prepare more", "", false, "The pool is empty"},
            {Command::keepPreviewAndFinish, "Keep preview", "", true, ""},
            {Command::keepWinnerAndFinish, "Keep winner", "Writes the winner's values", true, ""},
        }};
}

TEST(ContextualSheetPlan, EachRowIsAButtonWithItsDetailReasonAndKey) {
    const std::optional<mac::ContextualSheetPlan> plan =
        mac::contextualSheetPlan(winnerReady(std::nullopt));
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->messageText, "Winner ready");
    EXPECT_EQ(plan->informativeText, "Keep it or continue.");
    // Buttons keep the order of the rows. A detail joins the title after a line break, and a row
    // without one has the title alone. The reason of a disabled row has a field of its own. Back
    // takes Escape ("\033") and the default command takes Return ("\r").
    EXPECT_EQ(plan->buttons, (std::vector<mac::ContextualSheetButton>{
                                 {"Back", true, "", "\033"},
                                 {"Continue audition\nHear more pairs", true, "", ""},
                                 {"Prepare more", false, "The pool is empty", ""},
                                 {"Keep preview", true, "", ""},
                                 {"Keep winner\nWrites the winner's values", true, "", "\r"},
                             }));
    // With Back as the default command, its button has Return in place of Escape, and the winner's
    // button, no longer the default, has no key.
    ContextualActionsPresentation backByDefault = winnerReady(std::nullopt);
    backByDefault.defaultCommand = Command::back;
    EXPECT_EQ(mac::contextualSheetPlan(backByDefault)->buttons[0].keyEquivalent, "\r");
    EXPECT_EQ(mac::contextualSheetPlan(backByDefault)->buttons[4].keyEquivalent, "");
    // A default-constructed presentation gives no plan, so a caller has to test the optional
    // before showing a sheet.
    EXPECT_FALSE(mac::contextualSheetPlan(ContextualActionsPresentation{}));
}

TEST(ContextualSheetPlan, AnAnswerRunsItsRowAskingFirstWhereAutomationWouldBeReplaced) {
    const mac::ReplaceAutomationQuestions none;
    // The preview's flag and text come first, then the winner's. Each pair concerns only the row
    // that keeps that choice.
    const mac::ReplaceAutomationQuestions both{true, "preview automation", true,
                                               "winner automation"};
    struct Case {
        const char* name;
        long answer;
        mac::ReplaceAutomationQuestions questions;
        mac::ContextualSheetCompletion expected;
    };
    // Expected back only with a dismissal; the dispatch and confirmation cases leave the automatic
    // key empty.
    const std::optional<std::string> tag = "auto-5";
    // An answer is 1000 plus the row's index, so 1003 is the fourth row, keeping the preview.
    // Continue gives the same completion as Back, and the disabled row is still dispatched with
    // its command. With only the winner's question set, 1003 goes straight to dispatch. Answers
    // outside 1000 to 1004 dismiss. The lowest long is included because subtracting 1000 from it
    // would overflow, so the range has to be checked before an index is computed.
    const std::vector<Case> cases = {
        {"Back (Esc)", 1000, both, {ContextualSheetStep::dismiss, Command::back, {}, tag}},
        {"Continue", 1001, both, {ContextualSheetStep::dismiss, Command::back, {}, tag}},
        {"a disabled row",
         1002,
         both,
         {ContextualSheetStep::dispatch, Command::prepareFurtherCandidates, {}, {}}},
        {"keep the preview",
         1003,
         none,
         {ContextualSheetStep::dispatch, Command::keepPreviewAndFinish, {}, {}}},
        {"keep the winner",
         1004,
         none,
         {ContextualSheetStep::dispatch, Command::keepWinnerAndFinish, {}, {}}},
        {"keep the preview over automation",
         1003,
         both,
         {ContextualSheetStep::confirmReplace,
          Command::keepPreviewAndFinish,
          mac::ProductAlertContent{
              "Replace target automation?", "preview automation", {"Replace", "Cancel"}},
          {}}},
        {"keep the winner over automation",
         1004,
         both,
         {ContextualSheetStep::confirmReplace,
          Command::keepWinnerAndFinish,
          mac::ProductAlertContent{
              "Replace target automation?", "winner automation", {"Replace", "Cancel"}},
          {}}},
        {"the winner's question only",
         1003,
         {false, "", true, "winner automation"},
         {ContextualSheetStep::dispatch, Command::keepPreviewAndFinish, {}, {}}},
        {"past the rows", 1005, both, {ContextualSheetStep::dismiss, Command::back, {}, tag}},
        {"before the rows", 999, both, {ContextualSheetStep::dismiss, Command::back, {}, tag}},
        {"no button", 0, both, {ContextualSheetStep::dismiss, Command::back, {}, tag}},
        {"the lowest answer",
         std::numeric_limits<long>::min(),
         both,
         {ContextualSheetStep::dismiss, Command::back, {}, tag}},
        {"the highest answer",
         std::numeric_limits<long>::max(),
         both,
         {ContextualSheetStep::dismiss, Command::back, {}, tag}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(mac::contextualSheetCompletion(winnerReady(tag), c.answer, c.questions),
                  c.expected)
            << c.name;
    }
    // Back still dismisses here, but the completion carries no key.
    EXPECT_EQ(mac::contextualSheetCompletion(winnerReady(std::nullopt), 1000, both).automaticKey,
              std::nullopt)
        << "nothing to dismiss without a tag";
}

TEST(ContextualSheetPlan, OnlyReplaceConfirmsTheReplacement) {
    // The confirmation lists Replace first and Cancel second, so Replace answers 1000 and Cancel
    // 1001. Other values, zero and negative ones included, count as declining.
    EXPECT_TRUE(mac::replaceAutomationConfirmed(1000));
    for (const long declined : {1001L, 1002L, 999L, 0L, -1L}) {
        EXPECT_FALSE(mac::replaceAutomationConfirmed(declined)) << declined;
    }
}

// The panel's own presentation at a result, through the sheet: the answer's command, dispatched
// with the copied key, keeps the winner; a dispatch with a key gone stale does nothing.
TEST(ContextualSheetPlan, OverThePanelTheCopiedKeyDecidesTheDispatch) {
    fixture::PanelWindowScene scene;
    scene.openAtResult();
    // A fatal assertion inside a helper returns only from that helper, so the test has to stop
    // here itself if the scene did not open.
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    // Held as a value of its own, so the key used for the later dispatch is the one the sheet was
    // built from.
    const ContextualActionsPresentation shown = scene.panel->contextualActionsPresentation();
    ASSERT_TRUE(mac::contextualSheetPlan(shown));
    // Stays at -1 when no row keeps the winner, which the assertion after the loop reports before
    // the answer is used.
    long keepWinner = -1;
    for (std::size_t n = 0; n < shown.rows.size(); ++n) {
        if (shown.rows[n].command == Command::keepWinnerAndFinish) {
            // The row's position gives the answer, because the sheet has one button per row in the
            // same order.
            keepWinner = mac::kFirstAlertButtonAnswer + static_cast<long>(n);
        }
    }
    ASSERT_GE(keepWinner, 0) << "the result offers keeping the winner";
    const mac::ContextualSheetCompletion completion = mac::contextualSheetCompletion(
        shown, keepWinner, mac::replaceAutomationQuestions(*scene.panel));
    // A confirmation step would mean that automation is about to be replaced; this scene has to
    // lead straight to the dispatch.
    ASSERT_EQ(completion.step, ContextualSheetStep::dispatch);
    const auto values = scene.hostValues();
    // The stale key is tried first, while the result is still open: the accepted dispatch below
    // ends the run, and a refusal after it would prove nothing. The phase and the host's values
    // must both be unchanged.
    EXPECT_FALSE(scene.panel->dispatchContextualAction(completion.command, "stale", false));
    EXPECT_NE(scene.snapshot().phase, ListenRunPhase::idle);
    EXPECT_EQ(scene.hostValues(), values);
    EXPECT_TRUE(scene.panel->dispatchContextualAction(completion.command, shown.contextKey, false));
    EXPECT_EQ(scene.snapshot().phase, ListenRunPhase::idle);
    // Compared with the values the scene holds as before, not with those read just ahead of the
    // dispatch: finishing must not put the earlier values back.
    EXPECT_NE(scene.hostValues(), scene.before) << "the winner's values are kept";
}

} // namespace
} // namespace tonvik
