// Closing the panel window: the run ended first without a preview, the close alert's answers
// with one, and the Replace question before an apply that writes over automation.

#include "mac/logic/PanelCloseConfirmation.h"
#include "tests/mac/PanelWindowScene.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace tonvik {
namespace {

using fixture::PanelWindowScene;
using fixture::ScriptedAlerts;

// The expected titles are in button order, and that order carries meaning: AppKit numbers alert
// buttons from 1000 upwards, so "Restore & Close" answers 1000 and "Cancel" answers 1003. Moving a
// title without changing panelCloseDecision would attach a decision to the wrong button.
TEST(PanelCloseConfirmation, TheAlertSaysWhyAndOffersFourWays) {
    const mac::ProductAlertContent alert = mac::panelCloseConfirmationAlert();
    EXPECT_EQ(alert.messageText, "Temporary live candidate active");
    EXPECT_EQ(alert.informativeText, "Preview cannot remain active after the panel closes.");
    EXPECT_EQ(alert.buttonTitles,
              (std::vector<std::string>{"Restore & Close", "Apply Preview & Close",
                                        "Discard Run & Close", "Cancel"}));
    using Decision = CandidatePreviewCloseDecision;
    // Only 1000 to 1002 close the window. Cancel's own 1003 and every other value in the table,
    // down to both limits of long, must give cancel, so an unexpected answer leaves the window
    // open instead of ending or applying something.
    for (const auto& [answer, decision] : std::vector<std::pair<long, Decision>>{
             {1000, Decision::restoreAndClose},
             {1001, Decision::applyAndClose},
             {1002, Decision::discardRunAndClose},
             {1003, Decision::cancel},
             {1004, Decision::cancel},
             {999, Decision::cancel},
             {0, Decision::cancel},
             {-1, Decision::cancel},
             {std::numeric_limits<long>::min(), Decision::cancel},
             {std::numeric_limits<long>::max(), Decision::cancel}}) {
        EXPECT_EQ(mac::panelCloseDecision(answer), decision) << answer;
    }
}

// The alert runner has no script here, and the empty list at the end shows that it was never
// called: an audition without a preview ends its run silently, handing the routing back and
// returning the phase to idle.
TEST(PanelCloseConfirmation, WithoutAPreviewTheRunEndsBeforeTheWindowCloses) {
    PanelWindowScene scene;
    scene.openInAudition();
    // An ASSERT inside openInAudition returns only from that helper, so the test has to stop
    // itself when the setup failed.
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    ScriptedAlerts alerts;
    EXPECT_TRUE(mac::panelWindowShouldClose(*scene.panel, alerts.runner()));
    EXPECT_FALSE(scene.host.audition.routingHandoffActive);
    EXPECT_EQ(scene.snapshot().phase, ListenRunPhase::idle);
    EXPECT_TRUE(alerts.shown.empty());
}

TEST(PanelCloseConfirmation, ARefusedEndKeepsTheWindowAndTheAudition) {
    PanelWindowScene scene;
    scene.openInAudition();
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    // REAPER switched to another project tab and refuses to switch back.
    scene.host.refusedActivation = PanelWindowScene::kOwning;
    // The refusal is already in place when the host switches tabs, so the panel cannot get back to
    // its owning project once it notices the change through the next two calls.
    scene.host.switchToProject(PanelWindowScene::kOther);
    scene.panel->notifyProjectLifecycleChange();
    scene.panel->refreshProjectStateIfChanged(false);
    // Without this check the test could pass for another reason: it is the blocked switch that
    // should make the close fail.
    ASSERT_TRUE(scene.panel->projectSwitchBlocked());
    ScriptedAlerts alerts;
    // The false result and the still active routing handoff belong together: a run that could not
    // be ended must keep its window, since that is where the user can still end it.
    EXPECT_FALSE(mac::panelWindowShouldClose(*scene.panel, alerts.runner()));
    EXPECT_TRUE(scene.host.audition.routingHandoffActive);
}

TEST(PanelCloseConfirmation, EachAnswerDecidesTheWindowAndThePreview) {
    // previewLeft and previewedKept are separate because ending a preview does not say which
    // values stay. Answer 1001 ends it and keeps the previewed values, 1000 and 1002 end it and
    // bring back the earlier ones, and a cancel leaves both the preview and its values.
    struct Case {
        long answer;
        bool closes;
        bool previewLeft;
        bool previewedKept;
    };
    for (const Case c : {Case{1000, true, false, false}, Case{1001, true, false, true},
                         Case{1002, true, false, false}, Case{1003, false, true, true},
                         Case{1004, false, true, true}, Case{0, false, true, true}}) {
        SCOPED_TRACE(c.answer);
        PanelWindowScene scene;
        scene.openInPreview();
        ASSERT_FALSE(::testing::Test::HasFatalFailure());
        // The script holds exactly one answer. A further alert would get 0 from the runner, and
        // its message would make the list compared below too long.
        ScriptedAlerts alerts{{c.answer}};
        EXPECT_EQ(mac::panelWindowShouldClose(*scene.panel, alerts.runner()), c.closes);
        EXPECT_EQ(scene.panel->probeCandidateActive(), c.previewLeft);
        EXPECT_EQ(scene.hostValues(), c.previewedKept ? scene.previewed : scene.before);
        EXPECT_EQ(alerts.messages(), std::vector<std::string>{"Temporary live candidate active"})
            << "nothing to replace: no second question";
    }
}

// Two alerts run in sequence through one runner: 1001 picks apply in the close alert, then
// replaceAnswer settles the Replace question. Cancelling the second one cancels the close as a
// whole, not just the apply.
TEST(PanelCloseConfirmation, ApplyingOverAutomationAsksFirstAndItsCancelKeepsTheWindow) {
    struct Case {
        long replaceAnswer;
        bool closes;
    };
    for (const Case c : {Case{1000, true}, Case{1001, false}}) {
        SCOPED_TRACE(c.replaceAnswer);
        PanelWindowScene scene;
        // This rewrites the stored targets, so it comes before the preview is opened over them.
        scene.replaceTargetAutomation();
        scene.openInPreview();
        ASSERT_FALSE(::testing::Test::HasFatalFailure());
        ASSERT_TRUE(scene.panel->previewCandidateRequiresReplaceAutomationConfirmation());
        // The detail is read while the preview is still active, because a successful close ends it
        // and the alert's text is compared afterwards.
        const std::string detail = scene.panel->previewCandidateReplaceAutomationDetail();
        EXPECT_FALSE(detail.empty());
        ScriptedAlerts alerts{{1001, c.replaceAnswer}};
        EXPECT_EQ(mac::panelWindowShouldClose(*scene.panel, alerts.runner()), c.closes);
        // This is an ASSERT because shown[1] is read next and would be out of range if only one
        // alert had appeared.
        ASSERT_EQ(alerts.shown.size(), 2u);
        EXPECT_EQ(alerts.shown[1].messageText, "Replace target automation?");
        EXPECT_EQ(alerts.shown[1].informativeText, detail);
        EXPECT_EQ(alerts.shown[1].buttonTitles, (std::vector<std::string>{"Replace", "Cancel"}));
        EXPECT_EQ(scene.panel->probeCandidateActive(), !c.closes);
        // The values are the previewed ones in both cases, for different reasons: after 1000 they
        // were applied, after 1001 the preview is still live. Only probeCandidateActive tells the
        // two apart.
        EXPECT_EQ(scene.hostValues(), scene.previewed);
    }
}

} // namespace
} // namespace tonvik
