// The warning shown when another window of REAPER takes key status from the panel while an
// audition or a live preview is active, and what its answers do.

#include "mac/logic/PanelFocusCheck.h"
#include "tests/mac/PanelWindowScene.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tonvik {
namespace {

using fixture::PanelWindowScene;
using fixture::ScriptedAlerts;
using mac::PanelFocusWarning;
using mac::PanelKeyWindow;

// The one window state that can lead to a warning, shared by the tests below. The modal and sheet
// flags are left at their defaults, and the table sets each of them in a case of its own.
constexpr mac::PanelFocusWindowState kReaperMainWindowKey{.windowVisible = true,
                                                          .keyWindow = PanelKeyWindow::other};

// Each of the eight window cases runs with all four pairs of required and preview, 32 checks in
// all. Only the first case with required set expects a warning, so just two checks do: one for the
// audition and one for the preview.
TEST(PanelFocusCheck, OnlyAnotherWindowOfReaperWithNothingModalUpWarns) {
    struct Case {
        const char* name;
        bool attached;
        mac::PanelFocusWindowState window;
        bool warns;
    };
    const std::vector<Case> cases = {
        {"REAPER's main window", true, kReaperMainWindowKey, true},
        {"no key window", true, {.windowVisible = true, .keyWindow = PanelKeyWindow::none}, false},
        {"the panel's own window",
         true,
         {.windowVisible = true, .keyWindow = PanelKeyWindow::panelWindow},
         false},
        {"a panel delegate's window",
         true,
         {.windowVisible = true, .keyWindow = PanelKeyWindow::panelDelegate},
         false},
        {"a modal window",
         true,
         {.windowVisible = true, .modalWindowShown = true, .keyWindow = PanelKeyWindow::other},
         false},
        {"a sheet",
         true,
         {.windowVisible = true, .sheetAttached = true, .keyWindow = PanelKeyWindow::other},
         false},
        {"not visible", true, {.windowVisible = false, .keyWindow = PanelKeyWindow::other}, false},
        {"detached", false, kReaperMainWindowKey, false},
    };
    // Running the blocked cases with required set as well shows that the window state alone is
    // enough to hold the warning back.
    for (const Case& c : cases) {
        for (const bool required : {false, true}) {
            for (const bool preview : {false, true}) {
                SCOPED_TRACE(std::string(c.name) + (required ? ", required" : ", not required") +
                             (preview ? ", preview" : ", audition"));
                // The none branch is decided first, so an active preview does not warn by itself.
                // REAPER's main window with required false and preview true gives none; with
                // required true it gives preview, and with preview false as well, audition.
                const PanelFocusWarning expected = !(c.warns && required) ? PanelFocusWarning::none
                                                   : preview ? PanelFocusWarning::preview
                                                             : PanelFocusWarning::audition;
                EXPECT_EQ(mac::panelFocusWarning({c.attached, c.window, required, preview}),
                          expected);
            }
        }
    }
}

// The comparison covers the order of the buttons too, since the answers 1000, 1001 and 1002 are
// matched to them by position. The informative text is expected to be empty in both alerts.
TEST(PanelFocusCheck, TheWarningsSayWhatRemainsActiveAndOfferThreeWays) {
    EXPECT_EQ(
        mac::panelFocusWarningAlert(PanelFocusWarning::audition),
        (mac::ProductAlertContent{"Audition remains active",
                                  "",
                                  {"Keep Audition Active", "Stop Audition & Restore Live Output",
                                   "Discard Run & Restore Live Output"}}));
    // The third button differs in kind between the alerts: here 1002 applies the candidate, while
    // in the audition alert it discards the run. An answer therefore means nothing without the
    // warning it belongs to.
    EXPECT_EQ(mac::panelFocusWarningAlert(PanelFocusWarning::preview),
              (mac::ProductAlertContent{
                  "Live Preview remains active",
                  "",
                  {"Keep Preview Active", "Restore Baseline", "Apply Preview Candidate"}}));
}

// A result holds an audition decision, a preview decision and the attached flag. At most one
// decision is filled, chosen by the warning: 1001 is stopAudition for one and restoreBaseline for
// the other.
TEST(PanelFocusCheck, EachButtonIsItsDecisionAndADetachedDelegateDoesNothingMore) {
    using A = AuditionFocusDecision;
    using P = PreviewFocusDecision;
    struct Case {
        PanelFocusWarning warning;
        long answer;
        bool attached;
        mac::PanelFocusAnswer expected;
    };
    // Answers outside the three buttons, such as 1003 or 999, leave both decisions empty but keep
    // attached true. A detached delegate gives the wholly default result even for the valid answer
    // 1002, so nothing is carried out after the panel has gone.
    const std::vector<Case> cases = {
        {PanelFocusWarning::audition, 1000, true, {A::keepAudition, {}, true}},
        {PanelFocusWarning::audition, 1001, true, {A::stopAudition, {}, true}},
        {PanelFocusWarning::audition, 1002, true, {A::discardRun, {}, true}},
        {PanelFocusWarning::audition, 1003, true, {{}, {}, true}},
        {PanelFocusWarning::audition, -1000, true, {{}, {}, true}},
        {PanelFocusWarning::preview, 1000, true, {{}, P::keepPreview, true}},
        {PanelFocusWarning::preview, 1001, true, {{}, P::restoreBaseline, true}},
        {PanelFocusWarning::preview, 1002, true, {{}, P::applyPreviewCandidate, true}},
        {PanelFocusWarning::preview, 999, true, {{}, {}, true}},
        {PanelFocusWarning::audition, 1002, false, {}},
        {PanelFocusWarning::preview, 1002, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.answer) + (c.attached ? "" : ", detached"));
        EXPECT_EQ(mac::panelFocusAnswer(c.warning, c.answer, c.attached), c.expected);
    }
}

// What the panel says of itself: a live preview warns, and once the baseline is back nothing
// keeps the project changed.
TEST(PanelFocusCheck, ThePanelSaysWhetherAndWhatToWarnOf) {
    PanelWindowScene scene;
    scene.openInPreview();
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    const mac::PanelFocusCheckState previewing =
        mac::panelFocusCheckState(scene.panel.get(), kReaperMainWindowKey);
    // The fields are, in order, attached, window, whether a warning is required, and whether a
    // preview is active.
    EXPECT_EQ(previewing, (mac::PanelFocusCheckState{true, kReaperMainWindowKey, true, true}));
    EXPECT_EQ(mac::panelFocusWarning(previewing), PanelFocusWarning::preview);

    // Restoring is the only thing that changes between the two states; the same key window is
    // passed both times.
    ASSERT_TRUE(scene.panel->restoreProbeCandidate());
    const mac::PanelFocusCheckState restored =
        mac::panelFocusCheckState(scene.panel.get(), kReaperMainWindowKey);
    EXPECT_FALSE(restored.previewActive);
    // This also shows that no warning is required any more: with the requirement still set and
    // only previewActive cleared, the result would be the audition warning.
    EXPECT_EQ(mac::panelFocusWarning(restored), PanelFocusWarning::none);
    // A null panel is allowed and reads as detached, which the table above shows never warns.
    EXPECT_FALSE(mac::panelFocusCheckState(nullptr, kReaperMainWindowKey).attached);
}

TEST(PanelFocusCheck, DiscardingTheRunRestoresTheLiveOutput) {
    PanelWindowScene scene;
    scene.openInAudition();
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    ScriptedAlerts alerts;
    // The answer goes through panelFocusAnswer instead of a decision written by hand, so the test
    // covers the way from the third button to its effect on the host.
    mac::performPanelFocusAnswer(*scene.panel,
                                 mac::panelFocusAnswer(PanelFocusWarning::audition, 1002, true),
                                 alerts.runner());
    EXPECT_FALSE(scene.host.audition.routingHandoffActive);
    EXPECT_EQ(scene.snapshot().phase, ListenRunPhase::idle);
    // Discarding an audition replaces no automation, so no second question may appear.
    EXPECT_TRUE(alerts.shown.empty());
}

// Applying asks only when the targets replace their automation, and only 1000 goes ahead. An
// answer of 0 counts as a refusal just like the Cancel button's 1001.
TEST(PanelFocusCheck, ApplyingThePreviewOverAutomationAsksFirst) {
    struct Case {
        bool replacesAutomation;
        std::deque<long> replaceAnswers;
        std::vector<std::string> asked;
        bool applied;
    };
    const std::vector<Case> cases = {
        {false, {}, {}, true},
        {true, {1000}, {"Replace target automation?"}, true},
        {true, {1001}, {"Replace target automation?"}, false},
        {true, {0}, {"Replace target automation?"}, false},
    };
    for (const Case& c : cases) {
        // The case that expects no question has no scripted answer, so -1 stands in for it in the
        // trace; calling front on an empty deque would be undefined.
        SCOPED_TRACE(c.replaceAnswers.empty() ? -1 : c.replaceAnswers.front());
        PanelWindowScene scene;
        // The automation policy is changed before the preview opens, so that the preview is made
        // over the changed targets.
        if (c.replacesAutomation) {
            scene.replaceTargetAutomation();
        }
        scene.openInPreview();
        ASSERT_FALSE(::testing::Test::HasFatalFailure());
        // Unlike in the close test, the script starts with the Replace answer: the focus warning's
        // own answer, 1002, is passed in directly and never reaches this runner.
        ScriptedAlerts alerts{c.replaceAnswers};
        mac::performPanelFocusAnswer(*scene.panel,
                                     mac::panelFocusAnswer(PanelFocusWarning::preview, 1002, true),
                                     alerts.runner());
        EXPECT_EQ(alerts.messages(), c.asked);
        // A refused replacement leaves the preview running, so the user has lost nothing and can
        // still decide. The values on the host are the previewed ones either way and cannot show
        // the difference.
        EXPECT_EQ(scene.panel->probeCandidateActive(), !c.applied);
        EXPECT_EQ(scene.hostValues(), scene.previewed);
    }
}

// The counterpart of applying: 1001 ends the preview too, but the host must be back at the values
// from before it, and no question is asked because nothing is written over automation.
TEST(PanelFocusCheck, RestoringTheBaselineGivesTheValuesBack) {
    PanelWindowScene scene;
    scene.openInPreview();
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    ScriptedAlerts alerts;
    mac::performPanelFocusAnswer(*scene.panel,
                                 mac::panelFocusAnswer(PanelFocusWarning::preview, 1001, true),
                                 alerts.runner());
    EXPECT_FALSE(scene.panel->probeCandidateActive());
    EXPECT_EQ(scene.hostValues(), scene.before);
    EXPECT_TRUE(alerts.shown.empty());
}

} // namespace
} // namespace tonvik
