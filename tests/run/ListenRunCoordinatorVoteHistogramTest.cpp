/*
 * Checks that a run's votes are added to the counts a project already stores, without losing,
 * doubling or overflowing them. The first test folds two hand-made maps; the table then drives
 * whole scenes through preparing, voting, extending and refining, and looks at the stored text and
 * the number of saves. The last test plays two scenes side by side to compare running counts with
 * full recounts. Scenes with earlier votes get their stored text before they are prepared, so that
 * the run starts from it.
 */
#include "model/VoteHistogramText.h"
#include "run/VoteHistogramFold.h"

#include "tests/run/ListenRunPreparationFixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <random>
#include <vector>

namespace tonvik {
namespace {

using fixture::PreparedRunScene;
using fixture::Vote;

// The value at which a count stops growing instead of wrapping round.
constexpr std::int32_t kLargest = std::numeric_limits<std::int32_t>::max();

TEST(VoteHistogramFold, AddsCountsAtSharedSitesAndKeepsPositionOrder) {
    // A site holds its position, three counts and an optional winner value. The maps cover ids
    // that only one side has, a site both share at 0.6 and a count one below the limit.
    const VoteHistogramMap stored{{"0", {{0.3, 1, 0, 0, {}}}},
                                  {"a", {{0.2, 1, 0, 0, 0.5}, {0.6, kLargest - 1, 2, 0, {}}}},
                                  {"b", {{0.5, 1, 1, 1, {}}}},
                                  {"d", {{0.9, 0, 0, 4, {}}}}};
    // The sites at 0.7 and 0.4 have no counts and no winner, so the fold leaves them out; "c" has
    // nothing else and disappears as a whole.
    const VoteHistogramMap run{{"a", {{0.1, 0, 1, 0, {}}, {0.6, 5, 1, 0, 0.9}, {0.7, 0, 0, 0, {}}}},
                               {"c", {{0.4, 0, 0, 0, {}}}}};
    // At 0.6 of "a" the first count would be kLargest - 1 + 5 and stops at kLargest, the second
    // becomes 2 + 1 = 3, and the winner 0.9 comes from the run because the stored site has none.
    // The run's 0.1 goes in front of the stored 0.2, keeping the sites in order of position.
    const VoteHistogramMap expected{
        {"0", {{0.3, 1, 0, 0, {}}}},
        {"a", {{0.1, 0, 1, 0, {}}, {0.2, 1, 0, 0, 0.5}, {0.6, kLargest, 3, 0, 0.9}}},
        {"b", {{0.5, 1, 1, 1, {}}}},
        {"d", {{0.9, 0, 0, 4, {}}}}};
    EXPECT_EQ(foldVoteHistograms(stored, run), expected);
    // A count that reached the limit must still be accepted for storing.
    EXPECT_TRUE(voteHistogramsStorable(foldVoteHistograms(stored, run)));
}

// Earlier runs' votes, as the project stores them, on the first target.
VoteHistogramMap earlierVotes(const PreparedRunScene& scene) {
    // The green counts add up to 3, the base for the totals checked later. The positions lie near
    // both ends, so in the one-vote case these sites are still the first and last after the run's
    // own site is added.
    return {{scene.id(0), {{0.05, 3, 1, 0, 0.11}, {0.95, 0, 2, 1, {}}}}};
}

void storeEarlierVotes(PreparedRunScene& scene) {
    scene.host.activeProject().storedHistogramsText = serializeVoteHistograms(earlierVotes(scene));
}

std::int32_t storedGreen(PreparedRunScene& scene, const std::string& id) {
    std::int32_t green = 0;
    // Works on a map of its own, so the lookup by id below may add an empty entry for a target
    // without votes; the sum is then 0 and the project's text stays as it was.
    VoteHistogramMap stored =
        deserializeVoteHistograms(scene.host.activeProject().storedHistogramsText);
    for (const TargetRowOutcomeSite& site : stored[id]) {
        green += site.green;
    }
    return green;
}

// One row of the table: steps brings a fresh scene into its state, and check then examines that
// same scene.
struct HistogramCase {
    const char* name;
    std::function<void(PreparedRunScene&)> steps;
    std::function<void(PreparedRunScene&)> check;
};

TEST(ListenRunCoordinatorVoteHistograms, StoresTheRunsVotesAddedToTheProjects) {
    const std::vector<HistogramCase> cases = {
        {"a first preparation with earlier votes writes nothing",
         [](PreparedRunScene& s) {
             storeEarlierVotes(s);
             s.prepare();
         },
         [](PreparedRunScene& s) {
             EXPECT_EQ(s.host.activeProject().histogramSaves, 0);
             // The earlier votes are already visible to the caller although nothing was saved.
             EXPECT_EQ(s.coordinator->adjustVoteHistograms(), earlierVotes(s));
         }},
        {"votes are added to earlier counts and the earlier winner stays",
         [](PreparedRunScene& s) {
             storeEarlierVotes(s);
             s.prepare();
             s.castVotes({Vote::sideA});
         },
         [](PreparedRunScene& s) {
             EXPECT_EQ(s.host.activeProject().histogramSaves, 1);
             const VoteHistogramMap stored =
                 deserializeVoteHistograms(s.host.activeProject().storedHistogramsText);
             // Three earlier green votes and this run's one make 4.
             EXPECT_EQ(storedGreen(s, s.id(0)), 4);
             // Whole sites are compared, so the earlier winner 0.11 has to survive as well as the
             // counts.
             EXPECT_EQ(stored.at(s.id(0)).front(), earlierVotes(s).at(s.id(0)).front());
             EXPECT_EQ(stored.at(s.id(0)).back(), earlierVotes(s).at(s.id(0)).back());
         }},
        {"unchanged histograms are not written again",
         [](PreparedRunScene& s) {
             s.prepare();
             // This vote causes the single save that the check expects; a second one would mean
             // that the extension wrote the same histograms again.
             s.castVotes({Vote::sideA});
             // The extension stores the run's votes again, as they were.
             fixture::require(
                 s.coordinator->extendUnfinishedIteration(s.preparationCommand(2)).status ==
                     ListenRunCommandStatus::applied,
                 "the iteration is not extended");
         },
         [](PreparedRunScene& s) { EXPECT_EQ(s.host.activeProject().histogramSaves, 1); }},
        {"a failed save shows in the run status",
         [](PreparedRunScene& s) {
             s.prepare();
             // Set after the preparation, so it is the vote's save that fails.
             s.host.failing.insert("saveVoteHistograms");
             s.castVotes({Vote::sideA});
         },
         [](PreparedRunScene& s) {
             EXPECT_TRUE(s.access().voteHistogramSaveFailed());
             EXPECT_NE(s.snapshot().presentation.runStatus.find(
                           "Could not save target statistics to this project."),
                       std::string::npos);
         }},
        {"the run's winner marker survives a refinement store",
         [](PreparedRunScene& s) {
             s.prepare();
             s.decideTournament();
             ListenRunPreparationCommand refinement = s.preparationCommand(2);
             refinement.refine = true;
             fixture::require(s.coordinator->prepareCandidates(refinement).status ==
                                  ListenRunCommandStatus::applied,
                              "the refinement is refused");
         },
         [](PreparedRunScene& s) {
             std::int32_t winners = 0;
             // Counts markers over all targets and sites. If the refinement's store dropped the
             // winners found by the tournament, the sum would fall below 4.
             for (const auto& [id, sites] : s.coordinator->adjustVoteHistograms()) {
                 for (const TargetRowOutcomeSite& site : sites) {
                     winners += site.winner ? 1 : 0;
                 }
             }
             EXPECT_EQ(winners, 4);
         }},
        {"a count near the 32-bit limit stops there",
         [](PreparedRunScene& s) {
             // The project stores the largest counts at the sites the same run votes on.
             PreparedRunScene same;
             // A second scene given the same steps shows at which sites the vote will land, before
             // the scene under test has voted.
             same.prepare();
             same.castVotes({Vote::sideA});
             VoteHistogramMap stored = same.access().runVoteHistograms();
             for (auto& [id, sites] : stored) {
                 for (TargetRowOutcomeSite& site : sites) {
                     // Keeps the position, so that the coming vote meets this very site, and
                     // clears the winner.
                     site = {site.position, kLargest, kLargest, kLargest, {}};
                 }
             }
             s.host.activeProject().storedHistogramsText = serializeVoteHistograms(stored);
             s.prepare();
             s.castVotes({Vote::sideA});
         },
         [](PreparedRunScene& s) {
             const VoteHistogramMap stored =
                 deserializeVoteHistograms(s.host.activeProject().storedHistogramsText);
             // Without this, an empty map would skip the loops and the case would pass with
             // nothing compared.
             ASSERT_FALSE(stored.empty());
             for (const auto& [id, sites] : stored) {
                 for (const TargetRowOutcomeSite& site : sites) {
                     // One more vote on a full count has to leave it at kLargest; a plain 32-bit
                     // addition would overflow.
                     EXPECT_EQ(site.green, kLargest);
                     EXPECT_EQ(site.amber, kLargest);
                 }
             }
         }},
    };
    for (const HistogramCase& c : cases) {
        SCOPED_TRACE(c.name);
        PreparedRunScene scene;
        c.steps(scene);
        c.check(scene);
    }
}

// Kept vote by vote, the histograms hold what a count of the whole history gives: a long run
// of random votes and first-pass Drop Both, one scene keeping its counts and its twin counting
// the whole history again before every vote. Midway both store the run's votes again from the
// project's text as it reads back. What each project holds and what each snapshot shows agree.
TEST(ListenRunCoordinatorVoteHistograms, KeptVoteByVoteAsTheWholeHistoryCountsThem) {
    PreparedRunScene kept(5);
    PreparedRunScene counted(5);
    // The fixed seed repeats the same votes in every run. The standard defines the engine's
    // numbers, and taking remainders keeps them equal across libraries, which a distribution would
    // not promise.
    std::mt19937 random(7);
    for (PreparedRunScene* scene : {&kept, &counted}) {
        storeEarlierVotes(*scene);
        scene->playAudition(0.0, 40);
    }
    // Collects the histogram bins shown for each target as plain vectors, so that two scenes can
    // be compared with one ==.
    const auto bins = [](PreparedRunScene& scene) {
        std::vector<std::vector<VoteHistogramBin>> out;
        for (const ListenRunTargetFeedback& feedback : scene.snapshot().targetFeedback.items()) {
            out.emplace_back(feedback.voteHistogram.begin(), feedback.voteHistogram.end());
        }
        return out;
    };
    std::size_t votes = 0;
    while (kept.run().hasActiveMatch() || kept.run().tournamentActive()) {
        // About one round in five is a drop, but not in the tournament, where Drop Both may ask
        // for confirmation instead of deciding. The number is drawn before the tournament is
        // looked at, so each round uses two draws.
        const bool drop = random() % 5 == 0 && !kept.run().tournamentActive();
        const std::int32_t side = static_cast<std::int32_t>(random() % 2);
        // Only the twin forgets, and it does so before the vote, so its next store has to count
        // from the history while the other scene adds to what it kept.
        counted.access().forgetKeptFeedback();
        for (PreparedRunScene* scene : {&kept, &counted}) {
            if (drop) {
                scene->dropBoth();
            } else {
                fixture::require(scene->voteForSide(side).status == ListenRunCommandStatus::applied,
                                 "the vote is refused");
            }
        }
        ++votes;
        // The extension comes with votes already in the stored text. Taking that text for earlier
        // runs' votes would count this run's twice from here on.
        if (votes == 15) {
            for (PreparedRunScene* scene : {&kept, &counted}) {
                scene->host.activeProject().storedHistogramsText = serializeVoteHistograms(
                    deserializeVoteHistograms(scene->host.activeProject().storedHistogramsText));
                fixture::require(
                    scene->coordinator->extendUnfinishedIteration(scene->preparationCommand(2))
                            .status == ListenRunCommandStatus::applied,
                    "the iteration is not extended");
            }
        }
        // Stops at once when the histories differ, since comparing their histograms would then
        // mean nothing.
        ASSERT_EQ(kept.run().history(), counted.run().history());
        EXPECT_EQ(kept.host.activeProject().storedHistogramsText,
                  counted.host.activeProject().storedHistogramsText)
            << "after vote " << votes;
        EXPECT_EQ(kept.access().runVoteHistograms(), counted.access().runVoteHistograms());
        EXPECT_EQ(bins(kept), bins(counted));
    }
    // Makes sure the run went well past the extension at vote 15.
    EXPECT_GT(votes, 30u);
    // The earlier runs' votes are in the text once, beside this run's.
    VoteHistogramMap own = kept.access().runVoteHistograms();
    std::int32_t green = 0;
    for (const TargetRowOutcomeSite& site : own[kept.id(0)]) {
        green += site.green;
    }
    // The 3 are the earlier green votes. Had the extension added the run to itself, the stored
    // total would exceed this sum.
    EXPECT_EQ(storedGreen(kept, kept.id(0)), 3 + green);
}

} // namespace
} // namespace tonvik
