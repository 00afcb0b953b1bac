/*
 * Checks the routing calculations on plain values, without a host. A RoutingSnapshot is made from
 * the saved routing and the keys of the two audition tracks; from it come the hand-off routing,
 * the routing to write back given what is live, and two checks that judge a live routing during
 * the hand-off and after the restore. Most checks take a routing that passes, change one thing in
 * a copy and look at the verdict.
 */
#include "reaper/routing/ReaperRouting.h"

#include "RoutingFixtures.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tonvik::test {
namespace {

// A master with two outputs, three tracks (one with an output of its own) and audition track
// A; B does not exist yet.
class ReaperRoutingSnapshotTest : public ::testing::Test {
  protected:
    const std::vector<HardwareOutputSend> masterOutputs = {hardwareOutput(0.7, 0),
                                                           hardwareOutput(0.3, 2)};
    // The tests address entries by position: 0 is the master, 2 is {T2} with its own output and
    // solo, and 4 is {A}. The fields must also stay in this order, because each is built from the
    // one before.
    const RoutingProjectState saved = {routeTrack("MASTER", masterOutputs), routeTrack("{T1}"),
                                       routeTrack("{T2}", {hardwareOutput(0.9, 4)}, true),
                                       routeTrack("{T3}"), routeTrack("{A}")};
    const RoutingSnapshot snapshot{saved, "{A}", "{B}"};

    // The hand-off routing with audition track B present too.
    RoutingProjectState handoffWithB() const {
        // {A} is the last entry, so copying back() gives B the same outputs, solo and audition
        // flag; only the key differs.
        RoutingProjectState live = snapshot.applyAuditionHandoff().routing;
        RouteTrackState b = live.back();
        b.trackKey = "{B}";
        live.push_back(b);
        return live;
    }
};

TEST_F(ReaperRoutingSnapshotTest, HandoffGivesTheMastersOutputsToTheAuditionTracksAlone) {
    const RoutingSnapshot withB(
        [&] {
            RoutingProjectState routing = saved;
            routing.push_back(routeTrack("{B}"));
            return routing;
        }(),
        "{A}", "{B}");
    const RoutingApplyResult result = withB.applyAuditionHandoff();
    ASSERT_TRUE(result.success);
    // Six entries are the five saved ones plus B: the hand-off drops none, even those it leaves
    // without outputs.
    ASSERT_EQ(result.routing.size(), 6u);
    for (const RouteTrackState& entry : result.routing) {
        const bool audition = entry.trackKey == "{A}" || entry.trackKey == "{B}";
        EXPECT_EQ(entry.auditionTrack, audition) << entry.trackKey;
        // {T2} loses its own output as well, so nothing but the audition tracks reaches the
        // hardware.
        EXPECT_EQ(entry.hardwareOutputs,
                  audition ? masterOutputs : std::vector<HardwareOutputSend>{})
            << entry.trackKey;
    }
    EXPECT_TRUE(result.routing[2].soloed); // the user's solo stays on an ordinary track
    EXPECT_TRUE(result.routing[4].soloed);
    EXPECT_TRUE(result.routing[5].soloed);
    EXPECT_TRUE(withB.invariantHolds(result.routing));
}

TEST_F(ReaperRoutingSnapshotTest, AMasterWithoutOutputsCannotHandOver) {
    RoutingProjectState silent = saved;
    silent.front().hardwareOutputs.clear();
    const RoutingApplyResult result = RoutingSnapshot(silent, "{A}", "{B}").applyAuditionHandoff();
    EXPECT_FALSE(result.success);
    // A refused hand-off answers with the routing it was given, unchanged.
    EXPECT_EQ(result.routing, silent);
    // A routing without any master entry is refused too, not just one whose master has no outputs.
    const RoutingApplyResult noMaster =
        RoutingSnapshot({routeTrack("{A}"), routeTrack("{B}")}, "{A}", "{B}")
            .applyAuditionHandoff();
    EXPECT_FALSE(noMaster.success);
}

TEST_F(ReaperRoutingSnapshotTest,
       RestoreBringsBackTheSavedRoutingAndDisconnectsLateAuditionTracks) {
    RoutingProjectState live = handoffWithB();
    live.push_back(routeTrack("{NEW}", {hardwareOutput(0.2)}));
    const RoutingProjectState restored = snapshot.restore(live);
    // The five saved entries plus {B} make six. {NEW} was not there at the start and is no
    // audition track, so restore leaves it out.
    ASSERT_EQ(restored.size(), saved.size() + 1); // B added, the new track not
    // The bound stops before {A} at index 4, which is checked with {B} below.
    for (std::size_t i = 0; i + 1 < saved.size(); ++i) {
        EXPECT_EQ(restored[i], saved[i]);
    }
    for (const std::size_t audition : {saved.size() - 1, saved.size()}) {
        EXPECT_TRUE(restored[audition].auditionTrack);
        EXPECT_FALSE(restored[audition].soloed);
        EXPECT_TRUE(restored[audition].hardwareOutputs.empty());
    }
    EXPECT_EQ(restored.back().trackKey, "{B}");
}

TEST_F(ReaperRoutingSnapshotTest, TheHandoffInvariantComparesEveryValueExactly) {
    const RoutingProjectState live = handoffWithB();
    ASSERT_TRUE(snapshot.invariantHolds(live));

    RoutingProjectState oneUlp = live;
    double& volume = oneUlp[4].hardwareOutputs[1].volume;
    // This moves 0.3 to the very next double, the smallest change possible, so a comparison with
    // any tolerance would miss it.
    volume = std::nextafter(volume, 1.0);
    EXPECT_FALSE(snapshot.invariantHolds(oneUlp));

    RoutingProjectState unsoloed = live;
    unsoloed.back().soloed = false;
    EXPECT_FALSE(snapshot.invariantHolds(unsoloed));

    RoutingProjectState leaking = live;
    // An ordinary track with an output would be heard beside the audition.
    leaking[1].hardwareOutputs = {hardwareOutput(1.0)};
    EXPECT_FALSE(snapshot.invariantHolds(leaking));

    RoutingProjectState masterBack = live;
    masterBack.front().hardwareOutputs = masterOutputs;
    EXPECT_FALSE(snapshot.invariantHolds(masterBack));

    // The saved routing has no B, yet the hand-off state requires it: both audition tracks must be
    // present.
    RoutingProjectState withoutB = live;
    withoutB.pop_back();
    EXPECT_FALSE(snapshot.invariantHolds(withoutB));
}

TEST_F(ReaperRoutingSnapshotTest, TheRestoredInvariantIgnoresDeletedTracksButNotNewOutputs) {
    RoutingProjectState live = snapshot.restore(handoffWithB());
    ASSERT_TRUE(snapshot.restoredInvariantHolds(live));

    RoutingProjectState deleted = live;
    // This removes {T2}, a track with an output and a solo to restore; once the track is gone its
    // saved values no longer count.
    deleted.erase(deleted.begin() + 2);
    EXPECT_TRUE(snapshot.restoredInvariantHolds(deleted));

    RoutingProjectState added = live;
    // The same new track fails with an output and passes without one, so it is the output and not
    // the track that breaks the rule.
    added.push_back(routeTrack("{NEW}", {hardwareOutput(0.2)}));
    EXPECT_FALSE(snapshot.restoredInvariantHolds(added));
    added.back().hardwareOutputs.clear();
    EXPECT_TRUE(snapshot.restoredInvariantHolds(added));

    RoutingProjectState auditionConnected = live;
    // The last entry is {B}, which must end up with neither outputs nor solo although the saved
    // routing says nothing about it.
    auditionConnected.back().hardwareOutputs = masterOutputs;
    EXPECT_FALSE(snapshot.restoredInvariantHolds(auditionConnected));

    RoutingProjectState auditionSoloed = live;
    auditionSoloed.back().soloed = true;
    EXPECT_FALSE(snapshot.restoredInvariantHolds(auditionSoloed));

    RoutingProjectState changed = live;
    changed[2].hardwareOutputs[0].pan = 0.0;
    EXPECT_FALSE(snapshot.restoredInvariantHolds(changed));
    // The single-entry check finds the saved entry by the track's key, so it can tell which track
    // differs when the whole routing does not hold.
    EXPECT_FALSE(snapshot.routeTrackMatchesOriginal(changed[2]));
    EXPECT_TRUE(snapshot.routeTrackMatchesOriginal(live[2]));
}

} // namespace
} // namespace tonvik::test
