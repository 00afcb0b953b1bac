#include "run/ListenRunCoordinator.h"

#include "model/VoteHistogramText.h"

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

constexpr const char* kNotSaved = "Could not save target statistics to this project.";

// Earlier runs' votes as the project stores them.
std::string storedText(const PreparedRunScene& scene) {
    return serializeVoteHistograms({{scene.id(0), {{0.05, 3, 1, 0, 0.11}, {0.95, 0, 2, 1, {}}}}});
}

// A whole run through the coordinator's commands: the first pass and the tournament voted, then
// the winner applied, or Before selected in the winner's Baseline Match and kept.
// The run status after the first vote is kept in `firstStatus`.
void decideRun(PreparedRunScene& scene, bool keepBefore, std::string& firstStatus) {
    scene.playAudition(0.0, 4);
    fixture::requireApplied(scene.coordinator->voteCurrentCandidate(nullptr), "a first vote");
    scene.tickThrough();
    firstStatus = scene.snapshot().presentation.runStatus;
    fixture::voteToTournamentWinner(scene);
    if (!keepBefore) {
        requireApplied(scene.coordinator->applyWinner(true, false), "Apply Winner");
        return;
    }
    requireApplied(scene.coordinator->startBaselineMatch(), "Start Baseline Match");
    scene.tickThrough();
    requireApplied(scene.coordinator->voteCurrentCandidate(nullptr), "select Before");
    requireApplied(scene.coordinator->keepBeforeAndEndRun(), "Keep Before");
}

// A stored text the reader refuses is the project's, not the run's to replace: a whole run
// stores nothing over it and says so, while a readable text takes the run's votes.
TEST(ListenRunCoordinatorVoteHistograms, ADamagedStoredTextOutlivesAWholeRun) {
    struct Damage {
        const char* name;
        std::function<std::string(std::string)> damage;
    };
    const std::vector<Damage> damages = {
        {"truncated", [](std::string text) { return text.substr(0, text.size() - 5); }},
        {"a flipped byte",
         [](std::string text) {
             text[2] = static_cast<char>(text[2] ^ 0x20);
             return text;
         }},
        {"a NUL", [](std::string text) { return text.insert(text.size() / 2, 1, '\0'); }},
    };
    for (const bool keepBefore : {false, true}) {
        for (const Damage& d : damages) {
            SCOPED_TRACE(std::string(d.name) + (keepBefore ? ", Keep Before" : ", Apply Winner"));
            PreparedRunScene scene;
            const std::string damaged = d.damage(storedText(scene));
            ASSERT_FALSE(voteHistogramsTextReadable(damaged));
            scene.host.activeProject().storedHistogramsText = damaged;
            std::string status;
            decideRun(scene, keepBefore, status);
            EXPECT_NE(status.find(kNotSaved), std::string::npos) << status;
            EXPECT_EQ(scene.host.activeProject().storedHistogramsText, damaged);
            EXPECT_EQ(scene.host.activeProject().histogramSaves, 0);
        }
        SCOPED_TRACE(keepBefore ? "readable, Keep Before" : "readable, Apply Winner");
        PreparedRunScene scene;
        scene.host.activeProject().storedHistogramsText = storedText(scene);
        std::string status;
        decideRun(scene, keepBefore, status);
        EXPECT_EQ(status.find(kNotSaved), std::string::npos) << status;
        EXPECT_GT(scene.host.activeProject().histogramSaves, 0);
        EXPECT_NE(scene.host.activeProject().storedHistogramsText, storedText(scene));
        EXPECT_TRUE(voteHistogramsTextReadable(scene.host.activeProject().storedHistogramsText));
    }
}

} // namespace
} // namespace tonvik
