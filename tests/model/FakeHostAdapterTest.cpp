/*
 * Checks the behaviour that tests relying on the fake host depend on: injected failures, hooks,
 * the call log, project switching, transport movement and control lookup. Each test builds its own
 * host, sets up controls or projects through it, makes host calls and compares the results with
 * the fake's public state. The active project decides which controls and browser revision a call
 * sees. Since injections stay in force across calls, the order of steps within a test matters.
 */
#include "tests/support/FakeHostAdapter.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace tonvik::fake {
namespace {

// An injection by a name the fake never logs would hit nothing; it must fail the test instead.
TEST(FakeHostAdapter, InjectionsByAMisspeltNameThrowNamingIt) {
    FakeHostAdapter host;
    const std::string misspelt = "setTargetValu";
    try {
        // The insert itself must throw, so a bad name is reported where it is written; if it is
        // accepted, FAIL() leaves the test at once.
        host.failing.insert(misspelt);
        FAIL() << "a misspelt failing name was accepted";
    } catch (const std::invalid_argument& error) {
        EXPECT_NE(std::string(error.what()).find("\"setTargetValu\""), std::string::npos);
    }
    EXPECT_THROW(host.failing.erase(misspelt), std::invalid_argument);
    EXPECT_THROW(host.afterNamedCall(misspelt, 1, [] {}), std::invalid_argument);
    EXPECT_THROW((void)host.callCount(misspelt), std::invalid_argument);
    // The rejected insert must leave nothing behind, hence the check that the set is still empty.
    EXPECT_TRUE(host.failing.empty());
}

TEST(FakeHostAdapter, InjectionsByALoggedNameTakeEffect) {
    FakeHostAdapter host;
    FakeControl& volume = host.addTrackControl(TargetKind::trackVolume, "T1", "Drums");
    int hookRuns = 0;
    host.afterNamedCall("setTargetValue", 1, [&] { ++hookRuns; });
    host.failing.insert("setTargetValue");
    EXPECT_FALSE(host.setTargetValue(volume.capture.identity, 0.25));
    host.failing.erase("setTargetValue");
    EXPECT_TRUE(host.setTargetValue(volume.capture.identity, 0.25));
    // The refused call counts as well: one failure plus one success makes 2. The hook, registered
    // with 1, runs once over both calls.
    EXPECT_EQ(host.callCount("setTargetValue"), 2u);
    EXPECT_EQ(hookRuns, 1);
}

TEST(FakeHostAdapter, ExactlyTheNthCallFailsWhateverItsName) {
    FakeHostAdapter host;
    FakeControl& volume = host.addTrackControl(TargetKind::trackVolume, "T1", "Drums");
    // Numbering runs across calls of different names: the write is call 1, the read call 2, the
    // next write call 3. Adding a host call in between would move the failure to another line.
    host.failCall(2);
    EXPECT_TRUE(host.setTargetValue(volume.capture.identity, 0.25));
    EXPECT_EQ(host.getTargetValue(volume.capture.identity), std::nullopt) << "call 2 fails";
    EXPECT_TRUE(host.setTargetValue(volume.capture.identity, 0.5)) << "call 3 writes";
    EXPECT_EQ(host.getTargetValue(volume.capture.identity), 0.5);
    EXPECT_EQ(host.currentProjectIdentity(), 1u);
}

TEST(FakeHostAdapter, TheBrowserRevisionIsThatOfTheActiveProjectAndTheLogCanBeStopped) {
    FakeHostAdapter host;
    // Adding a project does not make it active, so the 9 stays out of sight until
    // switchToProject(2).
    host.addProject(2, "Other").targetBrowserRevision = 9;
    EXPECT_EQ(host.projectTargetBrowserRevision(), std::nullopt) << "project 1 offers none";
    host.activeProject().targetBrowserRevision = 4;
    EXPECT_EQ(host.projectTargetBrowserRevision(), 4u);
    host.switchToProject(2);
    EXPECT_EQ(host.projectTargetBrowserRevision(), 9u);
    host.failing.insert("projectTargetBrowserRevision");
    EXPECT_EQ(host.projectTargetBrowserRevision(), std::nullopt);
    // Counts the four reads above, including the one that found no revision and the one made to
    // fail.
    EXPECT_EQ(host.callCount("projectTargetBrowserRevision"), 4u);

    host.logCalls = false;
    // Clearing removes the earlier entries, so the final check concerns just the call made with
    // logging off.
    host.calls.clear();
    EXPECT_EQ(host.projectTargetBrowserRevision(), std::nullopt) << "still failing, unlogged";
    EXPECT_TRUE(host.calls.empty());
}

// One row: the transport at the start, the seconds to advance it, and the position expected
// afterwards.
struct TransportCase {
    const char* name;
    FakeTransport before;
    double seconds;
    double position;
};

TEST(FakeHostAdapter, TheTransportMovesOnWhilePlayingAndWrapsAtTheLoopEnd) {
    const auto transport = [](bool playing, double position, bool looped, bool repeat) {
        return FakeTransport{true, playing, position,
                             looped ? std::optional(ListenTimeRange{2.0, 6.0}) : std::nullopt,
                             repeat};
    };
    // The loop runs from 2.0 to 6.0, a length of 4. From 5.5, one second gives 6.5, which wraps to
    // 2.5. Landing exactly on 6.0 already wraps to 2.0. From 3.0, nine seconds give 12.0, which is
    // 10 past the start; 10 less two lengths leaves 2, hence 4.0.
    const std::vector<TransportCase> cases = {
        {"playing", transport(true, 2.5, false, true), 1.0, 3.5},
        {"stopped", transport(false, 2.5, true, true), 1.0, 2.5},
        {"past the end, repeat off", transport(true, 5.5, true, false), 1.0, 6.5},
        {"past the end, repeat on", transport(true, 5.5, true, true), 1.0, 2.5},
        {"at the end, repeat on", transport(true, 5.0, true, true), 1.0, 2.0},
        {"round the loop twice", transport(true, 3.0, true, true), 9.0, 4.0},
    };
    for (const TransportCase& c : cases) {
        SCOPED_TRACE(c.name);
        FakeHostAdapter host;
        host.transport = c.before;
        host.advanceTransport(c.seconds);
        // Exact comparison works because these positions and sums are exactly representable as
        // doubles.
        EXPECT_EQ(host.transport.position, c.position);
        EXPECT_EQ(host.transport.playing, c.before.playing);
        EXPECT_TRUE(host.calls.empty()) << "time passing is not a host call";
    }
}

TEST(FakeHostAdapter, GainScaleWritesAreLoggedInOrder) {
    FakeHostAdapter host;
    // B goes first so that a log sorted by side would not match the expected order.
    host.setAuditionCandidateGainScale(ProbeCandidateSide::B, 0.25);
    host.setAuditionCandidateGainScale(ProbeCandidateSide::A, 1.0);
    host.failing.insert("setAuditionCandidateGainScale");
    host.setAuditionCandidateGainScale(ProbeCandidateSide::A, 0.5);
    const std::vector<std::pair<ProbeCandidateSide, double>> expected = {
        {ProbeCandidateSide::B, 0.25}, {ProbeCandidateSide::A, 1.0}};
    EXPECT_EQ(host.audition.gainScaleWrites, expected) << "a refused write is not taken";
}

// One way of making a control disappear; takeOut receives the control so that it can erase by its
// stableId.
struct RemovalCase {
    const char* name;
    std::function<void(FakeHostAdapter&, const FakeControl&)> takeOut;
};

// A control found once is found again quickly, by its identity; every way of taking it out of
// the project must still leave it unfound, and the same identity must find a control put back.
TEST(FakeHostAdapter, AControlTakenOutIsNotFoundAgainByItsIdentity) {
    const std::vector<RemovalCase> cases = {
        {"its track removed",
         [](FakeHostAdapter& host, const FakeControl&) { host.removeTrack("T1"); }},
        {"erased by id",
         [](FakeHostAdapter& host, const FakeControl& cutoff) {
             host.activeProject().controls.erase(cutoff.capture.stableId);
         }},
        {"erased by position",
         [](FakeHostAdapter& host, const FakeControl& cutoff) {
             FakeControlMap& controls = host.activeProject().controls;
             controls.erase(controls.find(cutoff.capture.stableId));
         }},
        {"all cleared",
         [](FakeHostAdapter& host, const FakeControl&) { host.activeProject().controls.clear(); }},
        {"replaced by the controls of another project",
         [](FakeHostAdapter& host, const FakeControl&) {
             // The replacement comes from a temporary host to which no control was added, so the
             // identity must not be found in it.
             host.activeProject().controls = FakeHostAdapter().activeProject().controls;
         }},
    };
    for (const RemovalCase& c : cases) {
        SCOPED_TRACE(c.name);
        FakeHostAdapter host;
        FakeControl& cutoff = host.addFxParameter("T1", "F1", 3, "Cutoff", "EQ");
        cutoff.value = 0.25;
        TargetIdentity bySlot = cutoff.capture.identity; // the same key: the GUID wins
        // Differs from the original identity in the slot alone, and must still lead to the same
        // control.
        bySlot.fxParameter->fxSlot = 5;
        const TargetIdentity identity = cutoff.capture.identity;
        // These reads must come before the removal: they make the host find the control once by
        // each identity, so a stale remembered result would show up below.
        ASSERT_EQ(host.getTargetValue(identity), 0.25);
        ASSERT_EQ(host.getTargetValue(bySlot), 0.25);

        // From here on use the copied identities and not cutoff, which refers to a control that
        // has just been taken out.
        c.takeOut(host, cutoff);
        EXPECT_EQ(host.getTargetValue(identity), std::nullopt);
        EXPECT_EQ(host.getTargetValue(bySlot), std::nullopt);
        EXPECT_FALSE(host.setTargetValue(identity, 0.5));

        // The new value differs from the old 0.25, so reading the former control cannot pass for
        // finding the new one.
        host.addFxParameter("T1", "F1", 3, "Cutoff", "EQ").value = 0.75;
        EXPECT_EQ(host.getTargetValue(identity), 0.75);
        EXPECT_EQ(host.getTargetValue(bySlot), 0.75);
    }
}

// A twin's controls are its own: what was found in the first project is not what the twin reads.
TEST(FakeHostAdapter, ATwinProjectReadsItsOwnControls) {
    FakeHostAdapter host;
    FakeControl& cutoff = host.addFxParameter("T1", "F1", 3, "Cutoff", "EQ");
    cutoff.value = 0.25;
    const TargetIdentity identity = cutoff.capture.identity;
    // Reading before the twin is added means the first project's control has already been found
    // when the twin is asked for the same identity.
    ASSERT_EQ(host.getTargetValue(identity), 0.25);
    // The twin already has a control under the same stableId, since at() would throw otherwise;
    // changing it to 0.5 tells the two projects apart.
    host.addTwinProject(2, "Copy").controls.at(cutoff.capture.stableId).value = 0.5;
    host.switchToProject(2);
    EXPECT_EQ(host.getTargetValue(identity), 0.5);
    ASSERT_TRUE(host.setTargetValue(identity, 0.125));
    host.switchToProject(1);
    // Neither the twin's 0.5 nor the 0.125 written while it was active may reach the first
    // project.
    EXPECT_EQ(host.getTargetValue(identity), 0.25);
}

} // namespace
} // namespace tonvik::fake
