#include "run/ListenRunCoordinator.h"

#include "tests/run/HeardSideCheck.h"
#include "tests/run/ListenRunPreparationFixtures.h"
#include "tests/run/RunCommandSteps.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace tonvik {
namespace {

using fixture::PreparedRunScene;
using fixture::requireApplied;

// Four candidates heard through their first pass and tournament, the winner's Baseline Match
// started: Before on A, the winner on B.
void arrangeWinnersBaselineMatch(PreparedRunScene& scene) {
    scene.playAudition(0.0, 4);
    fixture::voteToTournamentWinner(scene);
    requireApplied(scene.coordinator->startBaselineMatch(), "Start Baseline Match");
    scene.tickThrough();
}

void switchSide(PreparedRunScene& scene) {
    requireApplied(scene.coordinator->switchCandidate(), "switch");
    scene.tickThrough();
}

// Whatever way the audition comes back to the winner's Baseline Match, the vote counts for the
// render the host plays: the run's side, the probe's side and the host's heard side agree.
TEST(ListenRunCoordinatorHeardSide, AVoteAfterAResumeCountsForTheRenderPlayed) {
    struct Case {
        const char* name;
        std::function<void(PreparedRunScene&)> steps;
    };
    const std::vector<Case> cases = {
        {"stop and resume",
         [](PreparedRunScene& s) {
             requireApplied(s.coordinator->stopAudition(), "stop");
             requireApplied(s.coordinator->resumeAudition(), "resume");
         }},
        {"stop, resume and switch",
         [](PreparedRunScene& s) {
             requireApplied(s.coordinator->stopAudition(), "stop");
             requireApplied(s.coordinator->resumeAudition(), "resume");
             switchSide(s);
         }},
        {"a Live Preview of the candidate on B, then resume",
         [](PreparedRunScene& s) {
             switchSide(s);
             requireApplied(s.coordinator->enterPreview(ListenRunPreviewChoice::heardSide),
                            "preview");
             requireApplied(s.coordinator->resumeAudition(), "resume");
         }},
        {"a Live Preview of the candidate on B, resume and switch",
         [](PreparedRunScene& s) {
             switchSide(s);
             requireApplied(s.coordinator->enterPreview(ListenRunPreviewChoice::heardSide),
                            "preview");
             requireApplied(s.coordinator->resumeAudition(), "resume");
             switchSide(s);
         }},
        {"a Live Preview of Before on A, then resume",
         [](PreparedRunScene& s) {
             requireApplied(s.coordinator->enterPreview(ListenRunPreviewChoice::heardSide),
                            "preview");
             requireApplied(s.coordinator->resumeAudition(), "resume");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PreparedRunScene scene;
        arrangeWinnersBaselineMatch(scene);
        c.steps(scene);
        scene.tickThrough();
        const ListenRunSnapshot before = scene.snapshot();
        EXPECT_EQ(before.decisionKind, ListenRunDecisionKind::baselineMatch);
        EXPECT_EQ(before.heardSide, scene.run().currentSide()) << "the run and the probe differ";
        const fixture::HeardSideCheck heard(scene);
        requireApplied(scene.coordinator->voteCurrentCandidate(nullptr), "the vote");
        EXPECT_TRUE(heard.voteRecorded());
        EXPECT_EQ(heard.mismatch(), "");
    }
}

} // namespace
} // namespace tonvik
