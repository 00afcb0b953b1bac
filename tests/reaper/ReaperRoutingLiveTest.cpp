/*
 * Runs the live routing reader and writer against a simulated host and compares what they answer
 * with the host's own fields. The fixture fills the master and three tracks; its two helpers open
 * a new NativeOperation for each call but share one adapter, so whatever that adapter remembers
 * carries over between calls. The tests cover exact reads, values that void a read, agreement with
 * a fresh adapter after each change, hand-off and restore, a missing track, solo, and a project
 * switch in the middle of a run.
 */
#include "reaper/routing/ReaperRoutingLive.h"

#include "ReaperScene.h"
#include "RoutingFixtures.h"
#include "reaper/NativeOperation.h"
#include "reaper/audition/ReaperAuditionTrack.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

namespace tonvik::test {
namespace {

// A master with two outputs, a plain track, a track with an output of its own and a solo-safe
// solo, and audition track A in a state the writer must change.
class ReaperRoutingLiveTest : public ReaperScene {
  protected:
    // The order of these three fields is the track order in the project, and expectedSaved lists
    // the entries in that same order.
    MediaTrack* plain = host.addTrack(project, "Keys");
    MediaTrack* own = host.addTrack(project, "Click");
    MediaTrack* audition = host.addTrack(project, "A");
    const HardwareOutputSend first = hardwareOutput(0.7, 0);
    const HardwareOutputSend second = hardwareOutput(0.1, 2);
    const HardwareOutputSend click = hardwareOutput(1.5, 6);

    void SetUp() override {
        setOutputValues(project->master->hardwareOutputs.emplace_back(), first);
        setOutputValues(project->master->hardwareOutputs.emplace_back(), second);
        setOutputValues(own->hardwareOutputs.emplace_back(), click);
        // expectedSaved counts 5 as soloed, and the hand-off test checks that exactly 5 is still
        // there, so a writer that turned it into a plain 1 would be caught.
        own->info["I_SOLO"] = 5.0;
        audition->strings["P_EXT:tonvik_audition_role_v1"] = "A";
        // These start at 1 so that the zeros found after the hand-off can only come from the
        // writer; the mute and the volume below serve the same purpose.
        for (const char* key : {"B_SHOWINTCP", "B_SHOWINMIXER", "B_MAINSEND", "I_FOLDERDEPTH"}) {
            audition->info[key] = 1.0;
        }
        audition->info["B_MUTE"] = 1.0;
        audition->info["D_VOL"] = 0.25;
    }

    // The master comes first, then the tracks in project order. Track A counts as an audition
    // track because of its stored role, and it starts unsoloed and without outputs.
    RoutingProjectState expectedSaved() const {
        RouteTrackState a = routeTrack(host.trackGuidText(audition));
        a.auditionTrack = true;
        return {routeTrack("MASTER", {first, second}), routeTrack(host.trackGuidText(plain)),
                routeTrack(host.trackGuidText(own), {click}, true), a};
    }

    std::optional<RoutingProjectState> snapshot() {
        const NativeOperation operation(api(), adapter.get());
        return snapshotLiveRouting(operation);
    }
    bool apply(const RoutingProjectState& routing, bool unmute) {
        const NativeOperation operation(api(), adapter.get());
        return applyLiveRoutingState(operation, routing, unmute);
    }
};

TEST_F(ReaperRoutingLiveTest, TheSnapshotReadsEveryOutputMasterFirst) {
    EXPECT_EQ(snapshot(), expectedSaved());
}

TEST_F(ReaperRoutingLiveTest, AValueThatIsNotFiniteOrWholeGivesNoRouting) {
    // The last two lie just outside a 32-bit integer: 2147483648 is one above the maximum and
    // -2147483649 one below the minimum. Both are whole and finite, so only a range check can
    // refuse them.
    const std::vector<std::pair<const char*, double>> cases = {
        {"D_VOL", std::numeric_limits<double>::quiet_NaN()},
        {"D_PAN", std::numeric_limits<double>::infinity()},
        {"B_MONO", -std::numeric_limits<double>::infinity()},
        {"I_SRCCHAN", 1.5},
        {"I_DSTCHAN", 2147483648.0},
        {"I_MIDIFLAGS", -2147483649.0},
    };
    for (const auto& [key, value] : cases) {
        // Each case spoils one value of the single output and then puts the old one back, so every
        // refusal has exactly one cause.
        std::map<std::string, double>& info = own->hardwareOutputs[0].info;
        const double kept = info[key];
        info[key] = value;
        EXPECT_EQ(snapshot(), std::nullopt) << key;
        info[key] = kept;
    }
    // A good read here shows that the refusals came from the spoiled values and not from damage
    // left by the loop. One unreadable GUID, even on a track without outputs, also voids the whole
    // read.
    EXPECT_TRUE(snapshot());
    plain->guidReadable = false;
    EXPECT_EQ(snapshot(), std::nullopt);
}

// While nothing edits the project the tracks are not looked up again, only what each holds is
// read; what is answered is what a whole walk gives, which a fresh adapter makes.
TEST_F(ReaperRoutingLiveTest, TheRoutingAndTheAuditionTracksAreWhatAWalkGivesAtEachStep) {
    // The nested pair joins the routing with both audition track pointers, so one comparison per
    // step covers all three answers.
    const auto walked = [&] {
        const std::unique_ptr<HostAdapter> fresh = makeReaperHostAdapter(api());
        const NativeOperation operation(api(), fresh.get());
        return std::pair(snapshotLiveRouting(operation),
                         std::pair(findAuditionTrack(api(), AuditionTrack::A, fresh.get()).track,
                                   findAuditionTrack(api(), AuditionTrack::B, fresh.get()).track));
    };
    const auto now = [&] {
        return std::pair(
            snapshot(), std::pair(findAuditionTrack(api(), AuditionTrack::A, adapter.get()).track,
                                  findAuditionTrack(api(), AuditionTrack::B, adapter.get()).track));
    };
    // This first read also fills the adapter, so the step that changes nothing starts from an
    // adapter that already knows the tracks.
    ASSERT_EQ(now(), walked());
    ReaProject* other = host.addProject("/Users/mix/Songs/Other.rpp");
    // The other project has its own track with role B while the first has none yet, so an answer
    // kept across the switch or taken from the wrong project would differ from a walk.
    host.addTrack(other, "Elsewhere")->strings[kAuditionRoleKey] = "B";
    host.selectProject(project);
    MediaTrack* added = nullptr;
    // A write of the run's own that the key takes as no edit of the project.
    const auto unedited = [&](const std::function<void()>& write) {
        // Putting the old count back hides the write from anyone comparing change counts, yet the
        // new track B must still be found at that step.
        const int count = project->changeCount;
        write();
        project->changeCount = count;
    };
    struct Step {
        const char* what;
        std::function<void()> change;
    };
    // The steps build on one another and must keep their order: added stays null until the track
    // is added, and the closures see it later because they capture by reference.
    const std::vector<Step> steps = {
        {"nothing", [] {}},
        {"a solo and an output moved without an edit",
         [&] {
             // Plain field writes leave the change count alone, so these values must be read again
             // from the tracks themselves.
             plain->info["I_SOLO"] = 1.0;
             own->hardwareOutputs[0].info["D_VOL"] = 0.5;
         }},
        {"a GUID that cannot be read", [&] { plain->guidReadable = false; }},
        {"the GUID readable again", [&] { plain->guidReadable = true; }},
        {"an edit", [&] { host.renameTrack(plain, "Piano"); }},
        {"a track added", [&] { added = host.addTrack(project, "Bass"); }},
        {"an output added", [&] { host.addHardwareOutput(added, "Output 3/4"); }},
        {"an output removed", [&] { added->hardwareOutputs.clear(), host.touch(project); }},
        {"audition track B appended by the run",
         [&] {
             unedited([&] {
                 host.addTrack(project, kAuditionTrackNameB)->strings[kAuditionRoleKey] = "B";
             });
         }},
        {"audition track A's role taken away", [&] { audition->strings.clear(); }},
        {"the role back", [&] { audition->strings[kAuditionRoleKey] = "A"; }},
        {"a track deleted", [&] { host.deleteTrack(plain); }},
        {"a project switch", [&] { host.selectProject(other); }},
        {"back", [&] { host.selectProject(project); }},
        {"the other project closed", [&] { host.closeProject(other); }},
    };
    for (const Step& step : steps) {
        step.change();
        // The position is taken after the change and the calls are copied before walked runs, so
        // only the calls made by now are counted.
        const std::size_t position = host.callLog().size();
        const auto answer = now();
        const std::vector<std::string> calls = callsAfter(position);
        EXPECT_EQ(answer, walked()) << step.what;
        if (std::string(step.what) == "nothing") {
            EXPECT_EQ(std::count(calls.begin(), calls.end(), "GetTrack"), 0);
            EXPECT_EQ(std::count(calls.begin(), calls.end(), "guidToString"), 0);
        }
    }
}

TEST_F(ReaperRoutingLiveTest, HandOffAndBackWritesEveryValueExactly) {
    const RoutingProjectState saved = *snapshot();
    // No track carries the second key, so this hand-off concerns track A alone.
    const RoutingSnapshot routing(saved, host.trackGuidText(audition), "{NO-B}");
    const RoutingApplyResult handoff = routing.applyAuditionHandoff();
    ASSERT_TRUE(handoff.success);
    ASSERT_TRUE(apply(handoff.routing, true));

    const std::optional<RoutingProjectState> live = snapshot();
    ASSERT_TRUE(live);
    EXPECT_EQ(*live, handoff.routing);
    for (const char* key :
         {"B_SHOWINTCP", "B_SHOWINMIXER", "B_MAINSEND", "I_FOLDERDEPTH", "B_MUTE"}) {
        EXPECT_EQ(audition->info[key], 0.0) << key;
    }
    EXPECT_EQ(audition->info["D_VOL"], 1.0);
    // The check accepts any solo mode above zero, since only soloed or not is part of the routing.
    EXPECT_GT(audition->info["I_SOLO"], 0.5);
    EXPECT_EQ(own->info["I_SOLO"], 5.0); // an ordinary track's solo is never written
    EXPECT_GT(host.callCount("TrackList_AdjustWindows"), 0);

    const RoutingProjectState back = routing.restore(*live);
    ASSERT_TRUE(apply(back, false));
    ASSERT_TRUE(apply(back, false)); // writing again changes nothing
    const std::optional<RoutingProjectState> restored = snapshot();
    ASSERT_TRUE(restored);
    EXPECT_EQ(*restored, saved);
    EXPECT_TRUE(routing.restoredInvariantHolds(*restored));
    EXPECT_EQ(audition->info["I_SOLO"], 0.0);
}

TEST_F(ReaperRoutingLiveTest, AMissingTrackFailsTheWriteButNotTheOthers) {
    RoutingProjectState routing = expectedSaved();
    // The missing track stands at the front, so a writer that gave up at the first failure would
    // never reach the others. The insertion also moves plain from index 1 to index 2.
    routing.insert(routing.begin(), routeTrack("{GONE}", {first}));
    // Two identical outputs must both be created; a writer that merged equal ones would leave one.
    routing[2].hardwareOutputs = {second, second};
    EXPECT_FALSE(apply(routing, false));
    ASSERT_EQ(plain->hardwareOutputs.size(), 2u);
    EXPECT_EQ(plain->hardwareOutputs[1].info.at("D_VOL"), second.volume);
}

TEST_F(ReaperRoutingLiveTest, SoloIsWrittenAloneAndReadBack) {
    const NativeOperation operation(api(), adapter.get());
    EXPECT_TRUE(writeTrackSolo(api(), plain, true, operation));
    EXPECT_EQ(host.callCount("SetTrackUISolo"), 1);
    EXPECT_TRUE(writeTrackSolo(api(), plain, false, operation));
    host.failCall("SetTrackUISolo");
    EXPECT_FALSE(writeTrackSolo(api(), plain, true, operation));
    EXPECT_EQ(plain->info["I_SOLO"], 0.0);
    // When the value cannot be read back the write is not reported as done.
    host.failCall("GetMediaTrackInfo_Value");
    EXPECT_FALSE(writeTrackSolo(api(), plain, true, operation));
}

// A tab switch after any REAPER call stops the read and the write at once: no partial routing
// is answered and no further call is made but a redraw.
TEST_F(ReaperRoutingLiveTest, ATabSwitchAfterAnyCallStopsReadAndWrite) {
    ReaProject* other = host.addProject("/Users/mix/Songs/Other.rpp");
    host.selectProject(project);
    const RoutingProjectState saved = *snapshot();
    const RoutingProjectState handoff =
        RoutingSnapshot(saved, host.trackGuidText(audition), "{NO-B}")
            .applyAuditionHandoff()
            .routing;
    const auto sweep = [&](const char* name, const std::function<bool()>& run) {
        SCOPED_TRACE(name);
        // Each run starts from the saved routing so that it makes the same calls as the clean run,
        // which is what lets a position in that log name the same call again.
        ASSERT_TRUE(apply(saved, false));
        const std::size_t start = host.callLog().size();
        ASSERT_TRUE(run());
        const std::vector<std::string> calls(
            host.callLog().begin() + static_cast<std::ptrdiff_t>(start), host.callLog().end());
        // nth counts from 1, so the call just made is calls[nth - 1]. With five logged calls it
        // runs from 1 to 4; the last is left out because no call follows it that could be stopped.
        for (std::size_t nth = 1; nth < calls.size(); ++nth) {
            if (calls[nth - 1] == "EnumProjects") {
                continue; // only seen by the check after the next call
            }
            // The previous round left the other project active, so the first must be selected
            // before its routing is put back.
            host.selectProject(project);
            ASSERT_TRUE(apply(saved, false));
            const std::size_t position = host.callLog().size();
            host.switchProjectAfterCall("", static_cast<int>(nth), other);
            EXPECT_FALSE(run()) << "switch after " << calls[nth - 1] << " (" << nth << ")";
            // Adding nth skips the calls up to and including the one that triggered the switch.
            // The reads of the active tab are already filtered out, so what remains is work that
            // should have stopped.
            std::vector<std::string> after = callsAfter(position + nth);
            std::erase(after, "UpdateArrange"); // a redraw changes nothing in any project
            // The message is built only when the check fails, so front is not called on an empty
            // list.
            EXPECT_TRUE(after.empty())
                << "switch after " << calls[nth - 1] << " (" << nth << "): then " << after.front();
        }
        host.selectProject(project);
    };
    sweep("snapshot", [&] { return snapshot().has_value(); });
    sweep("hand-off write", [&] { return apply(handoff, true); });
}

} // namespace
} // namespace tonvik::test
