// The simulated host's own promises that the adapter's tests lean on.

#include "standin/reaper/ReaperStandin.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tonvik::test {
namespace {

// Exercises the simulated host directly, mostly through function pointers fetched by name from its
// API table, the way a plug-in reaches REAPER. Each test builds its own host, drives it through
// these functions or its test controls, and checks both the answers and the host's records of
// calls, prompts and refused pointers. The served helper turns a function description into a typed
// pointer, and trackName uses it to read names. Callbacks registered with the host receive no test
// context, so they report through file-level variables, which a test must reset before it relies
// on them.
int g_ticks = 0;
// Unregisters itself while the host is still going through its timers, so pumpTimers must cope
// with a list that shrinks during the pass. It finds the host through current(), since a timer
// callback gets no arguments.
void tickOnceThenStop() {
    ++g_ticks;
    standin::ReaperStandin::current().api()->Register("-timer",
                                                      reinterpret_cast<void*>(&tickOnceThenStop));
}

TEST(ReaperStandinTest, RegistrationsTimersAndFailingCalls) {
    standin::ReaperStandin host;
    reaper_plugin_info_t& api = *host.api();
    EXPECT_EQ(api.caller_version, 0x20E);
    custom_action_register_t action{0, "TONVIK_OPEN_PANEL", "Tonvik: Open Panel", nullptr};
    EXPECT_GT(api.Register("custom_action", &action), 0);
    // An unknown registration name is answered with 0, not treated as an error that stops the
    // caller.
    EXPECT_EQ(api.Register("no_such_registration", &action), 0);
    // A leading minus removes the registration. The first removal answers 1; the second finds
    // nothing left to remove and answers 0.
    EXPECT_EQ(api.Register("-custom_action", &action), 1);
    EXPECT_EQ(api.Register("-custom_action", &action), 0);

    g_ticks = 0;
    ASSERT_EQ(api.Register("timer", reinterpret_cast<void*>(&tickOnceThenStop)), 1);
    host.pumpTimers();
    // The second pump is the proof: a timer that was still registered would bring the count to 2.
    host.pumpTimers();
    EXPECT_EQ(g_ticks, 1);
    EXPECT_EQ(host.registrationCount("timer"), 0);

    // The number picks which coming call fails: the next Register succeeds and the one after it
    // answers 0.
    host.failCall("Register", 2);
    EXPECT_EQ(api.Register("timer", reinterpret_cast<void*>(&tickOnceThenStop)), 1);
    EXPECT_EQ(api.Register("hookcommand", reinterpret_cast<void*>(&tickOnceThenStop)), 0);
    EXPECT_EQ(api.GetFunc("NoSuchFunction"), nullptr);
    // A removed function looks to the caller just like a name the host never had, so code that
    // handles missing functions can be tested.
    host.removeFunction("CountTracks");
    EXPECT_EQ(api.GetFunc("CountTracks"), nullptr);
}

// The log is read between calls and cleared; the counts keep every call.
TEST(ReaperStandinTest, CallsAreCountedAndLoggedAcrossReadsAndClears) {
    standin::ReaperStandin host;
    ReaProject* project = host.addProject("/Users/mix/Songs/Count.rpp");
    host.selectProject(project);
    const auto countTracks =
        reinterpret_cast<int (*)(ReaProject*)>(host.api()->GetFunc("CountTracks"));
    const auto masterTrack =
        reinterpret_cast<MediaTrack* (*)(ReaProject*)>(host.api()->GetFunc("GetMasterTrack"));
    host.clearCallLog();
    // Setting up the project may already have called these functions, so later checks compare with
    // a starting count instead of zero.
    const int counts = host.callCount("CountTracks");
    const int masters = host.callCount("GetMasterTrack");
    (void)countTracks(project);
    EXPECT_EQ(host.callLog(), (std::vector<std::string>{"CountTracks"}));
    (void)masterTrack(project);
    (void)countTracks(project);
    EXPECT_EQ(host.callLog(),
              (std::vector<std::string>{"CountTracks", "GetMasterTrack", "CountTracks"}));
    EXPECT_EQ(host.callLogSize(), 3u);
    host.clearCallLog();
    EXPECT_TRUE(host.callLog().empty());
    (void)masterTrack(project);
    EXPECT_EQ(host.callLog(), (std::vector<std::string>{"GetMasterTrack"}));
    // Two calls since the baseline, one on each side of a log read; clearing the log in between
    // has not reset the count.
    EXPECT_EQ(host.callCount("CountTracks"), counts + 2);
    EXPECT_EQ(host.callCount(std::string("GetMasterTrack")), masters + 2);

    // A window keeps the last names; counts and the size go on over every call.
    host.setCallLogWindow(2);
    // Narrowing the window to 2 keeps the single entry that is already in the log.
    EXPECT_EQ(host.callLog(), (std::vector<std::string>{"GetMasterTrack"}));
    for (int k = 0; k < 7; ++k) {
        (void)countTracks(project);
    }
    (void)masterTrack(project);
    // One call before the window was set, then seven and one more make 9: the size counts calls
    // since the last clear, including those whose names have been dropped.
    EXPECT_EQ(host.callLogSize(), 9u);
    ASSERT_GE(host.callLog().size(), 2u);
    // Between two and three names may be held, so the log may run slightly over its window before
    // old names are dropped. Tests should rely on the last entries, not on an exact length.
    EXPECT_LT(host.callLog().size(), 4u);
    EXPECT_EQ(host.callLog().back(), "GetMasterTrack");
    EXPECT_EQ(host.callLog().end()[-2], "CountTracks");
    EXPECT_EQ(host.callCount("CountTracks"), counts + 9);
    // A window of zero stores no names at all, while the size and the counts go on rising.
    host.setCallLogWindow(0);
    (void)countTracks(project);
    EXPECT_TRUE(host.callLog().empty());
    EXPECT_EQ(host.callLogSize(), 10u);
    EXPECT_EQ(host.callCount("CountTracks"), counts + 10);
}

TEST(ReaperStandinTest, PromptsAnswerInTurnCutToTheBufferAndRecordWhatTheyAsked) {
    standin::ReaperStandin host;
    const auto prompt = reaperapi::fetch<reaperapi::GetUserInputs>(*host.api());
    ASSERT_NE(prompt, nullptr);
    // Answers are used up in order, and nullopt stands for a cancelled dialog. The fourth prompt
    // below finds the list empty and is answered like a cancel.
    host.userInputsAnswers = {std::string("12.5"), std::nullopt, std::string("a long answer")};
    std::array<char, 8> buffer{};
    // Copies the single character without a terminator; the zero-filled buffer supplies it.
    std::string("8").copy(buffer.data(), 1);
    EXPECT_TRUE(prompt("Cap", 1, "Seconds", buffer.data(), static_cast<int>(buffer.size())));
    EXPECT_EQ(std::string(buffer.data()), "12.5");
    EXPECT_FALSE(prompt("Cap", 1, "Seconds", buffer.data(), static_cast<int>(buffer.size())));
    // A cancel must leave the buffer alone, so the earlier answer is still there.
    EXPECT_EQ(std::string(buffer.data()), "12.5");
    EXPECT_TRUE(prompt("Name", 1, "Name", buffer.data(), static_cast<int>(buffer.size())));
    // Eight bytes hold seven characters and the terminator, so the answer is cut after "a long ".
    EXPECT_EQ(std::string(buffer.data()), "a long ");
    EXPECT_FALSE(prompt("Name", 1, "Name", buffer.data(), static_cast<int>(buffer.size())));
    // Refused prompts are recorded too, so a test can check what was asked even when no answer was
    // given.
    ASSERT_EQ(host.userInputsPrompts.size(), 4U);
    EXPECT_EQ(host.userInputsPrompts[0].title, "Cap");
    EXPECT_EQ(host.userInputsPrompts[0].fieldCount, 1);
    EXPECT_EQ(host.userInputsPrompts[0].captions, "Seconds");
    EXPECT_EQ(host.userInputsPrompts[0].defaultText, "8");
    EXPECT_EQ(host.userInputsPrompts[0].bufferSize, 8);
    // The default text is whatever the buffer held when the prompt was called, here the cut answer
    // left by the third prompt.
    EXPECT_EQ(host.userInputsPrompts[3].defaultText, "a long ");
    host.removeFunction("GetUserInputs");
    EXPECT_EQ(reaperapi::fetch<reaperapi::GetUserInputs>(*host.api()), nullptr);
}

TEST(ReaperStandinTest, ChangesCountAndBuffersAreCutAndTerminated) {
    standin::ReaperStandin host;
    ReaProject* project = host.addProject();
    MediaTrack* track = host.addTrack(project, "Guitar");
    const auto setValue = reinterpret_cast<reaperapi::SetMediaTrackInfo_Value::type>(
        host.api()->GetFunc("SetMediaTrackInfo_Value"));
    const auto changeCount = reinterpret_cast<reaperapi::GetProjectStateChangeCount::type>(
        host.api()->GetFunc("GetProjectStateChangeCount"));
    const int before = changeCount(project);
    ASSERT_TRUE(setValue(track, "D_VOL", 0.5));
    // One successful write raises the count by exactly one, so adapter tests can use it to detect
    // writes.
    EXPECT_EQ(changeCount(project), before + 1);
    EXPECT_FALSE(setValue(track, "D_NOT_A_KEY", 0.5));

    host.setProjectExtState(project, "Tonvik", "k", "abcdef");
    const auto getState =
        reinterpret_cast<reaperapi::GetProjExtState::type>(host.api()->GetFunc("GetProjExtState"));
    // Filled with x and without a terminator, so the string comparison can succeed only if the
    // host writes the terminator itself within the four bytes.
    std::array<char, 4> buffer{'x', 'x', 'x', 'x'};
    EXPECT_GT(getState(project, "Tonvik", "k", buffer.data(), 4), 0);
    EXPECT_STREQ(buffer.data(), "abc");

    // Without a number the failure applies to the next call, which answers 0 although the key
    // exists.
    host.failCall("GetProjExtState");
    EXPECT_EQ(getState(project, "Tonvik", "k", buffer.data(), 4), 0);
    host.closeProject(project);
    // The pointer now names a closed project. The host answers 0 and records the use, so a test
    // can show that an adapter held on to a project for too long.
    EXPECT_EQ(getState(project, "Tonvik", "k", buffer.data(), 4), 0);
    EXPECT_EQ(host.closedProjectUses(), 1);
}

// The type comes from the function description, so arguments are checked by the compiler without a
// cast at the call. A removed function is fetched as null, so call the result directly only for
// functions the host still has.
template <typename Function> typename Function::type served(standin::ReaperStandin& host) {
    return reaperapi::fetch<Function>(*host.api());
}

// The buffer starts zeroed, so a refused call that writes nothing gives an empty string; the
// deleted track check below depends on this.
std::string trackName(standin::ReaperStandin& host, MediaTrack* track) {
    std::array<char, 64> name{};
    served<reaperapi::GetTrackName>(host)(track, name.data(), static_cast<int>(name.size()));
    return name.data();
}

TEST(ReaperStandinTest, NamesAndInfoValuesAreReapersOwn) {
    standin::ReaperStandin host;
    ReaProject* project = host.addProject();
    MediaTrack* named = host.addTrack(project, "Guitar");
    MediaTrack* unnamed = host.addTrack(project, "");
    EXPECT_EQ(trackName(host, project->master), "MASTER");
    EXPECT_EQ(trackName(host, named), "Guitar");
    // An unnamed track is named after its position, counted from one, so the second track becomes
    // "Track 2".
    EXPECT_EQ(trackName(host, unnamed), "Track 2");

    // Boolean and integer keys keep what REAPER keeps of a double.
    const auto setTrack = served<reaperapi::SetMediaTrackInfo_Value>(host);
    const auto getTrack = served<reaperapi::GetMediaTrackInfo_Value>(host);
    const auto setSend = served<reaperapi::SetTrackSendInfo_Value>(host);
    const auto getSend = served<reaperapi::GetTrackSendInfo_Value>(host);
    host.addSend(named, unnamed);
    struct Case {
        const char* key;
        double written;
        double kept;
    };
    // B_ keys keep any nonzero value as 1, negative ones included. I_ keys drop the fraction, 2.9
    // to 2, and stop at the largest int for 1e300, where a plain conversion would be undefined. D_
    // keys keep the double unchanged.
    for (const Case& c : {Case{"B_MUTE", 0.25, 1.0}, Case{"B_PHASE", -3.0, 1.0},
                          Case{"B_PHASE", 0.0, 0.0}, Case{"I_SOLO", 2.9, 2.0},
                          Case{"I_SOLO", 1e300, 2147483647.0}, Case{"D_VOL", 0.25, 0.25}}) {
        ASSERT_TRUE(setTrack(named, c.key, c.written)) << c.key;
        EXPECT_EQ(getTrack(named, c.key), c.kept) << c.key << " " << c.written;
        // Solo is a key of tracks and not of sends, so this case is left out of the send half.
        if (std::string_view(c.key) != "I_SOLO") {
            ASSERT_TRUE(setSend(named, reaperapi::kTrackSends, 0, c.key, c.written)) << c.key;
            EXPECT_EQ(getSend(named, reaperapi::kTrackSends, 0, c.key), c.kept)
                << c.key << " " << c.written;
        }
    }

    // A deleted track is refused, and every use of its pointer is counted.
    host.deleteTrack(unnamed);
    // Deleting the track does not itself count as a use, so the 1 below comes from the name lookup
    // alone.
    EXPECT_EQ(host.deletedTrackUses(), 0);
    EXPECT_EQ(trackName(host, unnamed), "");
    EXPECT_EQ(host.deletedTrackUses(), 1);
}

TEST(ReaperStandinTest, SendsComeInThreeCategoriesAndNamesCountOutputsFirst) {
    standin::ReaperStandin host;
    ReaProject* project = host.addProject();
    MediaTrack* drums = host.addTrack(project, "Drums");
    MediaTrack* bus = host.addTrack(project, "Bus");
    host.addSend(drums, bus);
    drums->sends[0].name = "to Bus";
    host.addHardwareOutput(drums, "Out 3/4");
    const auto count = served<reaperapi::GetTrackNumSends>(host);
    EXPECT_EQ(count(drums, reaperapi::kTrackSends), 1);
    EXPECT_EQ(count(drums, reaperapi::kHardwareOutputs), 1);
    // A negative category means receives: the send from Drums to Bus is counted at Bus, and Drums
    // has none of its own.
    EXPECT_EQ(count(drums, -1), 0);
    EXPECT_EQ(count(bus, -1), 1);
    const auto ends = served<reaperapi::GetSetTrackSendInfo>(host);
    // Seen from Bus, the source of its first receive is Drums; a hardware output leads to no
    // track, so its destination is null.
    EXPECT_EQ(ends(bus, -1, 0, "P_SRCTRACK", nullptr), drums);
    EXPECT_EQ(ends(drums, reaperapi::kHardwareOutputs, 0, "P_DESTTRACK", nullptr), nullptr);

    const auto sendName = served<reaperapi::GetTrackSendName>(host);
    std::array<char, 64> name{};
    // This index runs over hardware outputs first and then sends, unlike the index within one
    // category: 0 is the output, 1 is the send, and 2 is past the end and refused.
    ASSERT_TRUE(sendName(drums, 0, name.data(), 64));
    EXPECT_STREQ(name.data(), "Out 3/4");
    ASSERT_TRUE(sendName(drums, 1, name.data(), 64));
    EXPECT_STREQ(name.data(), "to Bus");
    EXPECT_FALSE(sendName(drums, 2, name.data(), 64));
}

TEST(ReaperStandinTest, ProjectStateAnswersTheSectionSizeAndAnEmptyKeyClearsTheSection) {
    standin::ReaperStandin host;
    ReaProject* project = host.addProject();
    const auto set = served<reaperapi::SetProjExtState>(host);
    // The answer is the summed length of keys and values in the section: "a" and "xyz" give 4,
    // then "bb" and "1" add 3 to make 7. Another section has its own sum.
    EXPECT_EQ(set(project, "Tonvik", "a", "xyz"), 4);
    EXPECT_EQ(set(project, "Tonvik", "bb", "1"), 7);
    EXPECT_EQ(set(project, "Other", "k", "v"), 2);
    // An empty value deletes the key, which takes its 4 characters off the 7 and leaves 3.
    EXPECT_EQ(set(project, "Tonvik", "a", ""), 3);
    EXPECT_EQ(host.projectExtState(project, "Tonvik", "a"), std::nullopt);
    // With an empty key the whole section goes, so "bb" disappears as well while the other section
    // keeps its value.
    EXPECT_EQ(set(project, "Tonvik", "", nullptr), 0);
    EXPECT_EQ(host.projectExtState(project, "Tonvik", "bb"), std::nullopt);
    EXPECT_EQ(host.projectExtState(project, "Other", "k"), "v");
}

TEST(ReaperStandinTest, PlugInsAnswerAsReaperDoes) {
    standin::ReaperStandin host;
    ReaProject* project = host.addProject();
    MediaTrack* track = host.addTrack(project, "Synth");
    standin::Parameter mode{"Mode", "mode", 0.0};
    mode.step = 0.25;
    const int fx = host.addFx(track, "Synth", {mode, {"Cutoff", "cutoff", 0.5}}, "vst:synth");

    // Text is cut and terminated at the buffer size passed.
    std::array<char, 4> small{'x', 'x', 'x', 'x'};
    const auto getConfig = served<reaperapi::TrackFX_GetNamedConfigParm>(host);
    ASSERT_TRUE(getConfig(track, fx, "fx_ident", small.data(), 4));
    EXPECT_STREQ(small.data(), "vst");
    ASSERT_TRUE(
        served<reaperapi::TrackFX_GetFormattedParamValue>(host)(track, fx, 1, small.data(), 4));
    EXPECT_STREQ(small.data(), "500");
    // This key is refused for a plug-in that is not a container, which lets a caller tell the two
    // apart by the return value.
    EXPECT_FALSE(getConfig(track, fx, "container_count", small.data(), 4));

    // Steps only for a parameter that has them; a stepped plug-in keeps the nearest step.
    const auto steps = served<reaperapi::TrackFX_GetParameterStepSizes>(host);
    double step = 0.0;
    // Starts as true, and the step as zero, so the expected results show that the host really
    // wrote both. Outputs the caller does not want are passed as null.
    bool toggle = true;
    ASSERT_TRUE(steps(track, fx, 0, &step, nullptr, nullptr, &toggle));
    EXPECT_EQ(step, 0.25);
    EXPECT_FALSE(toggle);
    EXPECT_FALSE(steps(track, fx, 1, &step, nullptr, nullptr, &toggle));
    // The value 0.3 lies between the steps 0.25 and 0.5 and is nearer to the first, so 0.25 is
    // stored.
    ASSERT_TRUE(served<reaperapi::TrackFX_SetParamNormalized>(host)(track, fx, 0, 0.3));
    EXPECT_EQ(track->fx[0].parameters[0].value, 0.25);

    // The fader curve: increasing inverses, silence at a finite position.
    const auto toSlider = served<reaperapi::DB2SLIDER>(host);
    const auto toDb = served<reaperapi::SLIDER2DB>(host);
    // Position zero must convert to a level that converts back to exactly zero, so silence
    // survives a trip through decibels.
    EXPECT_EQ(toSlider(toDb(0.0)), 0.0);
    EXPECT_LT(toSlider(-6.0), toSlider(0.0));
    EXPECT_NEAR(toDb(toSlider(-6.0)), -6.0, 1e-9);

    // Track 0 is the master; a touch is forgotten through its FX.
    const auto trackFromId = served<reaperapi::CSurf_TrackFromID>(host);
    EXPECT_EQ(trackFromId(0, false), project->master);
    EXPECT_EQ(trackFromId(1, false), track);
    EXPECT_EQ(trackFromId(2, false), nullptr);
    host.touchParameter(track, fx, 1);
    int trackNumber = -1;
    int fxNumber = -1;
    int parameter = -1;
    const auto lastTouched = served<reaperapi::GetLastTouchedFX>(host);
    ASSERT_TRUE(lastTouched(&trackNumber, &fxNumber, &parameter));
    // Track numbers from the touch count from one, matching trackFromId, where 0 is the master.
    EXPECT_EQ(trackNumber, 1);
    EXPECT_EQ(parameter, 1);
    const auto setConfig = served<reaperapi::TrackFX_SetNamedConfigParm>(host);
    EXPECT_FALSE(setConfig(track, fx, "no_such_key", "1"));
    // Writing -1 to this key clears the host's last touched parameter, so the query after it
    // fails; the unknown key before it is refused and changes nothing.
    EXPECT_TRUE(setConfig(track, fx, "last_touched", "-1"));
    EXPECT_FALSE(lastTouched(&trackNumber, &fxNumber, &parameter));
    EXPECT_TRUE(setConfig(track, fx, "clap_chunk", "QUJD"));
    // The chunk is kept under its key exactly as the text was passed in.
    EXPECT_EQ(track->fx[0].states.at("clap_chunk"), "QUJD");
}

// REAPER's GUID pointer of an FX stays valid while the FX lives, however its chain grows.
TEST(ReaperStandinTest, AnFxGuidHandedOutOutlivesInsertsIntoItsChain) {
    standin::ReaperStandin host;
    MediaTrack* track = host.addTrack(host.addProject(), "Vocals");
    host.addFx(track, "EQ", {{"Gain", "gain", 0.5}});
    const GUID* guid = served<reaperapi::TrackFX_GetFXGUID>(host)(track, 0);
    ASSERT_NE(guid, nullptr);
    // Taken as text before the chain grows, so the comparison at the end does not depend on the
    // pointer it is testing.
    const std::string text = host.fxGuidText(track, 0);
    // Sixteen more plug-ins make a container that moves its elements as it grows very likely to do
    // so, which would leave the earlier pointer dangling.
    for (int more = 0; more < 16; ++more) {
        host.addFx(track, "Comp", {{"Ratio", "ratio", 0.25}});
    }
    EXPECT_EQ(host.guidText(*guid), text);
}

KbdSectionInfo* g_section = nullptr;
// Returns false so the command counts as not handled; the hook only observes the section it was
// given.
bool recordSection(KbdSectionInfo* section, int, int, int, int, HWND) {
    g_section = section;
    return false;
}

TEST(ReaperStandinTest, CommandHooksReceiveTheMainSection) {
    standin::ReaperStandin host;
    // The hook is registered before the variable is reset, so a section seen after the command can
    // only come from that command.
    ASSERT_EQ(host.api()->Register("hookcommand2", reinterpret_cast<void*>(&recordSection)), 1);
    g_section = nullptr;
    served<reaperapi::Main_OnCommand>(host)(reaperapi::kTransportPlayStop, 0);
    // Fatal, because the next line reads through the pointer; it stays null if the hook was not
    // called or received no section.
    ASSERT_NE(g_section, nullptr);
    // The main section has the id 0, so a hook can tell its commands from those of other sections.
    EXPECT_EQ(g_section->uniqueId, 0);
}

} // namespace
} // namespace tonvik::test
