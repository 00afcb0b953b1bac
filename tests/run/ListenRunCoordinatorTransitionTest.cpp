/*
 * Steps the fade between two matches tick by tick and checks the gains written to the fake host,
 * the messages and the transition phase. A vote in a playing audition starts a fade-out; once that
 * reaches silence the next pair is loaded silenced, and later ticks raise it to full gain. Most
 * tests start with playAudition, which takes the fade length, then vote, then tick, and that order
 * matters because without a vote there is no fade between matches to advance. Expected gains come
 * from raisedCosine, and tickAndReadGain picks the gain a tick wrote out of the host's log.
 */
#include "tests/run/ListenRunPreparationFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

namespace tonvik {
namespace {

using fixture::PreparedRunScene;

constexpr const char* kNextMatch = "Next match...";

// The rising raised cosine a fade of 0.5 s follows, at the end of each of its 0.125 s ticks:
// the curve's known values at a quarter, a half and three quarters, not a restatement of it.
double raisedCosine(double t) {
    // The values are about 0, 0.146, 0.5, 0.854 and 1. A time of 0.375 s gives quarter 3 and so
    // 0.854.
    const double quarters[] = {0.0, 0.5 - std::numbers::sqrt2 / 4.0, 0.5,
                               0.5 + std::numbers::sqrt2 / 4.0, 1.0};
    const double quarter = t / 0.125;
    // A time off the grid fails the test here instead of quietly using a neighbouring value: 0.3 s
    // gives 2.4, which the cast below would cut to 2.
    EXPECT_EQ(quarter, std::round(quarter)) << "a tick ends on a quarter of the fade";
    // Clamping before the cast keeps the index within the five entries; a negative value cast to
    // an unsigned type would be undefined.
    return quarters[static_cast<std::size_t>(std::clamp(quarter, 0.0, 4.0))];
}

// The gain scale written by the next tick, and that tick's result.
struct TickedGain {
    // Stays at -1 when the tick writes nothing. No expected gain is negative, so a missing write
    // fails the comparison instead of passing as silence.
    double gain = -1.0;
    ListenRunCommandResult result;
};

ProbeCandidateSide heardSide(PreparedRunScene& scene) {
    return static_cast<ProbeCandidateSide>(scene.snapshot().heardSide);
}

TickedGain tickAndReadGain(PreparedRunScene& scene, double seconds) {
    // The log only grows, so its length before the tick is the index of the first write the tick
    // makes. That first write is the one returned, even when one tick writes several.
    const std::size_t before = scene.host.audition.gainScaleWrites.size();
    TickedGain ticked;
    ticked.result = scene.tick(seconds);
    const auto& writes = scene.host.audition.gainScaleWrites;
    if (writes.size() > before) {
        // The side is read after the tick, so a tick that also loads the next pair must have
        // written to the side heard once it is done.
        EXPECT_EQ(writes[before].first, heardSide(scene));
        ticked.gain = writes[before].second;
    }
    return ticked;
}

struct FadeRow {
    double t; // seconds into the fade
    // Picks the direction of the curve: the expected gain is 1 - x while fading out and x while
    // fading in.
    bool fadingOut;
    const char* message;
    // The phase once the tick is over, so the row that ends the fade-out already expects the
    // fade-in.
    ListenRunTransitionPhase phaseAfter;
};

TEST(ListenRunCoordinatorTransition, FadesOutAndInAlongTheRaisedCosine) {
    PreparedRunScene scene;
    scene.playAudition(0.5);
    // Kept as a copy, since the host's own pair changes when the next match is loaded.
    const auto firstPair = scene.host.audition.loadedPair;
    const ListenRunCommandResult vote = scene.coordinator->voteCurrentCandidate(nullptr);
    EXPECT_EQ(vote.message, kNextMatch);
    EXPECT_EQ(vote.snapshot.phase, ListenRunPhase::matchTransition);
    EXPECT_EQ(scene.snapshot().transitionPhase, ListenRunTransitionPhase::fadeOut);

    constexpr ListenRunTransitionPhase kOut = ListenRunTransitionPhase::fadeOut;
    constexpr ListenRunTransitionPhase kIn = ListenRunTransitionPhase::fadeIn;
    // The rows are consecutive ticks on one scene, each starting where the last one stopped, so
    // they cannot be reordered or run alone. Eight ticks of 0.125 s cover a fade-out and a fade-in
    // of 0.5 s each.
    const std::vector<FadeRow> rows = {
        {0.125, true, kNextMatch, kOut},
        {0.25, true, kNextMatch, kOut},
        {0.375, true, kNextMatch, kOut},
        {0.5, true, kNextMatch, kIn},
        {0.125, false, kNextMatch, kIn},
        {0.25, false, kNextMatch, kIn},
        {0.375, false, kNextMatch, kIn},
        {0.5, false, "Vote recorded.", ListenRunTransitionPhase::none},
    };
    for (const FadeRow& row : rows) {
        SCOPED_TRACE(testing::Message()
                     << (row.fadingOut ? "fade-out at " : "fade-in at ") << row.t);
        // True for the fourth row only. The exact comparison is fine because 0.5 has an exact
        // binary form.
        const bool reachesEnd = row.t == 0.5 && row.fadingOut;
        const std::size_t silencedLoads =
            scene.host.callCount("loadAuditionCandidateHandlesSilenced");
        const TickedGain ticked = tickAndReadGain(scene, 0.125);
        const double x = raisedCosine(row.t);
        // At 0.125 s the fade-out expects 1 - 0.146 = 0.854 and the fade-in 0.146.
        EXPECT_NEAR(ticked.gain, row.fadingOut ? 1.0 - x : x, 1e-12);
        EXPECT_EQ(ticked.result.status, ListenRunCommandStatus::applied);
        EXPECT_EQ(ticked.result.message, row.message);
        EXPECT_EQ(scene.snapshot().transitionPhase, row.phaseAfter);
        // The next pair may be loaded only by the tick that ends the fade-out; an earlier load
        // would cut off the old match while it can still be heard.
        EXPECT_EQ(scene.host.callCount("loadAuditionCandidateHandlesSilenced"),
                  silencedLoads + (reachesEnd ? 1u : 0u));
        if (reachesEnd) {
            EXPECT_NE(scene.host.audition.loadedPair, firstPair);
            // The new pair stays at gain 0 until the next tick, so it cannot be heard before its
            // fade-in begins.
            EXPECT_EQ(scene.host.audition.gainScales[heardSide(scene)], 0.0);
        }
    }
    EXPECT_EQ(scene.host.audition.gainScales[heardSide(scene)], 1.0);
    EXPECT_TRUE(scene.host.transport.playing);
    EXPECT_FALSE(scene.coordinator->matchTransitionInProgress());
}

struct DurationCase {
    double setting;
    // The length the coordinator should fade over, in seconds, once the setting has been clamped
    // or replaced.
    double used;
    const char* voteMessage;
};

TEST(ListenRunCoordinatorTransition, FadeLengthIsClampedAndDefaulted) {
    // 5 s is cut to 2 s, -1 s is raised to 0, and NaN, which no clamp can order, falls back to
    // 0.25 s.
    const std::vector<DurationCase> cases = {
        {5.0, 2.0, kNextMatch},
        {-1.0, 0.0, "Vote recorded."}, // the next match is switched to at once
        {std::numeric_limits<double>::quiet_NaN(), 0.25, kNextMatch},
    };
    for (const DurationCase& c : cases) {
        SCOPED_TRACE(c.setting);
        PreparedRunScene scene;
        scene.playAudition(c.setting);
        const auto firstPair = scene.host.audition.loadedPair;
        // Counted after the audition has started, so that writes made on the way there do not hide
        // one made by the vote.
        const std::size_t writes = scene.host.audition.gainScaleWrites.size();
        const ListenRunCommandResult vote = scene.coordinator->voteCurrentCandidate(nullptr);
        EXPECT_EQ(vote.status, ListenRunCommandStatus::applied);
        EXPECT_EQ(vote.message, c.voteMessage);
        if (c.used > 0.0) {
            // Half way through the fade-out of that length, the gain is half.
            EXPECT_NEAR(tickAndReadGain(scene, c.used / 2.0).gain, 0.5, 1e-12);
            // Runs the rest of the fade-out and the whole fade-in; the message of the vote is held
            // back until both are over.
            EXPECT_EQ(scene.tickThrough().message, "Vote recorded.");
            EXPECT_EQ(scene.host.audition.gainScaleWrites.back().second, 1.0);
        } else {
            // No fade at all: the next pair is loaded as it is, at the gain it has.
            EXPECT_EQ(scene.host.callCount("loadAuditionCandidateHandlesSilenced"), 0u);
            EXPECT_EQ(scene.host.audition.gainScaleWrites.size(), writes);
        }
        EXPECT_NE(scene.host.audition.loadedPair, firstPair);
        EXPECT_EQ(scene.snapshot().statusText, "Vote recorded.");
        EXPECT_FALSE(scene.coordinator->matchTransitionInProgress());
    }
}

TEST(ListenRunCoordinatorTransition, AVoteDuringAFadeInFadesOutFromTheCurrentGain) {
    PreparedRunScene scene;
    scene.playAudition(0.5);
    scene.coordinator->voteCurrentCandidate(nullptr);
    // Six ticks make 0.75 s: 0.5 s of fade-out, then 0.25 s of fade-in, where the curve stands at
    // 0.5.
    for (int n = 0; n < 6; ++n) { // the fade-out, then half the fade-in
        scene.tick(0.125);
    }
    ASSERT_EQ(scene.snapshot().transitionPhase, ListenRunTransitionPhase::fadeIn);
    EXPECT_NEAR(scene.host.audition.gainScales[heardSide(scene)], 0.5, 1e-12);
    EXPECT_EQ(scene.coordinator->voteCurrentCandidate(nullptr).message, kNextMatch);
    EXPECT_EQ(scene.snapshot().transitionPhase, ListenRunTransitionPhase::fadeOut);
    // The new fade-out scales the gain it starts from: 0.5 * (1 - 0.146) is about 0.427. Starting
    // again from full gain would give 0.854, a jump upwards in the middle of a fade.
    EXPECT_NEAR(tickAndReadGain(scene, 0.125).gain, 0.5 * (1.0 - raisedCosine(0.125)), 1e-12);
    EXPECT_EQ(scene.tickThrough().message, "Vote recorded.");
    // The second vote counts for the match that was still fading in, so neither vote is lost.
    EXPECT_EQ(scene.run().history().size(), 2u);
}

TEST(ListenRunCoordinatorTransition, StoppingTheTransportDuringAFadeOutArmsTheNextMatch) {
    PreparedRunScene scene;
    scene.playAudition(0.5);
    const auto firstPair = scene.host.audition.loadedPair;
    scene.coordinator->voteCurrentCandidate(nullptr);
    scene.tick(0.125);
    // Stops playback with the fade-out one tick old, so the old pair is still loaded and the gain
    // is between 1 and 0.
    scene.host.transport.playing = false;
    const std::size_t before = scene.host.audition.gainScaleWrites.size();
    const ListenRunCommandResult stopped = scene.tick(0.125);
    EXPECT_EQ(stopped.status, ListenRunCommandStatus::applied);
    EXPECT_EQ(stopped.message, "Audition stopped; prepared match armed at full gain.");
    EXPECT_NE(scene.host.audition.loadedPair, firstPair);
    ASSERT_GT(scene.host.audition.gainScaleWrites.size(), before);
    // The stopped tick first writes 0 and ends at 1: the fade is not played out, yet the gain
    // still passes through silence on its way to the armed match.
    EXPECT_EQ(scene.host.audition.gainScaleWrites[before].second, 0.0);
    EXPECT_EQ(scene.host.audition.gainScaleWrites.back().second, 1.0);
    EXPECT_FALSE(scene.coordinator->matchTransitionInProgress());
    EXPECT_EQ(scene.snapshot().phase, ListenRunPhase::auditionOutputActive);
}

TEST(ListenRunCoordinatorTransition, TheFirstFadeInWaitsForPlayback) {
    PreparedRunScene scene;
    // Set up by hand instead of through playAudition, because the transport must still be standing
    // when the audition resumes.
    scene.host.settings.matchFadeDurationSeconds = 0.5;
    scene.prepare();
    ASSERT_EQ(scene.coordinator->resumeAudition().message, "Audition resumed.");
    const ProbeCandidateSide side = heardSide(scene);
    EXPECT_EQ(scene.host.audition.gainScales[side], 0.0);
    // Time that passes while the transport stands is not counted. The first playing tick below
    // therefore expects the curve at 0.125 s, not at 0.25 s.
    const ListenRunCommandResult waiting = scene.tick(0.125);
    EXPECT_EQ(waiting.status, ListenRunCommandStatus::applied);
    EXPECT_EQ(waiting.message, "");
    EXPECT_TRUE(scene.snapshot().transitionActive) << "the first fade-in stays armed";

    scene.host.transport.playing = true;
    for (const double t : {0.125, 0.25, 0.375, 0.5}) {
        SCOPED_TRACE(t);
        const TickedGain ticked = tickAndReadGain(scene, 0.125);
        EXPECT_NEAR(ticked.gain, raisedCosine(t), 1e-12);
        // This fade follows no vote, so it ends with "Audition playing." and not with "Vote
        // recorded.".
        EXPECT_EQ(ticked.result.message, t < 0.5 ? kNextMatch : "Audition playing.");
    }
    EXPECT_FALSE(scene.coordinator->matchTransitionInProgress());

    // The fade switched off after the audition began: full gain on the first playing tick.
    PreparedRunScene immediate;
    immediate.host.settings.matchFadeDurationSeconds = 0.5;
    immediate.prepare();
    immediate.coordinator->resumeAudition();
    // The fade-in was armed with 0.5 s, so full gain on the next tick shows that the length is
    // read again while ticking and not fixed when the audition resumes.
    immediate.host.settings.matchFadeDurationSeconds = 0.0;
    immediate.host.transport.playing = true;
    const TickedGain full = tickAndReadGain(immediate, fixture::kPanelTick);
    EXPECT_EQ(full.gain, 1.0);
    EXPECT_EQ(full.result.message, "Audition playing.");
    EXPECT_FALSE(immediate.coordinator->matchTransitionInProgress());
}

TEST(ListenRunCoordinatorTransition, ATickWhileTheNextPairLoadsIsRefused) {
    PreparedRunScene scene;
    scene.playAudition(0.5);
    scene.coordinator->voteCurrentCandidate(nullptr);
    // Declared outside the callback, which fills both by reference while the load is under way;
    // they are examined after the outer tick has returned.
    ListenRunCommandResult during;
    ListenRunSnapshot loading;
    scene.host.afterNamedCall("loadAuditionCandidateHandlesSilenced", 1, [&] {
        loading = scene.snapshot();
        // Re-enters the coordinator while the outer tick is still inside the host's load call. An
        // elapsed time of 0 is accepted during a fade, so the refusal is owed to the loading phase
        // alone.
        during = scene.coordinator->advanceMatchTransition(0.0);
    });
    // One tick as long as the whole fade-out, so the load and the callback happen inside it.
    scene.tick(0.5);
    EXPECT_EQ(loading.transitionPhase, ListenRunTransitionPhase::loadingNextMatch);
    EXPECT_EQ(loading.phase, ListenRunPhase::matchTransition);
    EXPECT_EQ(loading.availableActions, kListenActionStopAudition | kListenActionCancelRun)
        << "nothing but stopping while the next pair loads";
    EXPECT_EQ(during.status, ListenRunCommandStatus::rejected);
    EXPECT_EQ(during.message, "Next match preparation is already active.");
    // The refused inner call must not disturb the outer tick, which still finishes the load and
    // moves on to the fade-in.
    EXPECT_EQ(scene.snapshot().transitionPhase, ListenRunTransitionPhase::fadeIn);
}

TEST(ListenRunCoordinatorTransition, AnElapsedTimeThatIsNotAPlainDurationChangesNothing) {
    PreparedRunScene scene;
    scene.playAudition(0.5);
    scene.coordinator->voteCurrentCandidate(nullptr);
    // Puts the fade at 0.125 s. The later tick expects the curve at 0.25 s, a gain of 0.5, which
    // holds only if neither the refused times nor the zero moved the fade.
    scene.tick(0.125);
    const std::size_t writes = scene.host.audition.gainScaleWrites.size();
    // NaN needs its own case because every ordered comparison with it is false, so a test for
    // negative times alone would let it through.
    for (const double bad : {-1.0, std::numeric_limits<double>::quiet_NaN(),
                             std::numeric_limits<double>::infinity()}) {
        SCOPED_TRACE(bad);
        const ListenRunCommandResult refused = scene.coordinator->advanceMatchTransition(bad);
        EXPECT_EQ(refused.status, ListenRunCommandStatus::rejected);
        EXPECT_EQ(refused.message, "No Match Transition can advance.");
        EXPECT_EQ(scene.snapshot().transitionPhase, ListenRunTransitionPhase::fadeOut);
        EXPECT_EQ(scene.host.audition.gainScaleWrites.size(), writes);
    }
    // Zero, negative or not, is a tick that moves nothing on.
    EXPECT_EQ(scene.coordinator->advanceMatchTransition(-0.0).message, kNextMatch);
    // The fade goes on from where the first tick left it.
    EXPECT_NEAR(tickAndReadGain(scene, 0.125).gain, 1.0 - raisedCosine(0.25), 1e-12);

    PreparedRunScene idle;
    idle.playAudition(0.5);
    // The audition plays but no vote has started a fade, so even a valid time gets the message
    // that the bad times got.
    EXPECT_EQ(idle.tick().message, "No Match Transition can advance.");
}

TEST(ListenRunCoordinatorTransition, AFailedGainWriteDiscardsTheComparison) {
    PreparedRunScene scene;
    scene.playAudition(0.5);
    scene.coordinator->voteCurrentCandidate(nullptr);
    // Fails the first gain write after the vote, when a run, a loaded pair and the audition
    // routing are all still held.
    scene.host.failing.insert("setAuditionCandidateGainScale");
    const ListenRunCommandResult failed = scene.tick(0.125);
    EXPECT_EQ(failed.status, ListenRunCommandStatus::rejected);
    EXPECT_EQ(failed.message, "Audition gain failed; comparison discarded.");
    // The failure costs the whole run and not just the fade: the candidates are gone, the routing
    // handoff has ended and the project is back at its starting values.
    EXPECT_FALSE(scene.run().hasPreparedCandidates());
    EXPECT_FALSE(scene.host.audition.routingHandoffActive);
    EXPECT_EQ(scene.projectValues(), fixture::spreadStartValues(4));
}

} // namespace
} // namespace tonvik
