#include "run/ListenRunCoordinator.h"

#include "tests/run/HeardSideCheck.h"
#include "tests/run/ListenRunPreparationFixtures.h"
#include "tests/run/RunCommandFaultSweep.h"
#include "tests/run/RunCommandSteps.h"

#include <gtest/gtest.h>

#include <cstddef>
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

// A vote interrupted by a project switch anywhere under it, or under the match fade it starts,
// may leave the run on the next match while the host still plays the pair it interrupted. Back
// in the source project, the next vote counts for the render heard or for nothing.
TEST(ListenRunCoordinatorHeardSide, NoVoteAfterAnInterruptedOneCountsForARenderNotHeard) {
    struct Case {
        const char* name;
        double fadeSeconds;
    };
    const std::vector<Case> cases = {{"a vote", 0.0}, {"a vote and its match fade", 0.1}};
    const auto interruptedVote = [](PreparedRunScene& scene) {
        scene.coordinator->voteCurrentCandidate(nullptr);
        scene.tickThrough();
    };
    for (const Case& c : cases) {
        std::vector<std::string> calmCalls;
        {
            PreparedRunScene calm;
            calm.playAudition(c.fadeSeconds);
            calm.host.calls.clear();
            interruptedVote(calm);
            calmCalls = calm.host.calls;
        }
        for (std::size_t n = 1; n <= calmCalls.size(); ++n) {
            // No check can see a switch right after an identity read before the next write.
            if (calmCalls[n - 1] == "currentProjectIdentity") {
                continue;
            }
            SCOPED_TRACE(std::string(c.name) + ", switch after call " + std::to_string(n) + " " +
                         calmCalls[n - 1]);
            PreparedRunScene scene;
            scene.playAudition(c.fadeSeconds);
            scene.host.addTwinProject(fixture::kSweptOtherProject, "Other");
            scene.host.calls.clear();
            bool armed = true;
            scene.host.afterCall(n, [&] {
                if (armed) {
                    scene.host.switchToProject(fixture::kSweptOtherProject);
                }
            });
            interruptedVote(scene);
            armed = false;
            scene.host.switchToProject(PreparedRunScene::kSourceProject);
            ++scene.host.generation;
            const fixture::HeardSideCheck heard(scene);
            scene.coordinator->voteCurrentCandidate(nullptr);
            EXPECT_EQ(heard.mismatch(), "");
        }
    }
}

// While a vote's match fade runs, the host plays the last match until the next one is loaded:
// a second vote in the fade counts for the render heard or for nothing.
TEST(ListenRunCoordinatorHeardSide, AVoteDuringAMatchFadeCountsForTheRenderPlayed) {
    struct Case {
        const char* name;
        std::int32_t ticks; // panel ticks between the two votes
    };
    const std::vector<Case> cases = {
        {"right after the first vote", 0}, {"into the fade-out", 1}, {"into the fade-in", 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PreparedRunScene scene;
        scene.playAudition(4 * fixture::kPanelTick);
        requireApplied(scene.coordinator->voteCurrentCandidate(nullptr), "the first vote");
        for (std::int32_t n = 0; n < c.ticks; ++n) {
            scene.tick();
        }
        ASSERT_TRUE(scene.coordinator->matchTransitionInProgress());
        const fixture::HeardSideCheck heard(scene);
        scene.coordinator->voteCurrentCandidate(nullptr);
        EXPECT_EQ(heard.mismatch(), "");
    }
}

} // namespace
} // namespace tonvik
