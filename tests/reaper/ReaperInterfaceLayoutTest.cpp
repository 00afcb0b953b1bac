// REAPER calls into the extension's objects, and the extension into REAPER's, by position in
// the table of virtual functions and by field offset. These tests call the stand-in's
// objects the way compiled REAPER code does, by slot number, and pin the sample block's
// layout on this machine.

#include "standin/reaper/StandinPcmSource.h"
#include "standin/reaper/StandinStateContext.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace tonvik::test {
namespace {

// Calls the virtual function in the given slot of the object's table, as a caller compiled
// against REAPER's own declarations does. Slots 0 and 1 hold the destructor.
template <typename Result, typename... Arguments>
Result callSlot(void* object, std::size_t slot, Arguments... arguments) {
    // The first word of an object with virtual functions holds the address of its table, so the
    // pointer handed in must already point at the REAPER base whose slots are meant.
    void** table = *static_cast<void***>(object);
    using Entry = Result (*)(void*, Arguments...);
    // The object goes in as an ordinary first argument, where the member function expects its this
    // pointer. The cast checks nothing, so callers spell out Result and Arguments to match the
    // declaration; a bare nullptr would otherwise be deduced as its own type and not as a pointer
    // such as HWND.
    return reinterpret_cast<Entry>(table[slot])(object, arguments...);
}

// A function declared with a result REAPER does not give reads whatever the register holds.
TEST(ReaperInterfaceLayoutTest, ParameterSectionNamesAnswerNothingAsInReaper) {
    // The types must be identical, so a declaration that returns bool fails here. The inner
    // parentheses keep the template's commas from splitting the macro's argument.
    EXPECT_TRUE((std::is_same_v<reaperapi::TrackFX_GetParamSectionName::type,
                                void (*)(MediaTrack*, int, int, char*, int)>));
}

TEST(ReaperInterfaceLayoutTest, StateContextFunctionsSitInReapersSlots) {
    standin::StandinStateContext context({"first"});
    ProjectStateContext* base = &context;
    // Going through ProjectStateContext* settles which address the void* holds: that of the base
    // whose table the slots below index.
    void* object = base;

    using AddLine = void (*)(void*, const char*, ...);
    // This function takes variable arguments, so it is called through a variadic type and not
    // through callSlot, whose Entry has a fixed parameter list.
    reinterpret_cast<AddLine>((*static_cast<void***>(object))[2])(object, "%s=%d", "size", 3);
    EXPECT_EQ(context.lines.back(), "size=3");

    // The fill leaves no terminator, so the comparison below succeeds only if slot 3 writes both
    // the text and its closing zero.
    std::vector<char> line(16, 'x');
    EXPECT_EQ((callSlot<int, char*, int>(object, 3, line.data(), 16)), 0);
    EXPECT_STREQ(line.data(), "first");
    // 6 + 7 characters, newlines included: the line already read through slot 3 still counts, and
    // so does the one added through slot 2.
    EXPECT_EQ((callSlot<std::int64_t>(object, 4)), std::int64_t{13}); // "first\n", "size=3\n"
    // The setter runs before the getter, so that slot 5 has a known value to give back.
    callSlot<void, int>(object, 6, 7);
    EXPECT_EQ(context.tempFlag, 7);
    EXPECT_EQ((callSlot<int>(object, 5)), 7);
}

// Each call goes by slot number alone, and the source notes the name of the function it reached.
// The results are therefore ignored; the sequence of names is the proof.
TEST(ReaperInterfaceLayoutTest, MediaSourceFunctionsSitInReapersSlots) {
    standin::StandinPcmSource source(2, 48000.0, std::vector<double>(96, 0.5));
    void* object = static_cast<PCM_source*>(&source);
    PCM_source_transfer_t block{};

    // In REAPER's order, from slot 2 on.
    const std::vector<std::function<void()>> calls = {
        [&] { delete callSlot<PCM_source*>(object, 2); },
        [&] { callSlot<bool>(object, 3); },
        [&] { callSlot<void, bool>(object, 4, true); },
        [&] { callSlot<const char*>(object, 5); },
        [&] { callSlot<const char*>(object, 6); },
        [&] { callSlot<bool, const char*>(object, 7, "take.wav"); },
        [&] { callSlot<PCM_source*>(object, 8); },
        [&] { callSlot<void, PCM_source*>(object, 9, nullptr); },
        [&] { callSlot<int>(object, 10); },
        [&] { callSlot<double>(object, 11); },
        [&] { callSlot<double>(object, 12); },
        [&] { callSlot<double>(object, 13); },
        [&] { callSlot<int>(object, 14); },
        [&] { callSlot<double>(object, 15); },
        [&] { callSlot<int, HWND>(object, 16, nullptr); },
        [&] { callSlot<void, PCM_source_transfer_t*>(object, 17, &block); },
        [&] { callSlot<void, PCM_source_peaktransfer_t*>(object, 18, nullptr); },
        [&] { callSlot<void, ProjectStateContext*>(object, 19, nullptr); },
        [&] { callSlot<int, const char*, ProjectStateContext*>(object, 20, "", nullptr); },
        [&] { callSlot<void, bool>(object, 21, false); },
        [&] { callSlot<int>(object, 22); },
        [&] { callSlot<int>(object, 23); },
        [&] { callSlot<void>(object, 24); },
        [&] { callSlot<int, int, void*, void*, void*>(object, 25, 0, nullptr, nullptr, nullptr); },
    };
    for (const std::function<void()>& call : calls) {
        call();
    }
    // The name at index i belongs to slot i + 2, so both lists must keep the same order:
    // GetNumChannels is at index 8 and is reached through slot 10.
    EXPECT_EQ(source.calls, (std::vector<std::string>{"Duplicate",         "IsAvailable",
                                                      "SetAvailable",      "GetType",
                                                      "GetFileName",       "SetFileName",
                                                      "GetSource",         "SetSource",
                                                      "GetNumChannels",    "GetSampleRate",
                                                      "GetLength",         "GetLengthBeats",
                                                      "GetBitsPerSample",  "GetPreferredPosition",
                                                      "PropertiesWindow",  "GetSamples",
                                                      "GetPeakInfo",       "SaveState",
                                                      "LoadState",         "Peaks_Clear",
                                                      "PeaksBuild_Begin",  "PeaksBuild_Run",
                                                      "PeaksBuild_Finish", "Extended"}));
}

TEST(ReaperInterfaceLayoutTest, SampleBlockFieldsSitAtReapersOffsets) {
    EXPECT_EQ(offsetof(PCM_source_transfer_t, startSeconds), 0u);
    EXPECT_EQ(offsetof(PCM_source_transfer_t, sampleRate), 8u);
    EXPECT_EQ(offsetof(PCM_source_transfer_t, channelCount), 16u);
    EXPECT_EQ(offsetof(PCM_source_transfer_t, framesWanted), 20u);
    EXPECT_EQ(offsetof(PCM_source_transfer_t, samples), 24u);
    EXPECT_EQ(offsetof(PCM_source_transfer_t, framesDelivered), 32u);
    // Starts at 40 and not at 36, because a pointer needs eight-byte alignment here and the
    // four-byte count before it is padded.
    EXPECT_EQ(offsetof(PCM_source_transfer_t, midiEvents), 40u);
    EXPECT_EQ(offsetof(PCM_source_transfer_t, approximatePlaybackLatency), 48u);
    EXPECT_EQ(offsetof(PCM_source_transfer_t, absoluteSeconds), 56u);
    EXPECT_EQ(offsetof(PCM_source_transfer_t, forcedTempo), 64u);
    // 64 + 8: nothing follows forcedTempo.
    EXPECT_EQ(sizeof(PCM_source_transfer_t), 72u);

    // A block from the middle of a stereo source, one channel more than it has.
    std::vector<double> interleaved;
    // Frame n holds n on the left and -n on the right, so a delivered value tells both its frame
    // and its channel.
    for (int frame = 0; frame < 10; ++frame) {
        interleaved.push_back(frame);
        interleaved.push_back(-frame);
    }
    standin::StandinPcmSource source(2, 10.0, interleaved);
    // Room for 4 frames of 3 channels. The 9.0 fill shows whether the channel the source lacks is
    // really written as silence.
    std::vector<double> samples(12, 9.0);
    PCM_source_transfer_t block{};
    // 0.6 s at 10 frames a second is frame 6, so the four frames wanted are 6 to 9, the last the
    // source has.
    block.startSeconds = 0.6;
    block.sampleRate = 10.0;
    block.channelCount = 3;
    block.framesWanted = 4;
    block.samples = samples.data();
    source.GetSamples(&block);
    EXPECT_EQ(block.framesDelivered, 4);
    EXPECT_EQ(samples, (std::vector<double>{6, -6, 0, 7, -7, 0, 8, -8, 0, 9, -9, 0}));
    // A rate other than the source's own gives no frames and no resampling. The count still holds
    // 4 from the call before, so the 0 must have been written by this one.
    block.sampleRate = 44100.0;
    source.GetSamples(&block);
    EXPECT_EQ(block.framesDelivered, 0);
}

} // namespace
} // namespace tonvik::test
