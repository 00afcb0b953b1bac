/*
 * Checks the marker that records a project's routing and playback state for a later restore: its
 * text form, and its storage in the project's extended state. The text tests write the second
 * version and read both, checking which field counts, numbers and closing lines are taken. The
 * storage tests save, load and clear through an operation bound to the project that was current
 * when it was made. The common rule is that a marker is taken whole or not at all, except that
 * numbers which are not finite drop just the part they belong to.
 */
#include "reaper/audition/ReaperAuditionRestoreMarker.h"

#include "ReaperScene.h"
#include "RoutingFixtures.h"
#include "reaper/NativeOperation.h"
#include "reaper/routing/ReaperRoutingLive.h"

#include <limits>

namespace tonvik::test {
namespace {

// The smallest routing used here: the master track alone, without outputs.
constexpr const char* kRouting = "routing_project_state_v1\ntrack\tMASTER\t1\t0\t0\t0\n";

// A marker with two tracks, one with an output and one without. The loop start of 0.1 has no exact
// double, so it shows whether numbers are written with enough digits, and the empty window name
// leaves an empty field in the middle of the line.
AuditionRoutingRestoreMarker fullMarker() {
    return {.auditionTrackA = "{A}",
            .auditionTrackB = "{B}",
            .routing = {routeTrack("MASTER", {hardwareOutput(0.1)}), routeTrack("{T1}")},
            .repeatState = 0,
            .cursorCaptured = true,
            .editCursor = 12.25,
            .listenWindowPresent = false,
            .listenWindowStart = 0.0,
            .listenWindowEnd = 0.0,
            .listenWindowSourceName = "",
            .rangesCaptured = true,
            .timeSelectionStart = 1.0,
            .timeSelectionEnd = 2.5,
            .loopRangeStart = 0.1,
            .loopRangeEnd = 8.0};
}

// Builds a text of the first version, which has no closing line. The serializer writes the second
// version, so these older texts have to be put together by hand.
std::string markerText(const std::string& fields, const std::string& routing = kRouting) {
    return "audition_routing_restore_v1\n" + fields + "\n" + routing;
}

TEST(ReaperAuditionRestoreMarkerTextTest, TheFourteenFieldFormRoundTrips) {
    const AuditionRoutingRestoreMarker marker = fullMarker();
    const std::string text = serializeAuditionRoutingRestoreMarker(marker);
    // The fields are separated by tabs, and the empty name shows as two tabs in a row. 0.1 is
    // written as 0.10000000000000001 so that it reads back as the same double.
    EXPECT_EQ(text.substr(0, text.find("routing_project_state_v1")),
              "audition_routing_restore_v2\n{A}\t{B}\t0\t1\t12.25\t0\t0\t0\t\t1\t1\t2.5\t"
              "0.10000000000000001\t8\n");
    // The closing count is that of the tracks, not of the lines: the master and {T1} give 2, and
    // the master's output is not counted.
    EXPECT_TRUE(text.ends_with("\ntrack\t{T1}\t0\t0\t0\t0\naudition_routing_restore_end\t2\n"));
    EXPECT_EQ(deserializeAuditionRoutingRestoreMarker(text), marker);
}

// A marker tells a whole text from every shorter one: cut at any byte, or short of any one
// line (a track block without outputs among them), it reads as no marker, never as a shorter
// routing that a restore would take for the user's.
TEST(ReaperAuditionRestoreMarkerTextTest, EveryCutOrLeftOutLineOfAMarkerIsRefused) {
    // Adds a track with two outputs and one with none, so that cuts fall inside a block, between
    // blocks and after a block that is a single line.
    AuditionRoutingRestoreMarker marker = fullMarker();
    marker.routing.push_back(routeTrack("{Vocal}", {hardwareOutput(0.3), hardwareOutput(0.6, 4)}));
    marker.routing.push_back(routeTrack("{T3}"));
    const std::string text = serializeAuditionRoutingRestoreMarker(marker);
    ASSERT_EQ(deserializeAuditionRoutingRestoreMarker(text), marker);
    // Runs up to one byte short of the whole, so a text that lacks just its last line break is
    // refused too.
    for (std::size_t size = 0; size < text.size(); ++size) {
        EXPECT_FALSE(deserializeAuditionRoutingRestoreMarker(text.substr(0, size))) << size;
    }
    std::vector<std::size_t> lineStarts = {0};
    // Collects where each line starts. The loop ends at the final line break, because no line
    // begins after it.
    for (std::size_t at = text.find('\n'); at + 1 < text.size(); at = text.find('\n', at + 1)) {
        lineStarts.push_back(at + 1);
    }
    ASSERT_EQ(lineStarts.size(), 11u);
    for (std::size_t line = 0; line < lineStarts.size(); ++line) {
        const std::size_t end = line + 1 < lineStarts.size() ? lineStarts[line + 1] : text.size();
        // Joins what comes before the line to what comes after it, so the line goes together with
        // its line break.
        const std::string without = text.substr(0, lineStarts[line]) + text.substr(end);
        EXPECT_FALSE(deserializeAuditionRoutingRestoreMarker(without)) << "line " << line;
    }
}

// The second version is read by its own rules; the first is still read as before, so a marker
// of the first version cut at a block's end still reads as the shorter routing.
TEST(ReaperAuditionRestoreMarkerTextTest, EachVersionIsReadByItsOwnRules) {
    const std::string fields = "{A}\t{B}\t1\t1\t3.5\t1\t2\t4\tloop points\t1\t1\t2\t3\t4";
    // Two tracks, so 2 is the one closing count that fits.
    const std::string routing = std::string(kRouting) + "track\t{T1}\t0\t0\t0\t0\n";
    const auto second = [&](const std::string& lines, const std::string& closing) {
        return "audition_routing_restore_v2\n" + lines + "\n" + routing + closing;
    };
    // The second version needs all fourteen fields, though one tab after them is allowed, and a
    // closing line that gives the track count in plain digits, ends in a line break and has
    // nothing after it. The first version still takes the short two-field form but refuses a
    // closing line.
    const std::vector<std::pair<std::string, bool>> cases = {
        {second(fields, "audition_routing_restore_end\t2\n"), true},
        {second(fields + "\t", "audition_routing_restore_end\t2\n"), true},
        {second(fields, "audition_routing_restore_end\t2"), false},
        {second(fields, "audition_routing_restore_end\t1\n"), false},
        {second(fields, "audition_routing_restore_end\t3\n"), false},
        {second(fields, "audition_routing_restore_end\t+2\n"), false},
        {second(fields, "audition_routing_restore_end\n"), false},
        {second(fields, "audition_routing_restore_end\t2\n\n"), false},
        {second(fields, "audition_routing_restore_end\t2\ntrack\t{T2}\t0\t0\t0\t0\n"), false},
        {second(fields, ""), false},
        {second("{A}\t{B}", "audition_routing_restore_end\t2\n"), false},
        {second("{A}\t{B}\t1\t1\t3.5\t1\t2\t4\tloop points", "audition_routing_restore_end\t2\n"),
         false},
        {"audition_routing_restore_v3\n" + fields + "\n" + routing +
             "audition_routing_restore_end\t2\n",
         false},
        {markerText("{A}\t{B}", routing), true},
        {markerText(fields, routing + "audition_routing_restore_end\t2\n"), false},
    };
    for (const auto& [text, accepted] : cases) {
        EXPECT_EQ(deserializeAuditionRoutingRestoreMarker(text).has_value(), accepted) << text;
    }
    const auto closed = deserializeAuditionRoutingRestoreMarker(cases.front().first);
    ASSERT_TRUE(closed);
    EXPECT_EQ(closed->routing, (RoutingProjectState{routeTrack("MASTER"), routeTrack("{T1}")}));
    EXPECT_EQ(closed->loopRangeEnd, 4.0);
    // The same fields with the routing ending after the master's block: the first version cannot
    // tell that {T1} is gone and gives one track.
    const auto first = deserializeAuditionRoutingRestoreMarker(markerText(fields));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->routing, RoutingProjectState{routeTrack("MASTER")});
}

TEST(ReaperAuditionRestoreMarkerTextTest, FieldCountsAndNumbersAreReadAsTheFormatSays) {
    const auto read = [](const std::string& fields) {
        return deserializeAuditionRoutingRestoreMarker(markerText(fields));
    };
    // The shortest form holds the two audition tracks alone. What it leaves out must read as not
    // captured, with repeat -1, so that a restore does not take defaults for recorded values.
    const auto twoFields = read("{A}\t{B}");
    ASSERT_TRUE(twoFields);
    EXPECT_EQ(twoFields->auditionTrackB, "{B}");
    EXPECT_EQ(twoFields->repeatState, -1);
    EXPECT_FALSE(twoFields->cursorCaptured);
    EXPECT_FALSE(twoFields->rangesCaptured);
    EXPECT_EQ(twoFields->routing, RoutingProjectState{routeTrack("MASTER")});

    const std::string fourteen = "{A}\t{B}\t1\t1\t3.5\t1\t2\t4\tloop points\t1\t1\t2\t3\t4";
    // The accepted forms have 2, 5, 8, 9 or 14 fields, and a tab at the end does not count as one
    // more. White space around a decimal number is allowed, but other characters after it are not.
    // The repeat state must be a whole number that fits: 1.5, an empty field and 4294967296, which
    // is 2 to the power of 32, are refused.
    const std::vector<std::pair<std::string, bool>> cases = {
        {"{A}\t{B}\t1", false},
        {"{A}\t{B}\t1\t1\t3.5", true},
        {"{A}\t{B}\t1\t1\t3.5\t1", false},
        {"{A}\t{B}\t1\t1\t3.5\t1\t2\t4", true},
        {"{A}\t{B}\t1\t1\t3.5\t1\t2\t4\tloop points", true},
        {"{A}\t{B}\t1\t1\t3.5\t1\t2\t4\tloop points\t1", false},
        {fourteen, true},
        {fourteen + "\t", true},
        {fourteen + "\t5", false},
        {"", false},
        {"{A}\t{B}\t1\t1\t3.5 ", true},
        {"{A}\t{B}\t1\t1\t 3.5\t", true},
        {"{A}\t{B}\t1\t1\t3.5s", false},
        {"{A}\t{B}\t1.5\t1\t3.5", false},
        {"{A}\t{B}\t4294967296\t1\t3.5", false},
        {"{A}\t{B}\t\t1\t3.5", false},
    };
    for (const auto& [fields, accepted] : cases) {
        EXPECT_EQ(read(fields).has_value(), accepted) << fields;
    }
    const auto full = read(fourteen + "\t");
    ASSERT_TRUE(full);
    EXPECT_EQ(full->listenWindowSourceName, "loop points");
    EXPECT_EQ(full->loopRangeEnd, 4.0);
    EXPECT_EQ(read("{A}\t{B}\t1\t1\t3.5 ")->editCursor, 3.5);
}

TEST(ReaperAuditionRestoreMarkerTextTest, ABrokenHeaderOrRoutingRecordGivesNoMarker) {
    // Three breaks in turn: a carriage return after the version, a text that stops before its
    // routing, and a track line whose last field differs from the one in kRouting.
    EXPECT_FALSE(deserializeAuditionRoutingRestoreMarker(
        "audition_routing_restore_v1\r\n{A}\t{B}\n" + std::string(kRouting)));
    EXPECT_FALSE(deserializeAuditionRoutingRestoreMarker("audition_routing_restore_v1\n{A}\t{B}"));
    EXPECT_FALSE(deserializeAuditionRoutingRestoreMarker(
        markerText("{A}\t{B}", "routing_project_state_v1\ntrack\tMASTER\t1\t0\t0\t1\n")));
}

// A number the reader takes but that is not finite must never become a cursor or a range.
TEST(ReaperAuditionRestoreMarkerTextTest, NonFinitePositionsCountAsNotCaptured) {
    struct Case {
        std::string fields;
        bool cursor;
        bool window;
        bool ranges;
    };
    // Each text has one number that is not finite, and just the flag of its own group goes off.
    // The time selection and the loop share a flag, so an inf in the loop and a nan in the
    // selection both drop the two ranges.
    const std::vector<Case> cases = {
        {"{A}\t{B}\t1\t1\tnan\t1\t2\t4\tloop points\t1\t1\t2\t3\t4", false, true, true},
        {"{A}\t{B}\t1\t1\t5\t1\t-inf\t4\tloop points\t1\t1\t2\t3\t4", true, false, true},
        {"{A}\t{B}\t1\t1\t5\t1\t2\t4\tloop points\t1\t1\t2\tinf\t4", true, true, false},
        {"{A}\t{B}\t1\t1\t5\t1\t2\t4\tloop points\t1\t1\tnan\t3\t4", true, true, false},
    };
    for (const Case& c : cases) {
        const auto marker = deserializeAuditionRoutingRestoreMarker(markerText(c.fields));
        ASSERT_TRUE(marker) << c.fields;
        EXPECT_EQ(marker->cursorCaptured, c.cursor) << c.fields;
        EXPECT_EQ(marker->listenWindowPresent, c.window) << c.fields;
        EXPECT_EQ(marker->rangesCaptured, c.ranges) << c.fields;
        EXPECT_EQ(marker->routing, RoutingProjectState{routeTrack("MASTER")});
        // Read from the first version and written in the second, the marker must come back the
        // same, with the dropped part still dropped.
        EXPECT_EQ(
            deserializeAuditionRoutingRestoreMarker(serializeAuditionRoutingRestoreMarker(*marker)),
            marker);
    }
}

class ReaperAuditionRestoreMarkerTest : public ReaperScene {
  protected:
    // Like save and clear, it makes a fresh operation for each call, so it works on the project
    // current at that moment. Tests that switch projects midway make their own operation instead.
    std::optional<AuditionRoutingRestoreMarker> load() {
        const NativeOperation operation(api(), adapter.get());
        return loadAuditionRoutingRestoreMarker(operation);
    }
    bool save(const AuditionRoutingRestoreMarker& marker) {
        const NativeOperation operation(api(), adapter.get());
        return saveAuditionRoutingRestoreMarker(operation, marker);
    }
    bool clear() {
        const NativeOperation operation(api(), adapter.get());
        return clearAuditionRoutingRestoreMarker(operation);
    }
    std::optional<std::string> stored() {
        // The key keeps the name of the first version, although the text stored under it now
        // begins with the second version's header.
        return host.projectExtState(project, "Tonvik", "audition_routing_restore_v1");
    }
};

TEST_F(ReaperAuditionRestoreMarkerTest, SavedMarkersLoadBackAndAClearLeavesNone) {
    EXPECT_EQ(load(), std::nullopt);
    ASSERT_TRUE(save(fullMarker()));
    // Storing a marker must not make the project look edited by the user.
    EXPECT_FALSE(project->dirty);
    EXPECT_EQ(load(), fullMarker());
    ASSERT_TRUE(clear());
    // A cleared marker may be an absent entry or an empty one; both must load as none.
    EXPECT_EQ(stored().value_or(""), "");
    EXPECT_EQ(load(), std::nullopt);
}

// Some 600 tracks with outputs make a marker of more than 32 KiB: it must read back whole, or
// the hand-off it records, with the only copy of the user's outputs, is never restored.
TEST_F(ReaperAuditionRestoreMarkerTest, AMarkerOfSixHundredTracksReadsBackWhole) {
    host.addHardwareOutput(project->master, "Out 1/2");
    for (int i = 0; i < 600; ++i) {
        MediaTrack* track = host.addTrack(project, "Track");
        host.addHardwareOutput(track, "Out 3/4");
    }
    std::optional<RoutingProjectState> routing;
    {
        // The routing is read from the live tracks, so the keys and outputs have their real form.
        // The operation ends with this block, and save makes its own.
        const NativeOperation operation(api(), adapter.get());
        routing = snapshotLiveRouting(operation);
    }
    ASSERT_TRUE(routing);
    AuditionRoutingRestoreMarker marker = fullMarker();
    marker.routing = *routing;
    ASSERT_TRUE(save(marker));
    // 32767 is one byte short of 32 KiB. With 600 tracks this takes about 55 bytes each, and the
    // check keeps the test from passing on a marker too small to prove anything.
    ASSERT_GT(stored()->size(), 32767u);
    EXPECT_EQ(load(), marker);
}

TEST_F(ReaperAuditionRestoreMarkerTest, AMarkerThatWouldNotReadBackIsNotStored) {
    ASSERT_TRUE(save(fullMarker()));
    const std::string before = *stored();
    // Each bad marker breaks the text in its own way: a tab in a key adds a field to its line, a
    // volume of NaN is not a usable number, and a line break in the window name splits the fields
    // line in two.
    AuditionRoutingRestoreMarker tabbed = fullMarker();
    tabbed.routing[1].trackKey = "{T\t1}";
    AuditionRoutingRestoreMarker nanVolume = fullMarker();
    nanVolume.routing[0].hardwareOutputs[0].volume = std::numeric_limits<double>::quiet_NaN();
    AuditionRoutingRestoreMarker lineInName = fullMarker();
    lineInName.listenWindowSourceName = "loop\npoints";
    for (const AuditionRoutingRestoreMarker& bad : {tabbed, nanVolume, lineInName}) {
        EXPECT_FALSE(save(bad));
        // The refusal comes before the write, so the good marker stored earlier is still there.
        EXPECT_EQ(stored(), before);
    }
}

TEST_F(ReaperAuditionRestoreMarkerTest, StorageNeedsItsFunctionsAndTheCapturedProject) {
    ASSERT_TRUE(save(fullMarker()));
    ReaProject* other = host.addProject("/Users/mix/Songs/Other.rpp");
    {
        // The operation is made while the first project is current and stays bound to it. Once
        // another project is selected, all three calls refuse, rather than read or write the
        // marker of the wrong project.
        const NativeOperation operation(api(), adapter.get());
        host.selectProject(other);
        EXPECT_EQ(loadAuditionRoutingRestoreMarker(operation), std::nullopt);
        EXPECT_FALSE(saveAuditionRoutingRestoreMarker(operation, fullMarker()));
        EXPECT_FALSE(clearAuditionRoutingRestoreMarker(operation));
    }
    EXPECT_TRUE(other->extState.empty());
    host.selectProject(project);
    {
        // The project moves while the marker is read: nothing is trusted.
        const NativeOperation operation(api(), adapter.get());
        // The switch comes right after the first read, so a text has already been fetched, and it
        // still must not be returned.
        host.switchProjectAfterCall("GetProjExtState", 1, other);
        EXPECT_EQ(loadAuditionRoutingRestoreMarker(operation), std::nullopt);
    }
    host.selectProject(project);
    // Kept so that the function can be put back after the checks without it; saving and clearing
    // both write through it.
    void* set = host.function("SetProjExtState");
    host.removeFunction("SetProjExtState");
    EXPECT_FALSE(save(fullMarker()));
    EXPECT_FALSE(clear());
    host.restoreFunction("SetProjExtState", set);
    // With no way to read the entry, a load gives no marker, just as it does when none is stored.
    host.removeFunction("GetProjExtState");
    EXPECT_EQ(load(), std::nullopt);
    host.failCall("SetProjExtState");
    EXPECT_FALSE(clear());
}

} // namespace
} // namespace tonvik::test
