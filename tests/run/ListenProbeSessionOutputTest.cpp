/*
 * Checks what the audition session does around a running audition: preparing the following match,
 * stopping, giving the output back, comparing the project context, toggling the side and
 * forgetting the pair. Each test builds its own scene and compares the session's state with what
 * the fake host holds. The host logs its calls by name, so a test can require that a refusal came
 * before a given call, and a name put in its failing set makes that operation fail. Several tests
 * are one sequence of steps, where later expectations rely on the state the earlier ones left.
 */
#include "run/ListenProbeSession.h"

#include "tests/run/ListenProbeFixtures.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tonvik {
namespace {

using fixture::kNaN;
using fixture::kOtherProject;
using fixture::kSourceProject;
using fixture::playingAt;
using fixture::ProbeScene;
using Kind = AuditionPairKind;
using Side = ProbeCandidateSide;
using State = ListenProbeState;

TEST(ListenProbeSession, PrepareNextMatchRestartsNearTheWindowEndAndLoopsTheWindow) {
    struct Case {
        const char* name;
        double position;
        double expected;
    };
    // The window runs from 2.0 to 6.0. A position of 5.9995 goes back to 2.0 while 5.998 is kept,
    // so the limit for a restart lies between 0.0005 and 0.002 s before the end. NaN has its own
    // row because ordered comparisons with it are false.
    const std::vector<Case> cases = {
        {"0.0005 s before the end restarts", 6.0 - 0.0005, 2.0},
        {"0.002 s before the end keeps its place", 6.0 - 0.002, 6.0 - 0.002},
        {"inside the window", 3.25, 3.25},
        {"before the window", 1.0, 2.0},
        {"beyond the window", 7.0, 2.0},
        {"not finite", kNaN, 2.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProbeScene scene;
        // Hand-off and state are set directly instead of through begin, so the call counts below
        // belong to prepareNextMatch alone.
        scene.host.audition.routingHandoffActive = true;
        scene.probe.setState(State::auditioning);
        int preconditions = 0;
        ASSERT_TRUE(scene.probe.prepareNextMatch({Kind::candidates, 2, 3, Side::B}, scene.window,
                                                 playingAt(c.position), [&] {
                                                     ++preconditions;
                                                     return true;
                                                 }));
        EXPECT_EQ(preconditions, 1);
        EXPECT_EQ(scene.host.callCount("stopAuditionPlayback"), 1u);
        EXPECT_EQ(scene.host.callCount("loadAuditionCandidateHandlesSilenced"), 1u);
        EXPECT_EQ(scene.host.audition.gainScales[Side::B], 0.0) << "the heard side starts silent";
        EXPECT_EQ(scene.host.transport.position, c.expected);
        EXPECT_EQ(scene.host.transport.loopRange, (ListenTimeRange{2.0, 6.0}));
        EXPECT_TRUE(scene.host.transport.repeat);
        EXPECT_TRUE(scene.host.transport.playing);
        EXPECT_EQ(scene.probe.currentHandle(), 3u);
    }
}

TEST(ListenProbeSession, PrepareNextMatchRefusals) {
    ProbeScene scene;
    scene.host.audition.routingHandoffActive = true;
    const AuditionPair next{Kind::candidates, 2, 3, Side::A};
    // The refused precondition must leave the host without a pair: nothing was loaded before, so
    // any load would show in loadedPair.
    EXPECT_FALSE(
        scene.probe.prepareNextMatch(next, scene.window, std::nullopt, [] { return false; }));
    EXPECT_EQ(scene.host.audition.loadedPair, std::nullopt) << "the precondition comes first";

    // An empty precondition counts as met. Without a transport the pair is still loaded, but
    // playback is neither stopped nor written.
    EXPECT_TRUE(scene.probe.prepareNextMatch(next, scene.window, std::nullopt, {}));
    EXPECT_EQ(scene.host.callCount("stopAuditionPlayback"), 0u) << "no transport, no stop";
    EXPECT_EQ(scene.host.callCount("restoreAuditionTransport"), 0u);

    EXPECT_FALSE(scene.probe.prepareNextMatch(next, std::nullopt, playingAt(3.0), {}))
        << "a transport needs the window";
    scene.host.audition.routingInvariantHolds = false;
    EXPECT_FALSE(scene.probe.prepareNextMatch(next, scene.window, playingAt(3.0), {}));
    // The count covers the whole test, so neither the missing window nor the broken routing
    // invariant may reach the transport.
    EXPECT_EQ(scene.host.callCount("restoreAuditionTransport"), 0u);
}

TEST(ListenProbeSession, StopKeepsOrLeavesThePendingTransport) {
    ProbeScene scene;
    scene.loadFirstPair();
    // The kept position, 2.5, differs from the host's 4.0, so a capture made by stop(false) would
    // show in the comparison.
    const AuditionTransportSnapshot kept{true, 2.5, std::nullopt, false};
    scene.probe.setPendingTransport(kept);
    scene.host.transport.position = 4.0;
    scene.host.transport.playing = true;
    ASSERT_TRUE(scene.probe.stop(false));
    EXPECT_EQ(scene.probe.pendingTransport(), kept) << "stop(false) never touches it";
    EXPECT_EQ(scene.host.callCount("captureAuditionTransport"), 0u);
    EXPECT_FALSE(scene.host.transport.playing);
    EXPECT_EQ(scene.host.callCount("restoreAuditionRoutingHandoff"), 0u)
        << "nothing was handed over";

    scene.host.transport.playing = true;
    ASSERT_TRUE(scene.probe.stop(true));
    // The position comes from the host (4.0, no longer 2.5), and playing is false although the
    // transport ran until this stop. armRetryPlayback then turns only that flag back on in the
    // kept snapshot.
    EXPECT_EQ(scene.probe.pendingTransport(),
              (AuditionTransportSnapshot{false, 4.0, std::nullopt, false}));
    EXPECT_TRUE(scene.probe.armRetryPlayback());
    EXPECT_TRUE(scene.probe.pendingTransport()->playing);

    // A hand-off marker left behind by a crash is given back by a stop.
    scene.host.audition.staleRecoveryRequired = true;
    ASSERT_TRUE(scene.probe.stop(false));
    EXPECT_FALSE(scene.host.audition.staleRecoveryRequired);

    scene.host.failing.insert("stopAuditionPlayback");
    // Cleared first, because the snapshot of the earlier stop would otherwise still be there and
    // hide whether the failed one stored anything. With no snapshot, armRetryPlayback has nothing
    // to arm and answers false.
    scene.probe.setPendingTransport(std::nullopt);
    EXPECT_FALSE(scene.probe.stop(true));
    EXPECT_EQ(scene.probe.pendingTransport(), std::nullopt) << "only a successful stop keeps it";
    EXPECT_FALSE(scene.probe.armRetryPlayback());
}

TEST(ListenProbeSession, RestoreOutputAndStopRefuseInAnotherProject) {
    ProbeScene scene;
    scene.addStage();
    scene.loadFirstPair();
    scene.probe.setSourceProject(kSourceProject);
    ASSERT_TRUE(scene.begin());
    scene.host.switchToProject(kOtherProject);
    const std::size_t mark = scene.host.calls.size();
    EXPECT_FALSE(scene.probe.restoreOutput());
    EXPECT_FALSE(scene.probe.stop(true));
    // One identity read for each of the two refused calls and nothing else: the project is
    // compared before any other host operation, so the other project is never written.
    EXPECT_EQ(std::vector<std::string>(scene.host.calls.begin() + static_cast<std::ptrdiff_t>(mark),
                                       scene.host.calls.end()),
              (std::vector<std::string>{"currentProjectIdentity", "currentProjectIdentity"}));
    EXPECT_TRUE(scene.host.audition.routingHandoffActive);
    EXPECT_TRUE(scene.probe.holdsNormGainBypass());
    EXPECT_EQ(scene.probe.state(), State::auditioning);
    EXPECT_TRUE(scene.otherProjectUntouched());

    // The refusals kept the hand-off, the bypass and the state, which is what lets the same call
    // succeed once the source project is current again.
    scene.host.switchToProject(kSourceProject);
    ASSERT_TRUE(scene.probe.restoreOutput());
    EXPECT_TRUE(scene.stage().state.enabled);
    EXPECT_EQ(scene.probe.state(), State::pairLoaded);
}

TEST(ListenProbeSession, RestoreOutputWithNothingHeldStillAsksTheHostOnce) {
    ProbeScene scene;
    ASSERT_TRUE(scene.probe.restoreOutput());
    // The host is asked even though the session holds nothing, and its answer decides the result:
    // the same call turns false when that operation fails.
    EXPECT_EQ(scene.host.callCount("restoreAuditionRoutingHandoff"), 1u);
    scene.host.failing.insert("restoreAuditionRoutingHandoff");
    EXPECT_FALSE(scene.probe.restoreOutput());
}

TEST(ListenProbeSession, ContextMatchesWithAndWithoutTextsAndFingerprints) {
    struct Case {
        const char* name;
        std::function<void(ProbeScene&)> change; // after the comparison was prepared
        bool withPreparedText;
        bool checkFingerprint;
        bool matches;
    };
    const auto userEdit = [](ProbeScene& s) { ++s.host.activeProject().editCount; };
    const auto userMutes = [](ProbeScene& s) {
        s.host.activeProject().trackMixStates[0].mute = true;
    };
    const auto nothing = [](ProbeScene&) {};
    // The prepared text notices an edit but not a mute, and the fingerprint notices the mute, so
    // each check needs its own rows. A text missing on either side, not prepared or not given by
    // the host, does not count as a mismatch.
    const std::vector<Case> cases = {
        {"unchanged", nothing, true, true, true},
        {"a user edit", userEdit, true, false, false},
        {"a user edit without a prepared text", userEdit, false, false, true},
        {"no text from the host",
         [](ProbeScene& s) { s.host.failing.insert("renderRelevantProjectContext"); }, true, false,
         true},
        {"a muted track, fingerprint checked", userMutes, true, true, false},
        {"a muted track, fingerprint not checked", userMutes, true, false, true},
    };
    for (const bool withMedia : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (withMedia ? " (with media)" : ""));
            ProbeScene scene;
            // The mute change writes to element 0, so the list must be filled before the change
            // runs.
            scene.host.activeProject().trackMixStates = {{"T", false, 0}, {"MASTER", false, 0}};
            // Taken with the other flag: the text does not depend on it.
            const std::optional<std::string> prepared =
                scene.host.renderRelevantProjectContext(scene.window, !withMedia);
            // Text and fingerprint are both taken before the change, so they describe the project
            // as it was when the comparison was prepared.
            const std::vector<RenderRelevantTrackMixState> fingerprint =
                scene.host.renderRelevantProjectStateFingerprint();
            c.change(scene);
            EXPECT_EQ(scene.probe.contextMatches(scene.window,
                                                 c.withPreparedText ? prepared : std::nullopt,
                                                 fingerprint, c.checkFingerprint, withMedia),
                      c.matches);
        }
    }
}

TEST(ListenProbeSession, WhileAuditioningTheContextIsTheOneTheAuditionBeganIn) {
    ProbeScene scene;
    scene.loadFirstPair();
    ASSERT_TRUE(scene.begin());
    ++scene.host.activeProject().editCount;
    const std::optional<std::string> now =
        scene.host.renderRelevantProjectContext(scene.window, true);
    // The text passed in was read after the edit and equals the current one, yet the answer is
    // false: during an audition the comparison uses the context from begin. Once the output is
    // restored, the same text matches.
    EXPECT_FALSE(scene.probe.contextMatches(scene.window, now, {}, false, true));
    ASSERT_TRUE(scene.probe.restoreOutput());
    EXPECT_TRUE(scene.probe.contextMatches(scene.window, now, {}, false, true));
}

TEST(ListenProbeSession, ToggleSelectsOnTheHostOnlyWhileAuditioning) {
    ProbeScene scene;
    scene.loadFirstPair();
    // Before the audition the toggle only changes the session's side, from A to B; begin passes
    // the side on to the host later.
    ASSERT_TRUE(scene.probe.toggleCandidate());
    EXPECT_EQ(scene.probe.side(), Side::B);
    EXPECT_EQ(scene.host.callCount("selectAuditionCandidate"), 0u);

    ASSERT_TRUE(scene.begin());
    // Inserted after begin, which selects a side on the host too and would fail itself. The
    // session changes its side only when the host's selection succeeded, so B stays here and A
    // follows on the next try.
    scene.host.failing.insert("selectAuditionCandidate");
    EXPECT_FALSE(scene.probe.toggleCandidate());
    EXPECT_EQ(scene.probe.side(), Side::B);
    scene.host.failing.clear();
    ASSERT_TRUE(scene.probe.toggleCandidate());
    EXPECT_EQ(scene.probe.side(), Side::A);
    EXPECT_EQ(scene.host.audition.selectedSide, Side::A);
}

TEST(ListenProbeSession, PreparedCandidatesAndClearPair) {
    ProbeScene scene;
    scene.loadFirstPair(Side::B);
    scene.probe.setSourceProject(kSourceProject);
    // Preparing candidates puts the side back to A, although the pair was loaded on B. The second
    // argument decides whether the transport is kept as pending; the playing state is armed either
    // way, and a missing transport disarms it.
    scene.probe.preparedCandidates(playingAt(3.0), false);
    EXPECT_EQ(scene.probe.side(), Side::A);
    EXPECT_EQ(scene.probe.pendingTransport(), std::nullopt);
    EXPECT_EQ(scene.probe.armedPlaying(), true) << "armed whether or not the transport is kept";
    scene.probe.preparedCandidates(std::nullopt, true);
    EXPECT_EQ(scene.probe.armedPlaying(), std::nullopt);

    const std::size_t calls = scene.host.calls.size();
    scene.probe.clearPair();
    // Clearing is pure bookkeeping in the session: the log must not grow by a single call.
    EXPECT_EQ(scene.host.calls.size(), calls);
    EXPECT_EQ(scene.probe.state(), State::idle);
    EXPECT_EQ(scene.probe.sourceProject(), std::nullopt);
    EXPECT_EQ(scene.probe.handleA(), std::nullopt);
    EXPECT_EQ(scene.probe.handleB(), std::nullopt);
}

TEST(ListenProbeSession, LoadedPairAvailability) {
    ProbeScene scene;
    ASSERT_TRUE(scene.probe.loadPair({Kind::beforeAndCandidate, std::nullopt, 2, Side::A}, false));
    EXPECT_TRUE(scene.probe.loadedPairAvailable());
    scene.host.media.baselineRetained = false;
    EXPECT_FALSE(scene.probe.loadedPairAvailable());
    // Before is put back first, so the last refusal can come only from the missing render 2.
    scene.host.media.baselineRetained = true;
    scene.host.media.retainedRenders.erase(2);
    EXPECT_FALSE(scene.probe.loadedPairAvailable());
}

} // namespace
} // namespace tonvik
