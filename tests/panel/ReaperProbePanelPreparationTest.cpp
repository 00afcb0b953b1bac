// Preparing candidates from the panel: the seed, the review's checks and the prepare button.

#include "tests/panel/PanelScene.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace tonvik {
namespace {

using fixture::PanelScene;

// The owning project with a time selection of 2 to 6 s.
struct PreparationScene : PanelScene {
    // Without this selection there is nothing to render, and the tests that need that case clear
    // it again.
    PreparationScene() {
        host.activeProject().listenWindowCandidates.timeSelection = ListenTimeRange{2.0, 6.0};
    }

    // Opens the review and renders from it; the candidate values the host was asked to render.
    std::vector<LiveCandidateValueLists> prepareFromReview() {
        // The review has to be open before the render, which is refused otherwise. The host's list
        // gathers requests over the life of the scene, so in a scene used once it holds just this
        // preparation.
        EXPECT_TRUE(panel->beginContextualCandidatePreparation());
        EXPECT_TRUE(panel->renderBlindPreparationReview());
        return host.rendering.requests;
    }
};

// Every preparation runs in a scene of its own, so the seed is the one thing that can make two of
// them equal or different.
TEST(ReaperProbePanelPreparation, AFixedSeedRepeatsTheCandidatesAndFreshSeedsDiffer) {
    const auto preparedWith = [](std::optional<std::uint64_t> seed) {
        PreparationScene scene;
        scene.open(seed);
        return scene.prepareFromReview();
    };
    const std::vector<LiveCandidateValueLists> first = preparedWith(42u);
    // Two preparations that both requested nothing would also compare equal, so the first must be
    // shown to hold something.
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(preparedWith(42u), first);
    EXPECT_NE(preparedWith(std::nullopt), preparedWith(std::nullopt));
}

TEST(ReaperProbePanelPreparation, AnUnreadableRandomDeviceStillPrepares) {
    PreparationScene scene;
    ReaperProbePanel& panel = scene.open(std::nullopt);
    // Replaces the source of random numbers after opening and before the preparation, with one
    // that has nothing to give. The panel was opened without a fixed seed, so it would otherwise
    // draw from that source.
    scene.access().setRandomDraws([] { return std::optional<RandomDraws>(); });
    EXPECT_FALSE(scene.prepareFromReview().empty());
    // The run holds the usual four candidates: the missing random numbers cost neither the run nor
    // a part of it.
    EXPECT_EQ(scene.access().run().snapshot(false).preparedCandidateCount, 4);
    EXPECT_EQ(panel.selectedModeSegment(), 1);
}

TEST(ReaperProbePanelPreparation, AnInvalidLevelTargetRefusesBeforeTheRunEngine) {
    PreparationScene scene;
    ReaperProbePanel& panel = scene.open();
    // The setter accepts -50 although the allowed range is -35 to -3. The refusal comes when a
    // render is asked for, so an invalid target can be held by the panel and every render has to
    // check it.
    ASSERT_TRUE(panel.setTargetLufsI(-50.0));
    // Clears what opening recorded, so that the count below covers the refused render alone.
    scene.host.calls.clear();
    EXPECT_FALSE(panel.renderProbeCandidate());
    EXPECT_EQ(scene.host.callCount("beginCandidateMediaTransaction"), 0u);
    EXPECT_TRUE(scene.host.rendering.requests.empty());
    EXPECT_EQ(scene.access().run().snapshot(false).phase, ListenRunPhase::idle);
}

// Each row sends one draft to the review and expects either one error text or success, shown by an
// empty text. The refused rows have one fault each, so the message can be tied to that fault.
TEST(ReaperProbePanelPreparation, TheReviewNamesWhatItRefuses) {
    CandidateAppliedGainRequest exact;
    exact.mode = CandidateAppliedGainMode::lufsIExact;
    exact.lufsIExactTarget = -18.0;
    // A target of -50 lies outside the range of -35 to -3.
    CandidateAppliedGainRequest invalid = exact;
    invalid.lufsIExactTarget = -50.0;
    // A target of -14 is valid in itself, so for a prepared run just the lock can refuse it. The
    // last row uses it without a run and it is accepted.
    CandidateAppliedGainRequest other = exact;
    other.lufsIExactTarget = -14.0;
    // The counts on offer depend on the run: 8 is refused for a first preparation but accepted for
    // further candidates, while 4 and 10 are valid for a first one.
    const struct {
        const char* name;
        bool prepared; // a run holds a Listen window: cap and Level Target are locked
        BlindPreparationDraft draft;
        const char* error;
    } cases[] = {
        {"count not offered",
         false,
         {8, 8.0, exact},
         "Choose a valid Candidates to Prepare value."},
        {"cap not finite",
         false,
         {4, std::numeric_limits<double>::infinity(), exact},
         "Render Window Cap must be a finite positive number of seconds."},
        {"invalid Level Target",
         false,
         {4, 8.0, invalid},
         "Target LUFS-I must be between -35 and -3."},
        {"locked cap changed",
         true,
         {8, 10.0, exact},
         "Render Window Cap is locked while compatible audition audio is retained."},
        {"locked Level Target changed",
         true,
         {8, 8.0, other},
         "Level Target is locked while compatible audition audio is retained."},
        {"locked cap unchanged", true, {8, 8.0, exact}, ""},
        {"fresh preparation", false, {10, 3.0, other}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PreparationScene scene;
        ReaperProbePanel& panel = scene.open();
        if (c.prepared) {
            scene.prepareRun();
        }
        // Starts with a text no case expects, which proves that the call writes to it each time,
        // also when it has to end up empty.
        std::string error = "stale";
        // The open review is checked before the draft: valid and invalid drafts get the same
        // answer while no review is open.
        EXPECT_FALSE(panel.renderBlindPreparationReview(c.draft, &error));
        EXPECT_EQ(error, "Prepare for Blind Audition is no longer available.");
        ASSERT_TRUE(panel.beginContextualCandidatePreparation());
        // An empty expected text stands for success, so the comparison on the right turns it into
        // the expected answer.
        EXPECT_EQ(panel.renderBlindPreparationReview(c.draft, &error), *c.error == '\0');
        EXPECT_EQ(error, c.error);
        if (*c.error == '\0') {
            // The count is remembered in one of two settings: for further candidates if a run was
            // prepared, for the first preparation otherwise. Writing to the wrong one would change
            // what the next review of the other kind offers.
            EXPECT_EQ(c.prepared ? scene.host.settings.furtherContenders
                                 : scene.host.settings.initialContenders,
                      c.draft.candidateCount);
            EXPECT_EQ(panel.optimizerLevelTarget(), c.draft.levelTarget);
            EXPECT_FALSE(panel.blindPreparationReviewVisible());
            EXPECT_TRUE(panel.auditionRoutingHandoffActive());
        }
    }
}

TEST(ReaperProbePanelPreparation, AFailedRenderKeepsTheNewCountAndSaysWhy) {
    PreparationScene scene;
    ReaperProbePanel& panel = scene.open();
    // The review is accepted and the failure comes from the host when the render begins its media
    // changes, after the draft's values have been taken over.
    scene.host.failing.insert("beginCandidateMediaTransaction");
    ASSERT_TRUE(panel.beginContextualCandidatePreparation());
    BlindPreparationDraft draft = panel.blindPreparationDraft();
    draft.candidateCount = 10;
    std::string error;
    EXPECT_FALSE(panel.renderBlindPreparationReview(draft, &error));
    const std::string status = scene.access().run().snapshot(false).presentation.runStatus;
    // The run's own status is passed on when it has one, with a line on what to do next. The
    // general sentence covers a failure that left no status, so the user does not face an empty
    // message.
    EXPECT_EQ(error, status.empty()
                         ? "Candidate rendering did not complete. Review Tonvik's status and try "
                           "again."
                         : status + "\nReview the setup and try Render Candidates again.");
    // The count is saved before the render starts and is not put back when the render fails. The
    // review also stays open, so a second try begins with the chosen 10.
    EXPECT_EQ(scene.host.settings.initialContenders, 10);
    EXPECT_TRUE(panel.blindPreparationReviewVisible());
}

TEST(ReaperProbePanelPreparation, ARefusedLevelTargetIsPutBackAndSaved) {
    PreparationScene scene;
    ReaperProbePanel& panel = scene.open();
    // A copy of the target in force, against which both the panel and the project are compared
    // after the refusal.
    const CandidateAppliedGainRequest remembered = panel.optimizerLevelTarget();
    ASSERT_TRUE(panel.beginContextualCandidatePreparation());
    BlindPreparationDraft draft = panel.blindPreparationDraft();
    // Moves to a range of -20 to -18 LUFS-I. The values are valid, so the refusal below can come
    // only from the failed save.
    draft.levelTarget = CandidateAppliedGainRequest{CandidateAppliedGainMode::lufsIRange,
                                                    std::nullopt, -20.0, -18.0, std::nullopt};
    // The first save, the mode's, fails; the one that puts the old target back succeeds.
    scene.host.failing.insert("saveOptimizerLevelTarget");
    // The hook runs after the first save from here on, which has already failed by then, and lifts
    // the failure. The second save, which puts the old target back, therefore succeeds.
    scene.host.afterNamedCall("saveOptimizerLevelTarget",
                              scene.host.callCount("saveOptimizerLevelTarget") + 1,
                              [&scene] { scene.host.failing.clear(); });
    std::string error;
    EXPECT_FALSE(panel.renderBlindPreparationReview(draft, &error));
    EXPECT_EQ(error, "Level Target could not be applied. Review the values and try again.");
    EXPECT_EQ(panel.optimizerLevelTarget(), remembered);
    // The panel's memory and the stored project must agree. Putting back just one of them would
    // bring the refused target back at the next load.
    EXPECT_EQ(scene.host.activeProject().levelTarget, remembered);
    EXPECT_TRUE(scene.host.rendering.requests.empty());
}

// Follows one button through its stages: preparing, handing the output to the audition, resuming a
// stopped audition and being blocked by a recovery. The steps build on one another, as the resume
// needs the candidates rendered before.
TEST(ReaperProbePanelPreparation, ThePrepareButtonFollowsTheRun) {
    PreparationScene scene;
    ReaperProbePanel& panel = scene.open();
    EXPECT_EQ(panel.prepareCandidatesButtonTitle(), "Prepare Candidates");
    EXPECT_TRUE(panel.canPrepareCandidates());
    scene.host.activeProject().listenWindowCandidates = {};
    EXPECT_FALSE(panel.canPrepareCandidates()); // nothing to render
    scene.host.activeProject().listenWindowCandidates.timeSelection = ListenTimeRange{2.0, 6.0};

    // The main action prepares from the open review and hands the output to the audition.
    ASSERT_TRUE(panel.beginContextualCandidatePreparation());
    EXPECT_TRUE(panel.prepareAuditionProbe());
    EXPECT_FALSE(panel.blindPreparationReviewVisible());
    EXPECT_TRUE(panel.auditionRoutingHandoffActive());
    EXPECT_EQ(panel.selectedModeSegment(), 1);
    // Taken before the stop, so that the resume can be shown to add no render request.
    const std::size_t requests = scene.host.rendering.requests.size();
    ASSERT_TRUE(scene.panel->stopAudition());
    EXPECT_EQ(panel.prepareCandidatesButtonTitle(), "Resume Audition");
    EXPECT_TRUE(panel.canPrepareCandidates());
    // A stopped audition resumes without rendering again.
    EXPECT_TRUE(panel.prepareAuditionProbe());
    EXPECT_EQ(scene.host.rendering.requests.size(), requests);
    EXPECT_TRUE(panel.auditionRoutingHandoffActive());

    // A pending recovery blocks the button even though there is a prepared audition that could
    // otherwise be resumed.
    scene.host.audition.staleRecoveryRequired = true;
    EXPECT_FALSE(panel.canPrepareCandidates());
    EXPECT_FALSE(panel.prepareAuditionProbe());
}

TEST(ReaperProbePanelPreparation, TheSelectedPreparationRendersFromTheReviewOnly) {
    PreparationScene scene;
    ReaperProbePanel& panel = scene.open();
    EXPECT_FALSE(panel.renderSelectedPreparation()); // Adjust: the count cannot be edited
    EXPECT_TRUE(scene.host.rendering.requests.empty());
    ASSERT_TRUE(panel.beginContextualCandidatePreparation());
    scene.host.activeProject().listenWindowCandidates = {};
    EXPECT_FALSE(panel.renderSelectedPreparation()); // nothing to render
    // The review was not closed by the refused attempt: with the selection back, the next line
    // renders without opening it again.
    scene.host.activeProject().listenWindowCandidates.timeSelection = ListenTimeRange{2.0, 6.0};
    EXPECT_TRUE(panel.renderSelectedPreparation());
    EXPECT_FALSE(panel.blindPreparationReviewVisible());
    EXPECT_FALSE(scene.host.rendering.requests.empty());
}

TEST(ReaperProbePanelPreparation, TheStageShowsAsBypassedByTheRunDuringTheHandOff) {
    PreparationScene scene;
    // The stage is enabled and not legacy, and it is stored before the panel opens. The state is 1
    // at first, so the change to 5 below comes from the hand-off.
    scene.host.activeProject().normGainStages.push_back(
        {{"MASTER", "Master", "{NG}", std::nullopt, 0, NormGainStagePlacement::master, 0},
         {0.0, -60.0, 42.0, true, false}});
    ReaperProbePanel& panel = scene.open();
    EXPECT_EQ(panel.listenPreflightSnapshot().appliedLevelTarget.state, 1);
    // No review is open here: the main action prepares the candidates by itself and goes straight
    // on to the hand-off.
    ASSERT_TRUE(panel.prepareAuditionProbe());
    ASSERT_TRUE(panel.auditionRoutingHandoffActive());
    EXPECT_EQ(panel.listenPreflightSnapshot().appliedLevelTarget.state, 5);
    // No toggle is offered in state 5, so the user gets no switch for a stage the run is holding
    // bypassed.
    EXPECT_TRUE(panel.productNormGainStatus().toggleTitle.empty());
}

TEST(ReaperProbePanelPreparation, ABlockedSwitchOrAPresetRecoveryStopsPreparation) {
    {
        PreparationScene scene;
        ReaperProbePanel& panel = scene.open();
        // Has a scene of its own, so that the recovery cannot be the reason for the refusals in
        // the second half.
        scene.enterPresetRecovery();
        EXPECT_FALSE(panel.canPrepareCandidates());
        EXPECT_FALSE(panel.prepareAuditionProbe());
    }
    PreparationScene scene;
    ReaperProbePanel& panel = scene.open();
    ASSERT_TRUE(panel.beginContextualCandidatePreparation());
    // Shows that preparing was possible up to this point, so the refusals that follow are due to
    // the block. The review was opened earlier because a render without one would be refused
    // anyway.
    EXPECT_TRUE(panel.canPrepareCandidates());
    scene.blockInOther();
    EXPECT_FALSE(panel.canPrepareCandidates());
    EXPECT_FALSE(panel.prepareAuditionProbe());
    EXPECT_FALSE(panel.renderBlindPreparationReview());
}

TEST(ReaperProbePanelPreparation, ACancelledReviewReinstatesAParkedPreview) {
    PreparationScene scene;
    ReaperProbePanel& panel = scene.open();
    // A prepared run must exist before a candidate can be previewed, and the preview must be
    // active before it can be parked.
    scene.prepareRun();
    ASSERT_TRUE(panel.enterCurrentCandidatePreview());
    EXPECT_EQ(panel.prepareCandidatesButtonTitle(), "Prepare Further Candidates");
    ASSERT_TRUE(panel.beginContextualCandidatePreparation());
    // Parks the preview by a direct call, without a render to follow, which leaves the review open
    // with the preview set aside. Cancelling then has to bring the preview back, or the user would
    // lose it by merely looking at the review.
    ASSERT_EQ(scene.access().parkPreviewForPreparation().status, ListenRunCommandStatus::applied);
    ASSERT_FALSE(panel.probeCandidateActive());
    EXPECT_TRUE(panel.cancelBlindPreparationReview());
    EXPECT_TRUE(panel.probeCandidateActive());
    EXPECT_FALSE(panel.blindPreparationReviewVisible());
    EXPECT_FALSE(panel.cancelBlindPreparationReview()); // nothing open any more
}

} // namespace
} // namespace tonvik
