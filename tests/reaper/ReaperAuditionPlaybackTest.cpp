/*
 * Drives audition playback against a simulated REAPER host and checks what it reads from and
 * writes to the transport, the edit cursor, the repeat flag, the time selection and the loop. One
 * group of tests works on transport snapshots captured and restored through the adapter; the other
 * on the restore marker, which is filled before playback is prepared and put back afterwards. The
 * fixture gives the timeline known values, so each test can tell an untouched field from a written
 * one. Removed functions, failed calls and project switches in the middle of a step show what is
 * refused and what is still applied.
 */
#include "reaper/audition/ReaperAuditionPlayback.h"

#include "ReaperScene.h"
#include "reaper/NativeOperation.h"

#include <algorithm>
#include <limits>

namespace tonvik::test {
namespace {

// What a transport hook registered in REAPER saw of the bypass depth.
std::vector<int> g_depthSeen;
// What the hook answers to a play command: true keeps the command for itself, so playback does not
// start.
bool g_consume = false;

// A plain function, since REAPER takes it as a bare pointer; it therefore reports through globals.
// It notes the depth at the moment the play command passes through, which cannot be seen once the
// restore has returned, and lets other commands go by.
bool transportHook(int command, int) {
    if (command == reaperapi::kTransportPlay) {
        g_depthSeen.push_back(auditionTransportStartGuardBypassDepth);
        return g_consume;
    }
    return false;
}

class ReaperAuditionPlaybackTest : public ReaperScene {
  protected:
    // The hook's globals outlive a single test, so they are cleared here along with the timeline.
    void SetUp() override {
        g_depthSeen.clear();
        g_consume = false;
        resetTimeline();
    }

    // The cursor (4.5) and the play position (12.0) differ, as do the time selection and the loop,
    // so a value taken from the wrong source shows up in the checks.
    void resetTimeline() {
        project->repeat = false;
        project->timeSelectionStart = 1.0;
        project->timeSelectionEnd = 3.0;
        project->loopStart = 10.0;
        project->loopEnd = 20.0;
        host.cursorPosition = 4.5;
        host.playPosition = 12.0;
    }

    // The commands run since an earlier moment: the caller notes the size of the list first, and
    // the tail from there on is copied.
    std::vector<int> commandsAfter(std::size_t position) const {
        return {host.executedCommands().begin() + static_cast<std::ptrdiff_t>(position),
                host.executedCommands().end()};
    }

    // Position, loop and repeat all differ from what resetTimeline sets, so a restore that skips
    // one of them is noticed.
    static AuditionTransportSnapshot transport(bool playing, double position = 6.0) {
        return {.playing = playing,
                .position = position,
                .loopRange = ListenTimeRange{5.0, 9.0},
                .repeat = true};
    }
};

TEST_F(ReaperAuditionPlaybackTest, OnlyThePlayingBitCountsAsPlayingInCaptureAndRestore) {
    struct Case {
        int playState;
        bool playing;
    };
    // The play state is a set of bits: 1 is playing, 2 paused, 4 recording. So 5 is playing while
    // recording and counts as playing, while 2 alone does not.
    for (const Case c : {Case{0, false}, Case{1, true}, Case{2, false}, Case{5, true}}) {
        SCOPED_TRACE(c.playState);
        resetTimeline();
        host.playState = c.playState;
        const std::optional<AuditionTransportSnapshot> captured =
            adapter->captureAuditionTransport();
        ASSERT_TRUE(captured);
        EXPECT_EQ(captured->playing, c.playing);
        // While playing, the position is the play position, 12.0; otherwise it is the edit cursor,
        // 4.5.
        EXPECT_EQ(captured->position, c.playing ? 12.0 : 4.5);
        EXPECT_EQ(captured->loopRange, (ListenTimeRange{10.0, 20.0}));
        EXPECT_FALSE(captured->repeat);

        for (const bool playing : {true, false}) {
            // Set again for each direction, because the restore before it may have run a command
            // that changed the play state.
            host.playState = c.playState;
            const std::size_t position = host.executedCommands().size();
            EXPECT_TRUE(adapter->restoreAuditionTransport(transport(playing)));
            std::vector<int> expected;
            // A command is expected only where the state has to change: 0 or 2 to playing runs
            // play, 1 or 5 to playing runs nothing, 1, 2 or 5 to stopped runs stop, and 0 to
            // stopped runs nothing.
            if (playing && !c.playing) {
                expected = {reaperapi::kTransportPlay}; // paused (2) is not playing
            } else if (!playing && c.playState != 0) {
                expected = {reaperapi::kTransportStop}; // paused or recording still stops
            }
            EXPECT_EQ(commandsAfter(position), expected) << "to playing " << playing;
        }
    }
}

// REAPER reports a project without a loop as a loop range that starts where it ends.
TEST_F(ReaperAuditionPlaybackTest, AProjectWithoutALoopIsCapturedWithNoLoopRange) {
    project->loopStart = 0.0;
    project->loopEnd = 0.0;
    const std::optional<AuditionTransportSnapshot> captured = adapter->captureAuditionTransport();
    ASSERT_TRUE(captured);
    EXPECT_EQ(captured->loopRange, std::nullopt);
    EXPECT_EQ(captured->position, 4.5);
    // Only equal ends mean no loop: a range from 20 back to 10 is captured as it stands, neither
    // dropped nor swapped.
    project->loopStart = 20.0;
    project->loopEnd = 10.0;
    EXPECT_EQ(adapter->captureAuditionTransport()->loopRange, (ListenTimeRange{20.0, 10.0}));
}

TEST_F(ReaperAuditionPlaybackTest, APlayingSnapshotStartsPlaybackPastTheTransportHook) {
    ASSERT_EQ(host.api()->Register("hookcommand", reinterpret_cast<void*>(&transportHook)), 1);
    EXPECT_TRUE(adapter->restoreAuditionTransport(transport(true)));
    EXPECT_EQ(host.cursorPosition, 6.0);
    EXPECT_EQ(host.playState, 1);
    EXPECT_EQ(project->loopStart, 5.0);
    EXPECT_EQ(project->loopEnd, 9.0);
    EXPECT_TRUE(project->repeat);
    // The depth is 1 while the play command runs and 0 again after it, so the bypass covers this
    // one start and no later one.
    EXPECT_EQ(g_depthSeen, std::vector<int>{1});
    EXPECT_EQ(auditionTransportStartGuardBypassDepth, 0);

    // A hook that keeps the start for itself: playback does not run, and the depth is back.
    host.playState = 0;
    // The command is still sent and the hook sees depth 1 a second time, but playback never
    // begins. The restore has to report that as a failure.
    g_consume = true;
    EXPECT_FALSE(adapter->restoreAuditionTransport(transport(true)));
    EXPECT_EQ(g_depthSeen, (std::vector<int>{1, 1}));
    EXPECT_EQ(auditionTransportStartGuardBypassDepth, 0);
    host.api()->Register("-hookcommand", reinterpret_cast<void*>(&transportHook));
}

TEST_F(ReaperAuditionPlaybackTest, AnInvalidTransportIsRefusedBeforeAnyWrite) {
    // Two ways to be invalid: a loop range of no length (7 to 7) and a position that is NaN. The
    // second asks for a stop, so the check does not depend on playback being wanted.
    AuditionTransportSnapshot empty = transport(true);
    empty.loopRange = ListenTimeRange{7.0, 7.0};
    AuditionTransportSnapshot lost = transport(false, std::numeric_limits<double>::quiet_NaN());
    for (const AuditionTransportSnapshot& refused : {empty, lost}) {
        const int changes = project->changeCount;
        const std::size_t calls = host.callLog().size();
        EXPECT_FALSE(adapter->restoreAuditionTransport(refused));
        // The call log has not grown, so the refusal comes before any logged host call and cannot
        // leave a half-restored transport.
        EXPECT_EQ(callsAfter(calls), std::vector<std::string>{});
        EXPECT_EQ(project->changeCount, changes);
    }
    EXPECT_EQ(project->loopStart, 10.0);
    EXPECT_EQ(host.cursorPosition, 4.5);
    EXPECT_EQ(host.playState, 0);
}

TEST_F(ReaperAuditionPlaybackTest, StoppingRunsTheStopActionOnlyWhenSomethingPlays) {
    EXPECT_TRUE(adapter->stopAuditionPlayback());
    EXPECT_TRUE(host.executedCommands().empty());
    // Paused counts as something to stop here, although a capture would report it as not playing.
    host.playState = 2;
    EXPECT_TRUE(adapter->stopAuditionPlayback());
    EXPECT_EQ(host.executedCommands(), std::vector<int>{reaperapi::kTransportStop});
    host.playState = 1;
    host.failCall("Main_OnCommand");
    EXPECT_FALSE(adapter->stopAuditionPlayback());
    // Without the play state it is unknown whether a stop is needed, so stopping reports failure
    // and a capture gives no snapshot.
    host.removeFunction("GetPlayState");
    EXPECT_FALSE(adapter->stopAuditionPlayback());
    EXPECT_EQ(adapter->captureAuditionTransport(), std::nullopt);
}

TEST_F(ReaperAuditionPlaybackTest, TheListenWindowCandidatesAreReadTogether) {
    EXPECT_EQ(adapter->listenWindowCandidates(),
              (ListenWindowCandidates{ListenTimeRange{1.0, 3.0}, ListenTimeRange{10.0, 20.0}}));
    // The project changes after the first range is read, so the second would come from another
    // project. Both candidates are dropped, not just the later one.
    host.switchProjectAfterCall("GetSet_LoopTimeRange", 1, host.addProject());
    EXPECT_EQ(adapter->listenWindowCandidates(), ListenWindowCandidates{});
    host.selectProject(project);
    host.removeFunction("GetSet_LoopTimeRange");
    EXPECT_EQ(adapter->listenWindowCandidates(), ListenWindowCandidates{});
}

TEST_F(ReaperAuditionPlaybackTest, ThePlaybackSnapshotAndItsRestoreRoundTrip) {
    project->repeat = true;
    // The source runs 10 s, from 10 to 20, and the cap of 8 s moves the end to 18. Playback and
    // the marker have to use 18, not the source's 20.
    const ResolvedListenWindow window{.source = ListenWindowSource::loopPoints,
                                      .sourceStart = 10.0,
                                      .sourceEnd = 20.0,
                                      .start = 10.0,
                                      .end = 18.0,
                                      .renderCapSeconds = 8.0,
                                      .truncatedByRenderCap = true};
    // The snapshot is added to the marker passed in, so its track A stays. It must be taken before
    // playback is prepared, which overwrites the selection, the loop and the cursor recorded here.
    const AuditionRoutingRestoreMarker marker =
        withPlaybackSnapshot(api(), {.auditionTrackA = "{A}"}, window, adapter.get());
    EXPECT_EQ(marker.auditionTrackA, "{A}");
    EXPECT_EQ(marker.repeatState, 1);
    EXPECT_TRUE(marker.cursorCaptured);
    EXPECT_EQ(marker.editCursor, 4.5);
    EXPECT_TRUE(marker.rangesCaptured);
    EXPECT_EQ(marker.timeSelectionEnd, 3.0);
    EXPECT_EQ(marker.loopRangeStart, 10.0);
    EXPECT_TRUE(marker.listenWindowPresent);
    EXPECT_EQ(marker.listenWindowEnd, 18.0);
    EXPECT_EQ(marker.listenWindowSourceName, "loop points");

    ASSERT_TRUE(prepareAuditionPlayback(api(), window, adapter.get()));
    EXPECT_EQ(project->timeSelectionStart, 10.0);
    EXPECT_EQ(project->loopEnd, 18.0);
    EXPECT_EQ(host.cursorPosition, 10.0);
    // Changed by hand so that the restore has a repeat flag to put back.
    project->repeat = false;

    ASSERT_TRUE(restoreAuditionPlaybackState(api(), marker, adapter.get()));
    EXPECT_EQ(project->timeSelectionStart, 1.0);
    EXPECT_EQ(project->timeSelectionEnd, 3.0);
    EXPECT_EQ(project->loopStart, 10.0);
    EXPECT_EQ(project->loopEnd, 20.0);
    EXPECT_TRUE(project->repeat);
    EXPECT_EQ(host.cursorPosition, 4.5);
    EXPECT_GT(host.callCount("UpdateTimeline"), 0);
}

TEST_F(ReaperAuditionPlaybackTest, MissingFunctionsLeaveOutWhatTheyWouldHaveRead) {
    host.removeFunction("GetSetRepeat");
    // An infinite cursor is treated like one that could not be read, and a repeat state that could
    // not be read is kept as -1, apart from a real 0 or 1.
    host.cursorPosition = std::numeric_limits<double>::infinity();
    const AuditionRoutingRestoreMarker marker =
        withPlaybackSnapshot(api(), {}, std::nullopt, adapter.get());
    EXPECT_EQ(marker.repeatState, -1);
    EXPECT_FALSE(marker.cursorCaptured);
    EXPECT_TRUE(marker.rangesCaptured);
    EXPECT_FALSE(marker.listenWindowPresent);
}

// A restore applies what it can; a missing range or repeat function still fails it, a missing
// cursor function ends it.
TEST_F(ReaperAuditionPlaybackTest, ARestoreWithMissingFunctionsFailsButAppliesTheRest) {
    const AuditionRoutingRestoreMarker marker{.repeatState = 1,
                                              .cursorCaptured = true,
                                              .editCursor = 2.0,
                                              .rangesCaptured = true,
                                              .timeSelectionStart = 0.5,
                                              .timeSelectionEnd = 1.5,
                                              .loopRangeStart = 0.5,
                                              .loopRangeEnd = 1.5};
    // The pointer is kept so that the function can be put back for the second half of the test.
    void* range = host.function("GetSet_LoopTimeRange");
    host.removeFunction("GetSet_LoopTimeRange");
    EXPECT_FALSE(restoreAuditionPlaybackState(api(), marker, adapter.get()));
    EXPECT_TRUE(project->repeat);
    EXPECT_EQ(host.cursorPosition, 2.0);
    const ResolvedListenWindow window{.start = 3.0, .end = 4.0};
    EXPECT_FALSE(prepareAuditionPlayback(api(), window, adapter.get()));
    EXPECT_EQ(host.cursorPosition, 3.0);
    host.restoreFunction("GetSet_LoopTimeRange", range);

    host.removeFunction("SetEditCurPos");
    // The loop end of 1.5 checked next comes from this call, as the earlier restore had no range
    // function to write it with. So the ranges are applied even though the cursor cannot be.
    EXPECT_FALSE(restoreAuditionPlaybackState(api(), marker, adapter.get()));
    EXPECT_EQ(project->loopEnd, 1.5);
    EXPECT_FALSE(prepareAuditionPlayback(api(), window, adapter.get()));
}

// A marker whose numbers are not finite puts back nothing from them: the cursor and the ranges
// are never written, and the restore of the rest still succeeds.
TEST_F(ReaperAuditionPlaybackTest, NonFiniteMarkerNumbersNeverReachTheTimeline) {
    // The cursor is nan and the time selection starts at inf. The loop of 3 to 4 is finite, yet it
    // is dropped too, because both ranges share one captured flag. Repeat 0 is the one value left
    // to apply.
    const std::optional<AuditionRoutingRestoreMarker> marker =
        deserializeAuditionRoutingRestoreMarker(
            "audition_routing_restore_v1\n{A}\t{B}\t0\t1\tnan\t1\t0\t8\tListen window\t1\t"
            "inf\t2\t3\t4\nrouting_project_state_v1\ntrack\tMASTER\t1\t0\t0\t0\n");
    ASSERT_TRUE(marker);
    project->repeat = true;
    EXPECT_TRUE(restoreAuditionPlaybackState(api(), *marker, adapter.get()));
    EXPECT_FALSE(project->repeat);
    EXPECT_EQ(host.callCount("SetEditCurPos"), 0);
    EXPECT_EQ(host.callCount("GetSet_LoopTimeRange"), 0);
    EXPECT_EQ(host.cursorPosition, 4.5);
    EXPECT_EQ(project->timeSelectionStart, 1.0);
}

TEST_F(ReaperAuditionPlaybackTest, ATabSwitchStopsEveryStep) {
    ReaProject* other = host.addProject();
    const ResolvedListenWindow window{.start = 3.0, .end = 4.0};
    // Taken while the first project is still selected, so the marker holds that project's state.
    const AuditionRoutingRestoreMarker marker =
        withPlaybackSnapshot(api(), {}, window, adapter.get());
    host.playState = 1;
    struct Step {
        const char* name;
        std::function<bool()> run;
    };
    const std::vector<Step> steps = {
        {"restore playback",
         [&] { return restoreAuditionPlaybackState(api(), marker, adapter.get()); }},
        {"prepare playback", [&] { return prepareAuditionPlayback(api(), window, adapter.get()); }},
        {"restore transport", [&] { return adapter->restoreAuditionTransport(transport(false)); }},
        {"capture transport", [&] { return adapter->captureAuditionTransport().has_value(); }},
    };
    for (const Step& step : steps) {
        for (const char* function : {"GetSet_LoopTimeRange", "GetSetRepeat", "SetEditCurPos",
                                     "GetPlayState", "Main_OnCommand"}) {
            host.selectProject(project);
            host.playState = 1;
            const int before = host.callCount(function);
            // The user's tab change is simulated right after the first call of the function, in
            // the middle of the step.
            host.switchProjectAfterCall(function, 1, other);
            const bool result = step.run();
            // A step that does not call this function never meets the switch, so its result is not
            // judged.
            if (host.callCount(function) > before) {
                EXPECT_FALSE(result) << step.name << " after " << function;
            }
            host.selectProject(project);
        }
    }
    // The project switched to keeps its initial values, so no step went on writing into it.
    EXPECT_EQ(other->repeat, false);
    EXPECT_EQ(other->loopEnd, 0.0);
}

} // namespace
} // namespace tonvik::test
