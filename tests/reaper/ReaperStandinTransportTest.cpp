// The simulated host's hardware outputs, solo, timeline and project folder.

#include "ReaperScene.h"
#include "standin/reaper/StandinPcmSource.h"

#include <cmath>
#include <functional>
#include <map>
#include <numbers>

namespace tonvik::test {
namespace {

using ReaperStandinTransportTest = ReaperScene;

TEST_F(ReaperStandinTransportTest, HardwareOutputsAreMadeAndRemovedByIndex) {
    MediaTrack* track = host.addTrack(project, "Vocal");
    MediaTrack* bus = host.addTrack(project, "Bus");
    const auto create = reaperapi::fetch<reaperapi::CreateTrackSend>(api());
    const auto remove = reaperapi::fetch<reaperapi::RemoveTrackSend>(api());
    const auto set = reaperapi::fetch<reaperapi::SetTrackSendInfo_Value>(api());
    const auto get = reaperapi::fetch<reaperapi::GetTrackSendInfo_Value>(api());
    // A null destination makes a hardware output rather than a send. The answer is an index among
    // the track's outputs, so the second one is 1, while the send to the bus starts again at 0.
    EXPECT_EQ(create(track, nullptr), 0);
    EXPECT_EQ(create(track, nullptr), 1);
    EXPECT_EQ(create(track, bus), 0); // a track send counts among the sends
    for (const char* key :
         {"B_MUTE", "B_PHASE", "B_MONO", "D_VOL", "D_PAN", "D_PANLAW", "I_SENDMODE", "I_AUTOMODE",
          "I_SRCCHAN", "I_DSTCHAN", "I_SLOT_HINT", "I_MIDIFLAGS"}) {
        EXPECT_TRUE(set(track, reaperapi::kHardwareOutputs, 1, key, 3.0)) << key;
        // Keys that start with B are flags: the 3.0 written to them reads back as 1.0. The other
        // keys keep the number as given.
        EXPECT_EQ(get(track, reaperapi::kHardwareOutputs, 1, key), key[0] == 'B' ? 1.0 : 3.0)
            << key;
    }
    // Only output 1 is ever written to, so this volume tells it apart once output 0 is gone and it
    // has moved down to index 0.
    EXPECT_TRUE(set(track, reaperapi::kHardwareOutputs, 1, "D_VOL", 0.1));
    EXPECT_EQ(get(track, reaperapi::kHardwareOutputs, 1, "D_VOL"), 0.1);
    EXPECT_TRUE(remove(track, reaperapi::kHardwareOutputs, 0));
    ASSERT_EQ(track->hardwareOutputs.size(), 1u);
    EXPECT_EQ(track->hardwareOutputs[0].info.at("D_VOL"), 0.1);
    // One output is left, at index 0, so index 1 names nothing and the call is refused. The track
    // send survives both removals because sends are kept in a list of their own.
    EXPECT_FALSE(remove(track, 1, 1));
    EXPECT_EQ(track->sends.size(), 1u);

    // A removed send takes its envelope along; a later send's envelope moves down.
    host.addSend(track, bus);
    // Both sends go to the same bus, so only their index tells the envelopes apart. Removing send
    // 0 marks its envelope deleted and renumbers the other from 1 to 0.
    TrackEnvelope* gone = host.addSendEnvelope(track, 0, "<VOLENV");
    TrackEnvelope* kept = host.addSendEnvelope(track, 1, "<VOLENV");
    EXPECT_TRUE(remove(track, 0, 0));
    EXPECT_TRUE(gone->deleted);
    EXPECT_EQ(kept->send, 0);
    host.failCall("CreateTrackSend");
    EXPECT_LT(create(track, nullptr), 0);
}

// The peak of what an output pair carried over the blocks played while listening.
double peakOf(const std::vector<standin::PlayedBlock>& blocks, int pair) {
    double peak = 0.0;
    for (const standin::PlayedBlock& block : blocks) {
        const auto found = block.outputs.find(pair);
        // The search result is tested before it is used, so a block that carries nothing for this
        // pair adds nothing to the peak. A pair is named by its first channel, counted from zero:
        // 0 for 1/2 and 2 for 3/4.
        for (std::size_t i = 0; found != block.outputs.end() && i < found->second.size(); ++i) {
            peak = std::max(peak, std::abs(found->second[i]));
        }
    }
    return peak;
}

TEST_F(ReaperStandinTransportTest, PlayingCarriesWhatReachesEachHardwareOutputBlockByBlock) {
    MediaTrack* tone = host.addTrack(project, "Tone");
    host.addSourceItem(tone, standin::StandinPcmSource::tone(100.0, 0.5, 48000.0, 4.0));
    host.addHardwareOutput(project->master, "Out 1/2");
    MediaTrack* direct = host.addTrack(project, "Direct");
    host.addSourceItem(direct, standin::StandinPcmSource::tone(200.0, 0.25, 48000.0, 4.0));
    // Without its main send this track stays out of the master's mix, so the 0.5 peak expected on
    // 1/2 comes from the other tone alone and 3/4 carries only the 0.25 tone.
    direct->info["B_MAINSEND"] = 0.0;
    const int own = host.addHardwareOutput(direct, "Out 3/4");
    direct->hardwareOutputs[static_cast<std::size_t>(own)].info["I_DSTCHAN"] = 2.0;
    std::vector<standin::PlayedBlock> blocks;
    // The callback holds a reference to the local vector, while the host belongs to the fixture
    // and outlives it. It is therefore taken off again before the test body ends.
    host.outputsPlayed = [&](const standin::PlayedBlock& block) { blocks.push_back(block); };

    // Stopped: the device plays silence, the time still passing.
    host.passTime(0.1);
    ASSERT_FALSE(blocks.empty());
    EXPECT_TRUE(blocks.front().outputs.empty());
    std::size_t frames = 0;
    for (const standin::PlayedBlock& block : blocks) {
        frames += block.frames;
    }
    // 0.1 s at 48000 frames a second is 4800 frames, however they are split into blocks. One frame
    // of slack allows for rounding.
    EXPECT_NEAR(static_cast<double>(frames), 4800.0, 1.0);

    // Playing: the master's mix on 1/2, the direct track's own output on 3/4.
    host.playState = 1;
    blocks.clear();
    host.passTime(0.5);
    EXPECT_NEAR(peakOf(blocks, 0), 0.5, 1e-3);
    EXPECT_NEAR(peakOf(blocks, 2), 0.25, 1e-3);

    // Cases that each change what one output carries: (what, pair, expected peak).
    struct Case {
        const char* what;
        std::function<void()> change;
        int pair;
        double peak;
    };
    // Expected peaks follow from the two tones: halving the output's volume turns 0.25 into 0.125.
    // Soloing the other track silences the direct one even though its output does not pass through
    // the master.
    const std::vector<Case> cases = {
        {"a muted track", [&] { tone->info["B_MUTE"] = 1.0; }, 0, 0.0},
        {"a muted hardware output",
         [&] { project->master->hardwareOutputs[0].info["B_MUTE"] = 1.0; }, 0, 0.0},
        {"an output's volume", [&] { direct->hardwareOutputs[0].info["D_VOL"] = 0.5; }, 2, 0.125},
        {"another track soloed", [&] { tone->info["I_SOLO"] = 1.0; }, 2, 0.0},
        {"an output given no source channels",
         [&] { direct->hardwareOutputs[0].info["I_SRCCHAN"] = -1.0; }, 2, 0.0},
        {"the transport stopped", [&] { host.playState = 0; }, 0, 0.0},
    };
    for (const Case& c : cases) {
        // Each case changes the shared scene, so the track settings and both output lists are
        // copied first and put back afterwards, and the transport is started again. Without this a
        // mute would carry over into the later cases.
        const std::map<std::string, double> toneInfo = tone->info;
        const std::vector<standin::Send> masterOutputs = project->master->hardwareOutputs;
        const std::vector<standin::Send> directOutputs = direct->hardwareOutputs;
        c.change();
        blocks.clear();
        host.passTime(0.2);
        EXPECT_NEAR(peakOf(blocks, c.pair), c.peak, 1e-3) << c.what;
        tone->info = toneInfo;
        project->master->hardwareOutputs = masterOutputs;
        direct->hardwareOutputs = directOutputs;
        host.playState = 1;
    }

    // With repeat on, a block that runs past the loop's end goes on from its start.
    project->loopStart = 1.0025; // a crest of the 100 Hz tone
    project->loopEnd = 1.5;
    project->repeat = true;
    host.playPosition = 1.49;
    blocks.clear();
    // One tick of 0.02 s is 960 stereo frames. Starting at 1.49, the loop's end at 1.5 comes after
    // 480 of them, in the middle of the block.
    host.timerTick(0.02);
    ASSERT_EQ(blocks.size(), 1u);
    const std::vector<double>& wrapped = blocks[0].outputs.at(0);
    ASSERT_EQ(wrapped.size(), 2u * 960u);
    const double at = 2.0 * std::numbers::pi * 100.0;
    // Frame 479 is the last before the loop's end and lies close to a zero crossing. Playing
    // straight on would keep frame 480 near zero as well, so the 0.5 found there shows the jump to
    // the crest.
    EXPECT_NEAR(wrapped[2 * 479], 0.5 * std::sin(at * (1.49 + 479.0 / 48000.0)), 1e-3);
    EXPECT_NEAR(wrapped[2 * 480], 0.5, 1e-3); // 10 ms in: the loop's start
    // The 10 ms left of the block after the jump are counted from the loop's start: 1.0025 + 0.01
    // = 1.0125.
    EXPECT_NEAR(host.playPosition, 1.0125, 1e-9);
    host.outputsPlayed = nullptr;
}

TEST_F(ReaperStandinTransportTest, AnItemAtTheDevicesRatePlaysItsOwnSamples) {
    // Alternating full-scale samples: any reading between samples would soften them.
    std::vector<double> samples(2 * 48000);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        // Samples are interleaved in stereo, so i / 2 is the frame: both channels hold 0.5 in even
        // frames and -0.5 in odd ones.
        samples[i] = (i / 2) % 2 == 0 ? 0.5 : -0.5;
    }
    MediaTrack* track = host.addTrack(project, "Clicks");
    host.addSourceItem(track, std::make_unique<standin::StandinPcmSource>(2, 48000.0, samples),
                       1.0);
    host.addHardwareOutput(project->master, "Out 1/2");
    std::vector<standin::PlayedBlock> blocks;
    host.outputsPlayed = [&](const standin::PlayedBlock& block) { blocks.push_back(block); };
    host.playState = 1;
    // Linear reading at 0.4 of the way from 0.5 to -0.5 would give 0.1, so a magnitude of 0.5 in
    // each frame proves that whole samples are taken.
    host.playPosition = 1.0 + 0.4 / 48000.0; // between two of the item's samples
    host.timerTick(0.01);
    ASSERT_EQ(blocks.size(), 1u);
    const std::vector<double>& played = blocks[0].outputs.at(0);
    ASSERT_FALSE(played.empty());
    for (std::size_t i = 0; i < played.size(); i += 2) {
        ASSERT_NEAR(std::abs(played[i]), 0.5, 1e-9) << "frame " << i / 2;
    }
    host.outputsPlayed = nullptr;
}

TEST_F(ReaperStandinTransportTest, SoloRepeatAndRangesAnswerAsReaperDoes) {
    MediaTrack* track = host.addTrack(project, "Vocal");
    const auto solo = reaperapi::fetch<reaperapi::SetTrackUISolo>(api());
    EXPECT_GT(solo(track, 1, 3), 0);
    EXPECT_GT(track->info["I_SOLO"], 0.5);
    EXPECT_EQ(solo(track, 0, 3), 0);
    EXPECT_EQ(track->info["I_SOLO"], 0.0);
    host.failCall("SetTrackUISolo");
    EXPECT_LT(solo(track, 1, 3), 0);

    const auto repeat = reaperapi::fetch<reaperapi::GetSetRepeat>(api());
    // An argument of -1 only asks, 1 turns repeat on and 2 toggles it, which here turns it off
    // again. The answer is the state after the call.
    EXPECT_EQ(repeat(-1), 0);
    EXPECT_EQ(repeat(1), 1);
    EXPECT_EQ(repeat(-1), 1);
    EXPECT_EQ(repeat(2), 0);

    const auto range = reaperapi::fetch<reaperapi::GetSet_LoopTimeRange>(api());
    double start = 1.0;
    double end = 2.0;
    // The first flag chooses between setting and reading, the second between the loop range and
    // the time selection. The two ranges get different numbers to show that setting one leaves the
    // other alone.
    range(true, false, &start, &end, false);
    start = 3.0;
    end = 4.0;
    range(true, true, &start, &end, false);
    EXPECT_EQ(project->timeSelectionStart, 1.0);
    EXPECT_EQ(project->loopEnd, 4.0);
    // Both variables still hold 3 and 4 from the loop range, so reading 1 and 2 shows that they
    // were overwritten from the time selection.
    range(false, false, &start, &end, false);
    EXPECT_EQ(start, 1.0);
    EXPECT_EQ(end, 2.0);

    // Each project keeps its own.
    ReaProject* other = host.addProject();
    host.selectProject(other);
    range(false, true, &start, &end, false);
    EXPECT_EQ(end, 0.0);
    EXPECT_EQ(repeat(-1), 0);
}

TEST_F(ReaperStandinTransportTest, TheProjectFolderIsThatOfItsFileUnlessATestSaysOtherwise) {
    const auto path = reaperapi::fetch<reaperapi::GetProjectPathEx>(api());
    std::array<char, 8> small{};
    path(project, small.data(), static_cast<int>(small.size()));
    // Eight bytes hold seven characters and the terminator, so the longer path is cut off after
    // its second slash and still ends properly.
    EXPECT_STREQ(small.data(), "/Users/");
    std::array<char, 256> text{};
    // A null project stands for the active one, which is the fixture's project here.
    path(nullptr, text.data(), static_cast<int>(text.size()));
    EXPECT_STREQ(text.data(), "/Users/mix/Songs");
    project->projectFolder = "";
    path(project, text.data(), static_cast<int>(text.size()));
    EXPECT_STREQ(text.data(), "");
}

} // namespace
} // namespace tonvik::test
