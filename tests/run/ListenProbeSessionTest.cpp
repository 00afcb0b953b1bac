/*
 * Checks how a pair is loaded and how an audition begins, including the ways begin can fail. The
 * tables arrange one condition each on a fresh scene; the last two tests first record the host
 * calls of an undisturbed begin and then repeat it, once for each disturbance derived from that
 * record. After a failed or disturbed begin, a restore or stop in the source project must give
 * back the routing and the Norm Gain stages. The order inside begin matters to the expectations:
 * bypass first, then the routing hand-off, the side selection and the transport.
 */
#include "run/ListenProbeSession.h"

#include "tests/run/ListenProbeFixtures.h"
#include "tests/support/ContextSweep.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <utility>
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

// These texts are compared whole with startFailureText(), so a wording changed in the session has
// to change here as well.
constexpr const char* kDuplicateStages = "Audition start refused: duplicate Norm Gain Stages. "
                                         "Remove duplicates before preparing again.";
constexpr const char* kBypassFailed = "Audition start failed: Norm Gain bypass could not begin.";
constexpr const char* kHandoffFailed = "Audition start failed: routing handoff could not begin.";
constexpr const char* kArmedPlaybackLost =
    "Audition start blocked: armed playback could not be preserved.";

using LoadedPair = std::optional<std::pair<std::int32_t, std::int32_t>>;

TEST(ListenProbeSession, LoadPairPerKind) {
    struct Case {
        const char* name;
        AuditionPair pair;
        bool silenced;
        std::function<void(ProbeScene&)> arrange;
        bool loads;
        LoadedPair loaded; // on the host, as 0-based indexes, -1 for Before
        std::function<void(ProbeScene&)> check;
    };
    // Sets the flag on the host without a begin, so loadPair meets an active hand-off while the
    // session itself is still idle.
    const auto handOver = [](ProbeScene& s) { s.host.audition.routingHandoffActive = true; };
    const auto nothing = [](ProbeScene&) {};
    const std::vector<Case> cases = {
        {"a Baseline pair without B fails before any host call",
         {Kind::beforeAndCandidate, 1, std::nullopt, Side::A},
         false,
         nothing,
         false,
         std::nullopt,
         [](ProbeScene& s) { EXPECT_TRUE(s.host.calls.empty()); }},
        {"a Baseline pair starts on A whatever it names",
         {Kind::beforeAndCandidate, std::nullopt, 2, Side::B},
         false,
         handOver,
         true,
         std::make_pair(-1, 1),
         [](ProbeScene& s) {
             // The pair names B, but a Baseline pair starts on A, which plays Before. Before has
             // no render handle, hence the empty handleA and currentHandle, and -1 on the host;
             // handle 2 becomes index 1.
             EXPECT_EQ(s.probe.side(), Side::A);
             EXPECT_EQ(s.probe.handleA(), std::nullopt);
             EXPECT_EQ(s.probe.handleB(), 2u);
             EXPECT_EQ(s.probe.currentHandle(), std::nullopt) << "A plays Before";
             EXPECT_EQ(s.host.callCount("selectAuditionCandidate"), 0u);
         }},
        {"a Baseline pair without its Before render",
         {Kind::beforeAndCandidate, std::nullopt, 2, Side::A},
         false,
         [](ProbeScene& s) { s.host.media.baselineRetained = false; },
         false,
         std::nullopt,
         nothing},
        {"candidates without a hand-off select no side",
         {Kind::candidates, 1, 2, Side::B},
         false,
         nothing,
         true,
         std::make_pair(0, 1),
         [](ProbeScene& s) {
             // Without a hand-off the side is only remembered in the session; begin selects it on
             // the host.
             EXPECT_EQ(s.probe.side(), Side::B);
             EXPECT_EQ(s.probe.currentHandle(), 2u);
             EXPECT_EQ(s.host.callCount("selectAuditionCandidate"), 0u);
             EXPECT_EQ(s.probe.state(), State::idle) << "the caller sets the state";
         }},
        {"candidates with a hand-off select the side",
         {Kind::candidates, 1, 2, Side::B},
         false,
         handOver,
         true,
         std::make_pair(0, 1),
         [](ProbeScene& s) { EXPECT_EQ(s.host.audition.selectedSide, Side::B); }},
        {"a failed selection keeps the previous pair",
         {Kind::candidates, 2, 3, Side::A},
         false,
         [](ProbeScene& s) {
             // The first pair has to load with the hand-off active and the selection still
             // working; only the second load may fail.
             s.host.audition.routingHandoffActive = true;
             s.loadFirstPair(Side::B);
             s.host.failing.insert("selectAuditionCandidate");
         },
         false,
         std::make_pair(1, 2),
         [](ProbeScene& s) {
             // The host already holds renders 2 and 3, as indexes 1 and 2, because it loads before
             // the side is selected. The session takes over handles and side only after the
             // selection succeeds, so it still names 1 and 2 on B.
             EXPECT_EQ(s.probe.handleA(), 1u);
             EXPECT_EQ(s.probe.handleB(), 2u);
             EXPECT_EQ(s.probe.side(), Side::B);
         }},
        {"exact handles: one render on both sides, B not asked",
         {Kind::exactHandles, 3, 3, Side::B},
         false,
         handOver,
         true,
         std::make_pair(2, 2),
         [](ProbeScene& s) {
             EXPECT_EQ(s.probe.side(), Side::B);
             // Both sides name render 3, so one availability question is enough. The side is
             // remembered without a selection, even with the hand-off active.
             EXPECT_EQ(s.host.callCount("candidateAuditionAvailable"), 1u);
             EXPECT_EQ(s.host.callCount("selectAuditionCandidate"), 0u);
         }},
        {"silenced candidates",
         {Kind::candidates, 1, 2, Side::B},
         true,
         handOver,
         true,
         std::make_pair(0, 1),
         [](ProbeScene& s) {
             // The silenced load sets the gain of the starting side to 0 and makes no separate
             // side selection, unlike the same pair loaded without silencing.
             EXPECT_EQ(s.host.callCount("loadAuditionCandidateHandlesSilenced"), 1u);
             EXPECT_EQ(s.host.audition.gainScales[Side::B], 0.0);
             EXPECT_EQ(s.host.callCount("selectAuditionCandidate"), 0u);
         }},
        {"a render no longer retained",
         {Kind::candidates, 1, 4, Side::A},
         false,
         nothing,
         false,
         std::nullopt,
         [](ProbeScene& s) { EXPECT_EQ(s.host.callCount("loadAuditionCandidatePair"), 0u); }},
        {"candidates without A",
         {Kind::candidates, std::nullopt, 2, Side::A},
         false,
         nothing,
         false,
         std::nullopt,
         [](ProbeScene& s) { EXPECT_TRUE(s.host.calls.empty()); }},
        {"a kind outside the enumeration",
         {static_cast<Kind>(7), 1, 2, Side::A},
         false,
         nothing,
         false,
         std::nullopt,
         [](ProbeScene& s) { EXPECT_TRUE(s.host.calls.empty()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProbeScene scene;
        c.arrange(scene);
        // Some arrangements load a pair themselves; clearing the log afterwards leaves only the
        // calls of the load under test.
        scene.host.calls.clear();
        EXPECT_EQ(scene.probe.loadPair(c.pair, c.silenced), c.loads);
        EXPECT_EQ(scene.host.audition.loadedPair, c.loaded);
        c.check(scene);
        // Refused loads count too: each host operation that was opened must be closed on every way
        // out.
        EXPECT_EQ(scene.host.operationDepth, 0);
    }
}

TEST(ListenProbeSession, BeginFailureTexts) {
    struct Case {
        const char* name;
        std::function<void(ProbeScene&)> arrange;
        const char* text;
        // What begin has taken when it fails depends on how far it got, and it leaves that in
        // place for the caller to restore.
        bool handedOver;
        bool bypassHeld;
    };
    // The rows follow the order of begin: duplicates are refused before anything is taken, the
    // bypass comes next, then the hand-off, and armed playback is checked last. Hence only the
    // last three rows are handed over. The last two have no stage and still expect a held bypass.
    const std::vector<Case> cases = {
        {"duplicate stages",
         [](ProbeScene& s) {
             // Two stages with different identifiers in one project make the duplicate.
             s.addStage();
             s.addStage().identity.fxGuid = "{SECOND}";
         },
         kDuplicateStages, false, false},
        {"a stage that cannot be found",
         [](ProbeScene& s) {
             s.addStage();
             s.host.failing.insert("discoverNormGainStage");
         },
         kBypassFailed, false, false},
        {"a bypass it cannot give back stays held",
         [](ProbeScene& s) {
             s.addStage();
             s.host.failing.insert("setNormGainStageEnabled");
             // With the restore failing as well, the session must keep the bypass, since it is
             // what a later restoreOutput works from.
             s.host.failing.insert("restoreNormGainStageEnabledAfterTemporaryBypass");
         },
         kBypassFailed, false, true},
        {"a routing hand-off that fails keeps the bypass",
         [](ProbeScene& s) {
             s.addStage();
             s.host.failing.insert("applyAuditionRoutingHandoff");
         },
         kHandoffFailed, false, true},
        {"armed playback with an unreadable transport",
         [](ProbeScene& s) {
             s.addStage();
             // The playing state is armed although the transport is not kept, so begin still needs
             // a readable transport to continue from.
             s.probe.preparedCandidates(playingAt(3.0), false);
             s.host.transport.readable = false;
         },
         kArmedPlaybackLost, true, true},
        {"armed playback at a position that is not finite",
         [](ProbeScene& s) {
             s.probe.preparedCandidates(playingAt(3.0), false);
             s.host.transport.position = kNaN;
         },
         kArmedPlaybackLost, true, true},
        {"armed playback with an invalid loop range",
         [](ProbeScene& s) {
             s.probe.preparedCandidates(playingAt(3.0), true);
             // The range ends at 1.0, before its start at 5.0.
             s.host.transport.loopRange = ListenTimeRange{5.0, 1.0};
         },
         kArmedPlaybackLost, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProbeScene scene;
        scene.loadFirstPair();
        c.arrange(scene);
        EXPECT_FALSE(scene.begin());
        EXPECT_EQ(scene.probe.startFailureText(), c.text);
        EXPECT_EQ(scene.host.audition.routingHandoffActive, c.handedOver);
        EXPECT_EQ(scene.probe.holdsNormGainBypass(), c.bypassHeld);
        EXPECT_EQ(scene.host.callCount("restoreAuditionTransport"), 0u) << "no transport written";

        // The caller's restore gives everything back.
        scene.host.failing.clear();
        // The failures are cleared first, because the restore uses some of the same host
        // operations. Stages are then checked one by one, which covers both duplicates and does
        // nothing for rows without a stage.
        EXPECT_TRUE(scene.probe.restoreOutput());
        EXPECT_FALSE(scene.probe.outputActive());
        for (const fake::FakeNormGainStage& stage : scene.host.activeProject().normGainStages) {
            EXPECT_TRUE(stage.state.enabled);
        }
        EXPECT_TRUE(scene.otherProjectUntouched());
        EXPECT_EQ(scene.host.operationDepth, 0);
    }
}

TEST(ListenProbeSession, BeginHandsOverSelectsTheSideAndPutsTheTransportBack) {
    ProbeScene scene;
    scene.addStage();
    scene.loadFirstPair(Side::B);
    // The failed first try leaves the bypass held and a failure text set. After the restore, a new
    // begin must work and the text must be empty again.
    scene.host.failing.insert("applyAuditionRoutingHandoff");
    ASSERT_FALSE(scene.begin());
    scene.host.failing.clear();
    ASSERT_TRUE(scene.probe.restoreOutput());

    // The preparation left the transport playing; the user moved the cursor since.
    scene.probe.preparedCandidates(playingAt(3.0), true);
    // Preparing the candidates reset the side to A, so B is chosen again here.
    scene.probe.setSide(Side::B);
    // Stopped at 4.5 with a loop from 2.0 to 6.0, while the prepared snapshot says playing at 3.0.
    // Begin takes only the playing state from the preparation and the rest from the host, so
    // playback goes on at 4.5.
    scene.host.transport = {true, false, 4.5, ListenTimeRange{2.0, 6.0}, true};
    std::vector<std::optional<Side>> selectedWhenCalled;
    ASSERT_TRUE(scene.probe.begin(scene.window, [&] {
        selectedWhenCalled.push_back(scene.host.audition.selectedSide);
        return true;
    }));
    // One entry proves a single call, and its value proves the order: had the callback run before
    // the selection, the entry would not be B.
    EXPECT_EQ(selectedWhenCalled, std::vector<std::optional<Side>>{Side::B})
        << "called once, after the side selection";
    EXPECT_EQ(scene.probe.state(), State::auditioning);
    EXPECT_EQ(scene.host.audition.selectedSide, Side::B);
    EXPECT_TRUE(scene.host.audition.routingHandoffActive);
    EXPECT_FALSE(scene.stage().state.enabled);
    EXPECT_TRUE(scene.host.transport.playing) << "the armed playing state";
    EXPECT_EQ(scene.host.transport.position, 4.5) << "where the user left it";
    EXPECT_EQ(scene.probe.startFailureText(), "");
    EXPECT_EQ(scene.probe.pendingTransport(), std::nullopt);
    EXPECT_EQ(scene.probe.armedPlaying(), std::nullopt);

    // A second begin while the bypass is held touches no routing.
    const std::size_t handoffs = scene.host.callCount("applyAuditionRoutingHandoff");
    EXPECT_FALSE(scene.begin());
    EXPECT_EQ(scene.host.callCount("applyAuditionRoutingHandoff"), handoffs);
    EXPECT_EQ(scene.probe.startFailureText(), "");

    ASSERT_TRUE(scene.probe.stop(true));
    EXPECT_EQ(scene.probe.state(), State::pairLoaded);
    EXPECT_FALSE(scene.probe.outputActive());
    EXPECT_TRUE(scene.stage().state.enabled);
    // Position, loop and repeat are those the audition ran with; playing is false because the
    // snapshot describes the stopped transport.
    EXPECT_EQ(scene.probe.pendingTransport(),
              (AuditionTransportSnapshot{false, 4.5, ListenTimeRange{2.0, 6.0}, true}));
    EXPECT_TRUE(scene.otherProjectUntouched());
}

// A bypass whose begin found the project switched holds no stage. Kept, its restore would
// answer false for ever, and the output could never be given back.
TEST(ListenProbeSession, AnEmptyBypassIsNotKeptWhenTheProjectSwitchesDuringItsBegin) {
    ProbeScene scene;
    scene.addStage();
    scene.loadFirstPair();
    // The switch happens right after the first stage lookup, so begin finds a stage in one project
    // and continues in another. It fails without a text.
    scene.host.afterNamedCall("discoverNormGainStage", 1,
                              [&] { scene.host.switchToProject(kOtherProject); });
    EXPECT_FALSE(scene.begin());
    EXPECT_EQ(scene.probe.startFailureText(), "");
    EXPECT_FALSE(scene.probe.holdsNormGainBypass());
    scene.host.switchToProject(kSourceProject);
    EXPECT_TRUE(scene.probe.restoreOutput());
    EXPECT_FALSE(scene.probe.outputActive());
}

// Whatever moves after a host call of begin, back in the source project the output and the
// stage are given back, and nothing reaches the other project.
TEST(ListenProbeSession, BeginAgainstAContextChangeAfterEachHostCall) {
    const auto arrange = [](ProbeScene& s) {
        s.addStage();
        s.loadFirstPair(Side::B);
        s.probe.setSourceProject(kSourceProject);
        s.probe.preparedCandidates(playingAt(3.0), true);
        s.probe.setSide(Side::B);
        // Cleared so that the recorded list, from which the moves are built, holds only calls made
        // by begin.
        s.host.calls.clear();
    };
    std::vector<std::string> calmCalls;
    {
        ProbeScene calm;
        arrange(calm);
        ASSERT_TRUE(calm.begin());
        calmCalls = calm.host.calls;
    }
    for (const fake::GroundMove& move : fake::groundMoves(calmCalls)) {
        SCOPED_TRACE(move.label);
        ProbeScene scene;
        arrange(scene);
        bool armed = true;
        fake::installGroundMove(scene.host, move, kOtherProject, armed);
        // The result is ignored because it depends on where the move falls; the checks below hold
        // either way.
        scene.begin();
        // Disarmed before the restore and stop calls, so the move cannot fire in the middle of
        // them.
        armed = false;
        // A move that raises the generation leaves the source project current and goes straight to
        // the stop below. The others switch the project, so restoring must be refused until the
        // source project is back.
        if (!move.raiseGeneration) {
            const std::size_t mark = scene.host.calls.size();
            EXPECT_FALSE(scene.probe.restoreOutput()) << "refused in the other project";
            EXPECT_FALSE(scene.probe.stop(true));
            EXPECT_EQ(scene.callsSince(mark), 2u) << "only the project identity was read";
            scene.host.switchToProject(kSourceProject);
        }
        EXPECT_TRUE(scene.probe.stop(false));
        EXPECT_FALSE(scene.probe.outputActive());
        EXPECT_FALSE(scene.host.audition.routingHandoffActive);
        EXPECT_TRUE(scene.stage().state.enabled);
        EXPECT_TRUE(scene.otherProjectUntouched());
        EXPECT_EQ(scene.host.operationDepth, 0);
    }
}

TEST(ListenProbeSession, BeginWithEachFailingHostOperation) {
    const auto arrange = [](ProbeScene& s) {
        s.addStage();
        s.loadFirstPair(Side::B);
        s.probe.preparedCandidates(playingAt(3.0), true);
        s.probe.setSide(Side::B);
        s.host.calls.clear();
    };
    // A set, because begin may call one operation several times and failing it by name once covers
    // them all. An operation added to begin later joins the sweep by itself.
    std::set<std::string> operations;
    {
        ProbeScene calm;
        arrange(calm);
        ASSERT_TRUE(calm.begin());
        operations.insert(calm.host.calls.begin(), calm.host.calls.end());
    }
    for (const std::string& operation : operations) {
        SCOPED_TRACE(operation + " fails");
        ProbeScene scene;
        arrange(scene);
        scene.host.failing.insert(operation);
        const bool begun = scene.begin();
        scene.host.failing.clear();
        // Begin may succeed without the project identity or the context text; a failure of any
        // other operation it calls must make it answer false.
        EXPECT_EQ(begun, operation == "currentProjectIdentity" ||
                             operation == "renderRelevantProjectContext")
            << "a missing context text does not stop the audition";
        // The stop has to succeed whichever step failed, from nothing taken yet to both bypass and
        // hand-off held.
        EXPECT_TRUE(scene.probe.stop(false));
        EXPECT_FALSE(scene.probe.outputActive());
        EXPECT_TRUE(scene.stage().state.enabled);
        EXPECT_TRUE(scene.otherProjectUntouched());
    }
}

} // namespace
} // namespace tonvik
