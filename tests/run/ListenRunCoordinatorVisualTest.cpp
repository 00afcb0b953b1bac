/*
 * Checks when the coordinator offers a comparison for drawing and what the offered presentation
 * says. Each test brings its own CoordinatorScene into some state and then reads
 * visualAuditionPresentation, whose boolean argument asks for the rendered value blocks. The reads
 * look at the state as it stands, so the order of votes, drops and baseline steps before them
 * decides the numbers and texts expected.
 */
#include "run/ListenRunCoordinator.h"

#include "tests/run/ListenRunCoordinatorFixtures.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace tonvik {
namespace {

using fixture::CoordinatorScene;

TEST(ListenRunCoordinatorVisual, OnlyAComparisonOnScreenInItsOwnProjectIsDrawn) {
    struct Case {
        const char* name;
        // When false, the row covers a scene without a prepared run. An empty arrange leaves the
        // scene as preparation left it.
        bool prepared = true;
        std::function<void(CoordinatorScene&)> arrange;
        bool available;
    };
    const std::vector<Case> cases = {
        {"nothing prepared", false, {}, false},
        {"first pass", true, {}, true},
        {"tournament", true, [](CoordinatorScene& s) { s.finishFirstPass(); }, true},
        {"tournament winner", true, [](CoordinatorScene& s) { s.decideTournament(); }, false},
        {"another project tab", true,
         [](CoordinatorScene& s) { s.host.switchToProject(CoordinatorScene::kOtherProject); },
         false},
        {"recovery pending", true, [](CoordinatorScene& s) { s.failStopAudition(); }, false},
        {"stale set", true, [](CoordinatorScene& s) { s.hideHeardTarget(); }, false},
        {"live preview", true, [](CoordinatorScene& s) { s.enterLivePreview(); }, false},
        {"transition", true,
         [](CoordinatorScene& s) {
             // The vote has to come while the audition is playing: this is what leaves a match
             // transition under way when the presentation is read.
             s.beginAudition();
             s.playTransport();
             s.coordinator->voteCurrentCandidate(nullptr);
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CoordinatorScene scene;
        scene.arrange(c.prepared, c.arrange);
        const VisualAuditionPresentation visual =
            scene.coordinator->visualAuditionPresentation(true);
        EXPECT_EQ(visual.available, c.available);
        if (!c.available) {
            // Availability alone is not enough: an unavailable presentation equals a default one,
            // so no candidate number, decision text or value block remains, although the values
            // were asked for.
            EXPECT_EQ(visual, VisualAuditionPresentation{});
        }
    }
}

TEST(ListenRunCoordinatorVisual, TheSidesAndTheLastDecisionAreNamed) {
    CoordinatorScene scene;
    scene.prepare();
    const PreparedListenRun& run = scene.run();
    // Copied as numbers because run is a reference to the live run, whose current match moves on
    // with later votes.
    const std::array<std::int32_t, 2> first = {
        scene.record(run.currentMatchIndexA()).candidateNumber,
        scene.record(run.currentMatchIndexB()).candidateNumber};
    VisualAuditionPresentation visual = scene.coordinator->visualAuditionPresentation(false);
    EXPECT_EQ(visual.candidateNumbers, first);
    EXPECT_EQ(visual.lastDecisionText, "");
    EXPECT_EQ(visual.renderedValuesA, "") << "values only when asked for";

    // Read before the vote, since afterwards currentMatchIndexB() may belong to the next match.
    const std::int32_t chosen = scene.record(run.currentMatchIndexB()).candidateNumber;
    scene.voteFor(run.currentMatchIndexB());
    EXPECT_EQ(scene.coordinator->visualAuditionPresentation(false).lastDecisionText,
              "Voted for #" + std::to_string(chosen) + ". Next match ready.");
    scene.dropBoth();
    // The drop is not reported yet; its text appears once startBaselineMatch has put the next
    // match up.
    EXPECT_EQ(scene.coordinator->visualAuditionPresentation(false).lastDecisionText, "");
    scene.startBaselineMatch();
    visual = scene.coordinator->visualAuditionPresentation(false);
    // The baseline side is shown as number 0, against the candidate that won the first match.
    EXPECT_EQ(visual.candidateNumbers, (std::array<std::int32_t, 2>{0, chosen}));
    EXPECT_EQ(visual.lastDecisionText, "Both candidates dropped. Next match ready.");

    scene.voteFor(-1);
    EXPECT_FALSE(scene.coordinator->visualAuditionPresentation(false).available)
        << "the conclusion prompt is on screen";
    // Listening on after the selection: a selection is no decided match.
    ASSERT_EQ(scene.coordinator->continueBaselineMatch().status, ListenRunCommandStatus::applied);
    EXPECT_EQ(scene.coordinator->visualAuditionPresentation(false).lastDecisionText,
              "Both candidates dropped. Next match ready.");
}

TEST(ListenRunCoordinatorVisual, TheValueBlocksShowWhatEachSideWasRenderedWith) {
    CoordinatorScene scene;
    scene.prepare();
    // Targets 2 and 3 hidden, as rows whose variation was not heard: the set stays current.
    for (const std::size_t k : {2u, 3u}) {
        ListenRunTargetVisibilityCommand hide = scene.visibilityCommand(k);
        hide.heardTargetIds.clear();
        ASSERT_TRUE(scene.coordinator->changeTargetVisibility(hide).saved);
    }
    const PreparedListenRun& run = scene.run();
    // A mutable reference to the record itself, so the edits below reach the presentation without
    // another command.
    CandidateRecord& sideA = scene.access().renderedRecord(run.currentMatchIndexA());
    // With an empty label the number is shown instead, rounded and marked: 1234.5678 becomes "1235
    // (host value)". A filled label, as for the next value, is printed as it is.
    sideA.values[0].value = {1234.5678, 0.5, std::nullopt, "", std::nullopt};
    sideA.values[1].value.label = "-3 dB";
    sideA.values[1].status = CandidateTargetValueStatus::unconfirmed;
    // Target 2 is hidden, so its value gets no line even with a status and a label.
    sideA.values[2].status = CandidateTargetValueStatus::sampled;
    sideA.values[2].value.label = "0.5";
    // An id that matches no target row is still listed, under the id itself: "gone: 1".
    sideA.values[3].targetId = "gone";
    sideA.values[3].value.label = "1";
    // The two omitted ids part ways: id(3) belongs to a hidden row and is left out, while the
    // unknown "gone too" gets a line saying that its value is not available.
    sideA.omittedTargetIds = {scene.id(3), "gone too"};

    const VisualAuditionPresentation visual = scene.coordinator->visualAuditionPresentation(true);
    ASSERT_TRUE(visual.available);
    EXPECT_EQ(visual.renderedValuesA, "Candidate #" + std::to_string(sideA.candidateNumber) +
                                          " - rendered target values\n"
                                          "T / P0: 1235 (host value)\n"
                                          "T / P1: -3 dB (not confirmed for this render)\n"
                                          "gone: 1\n"
                                          "gone too: not available for this render");
    // Side B was not edited, so only its heading and the start of its first line are compared.
    EXPECT_TRUE(visual.renderedValuesB.starts_with(
        "Candidate #" + std::to_string(scene.record(run.currentMatchIndexB()).candidateNumber) +
        " - rendered target values\nT / P0: "))
        << visual.renderedValuesB;
}

} // namespace
} // namespace tonvik
